// The rules a holiday calendar is written in, and the helpers its tables are written with.
// A rule names the days of a year it closes the market on; the calendar is the union of
// its rules, less the days a cancellation names.
#pragma once

#include <cstdint>
#include <span>

#include "fendrel/holidays.h"

namespace fendrel {

namespace holidays {

// Where a holiday that falls on a weekend is also taken; the weekend day stays a holiday.
enum class Weekend_move : uint8_t {
    None,
    Sunday_to_monday,
    Weekend_to_monday,        // Saturday or Sunday to the Monday after
    Nearest_weekday,          // Saturday to the Friday before, Sunday to the Monday after
    Two_days_later,           // Saturday or Sunday to the Monday or Tuesday two days later:
                              // the Christmas and Boxing Day pair
    Sunday_to_next_free_day,  // Sunday to the next day that is no holiday already
};

enum class Rule_kind : uint8_t {
    Fixed_day,         // month and day, every year
    Easter_day,        // days counted from Easter Sunday
    Weekday_in_month,  // the first weekday of the month on or after a day (or the last)
    Weekly,            // every weekday from month and day to the end of the year
    Vernal_equinox,
    Autumnal_equinox,
    Between_holidays,  // a weekday that is no holiday between two holidays
    Cancelled,         // a day another rule names that is no holiday after all
};

inline constexpr int8_t Last_week = 0;  // Weekday_in_month: the last such weekday of the month

struct Holiday_rule {
    Rule_kind kind;
    int16_t first_year;
    int16_t last_year;
    int8_t month = 0;
    int8_t day = 0;      // Weekday_in_month: the first day it may fall on, or Last_week
    int8_t weekday = 0;  // 0 Sunday ... 6 Saturday
    int16_t easter_offset = 0;
    Weekend_move move = Weekend_move::None;
};

enum Month : int8_t {
    January = 1,
    February,
    March,
    April,
    May,
    June,
    July,
    August,
    September,
    October,
    November,
    December
};
enum Weekday : int8_t { Sunday, Monday, Tuesday, Wednesday, Thursday, Friday, Saturday };

// Days from Easter Sunday.
inline constexpr int16_t Good_friday = -2;
inline constexpr int16_t Easter_monday = 1;
inline constexpr int16_t Ascension_thursday = 39;
inline constexpr int16_t Whit_monday = 50;

struct Years {
    int16_t first;
    int16_t last;
};
inline constexpr Years Always{First_calendar_year, Last_calendar_year};
constexpr Years From(int16_t year) { return {year, Last_calendar_year}; }
constexpr Years Until(int16_t year) { return {First_calendar_year, year}; }
constexpr Years Between(int16_t first, int16_t last) { return {first, last}; }
constexpr Years In(int16_t year) { return {year, year}; }

constexpr Holiday_rule Fixed(Month month, int8_t day, Weekend_move move, Years years) {
    return {.kind = Rule_kind::Fixed_day,
            .first_year = years.first,
            .last_year = years.last,
            .month = month,
            .day = day,
            .move = move};
}

constexpr Holiday_rule Easter(int16_t offset, Years years) {
    return {.kind = Rule_kind::Easter_day, .first_year = years.first, .last_year = years.last, .easter_offset = offset};
}

// The nth (1 to 4) weekday of the month.
constexpr Holiday_rule Nth(int8_t n, Weekday weekday, Month month, Years years) {
    return {.kind = Rule_kind::Weekday_in_month,
            .first_year = years.first,
            .last_year = years.last,
            .month = month,
            .day = static_cast<int8_t>(7 * n - 6),
            .weekday = weekday};
}

constexpr Holiday_rule Last(Weekday weekday, Month month, Years years) {
    return {.kind = Rule_kind::Weekday_in_month,
            .first_year = years.first,
            .last_year = years.last,
            .month = month,
            .day = Last_week,
            .weekday = weekday};
}

// The last weekday of the month on or before that day.
constexpr Holiday_rule On_or_before(Weekday weekday, Month month, int8_t day, Years years) {
    return {.kind = Rule_kind::Weekday_in_month,
            .first_year = years.first,
            .last_year = years.last,
            .month = month,
            .day = static_cast<int8_t>(day - 6),
            .weekday = weekday};
}

constexpr Holiday_rule Weekly(Weekday weekday, int16_t year, Month month, int8_t day) {
    return {.kind = Rule_kind::Weekly,
            .first_year = year,
            .last_year = year,
            .month = month,
            .day = day,
            .weekday = weekday};
}

constexpr Holiday_rule Equinox(Rule_kind kind, Weekend_move move, Years years) {
    return {.kind = kind, .first_year = years.first, .last_year = years.last, .move = move};
}

constexpr Holiday_rule Between_holidays(Years years) {
    return {.kind = Rule_kind::Between_holidays, .first_year = years.first, .last_year = years.last};
}

// A day the market closed once.
constexpr Holiday_rule Closure(int16_t year, Month month, int8_t day) {
    return Fixed(month, day, Weekend_move::None, In(year));
}

constexpr Holiday_rule Cancelled(int16_t year, Month month, int8_t day) {
    return {.kind = Rule_kind::Cancelled, .first_year = year, .last_year = year, .month = month, .day = day};
}

// Easter Sunday of a Gregorian year, as a serial date.
int32_t Easter_sunday(int32_t year);

}  // namespace holidays

struct Holiday_calendar {
    std::span<const holidays::Holiday_rule> rules;
};

}  // namespace fendrel
