// Holiday calendars: Easter, a table of well-known days for each kind of rule, the calendars
// by name and the lists of weekday holidays. Every day of 1950 to 2150 is checked against
// QuantLib by tests/holidays/calendar_check.cpp.
#include "fendrel/holidays.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <string>

#include "fendrel/variant.h"
#include "holidays/rules.h"

using namespace fendrel;

namespace {

// Narrows the serial to the int32_t that the holiday functions take, so that expected days can be
// written as year, month and day.
int32_t Date(int32_t year, int32_t month, int32_t day) {
    return static_cast<int32_t>(Serial_from_civil(year, month, day));
}

// The remainder is 0 on a Sunday and 6 on a Saturday: 25 December 2021 is serial 44555, and 44561
// % 7 = 6.
bool Is_weekend(int32_t serial) { return (serial + 6) % 7 == 0 || (serial + 6) % 7 == 6; }

// For known names only, since the result is a reference; tests of unknown names call Find_calendar
// themselves.
const Holiday_calendar& Calendar(std::string_view name) {
    const Holiday_calendar* calendar = Find_calendar(name);
    EXPECT_NE(calendar, nullptr) << name;
    return *calendar;
}

TEST(Holidays, EasterSundays) {
    struct Case {
        int32_t year, month, day;
    };
    // The years are chosen for their edges. 25 April, in 2038, is the latest date Easter can have,
    // and 23 March is one day after the earliest. 1954 is one of the rare years in which the
    // Gregorian rule needs its exception: without it the result would be 25 April, a week late.
    const Case cases[] = {{1954, 4, 18}, {2000, 4, 23}, {2038, 4, 25}, {2160, 3, 23}, {2008, 3, 23}, {2011, 4, 24}};
    for (const Case& c : cases) EXPECT_EQ(holidays::Easter_sunday(c.year), Date(c.year, c.month, c.day)) << c.year;
}

TEST(Holidays, WellKnownDays) {
    struct Case {
        const char* calendar;
        int32_t year, month, day;
        // The expected answer of Is_holiday, which is not the same as being closed: a plain
        // Saturday is false although no business is done on it.
        bool holiday;
        const char* why;
    };
    // Many rows are paired so that a rule is seen to hold and to stop: Good Friday in 1999 and
    // 2000, Martin Luther King Day in 1982 and 1983, the NYSE Wednesdays of 1968 and 1969.
    // Substitute days depend on their neighbours. In the UK in 2021 Christmas takes Monday the
    // 27th, so Boxing Day moves on to Tuesday the 28th. In Japan in 2015, 3 May is a Sunday and
    // the 4th and 5th are holidays themselves, so the substitute is the 6th.
    const Case cases[] = {
        {"TARGET", 2023, 12, 25, true, "a fixed day"},
        {"TARGET", 1999, 4, 2, false, "Good Friday before the rule starts in 2000"},
        {"TARGET", 2000, 4, 21, true, "Good Friday in the rule's first year"},
        {"UK", 2021, 12, 25, true, "a holiday on a Saturday is one"},
        {"UK", 2021, 12, 18, false, "a plain Saturday is none"},
        {"US_GOVT", 2023, 1, 2, true, "New Year's Day on a Sunday, taken on Monday"},
        {"US_GOVT", 2021, 12, 31, false, "New Year's Day on a Saturday, not taken on Friday"},
        {"NYSE", 2021, 12, 24, true, "Christmas on a Saturday, taken on Friday"},
        {"NYSE", 2022, 12, 26, true, "Christmas on a Sunday, taken on Monday"},
        {"AUSTRALIA", 2023, 1, 2, true, "New Year's Day on a Sunday, taken on Monday"},
        {"UK", 2022, 1, 3, true, "New Year's Day on a Saturday, taken on Monday"},
        {"UK", 2021, 12, 27, true, "Christmas on a Saturday, taken on Monday"},
        {"UK", 2021, 12, 28, true, "Boxing Day on a Sunday, taken on Tuesday"},
        {"CANADA", 2022, 12, 27, true, "Christmas on a Sunday, taken on Tuesday"},
        {"UK", 2024, 3, 29, true, "Good Friday"},
        {"SWITZERLAND", 2024, 5, 9, true, "Ascension Thursday"},
        {"FRANCE", 2024, 5, 20, true, "Whit Monday"},
        {"FRANCE", 2024, 5, 10, false, "10 May is no holiday of itself"},
        {"US_GOVT", 1982, 1, 18, false, "Martin Luther King Day before 1983"},
        {"US_GOVT", 1983, 1, 17, true, "Martin Luther King Day, third Monday of January"},
        {"NYSE", 2024, 11, 28, true, "Thanksgiving, fourth Thursday of November"},
        {"UK", 2024, 5, 27, true, "spring bank holiday, last Monday of May"},
        {"CANADA", 2024, 5, 20, true, "Victoria Day, the Monday before 25 May"},
        {"US_GOVT", 1970, 2, 23, true, "Washington's Birthday on a Sunday, taken on Monday"},
        {"US_GOVT", 2015, 4, 3, false, "Good Friday 2015, cancelled"},
        {"UK", 2020, 5, 4, false, "early May bank holiday 2020, moved"},
        {"UK", 2020, 5, 8, true, "early May bank holiday 2020, on VE Day"},
        {"UK", 2023, 5, 8, true, "the coronation, a one-off closure"},
        {"NYSE", 2001, 9, 11, true, "a one-off closure"},
        {"NYSE", 1968, 6, 19, true, "a Wednesday of the paperwork crisis"},
        {"NYSE", 1969, 6, 18, false, "a Wednesday after it"},
        {"JAPAN", 2024, 3, 20, true, "the vernal equinox"},
        {"JAPAN", 2024, 2, 12, true, "National Foundation Day on a Sunday, taken on Monday"},
        {"JAPAN", 2015, 5, 6, true, "Constitution Memorial Day on a Sunday, taken after Golden Week"},
        {"JAPAN", 2015, 9, 22, true, "a Tuesday between two holidays"},
    };
    for (const Case& c : cases) {
        // The reason is printed with the date, so a failure names the rule that broke.
        EXPECT_EQ(Is_holiday(Calendar(c.calendar), Date(c.year, c.month, c.day)), c.holiday)
            << c.calendar << " " << c.year << "-" << c.month << "-" << c.day << ": " << c.why;
    }
}

TEST(Holidays, CalendarsByNameWithoutRegardToCase) {
    // The order is part of the check: Calendar_meanings must list the calendars in just this
    // sequence.
    const std::string names[] = {"TARGET", "US_GOVT",     "NYSE",  "UK",     "FRANKFURT", "FRANCE",
                                 "ITALY",  "SWITZERLAND", "JAPAN", "CANADA", "AUSTRALIA"};
    // Asserted, because the loop below indexes Calendar_meanings by the positions of this list.
    ASSERT_EQ(Calendar_meanings().size(), std::size(names));
    for (std::size_t i = 0; i < std::size(names); ++i) {
        const Calendar_meaning& meaning = Calendar_meanings()[i];
        EXPECT_EQ(meaning.name, names[i]);
        EXPECT_FALSE(meaning.description.empty());
        std::string lower = names[i];
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        // Pointers are compared, so each spelling must lead to the very same calendar object and
        // not to an equal copy.
        EXPECT_EQ(Find_calendar(lower), meaning.calendar) << lower;
        EXPECT_EQ(Find_calendar(names[i]), meaning.calendar);
    }
    // Index 1 is US_GOVT in the order checked above. The names that follow show that only letter
    // case is forgiven: a space for the underscore, a trailing space or a longer name finds
    // nothing.
    EXPECT_EQ(Find_calendar("Us_Govt"), Calendar_meanings()[1].calendar);
    for (const char* unknown : {"", "TARGET2", "US GOVT", "NYSE ", "GERMANY"})
        EXPECT_EQ(Find_calendar(unknown), nullptr) << unknown;
}

TEST(Holidays, WeekdayHolidaysAreTheWeekdaysClosedInAscendingOrder) {
    // Eleven full years hold holidays that fall on weekends and their substitute days, so both
    // kinds pass through the list.
    const int32_t first = Date(2020, 1, 1), last = Date(2030, 12, 31);
    for (const Calendar_meaning& meaning : Calendar_meanings()) {
        const std::vector<int32_t> listed = Weekday_holidays(*meaning.calendar, first, last);
        std::vector<int32_t> closed;
        // Builds the expected list the slow way, asking Is_holiday for each day with both ends
        // included. Weekday_holidays must agree with it, so the two functions cannot drift apart.
        for (int32_t serial = first; serial <= last; ++serial) {
            if (!Is_weekend(serial) && Is_holiday(*meaning.calendar, serial)) closed.push_back(serial);
        }
        EXPECT_EQ(listed, closed) << meaning.name;
        // Looks for a neighbour that is equal or smaller than the day before it. Finding none
        // proves the list strictly ascending, so a day on which two rules meet is listed once.
        EXPECT_TRUE(std::adjacent_find(listed.begin(), listed.end(), std::greater_equal<>()) == listed.end());
    }
    // Christmas 2021 fell on a Saturday: the list has the Monday and Tuesday only.
    EXPECT_EQ(Weekday_holidays(Calendar("UK"), Date(2021, 12, 24), Date(2021, 12, 31)),
              (std::vector<int32_t>{Date(2021, 12, 27), Date(2021, 12, 28)}));
}

TEST(Holidays, NoneOutsideTheYearsOfTheRules) {
    for (const Calendar_meaning& meaning : Calendar_meanings()) {
        // 25 December 1900 and 1 January 2200 would be holidays by the usual rules; they are
        // refused for their year alone.
        EXPECT_FALSE(Is_holiday(*meaning.calendar, Date(1900, 12, 25))) << meaning.name;
        EXPECT_FALSE(Is_holiday(*meaning.calendar, Date(2200, 1, 1))) << meaning.name;
        // 2199 is still covered, and New Year's Day is a holiday in each of the calendars.
        EXPECT_TRUE(Is_holiday(*meaning.calendar, Date(2199, 1, 1))) << meaning.name;
        // A range wholly outside the covered years gives an empty list and no error, both before
        // them and after them.
        EXPECT_TRUE(Weekday_holidays(*meaning.calendar, Date(1850, 1, 1), Date(1900, 12, 31)).empty());
        EXPECT_TRUE(Weekday_holidays(*meaning.calendar, Date(2200, 1, 1), Date(2300, 12, 31)).empty());
    }
    // A list across the last year's end stops at 31 December 2199 (a Tuesday): New Year's Day
    // 2200 is no holiday.
    EXPECT_EQ(Weekday_holidays(Calendar("TARGET"), Date(2199, 12, 30), Date(2200, 1, 2)), std::vector<int32_t>{});
}

}  // namespace
