// Business-day rolls compared with QuantLib on generated dates and holiday lists.
//
// Conventions 0 to 4 with weekend code 0 are the rules that QuantLib calls Following,
// ModifiedFollowing, Preceding, ModifiedPreceding and Nearest on a weekends-only
// calendar with added holidays. Where the two differ by design our rules hold, and the
// cases below stay clear of those places:
// - Convention 5 (nearest within the month) has no QuantLib counterpart.
// - A walk that finds no business day within a year and a few days fails the call here;
//   QuantLib walks on to the end of its date range. The generated lists leave a
//   business day within days of every date.
// - The modified rules here compare months with their years, QuantLib the month alone;
//   the two agree for every walk shorter than a year, which is all of these.
#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include <ql/time/businessdayconvention.hpp>
#include <ql/time/calendars/weekendsonly.hpp>

#include "calendar/calendar.h"
#include "peer_support.h"

using namespace fendrel;

namespace {

constexpr uint32_t Seed = 20240611;
constexpr int Scenarios = 300;
constexpr int Dates_per_scenario = 24;

struct Scenario {
    double first_date;                  // the dates to adjust lie in the year from here
    std::vector<double> fixed_days;     // f_hol: month and day of these dates (in the leap year 2000)
    std::vector<double> variable_days;  // v_hol
};

Scenario Make_scenario(std::mt19937& random) {
    Scenario s;
    const int year = 1905 + Draw(random, 0, 289);
    const int month = 1 + Draw(random, 0, 11);
    s.first_date = Make_date(year, month, 1 + Draw(random, 0, 27));
    const int fixed = Draw(random, 0, 6);
    for (int i = 0; i < fixed; ++i) s.fixed_days.push_back(Make_date(2000, 1, 1) + Draw(random, 0, 365));
    // Single holidays and runs of up to ten days, so walks cross weekends and month ends.
    const int runs = Draw(random, 0, 11);
    for (int i = 0; i < runs; ++i) {
        const double start = s.first_date - 15 + Draw(random, 0, 394);
        const int length = Draw(random, 0, 2) == 0 ? 2 + Draw(random, 0, 8) : 1;
        for (int k = 0; k < length; ++k) s.variable_days.push_back(start + k);
    }
    return s;
}

// The dates of the given serial numbers, as a holiday list.
Variant Date_list(const std::vector<double>& serials) {
    std::vector<Variant> dates;
    for (double serial : serials) dates.push_back(Variant::Date(serial));
    return List_from_1(std::move(dates));
}

QuantLib::Calendar Peer_calendar(const Scenario& s) {
    QuantLib::Calendar calendar = QuantLib::WeekendsOnly();
    calendar.resetAddedAndRemovedHolidays();
    const int first_year = Civil_from_serial(s.first_date).year;
    for (double day : s.fixed_days) {
        const Civil_date c = Civil_from_serial(day);
        for (int year = first_year - 2; year <= first_year + 3; ++year) {
            if (c.month == 2 && c.day == 29 && !QuantLib::Date::isLeap(year)) continue;
            calendar.addHoliday(QuantLib::Date(c.day, static_cast<QuantLib::Month>(c.month), year));
        }
    }
    for (double day : s.variable_days) calendar.addHoliday(To_ql(day));
    return calendar;
}

// Dates to adjust: any day of the year, holidays and days next to them, month ends.
std::vector<double> Dates_to_adjust(const Scenario& s, std::mt19937& random) {
    std::vector<double> dates;
    for (int i = 0; i < Dates_per_scenario; ++i) {
        const int kind = Draw(random, 0, 3);
        if (kind == 0 && !s.variable_days.empty()) {
            const double holiday = s.variable_days[Draw(random, 0, static_cast<int>(s.variable_days.size()) - 1)];
            dates.push_back(holiday - 1 + Draw(random, 0, 2));
        } else if (kind == 1) {
            const Civil_date c = Civil_from_serial(s.first_date + Draw(random, 0, 364));
            const double month_end = Make_date(c.year, c.month + 1, 1) - 1;
            dates.push_back(month_end - Draw(random, 0, 2));
        } else {
            dates.push_back(s.first_date + Draw(random, 0, 364));
        }
    }
    return dates;
}

std::string Describe(const Scenario& s) {
    std::ostringstream text;
    text << "f_hol";
    for (double d : s.fixed_days) text << " " << Iso(d).substr(5);
    text << "; v_hol";
    for (double d : s.variable_days) text << " " << Iso(d);
    return text.str();
}

TEST(BusinessDayPeer, RollsAgreeWithQuantLib) {
    const QuantLib::BusinessDayConvention peer_conventions[] = {
        QuantLib::Following, QuantLib::ModifiedFollowing, QuantLib::Preceding, QuantLib::ModifiedPreceding,
        QuantLib::Nearest};
    std::mt19937 random{Seed};
    int compared = 0;
    for (int scenario = 0; scenario < Scenarios; ++scenario) {
        const Scenario s = Make_scenario(random);
        const QuantLib::Calendar peer = Peer_calendar(s);
        for (double date : Dates_to_adjust(s, random)) {
            for (int16_t convention = 0; convention <= 4; ++convention) {
                Variant pay_date = Variant::Date(date), b_day_adj = Variant::Bool(true), sat_sun = Variant::I2(0),
                        cal_con = Variant::I2(0), bus_day_con = Variant::I2(convention),
                        f_hol = Date_list(s.fixed_days), v_hol = Date_list(s.variable_days);
                const Variant ours =
                    FuncLib::Business_day(pay_date, b_day_adj, sat_sun, cal_con, bus_day_con, f_hol, v_hol);
                const QuantLib::Date theirs = peer.adjust(To_ql(date), peer_conventions[convention]);
                ASSERT_EQ(To_ql(ours.r8()), theirs)
                    << "seed " << Seed << " scenario " << scenario << " date " << Iso(date) << " convention "
                    << convention << " " << Describe(s);
                ++compared;
            }
        }
    }
    EXPECT_EQ(compared, Scenarios * Dates_per_scenario * 5);
}

}  // namespace
