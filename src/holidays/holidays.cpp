// The days a calendar's rules close the market on, worked out once for every year the rules
// are written for and kept as one sorted list per calendar.
#include <algorithm>
#include <vector>

#include "fendrel/variant.h"
#include "holidays/rules.h"

namespace fendrel {

namespace holidays {

// The anonymous Gregorian computus (Meeus).
int32_t Easter_sunday(int32_t year) {
    const int32_t a = year % 19, b = year / 100, c = year % 100;
    const int32_t d = b / 4, e = b % 4, f = (b + 8) / 25, g = (b - f + 1) / 3;
    const int32_t h = (19 * a + b - d - g + 15) % 30;
    const int32_t i = c / 4, k = c % 4;
    const int32_t l = (32 + 2 * e + 2 * i - h - k) % 7;
    const int32_t m = (a + 11 * h + 22 * l) / 451;
    const int32_t month = (h + l - 7 * m + 114) / 31, day = (h + l - 7 * m + 114) % 31 + 1;
    return static_cast<int32_t>(Serial_from_civil(year, month, day));
}

namespace {

int32_t Serial(int32_t year, int32_t month, int32_t day) {
    return static_cast<int32_t>(Serial_from_civil(year, month, day));
}

// 0 Sunday ... 6 Saturday; serial 1 is Sunday 31 December 1899.
int32_t Weekday_of(int32_t serial) { return (serial + 6) % 7; }

bool Is_weekend(int32_t serial) { return Weekday_of(serial) == Sunday || Weekday_of(serial) == Saturday; }

int32_t On_or_after(int32_t serial, int32_t weekday) { return serial + (weekday - Weekday_of(serial) + 7) % 7; }

int32_t Last_of_month(int32_t year, int32_t month) {
    return month == December ? Serial(year, December, 31) : Serial(year, month + 1, 1) - 1;
}

// The equinoxes of 2000 as a day of March or September and its fraction, in millionths of
// a day (the figures the peer uses).
constexpr int32_t Vernal_equinox_2000 = 20'691'150;
constexpr int32_t Autumnal_equinox_2000 = 23'090'000;

// The day of the month of an equinox: later by the excess of the tropical year over 365
// days (0.242194) each year after 2000, earlier by a day for each leap day since.
int32_t Equinox_day(int32_t year, int32_t equinox_2000) {
    const int32_t n = year - 2000;
    const int32_t leap_days = n / 4 + n / 100 - n / 400;
    return (equinox_2000 + 242'194 * n - 1'000'000 * leap_days) / 1'000'000;
}

// The day a rule names in a year, when it names a single one.
int32_t Rule_day(const Holiday_rule& rule, int32_t year) {
    switch (rule.kind) {
        case Rule_kind::Easter_day:
            return Easter_sunday(year) + rule.easter_offset;
        case Rule_kind::Weekday_in_month: {
            const int32_t first =
                rule.day == Last_week ? Last_of_month(year, rule.month) - 6 : Serial(year, rule.month, rule.day);
            return On_or_after(first, rule.weekday);
        }
        case Rule_kind::Vernal_equinox:
            return Serial(year, March, Equinox_day(year, Vernal_equinox_2000));
        case Rule_kind::Autumnal_equinox:
            return Serial(year, September, Equinox_day(year, Autumnal_equinox_2000));
        default:  // a fixed day or a cancelled one
            return Serial(year, rule.month, rule.day);
    }
}

bool Contains(const std::vector<int32_t>& days, int32_t day) {
    return std::find(days.begin(), days.end(), day) != days.end();
}

// The weekday a holiday on a weekend is also taken on, if any (0 for none).
int32_t Moved_day(int32_t day, Weekend_move move) {
    const int32_t weekday = Weekday_of(day);
    switch (move) {
        case Weekend_move::Sunday_to_monday:
            return weekday == Sunday ? day + 1 : 0;
        case Weekend_move::Weekend_to_monday:
            return weekday == Sunday ? day + 1 : weekday == Saturday ? day + 2 : 0;
        case Weekend_move::Nearest_weekday:
            return weekday == Sunday ? day + 1 : weekday == Saturday ? day - 1 : 0;
        case Weekend_move::Two_days_later:
            return Is_weekend(day) ? day + 2 : 0;
        default:
            return 0;
    }
}

// The holidays of one year, in no particular order. The days the rules name and their
// weekend moves come first; the moves to the next free day, the days between two
// holidays and the cancellations each read what the steps before them found.
std::vector<int32_t> Year_holidays(const Holiday_calendar& calendar, int32_t year) {
    std::vector<int32_t> days;
    auto applies = [year](const Holiday_rule& rule) { return rule.first_year <= year && year <= rule.last_year; };
    for (const Holiday_rule& rule : calendar.rules) {
        if (!applies(rule) || rule.kind == Rule_kind::Between_holidays || rule.kind == Rule_kind::Cancelled) continue;
        if (rule.kind == Rule_kind::Weekly) {
            const int32_t year_end = Serial(year, December, 31);
            for (int32_t day = On_or_after(Serial(year, rule.month, rule.day), rule.weekday); day <= year_end; day += 7)
                days.push_back(day);
            continue;
        }
        const int32_t day = Rule_day(rule, year);
        days.push_back(day);
        if (const int32_t moved = Moved_day(day, rule.move)) days.push_back(moved);
    }
    for (const Holiday_rule& rule : calendar.rules) {
        if (!applies(rule) || rule.move != Weekend_move::Sunday_to_next_free_day) continue;
        const int32_t day = Rule_day(rule, year);
        if (Weekday_of(day) != Sunday) continue;
        int32_t free_day = day + 1;
        while (Contains(days, free_day)) ++free_day;
        days.push_back(free_day);
    }
    for (const Holiday_rule& rule : calendar.rules) {
        if (!applies(rule) || rule.kind != Rule_kind::Between_holidays) continue;
        std::vector<int32_t> between;
        for (int32_t day : days) {
            if (!Is_weekend(day + 1) && !Contains(days, day + 1) && Contains(days, day + 2)) between.push_back(day + 1);
        }
        days.insert(days.end(), between.begin(), between.end());
    }
    for (const Holiday_rule& rule : calendar.rules) {
        if (applies(rule) && rule.kind == Rule_kind::Cancelled) std::erase(days, Rule_day(rule, year));
    }
    return days;
}

// Every holiday of the calendar from the first to the last year, ascending, no repeats.
std::vector<int32_t> All_holidays(const Holiday_calendar& calendar) {
    std::vector<int32_t> all;
    for (int32_t year = First_calendar_year; year <= Last_calendar_year; ++year) {
        const std::vector<int32_t> days = Year_holidays(calendar, year);
        all.insert(all.end(), days.begin(), days.end());
    }
    std::sort(all.begin(), all.end());
    all.erase(std::unique(all.begin(), all.end()), all.end());
    const int32_t first = Serial(First_calendar_year, January, 1), last = Serial(Last_calendar_year, December, 31);
    std::erase_if(all, [first, last](int32_t day) { return day < first || day > last; });
    return all;
}

// The holidays of each calendar, in the order of Calendar_meanings, worked out at first use.
const std::vector<int32_t>& Holidays_of(const Holiday_calendar& calendar) {
    static const std::vector<std::vector<int32_t>> holidays = [] {
        std::vector<std::vector<int32_t>> lists;
        for (const Calendar_meaning& meaning : Calendar_meanings()) lists.push_back(All_holidays(*meaning.calendar));
        return lists;
    }();
    const auto meanings = Calendar_meanings();
    const auto position = std::find_if(meanings.begin(), meanings.end(),
                                       [&](const Calendar_meaning& meaning) { return meaning.calendar == &calendar; });
    return holidays[static_cast<std::size_t>(position - meanings.begin())];
}

}  // namespace

}  // namespace holidays

bool Is_holiday(const Holiday_calendar& calendar, int32_t serial) {
    const std::vector<int32_t>& days = holidays::Holidays_of(calendar);
    return std::binary_search(days.begin(), days.end(), serial);
}

std::vector<int32_t> Weekday_holidays(const Holiday_calendar& calendar, int32_t first, int32_t last) {
    const std::vector<int32_t>& days = holidays::Holidays_of(calendar);
    std::vector<int32_t> weekdays;
    for (auto day = std::lower_bound(days.begin(), days.end(), first); day != days.end() && *day <= last; ++day) {
        if (!holidays::Is_weekend(*day)) weekdays.push_back(*day);
    }
    return weekdays;
}

}  // namespace fendrel
