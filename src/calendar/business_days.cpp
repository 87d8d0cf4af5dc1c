// Moving a payment date off weekends and holidays by one of six business-day
// conventions.
#include <cmath>
#include <cstdio>

#include "calendar/calendar.h"
#include "fendrel/holidays.h"

namespace fendrel {

namespace {

// A walk ends at the first business day. Holiday lists can leave none in the direction
// of a walk (a fixed list naming every day of the year), so a walk that gets further
// than a year and a few days from the date it adjusts fails the call instead.
constexpr double Walk_limit_days = Business_day_walk_limit;

// What makes a day a non-business day.
struct Business_calendar {
    bool saturday_works;
    bool sunday_works;
    const Variant& f_hol;
    const Variant& v_hol;
};

// Visits the elements of a holiday list in storage order (an array of any rank) or in
// enumeration order (a collection), each object taken as its default value, until
// matches says yes. Any other list fails.
template <typename Matches>
bool Any_element(const Variant& list, Matches matches) {
    auto visit = [&](Variant element) {
        Resolve(element);
        return matches(element);
    };
    if (list.Is_array()) {
        for (const Variant& cell : list.array().cells()) {
            if (visit(cell)) return true;
        }
        return false;
    }
    if (!list.Is_object()) Fail(Error_number::Type_mismatch);
    for (const Variant& element : list.object().Elements()) {
        if (visit(element)) return true;
    }
    return false;
}

bool Is_non_business_day(const Variant& date, const Business_calendar& calendar) {
    const int16_t weekday = Weekday_of(date);
    if (weekday == 7 && !calendar.saturday_works) return true;
    if (weekday == 1 && !calendar.sunday_works) return true;
    const int16_t month = Month_of(date), day = Day_of(date);
    auto same_month_and_day = [&](const Variant& h) { return Month_of(h) == month && Day_of(h) == day; };
    if (Any_element(calendar.f_hol, same_month_and_day)) return true;
    auto same_date = [&](const Variant& h) {
        if (h.Is_null()) Fail(Error_number::Invalid_use_of_null);
        return Is_set(Eq(h, date));
    };
    return Any_element(calendar.v_hol, same_date);
}

int32_t Month_index(const Variant& date) { return 12 * Year_of(date) + Month_of(date); }

Variant Next_day(const Variant& date, int16_t step) {
    Variant from = date, days = Variant::I2(step), actual = Variant::I2(2);
    return FuncLib::Add_days(from, days, actual);
}

void Check_walk_length(const Variant& dt, const Variant& orig) {
    if (std::fabs(To_double(dt - orig)) <= Walk_limit_days) return;
    throw Automation_error(Error_number::Invalid_procedure_call,
                           "Invalid procedure call or argument: the weekend code and holiday lists leave no business "
                           "day within " + std::to_string(static_cast<int>(Walk_limit_days)) + " days of " +
                               Iso_date_text(To_date(orig)));
}

Variant Roll(const Variant& date, int16_t step, const Business_calendar& calendar) {
    Variant dt = date;
    while (Is_non_business_day(dt, calendar)) {
        dt = Next_day(dt, step);
        Check_walk_length(dt, date);
    }
    return dt;
}

Variant Roll_following(const Variant& date, const Business_calendar& calendar) { return Roll(date, +1, calendar); }

Variant Roll_preceding(const Variant& date, const Business_calendar& calendar) { return Roll(date, -1, calendar); }

// Following, unless that lies in a later month; then the last business day before orig.
Variant Roll_modified_following(const Variant& orig, const Business_calendar& calendar) {
    Variant dt = orig;
    int16_t step = +1;
    while (Is_non_business_day(dt, calendar)) {
        dt = Next_day(dt, step);
        if (Month_index(dt) > Month_index(orig)) {
            step = -1;
            dt = Next_day(orig, -1);
        }
        Check_walk_length(dt, orig);
    }
    return dt;
}

// Preceding, unless that lies in an earlier month; then the first business day after orig.
Variant Roll_modified_preceding(const Variant& orig, const Business_calendar& calendar) {
    Variant dt = orig;
    int16_t step = -1;
    while (Is_non_business_day(dt, calendar)) {
        dt = Next_day(dt, step);
        if (Month_index(dt) < Month_index(orig)) {
            step = +1;
            dt = Next_day(orig, +1);
        }
        Check_walk_length(dt, orig);
    }
    return dt;
}

// The nearer of following and preceding, a tie going to following; within the month,
// each calendar month between a candidate and orig adds 30 days to its distance.
Variant Roll_nearest(const Variant& orig, bool within_month, const Business_calendar& calendar) {
    const Variant F = Roll_following(orig, calendar);
    const Variant P = Roll_preceding(orig, calendar);
    int16_t back = To_int16(orig - P), ahead = To_int16(F - orig);
    if (within_month) {
        back = To_int16(back + 30.0 * (Month_index(orig) - Month_index(P)));
        ahead = To_int16(ahead + 30.0 * (Month_index(F) - Month_index(orig)));
    }
    return back < ahead ? P : F;
}

}  // namespace

namespace FuncLib {

// cal_con is accepted and not used: business days always step actual days.
Variant Business_day(Variant& pay_date, Variant& b_day_adj, Variant& sat_sun, [[maybe_unused]] Variant& cal_con,
                     Variant& bus_day_con, Variant& f_hol, Variant& v_hol) {
    if (!Is_set_complement(b_day_adj)) return pay_date;

    const Business_calendar calendar{Is_equal(sat_sun, 1) || Is_equal(sat_sun, 3),
                                     Is_equal(sat_sun, 2) || Is_equal(sat_sun, 3), f_hol, v_hol};

    const Variant orig = Variant::Date(To_date(pay_date));

    if (Is_equal(bus_day_con, 0)) return Roll_following(orig, calendar);
    if (Is_equal(bus_day_con, 1)) return Roll_modified_following(orig, calendar);
    if (Is_equal(bus_day_con, 2)) return Roll_preceding(orig, calendar);
    if (Is_equal(bus_day_con, 3)) return Roll_modified_preceding(orig, calendar);
    if (Is_equal(bus_day_con, 4)) return Roll_nearest(orig, false, calendar);
    if (Is_equal(bus_day_con, 5)) return Roll_nearest(orig, true, calendar);
    return Roll_following(orig, calendar);
}

}  // namespace FuncLib

}  // namespace fendrel
