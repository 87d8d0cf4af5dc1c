// The conventions of a market's bonds by name: each a set of Cashflow's arguments, written
// as literals the doors read (labels or numbers), and the holiday calendar its payment
// dates move by. A market fills only the arguments a caller leaves out.
#pragma once

#include <span>
#include <string_view>
#include <vector>

namespace fendrel {

// One of Cashflow's parameters and the literal a market gives it.
struct Market_setting {
    std::string_view parameter;
    std::string_view literal;
};

struct Market {
    std::string_view name;                     // as market=NAME takes it, compared without regard to case
    std::string_view description;              // one line: the bonds and where the convention comes from
    std::string_view calendar;                 // the holiday calendar of its payment dates (fendrel/holidays.h)
    std::span<const Market_setting> settings;  // its own; Market_settings adds what all share
    // Ex-dividend this many business days of the calendar before the next coupon date; 0 for
    // none. The engine's xd_date counts calendar days or takes a date, so the doors work the
    // date out for the period settlement falls in.
    int ex_dividend_business_days = 0;
    std::string_view note = {};  // what the engine cannot express of the convention, if anything
};

// Every market, in the order `fendrel codes market` lists them.
std::span<const Market> Markets();

// What a market sets: the settings all markets share (a bullet whose payments move to the
// following business day while interest runs between the unmoved dates, each coupon the
// rate over the coupons a year), then its own.
std::vector<Market_setting> Market_settings(const Market& market);

// The market of that name, compared without regard to case; none for any other text.
const Market* Find_market(std::string_view name);

}  // namespace fendrel
