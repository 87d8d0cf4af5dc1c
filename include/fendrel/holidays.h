// Market holiday calendars by name. Each is a small table of rules (fixed days with their
// weekend substitution, days counted from Easter, nth weekdays of a month, one-off
// closures) from which the days a market is closed are worked out for any year. The engine
// itself takes holidays as lists (f_hol, v_hol); a named calendar is turned into such a list
// by the doors that take calendar names. Every calendar here rests on Saturday and Sunday.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace fendrel {

struct Holiday_calendar;  // its rules; defined beside them

struct Calendar_meaning {
    std::string_view name;         // as calendar=NAME takes it, compared without regard to case
    std::string_view description;  // one line: the market and the source of its rules
    const Holiday_calendar* calendar;
};

// Every calendar, in the order `fendrel codes calendar` lists them.
std::span<const Calendar_meaning> Calendar_meanings();

// The calendar of that name, compared without regard to case; none for any other text.
const Holiday_calendar* Find_calendar(std::string_view name);

// The years the rules are written for: a day outside them is no holiday of any calendar.
inline constexpr int32_t First_calendar_year = 1901;
inline constexpr int32_t Last_calendar_year = 2199;

// A business-day walk that finds no business day within this many days of the date it
// adjusts fails the call, as holiday lists may leave none: a list of holidays serves every
// walk when it covers that many days either side of the dates adjusted.
inline constexpr int32_t Business_day_walk_limit = 370;

// Whether the market is closed for a holiday on that serial date: a rule names that day.
// Saturdays and Sundays count only where a rule names them (a holiday on a weekend).
bool Is_holiday(const Holiday_calendar& calendar, int32_t serial);

// The Mondays to Fridays from first to last (serial dates, both included) on which the
// market is closed for a holiday, in ascending order: the list a business-day walk needs
// beside the weekend code 0.
std::vector<int32_t> Weekday_holidays(const Holiday_calendar& calendar, int32_t first, int32_t last);

}  // namespace fendrel
