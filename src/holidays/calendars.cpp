// The market calendars, one table of rules each. They follow QuantLib 1.29's calendars of
// the same markets, the peer they are checked against day by day (tests/holidays): a rule
// that the peer keeps in years before the holiday existed is kept there too, and says so.
#include <algorithm>
#include <array>

#include "fendrel/dispatch.h"
#include "holidays/rules.h"

namespace fendrel {

namespace {

using namespace holidays;
using enum Weekend_move;

constexpr Holiday_rule Target_rules[] = {
    Fixed(January, 1, None, Always),
    // Good Friday, Easter Monday, Labour Day and the day after Christmas close the payment
    // system from 2000, the second year of the euro.
    Easter(Good_friday, From(2000)),
    Easter(Easter_monday, From(2000)),
    Fixed(May, 1, None, From(2000)),
    Fixed(December, 25, None, Always),
    Fixed(December, 26, None, From(2000)),
    // Closed on New Year's Eve around the start of the euro and the change of millennium.
    Closure(1998, December, 31),
    Closure(1999, December, 31),
    Closure(2001, December, 31),
};

// What the government bond market and the stock exchange share.
constexpr Holiday_rule Us_new_years_day = Fixed(January, 1, Sunday_to_monday, Always);
// Washington's Birthday on 22 February until the federal holidays moved to Mondays in
// 1971, the third Monday of February since.
constexpr Holiday_rule Us_washingtons_birthday = Fixed(February, 22, Nearest_weekday, Until(1970));
constexpr Holiday_rule Us_presidents_day = Nth(3, Monday, February, From(1971));
// Memorial Day on 30 May until 1970, the last Monday of May since.
constexpr Holiday_rule Us_decoration_day = Fixed(May, 30, Nearest_weekday, Until(1970));
constexpr Holiday_rule Us_memorial_day = Last(Monday, May, From(1971));
// Juneteenth, a federal holiday from 2021, closes the markets from 2022.
constexpr Holiday_rule Us_juneteenth = Fixed(June, 19, Nearest_weekday, From(2022));
constexpr Holiday_rule Us_independence_day = Fixed(July, 4, Nearest_weekday, Always);
constexpr Holiday_rule Us_labor_day = Nth(1, Monday, September, Always);
constexpr Holiday_rule Us_thanksgiving = Nth(4, Thursday, November, Always);
constexpr Holiday_rule Us_christmas = Fixed(December, 25, Nearest_weekday, Always);

constexpr Holiday_rule Us_government_bond_rules[] = {
    Us_new_years_day,
    // Martin Luther King Day, the third Monday of January, from 1983 when it was enacted.
    Nth(3, Monday, January, From(1983)),
    Us_washingtons_birthday,
    Us_presidents_day,
    Easter(Good_friday, Always),
    // The bond market traded half a day on Good Friday 2015, the day of the payrolls report.
    Cancelled(2015, April, 3),
    Us_decoration_day,
    Us_memorial_day,
    Us_juneteenth,
    Us_independence_day,
    Us_labor_day,
    // Columbus Day, the second Monday of October, from 1971.
    Nth(2, Monday, October, From(1971)),
    // Veterans Day on 11 November (Saturdays not moved), except in 1971 to 1977 when it was
    // the fourth Monday of October.
    Fixed(November, 11, Sunday_to_monday, Until(1970)),
    Nth(4, Monday, October, Between(1971, 1977)),
    Fixed(November, 11, Sunday_to_monday, From(1978)),
    Us_thanksgiving,
    Us_christmas,
    // Funerals of Presidents Reagan (2004) and G. H. W. Bush (2018); Hurricane Sandy (2012).
    Closure(2004, June, 11),
    Closure(2012, October, 30),
    Closure(2018, December, 5),
};

constexpr Holiday_rule Nyse_rules[] = {
    Us_new_years_day,
    // Martin Luther King Day closes the exchange from 1998.
    Nth(3, Monday, January, From(1998)),
    Us_washingtons_birthday,
    Us_presidents_day,
    Easter(Good_friday, Always),
    Us_decoration_day,
    Us_memorial_day,
    Us_juneteenth,
    Us_independence_day,
    Us_labor_day,
    Us_thanksgiving,
    Us_christmas,
    // Election days (the first Tuesday of November) every year until 1968, then in the
    // presidential election years until 1980.
    Nth(1, Tuesday, November, Until(1968)),
    Nth(1, Tuesday, November, In(1972)),
    Nth(1, Tuesday, November, In(1976)),
    Nth(1, Tuesday, November, In(1980)),
    // The paperwork crisis of 1968: closed every Wednesday from 12 June to the year's end.
    Weekly(Wednesday, 1968, June, 12),
    // Christmas Eves of 1954, 1956 and 1965, and the day after Christmas 1958.
    Closure(1954, December, 24),
    Closure(1956, December, 24),
    Closure(1958, December, 26),
    Closure(1965, December, 24),
    // The day before Decoration Day 1961.
    Closure(1961, May, 29),
    // Funerals of Presidents Kennedy (1963), Eisenhower (1969), Truman (1972), Johnson
    // (1973), Nixon (1994), Reagan (2004), Ford (2007) and G. H. W. Bush (2018).
    Closure(1963, November, 25),
    Closure(1969, March, 31),
    Closure(1972, December, 28),
    Closure(1973, January, 25),
    Closure(1994, April, 27),
    Closure(2004, June, 11),
    Closure(2007, January, 2),
    Closure(2018, December, 5),
    // Mourning for Martin Luther King Jr. (1968), the day after Independence Day 1968, heavy
    // snow (1969), the first landing on the moon (1969), the blackout of 1977.
    Closure(1968, April, 9),
    Closure(1968, July, 5),
    Closure(1969, February, 10),
    Closure(1969, July, 21),
    Closure(1977, July, 14),
    // The National Day of Mourning for President Carter (2025).
    Closure(2025, January, 9),
    // Hurricanes Gloria (1985) and Sandy (2012), and the attacks of 11 September 2001.
    Closure(1985, September, 27),
    Closure(2012, October, 29),
    Closure(2012, October, 30),
    Closure(2001, September, 11),
    Closure(2001, September, 12),
    Closure(2001, September, 13),
    Closure(2001, September, 14),
};

// Christmas and Boxing Day, each taken two days later when it falls on a weekend.
constexpr Holiday_rule Christmas_pair = Fixed(December, 25, Two_days_later, Always);
constexpr Holiday_rule Boxing_day_pair = Fixed(December, 26, Two_days_later, Always);

constexpr Holiday_rule Uk_rules[] = {
    Fixed(January, 1, Weekend_to_monday, Always),
    Easter(Good_friday, Always),
    Easter(Easter_monday, Always),
    // The early May bank holiday (first Monday of May; the peer keeps it before its start in
    // 1978), moved to 8 May for the anniversaries of VE Day in 1995 and 2020.
    Nth(1, Monday, May, Always),
    Cancelled(1995, May, 1),
    Closure(1995, May, 8),
    Cancelled(2020, May, 4),
    Closure(2020, May, 8),
    // The spring bank holiday (last Monday of May), moved to June in the jubilee years.
    Last(Monday, May, Always),
    Cancelled(2002, May, 27),
    Closure(2002, June, 4),
    Cancelled(2012, May, 28),
    Closure(2012, June, 4),
    Cancelled(2022, May, 30),
    Closure(2022, June, 2),
    // The Golden (2002), Diamond (2012) and Platinum (2022) Jubilees.
    Closure(2002, June, 3),
    Closure(2012, June, 5),
    Closure(2022, June, 3),
    // The summer bank holiday, the last Monday of August.
    Last(Monday, August, Always),
    Christmas_pair,
    Boxing_day_pair,
    // The millennium, a royal wedding (2011), the state funeral of Queen Elizabeth II (2022)
    // and the coronation of King Charles III (2023).
    Closure(1999, December, 31),
    Closure(2011, April, 29),
    Closure(2022, September, 19),
    Closure(2023, May, 8),
};

constexpr Holiday_rule Frankfurt_rules[] = {
    Fixed(January, 1, None, Always),
    Easter(Good_friday, Always),
    Easter(Easter_monday, Always),
    Fixed(May, 1, None, Always),
    // Christmas Eve, Christmas and the day after.
    Fixed(December, 24, None, Always),
    Fixed(December, 25, None, Always),
    Fixed(December, 26, None, Always),
};

constexpr Holiday_rule France_rules[] = {
    Fixed(January, 1, None, Always),
    Easter(Easter_monday, Always),
    Fixed(May, 1, None, Always),
    // Victory in Europe Day; the peer keeps it in every year, including 1959 to 1981 when
    // it was no public holiday.
    Fixed(May, 8, None, Always),
    // Ascension Thursday and Whit Monday, counted from Easter where the peer has them on 10
    // and 21 May every year (an intended difference, tests/holidays/calendar_check.cpp).
    Easter(Ascension_thursday, Always),
    Easter(Whit_monday, Always),
    Fixed(July, 14, None, Always),
    Fixed(August, 15, None, Always),
    Fixed(November, 1, None, Always),
    Fixed(November, 11, None, Always),
    Fixed(December, 25, None, Always),
};

constexpr Holiday_rule Italy_rules[] = {
    Fixed(January, 1, None, Always),
    Fixed(January, 6, None, Always),
    Easter(Easter_monday, Always),
    Fixed(April, 25, None, Always),
    Fixed(May, 1, None, Always),
    // Republic Day, kept from 2000 as the peer keeps it: from 1977 until then it was held on
    // the first Sunday of June.
    Fixed(June, 2, None, From(2000)),
    Fixed(August, 15, None, Always),
    Fixed(November, 1, None, Always),
    Fixed(December, 8, None, Always),
    Fixed(December, 25, None, Always),
    Fixed(December, 26, None, Always),
    // The millennium.
    Closure(1999, December, 31),
};

constexpr Holiday_rule Switzerland_rules[] = {
    // New Year's Day and Berchtold's Day.
    Fixed(January, 1, None, Always),
    Fixed(January, 2, None, Always),
    Easter(Good_friday, Always),
    Easter(Easter_monday, Always),
    Easter(Ascension_thursday, Always),
    Easter(Whit_monday, Always),
    Fixed(May, 1, None, Always),
    // The Swiss National Day.
    Fixed(August, 1, None, Always),
    Fixed(December, 25, None, Always),
    Fixed(December, 26, None, Always),
};

// Japan's holidays as the peer has them, its later rules kept in the earlier years as it
// keeps them. A holiday on a Sunday is also taken on the Monday, even when that Monday is a
// holiday already (the law since 2007 would take the Tuesday: in these years only when the
// autumnal equinox falls on the Sunday before Respect for the Aged Day, as in 2144).
constexpr Holiday_rule Japan_rules[] = {
    // The bank holidays of the New Year, not moved.
    Fixed(January, 1, None, Always),
    Fixed(January, 2, None, Always),
    Fixed(January, 3, None, Always),
    Fixed(December, 31, None, Always),
    // Coming of Age Day: 15 January until 1999, the second Monday of January since.
    Fixed(January, 15, Sunday_to_monday, Until(1999)),
    Nth(2, Monday, January, From(2000)),
    Fixed(February, 11, Sunday_to_monday, Always),
    // The Emperor's Birthday: 23 December in the Heisei era (1989 to 2018), 23 February
    // from 2020 in the Reiwa era.
    Fixed(December, 23, Sunday_to_monday, Between(1989, 2018)),
    Fixed(February, 23, Sunday_to_monday, From(2020)),
    Equinox(Rule_kind::Vernal_equinox, Sunday_to_monday, Always),
    Fixed(April, 29, Sunday_to_monday, Always),
    // Golden Week: Constitution Memorial Day, the Citizens' Holiday and Children's Day, one
    // on a Sunday taken on 6 May, the first day after them that is no holiday.
    Fixed(May, 3, Sunday_to_next_free_day, Always),
    Fixed(May, 4, Sunday_to_next_free_day, Always),
    Fixed(May, 5, Sunday_to_next_free_day, Always),
    // Marine Day: 20 July from 1996, the third Monday of July from 2003; in the Olympic
    // years 2020 and 2021 moved to the opening.
    Fixed(July, 20, Sunday_to_monday, Between(1996, 2002)),
    Nth(3, Monday, July, Between(2003, 2019)),
    Nth(3, Monday, July, From(2022)),
    Closure(2020, July, 23),
    Closure(2021, July, 22),
    // Mountain Day from 2016, moved for the Olympics in 2020 and 2021.
    Fixed(August, 11, Sunday_to_monday, Between(2016, 2019)),
    Fixed(August, 11, Sunday_to_monday, From(2022)),
    Closure(2020, August, 10),
    Closure(2021, August, 9),
    // Respect for the Aged Day: 15 September until 2002, the third Monday of September since.
    Fixed(September, 15, Sunday_to_monday, Until(2002)),
    Nth(3, Monday, September, From(2003)),
    Equinox(Rule_kind::Autumnal_equinox, Sunday_to_monday, Always),
    // A day between two holidays is one too; the peer takes it from 2003, when Respect for
    // the Aged Day began to fall two days before the autumnal equinox.
    Between_holidays(From(2003)),
    // Health and Sports Day: 10 October until 1999, the second Monday of October since;
    // moved to the Olympic opening in 2020 and 2021.
    Fixed(October, 10, Sunday_to_monday, Until(1999)),
    Nth(2, Monday, October, Between(2000, 2019)),
    Nth(2, Monday, October, From(2022)),
    Closure(2020, July, 24),
    Closure(2021, July, 23),
    Fixed(November, 3, Sunday_to_monday, Always),
    Fixed(November, 23, Sunday_to_monday, Always),
    // Imperial weddings (1959, 1993), funeral (1989) and enthronements (1990, 2019), with
    // the days around the accession of 2019.
    Closure(1959, April, 10),
    Closure(1989, February, 24),
    Closure(1990, November, 12),
    Closure(1993, June, 9),
    Closure(2019, April, 30),
    Closure(2019, May, 1),
    Closure(2019, May, 2),
    Closure(2019, October, 22),
};

constexpr Holiday_rule Canada_rules[] = {
    Fixed(January, 1, Weekend_to_monday, Always),
    // Family Day, the third Monday of February, from 2008.
    Nth(3, Monday, February, From(2008)),
    Easter(Good_friday, Always),
    // Victoria Day, the Monday before 25 May.
    On_or_before(Monday, May, 24, Always),
    Fixed(July, 1, Weekend_to_monday, Always),
    // The civic holiday (first Monday of August), Labour Day, Thanksgiving.
    Nth(1, Monday, August, Always),
    Nth(1, Monday, September, Always),
    Nth(2, Monday, October, Always),
    // The National Day for Truth and Reconciliation, from 2021.
    Fixed(September, 30, Weekend_to_monday, From(2021)),
    Fixed(November, 11, Weekend_to_monday, Always),
    Christmas_pair,
    Boxing_day_pair,
};

constexpr Holiday_rule Australia_rules[] = {
    Fixed(January, 1, Weekend_to_monday, Always),
    Fixed(January, 26, Weekend_to_monday, Always),
    Easter(Good_friday, Always),
    Easter(Easter_monday, Always),
    // Anzac Day, not moved.
    Fixed(April, 25, None, Always),
    // The King's (Queen's) Birthday, the bank holiday of August and Labour Day.
    Nth(2, Monday, June, Always),
    Nth(1, Monday, August, Always),
    Nth(1, Monday, October, Always),
    Christmas_pair,
    Boxing_day_pair,
    // The National Day of Mourning for Queen Elizabeth II.
    Closure(2022, September, 22),
};

constexpr std::array<Holiday_calendar, 11> Calendars{{
    {Target_rules},
    {Us_government_bond_rules},
    {Nyse_rules},
    {Uk_rules},
    {Frankfurt_rules},
    {France_rules},
    {Italy_rules},
    {Switzerland_rules},
    {Japan_rules},
    {Canada_rules},
    {Australia_rules},
}};

constexpr std::array<Calendar_meaning, Calendars.size()> Meanings{{
    {"TARGET", "Euro area payments (TARGET); rules as QuantLib's TARGET", &Calendars[0]},
    {"US_GOVT", "US government bond market; rules as QuantLib's UnitedStates GovernmentBond", &Calendars[1]},
    {"NYSE", "New York Stock Exchange; rules as QuantLib's UnitedStates NYSE", &Calendars[2]},
    {"UK", "United Kingdom settlement; rules as QuantLib's UnitedKingdom Settlement", &Calendars[3]},
    {"FRANKFURT", "Frankfurt Stock Exchange; rules as QuantLib's Germany FrankfurtStockExchange", &Calendars[4]},
    {"FRANCE", "France settlement; rules as QuantLib's France Settlement, with Ascension and Whit Monday from Easter",
     &Calendars[5]},
    {"ITALY", "Italy settlement; rules as QuantLib's Italy Settlement", &Calendars[6]},
    {"SWITZERLAND", "Switzerland; rules as QuantLib's Switzerland", &Calendars[7]},
    {"JAPAN", "Japan; rules as QuantLib's Japan", &Calendars[8]},
    {"CANADA", "Canada settlement; rules as QuantLib's Canada Settlement", &Calendars[9]},
    {"AUSTRALIA", "Australia settlement; rules as QuantLib's Australia", &Calendars[10]},
}};

}  // namespace

std::span<const Calendar_meaning> Calendar_meanings() { return Meanings; }

const Holiday_calendar* Find_calendar(std::string_view name) {
    auto found = std::find_if(Meanings.begin(), Meanings.end(),
                              [name](const Calendar_meaning& meaning) { return Same_name(meaning.name, name); });
    return found == Meanings.end() ? nullptr : found->calendar;
}

}  // namespace fendrel
