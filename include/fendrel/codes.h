// The codes the engine decides by, each defined once: the engine computes with these names,
// and the table of meanings (meanings.h) writes its texts for the same numbers.
#pragma once

#include <cstdint>
#include <iterator>

namespace fendrel {

// Calendar conventions (cal_con; the units digit of Cashflow's cal_conv): how days are
// counted between two dates, and what a year of them is.
enum class Day_steps : uint8_t {
    Thirty_european,  // 30E/360: a 31st counts as the 30th at both ends
    Thirty_us,        // 30/360: a 31st at the end counts as the 1st after a start below the 30th
    Actual,           // calendar days
};

struct Day_count_convention {
    int16_t code;
    // The year fraction: its days, the days added to them, and the days of its year; or,
    // where it reads the coupon period, actual days over (npd - ppd) * cpy.
    Day_steps fraction_days;
    int16_t extra_days;
    int16_t year_basis;
    bool reads_coupon_period;
    // Number_of_days and Add_days: calendar days, or twelve 30-day months.
    Day_steps counted_days;
    // The day basis of money-market yields and discount margins.
    int16_t money_market_basis;
};

inline constexpr Day_count_convention Day_count_conventions[] = {
    {0, Day_steps::Thirty_european, 0, 360, false, Day_steps::Thirty_european, 360},
    {1, Day_steps::Thirty_us, 0, 360, false, Day_steps::Thirty_us, 360},
    {2, Day_steps::Actual, 0, 360, false, Day_steps::Actual, 360},
    {3, Day_steps::Actual, 0, 365, false, Day_steps::Actual, 365},
    {4, Day_steps::Actual, 0, 0, true, Day_steps::Actual, 360},
    {5, Day_steps::Actual, 0, 0, true, Day_steps::Thirty_us, 360},
    {6, Day_steps::Thirty_european, 1, 360, false, Day_steps::Thirty_us, 360},
};

// In the order of their codes from 0: a code is its index, and a code read from a variant
// is compared with them in that order.
constexpr bool Conventions_in_order() {
    int16_t code = 0;
    for (const Day_count_convention& convention : Day_count_conventions)
        if (convention.code != code++) return false;
    return true;
}
static_assert(Conventions_in_order());

// The convention of a code; none for any other code, which has no year fraction, counts
// days as code 1 and has a money-market basis of 360. The codes run from 0 in order.
constexpr const Day_count_convention* Day_count_convention_of(int32_t code) {
    constexpr auto count = static_cast<int32_t>(std::size(Day_count_conventions));
    return code >= 0 && code < count ? &Day_count_conventions[code] : nullptr;
}

// Whether a code's year fraction reads only its two dates, not the coupon period.
constexpr bool Reads_only_dates(int32_t code) {
    const Day_count_convention* convention = Day_count_convention_of(code);
    return !convention || !convention->reads_coupon_period;
}

constexpr int16_t Money_market_basis(int32_t code) {
    const Day_count_convention* convention = Day_count_convention_of(code);
    return convention ? convention->money_market_basis : 360;
}

// The bond type whose request carries two reference rates and whose return type 2 is the
// discount margin over them.
inline constexpr int16_t Margin_bond_type = 5;

// A request whose fourth column holds this asks for the horizon value of the flows.
inline constexpr int16_t Horizon_marker = 99;

// Driving types: what the driving value of a request is. 1 or less is a yield to maturity
// with that compounding code.
namespace Driving_type {
inline constexpr int16_t Last_yield = 1;
inline constexpr int16_t Money_market_yield = 2;  // the discount margin for the margin bond type
inline constexpr int16_t Simple_yield = 3;
inline constexpr int16_t Current_yield_clean = 4;
inline constexpr int16_t Current_yield_dirty = 5;
inline constexpr int16_t Not_implemented = 6;
inline constexpr int16_t Clean_price = 7;
inline constexpr int16_t Dirty_price = 8;
}  // namespace Driving_type

// Return types: the key figures a request asks for. Each is also the slot of the results
// table that holds its figure during a call; a driving type of the same number names the
// same figure.
namespace Return_type {
inline constexpr int16_t Yield_annual = 0;
inline constexpr int16_t Yield_semiannual = 1;
inline constexpr int16_t Money_market_yield = Driving_type::Money_market_yield;
inline constexpr int16_t Simple_yield = Driving_type::Simple_yield;
inline constexpr int16_t Current_yield_clean = Driving_type::Current_yield_clean;
inline constexpr int16_t Current_yield_dirty = Driving_type::Current_yield_dirty;
inline constexpr int16_t Not_implemented = Driving_type::Not_implemented;
inline constexpr int16_t Clean_price = Driving_type::Clean_price;
inline constexpr int16_t Dirty_price = Driving_type::Dirty_price;
inline constexpr int16_t Macaulay_duration = 9;
// The figures a yield solve writes for its compounding code c: 0 annual, 1 semi-annual.
constexpr int32_t Yield_to_maturity(int32_t c) { return c; }
constexpr int32_t Modified_duration(int32_t c) { return 10 + 2 * c; }
constexpr int32_t Price_change_per_point(int32_t c) { return 11 + 2 * c; }
constexpr int32_t Convexity(int32_t c) { return 14 + 2 * c; }
constexpr int32_t Convexity_price_change(int32_t c) { return 15 + 2 * c; }
// The risk figures, which a yield solve from the clean price computes.
inline constexpr int16_t First_risk_figure = Macaulay_duration;
inline constexpr int32_t Last_risk_figure = Convexity_price_change(1);
// The return types that name no figure read 0 up to this.
inline constexpr int16_t Last = 27;
}  // namespace Return_type

// The results table of a call: a slot for every return type.
inline constexpr int32_t Slot_count = Return_type::Last + 1;

static_assert(Return_type::Yield_to_maturity(1) == Driving_type::Last_yield);
static_assert(Return_type::Modified_duration(0) == Return_type::Macaulay_duration + 1);
static_assert(Return_type::Convexity(0) == Return_type::Price_change_per_point(1) + 1);
static_assert(Return_type::Last_risk_figure < Return_type::Last);
// The marker rounds to no return type, so that a horizon request cannot read as a normal one.
static_assert(Horizon_marker > Return_type::Last);

}  // namespace fendrel
