// Calendars and markets by name at the doors that take names (call, value, portfolio and
// Python): a named calendar becomes holidays in v_hol, a named market the codes of its
// bonds, so that the engine gets the lists and codes it already takes.
#pragma once

#include <string_view>
#include <vector>

#include "fendrel/dispatch.h"
#include "fendrel/holidays.h"
#include "fendrel/markets.h"
#include "fendrel/variant.h"

namespace fendrel {

// The words, as the doors take them beside a method's parameters.
inline constexpr std::string_view Calendar_word = "calendar";
inline constexpr std::string_view Market_word = "market";

struct Named_conventions {
    // Joined: a day is a holiday when it is one in any of them.
    std::vector<const Holiday_calendar*> calendars;
    const Market* market = nullptr;

    bool empty() const { return calendars.empty() && !market; }
};

// The names of the calendars and of the markets, in the order they are listed.
std::vector<std::string_view> Calendar_names();
std::vector<std::string_view> Market_names();

// Calendars by their names parted by commas ("TARGET, UK"), each once; an unknown name is
// an Input_error with the nearest, and so is no name at all.
std::vector<const Holiday_calendar*> Calendars_named(std::string_view names);

// The Mondays to Fridays from first to last (serial dates) closed in any of the calendars,
// ascending, each once.
std::vector<int32_t> Joined_holidays(const std::vector<const Holiday_calendar*>& calendars, int32_t first,
                                     int32_t last);

// Whether the word is calendar or market, in any case.
bool Is_convention_word(std::string_view name);

// Whether the method takes the word: calendar goes with Cashflow and KXBusiness_day, market
// with Cashflow.
bool Takes_convention(const Method_entry& method, std::string_view word);

// Reads the value of the word calendar (names parted by commas: "TARGET, UK") or market
// into conventions. An unknown name, a word given twice or a word the method does not take
// is an Input_error that says so, with the nearest name.
void Read_convention(const Method_entry& method, std::string_view word, std::string_view value,
                     Named_conventions& conventions);

// Fills a call's arguments (in parameter order, an omitted one missing): the market's
// settings where the caller left them out, then the holidays of the calendars (the
// market's when none is named) on every day the call can reach, added to those of v_hol,
// with the weekend code 0 where it is left out. A gilt's ex-dividend date is worked out for
// the period settlement falls in, unless xd_date is given. Arguments that are no dates
// where dates belong are left for the call to refuse.
void Apply_conventions(const Method_entry& method, const Named_conventions& conventions, std::vector<Variant>& args);

}  // namespace fendrel
