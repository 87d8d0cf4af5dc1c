// Moving a date by whole months under the month caps, the end-of-month rule and the
// IMM rule (third Wednesday of March, June, September and December).
#include <algorithm>

#include "calendar/calendar.h"

namespace fendrel {

namespace {

// Day of the month of the third Wednesday of the month that starts on first_of_month.
int16_t Imm_day(double first_of_month) {
    const int16_t w = Weekday_of(Variant::Date(first_of_month));  // 1 = Sunday ... 7 = Saturday
    int16_t t = static_cast<int16_t>(4 - w);
    if (t < 0) t = static_cast<int16_t>(t + 7);
    return static_cast<int16_t>(t + 15);
}

// Month offset k: the months to add, counted from the IMM month at or before the
// start month when the IMM rule is on.
int16_t Month_offset(int16_t m, int16_t y, int16_t d, int16_t n, bool imm) {
    if (!imm) return n;
    const int16_t I = Imm_day(Make_date(y, m, 1));
    const int16_t r = static_cast<int16_t>(m % 3);
    if (r == 0 && ((d < I && n > 0) || (d > I && n < 0))) return 0;  // the answer lies in the start month
    return To_int16(static_cast<double>(n) - r);
}

// The largest day kept in the calendar month that m2 denotes: 27 in February,
// 30 in April, June, September and November.
int16_t Capped_day(int16_t m2, int16_t day) {
    const int month = ((m2 - 1) % 12 + 12) % 12 + 1;  // remainder toward minus infinity
    int16_t cap = 0;
    if (month == 2) cap = 27;
    if (month == 4 || month == 6 || month == 9 || month == 11) cap = 30;
    if (cap == 0) return day;
    return std::min(cap, day);
}

// Exactly the text "eom", case-sensitive; other texts and numbers keep the day.
bool Is_eom_option(const Variant& eom_con) { return eom_con.Is_string() && eom_con.text() == u"eom"; }

}  // namespace

namespace Common {

const Variant& Same_day_default() {
    static thread_local const Variant same = Variant::String(u"same");
    return same;
}

double Min_value(double x, const Variant& limits) {
    double cur = x;
    const int32_t lower = Lower_bound(limits), upper = Upper_bound(limits);
    for (int32_t i = lower; i <= upper; ++i) {
        const Variant& limit = limits.array().at({i});
        if (Is_set(Lt(limit, Variant::R8(cur)))) cur = To_double(limit);
    }
    return cur;
}

bool Is_end_of_month_rule(const Variant& end_of_m, const Variant& eom_con, const Variant& is_imm) {
    // Two Booleans, as most calls pass them: the same logic without the bitwise steps.
    if (end_of_m.kind() == Kind::Bool && is_imm.kind() == Kind::Bool)
        return end_of_m.boolean() && Is_eom_option(eom_con) && !is_imm.boolean();
    // Read left to right, so that end_of_m fails before Not is_imm does.
    const Variant eom_asked = And(end_of_m, Variant::Bool(Is_eom_option(eom_con)));
    const Variant end_of_month_rule = And(eom_asked, Not(is_imm));
    return Is_set(end_of_month_rule);
}

double Months_added(double start_date, int16_t n, bool imm) {
    return Months_added(Civil_from_serial(start_date), n, imm).serial;
}

Split_date Months_added(const Civil_date& start, int16_t n, bool imm) {
    const auto m = static_cast<int16_t>(start.month), y = static_cast<int16_t>(start.year),
               d = static_cast<int16_t>(start.day);
    const int16_t k = Month_offset(m, y, d, n, imm);
    const int16_t m2 = To_int16(static_cast<double>(m) + k);

    int16_t day = imm ? Imm_day(Make_date(y, m2, 1)) : d;
    day = Capped_day(m2, day);  // a day the month has: no month has fewer days than its cap
    return Make_split_date(y, m2, day);
}

}  // namespace Common

namespace FuncLib {

Variant Addmonth(Variant& startdate, Variant& number_months, Variant& is_imm, Variant& end_of_m, Variant& eom_con,
                 Variant& cal_con) {
    Default_to(end_of_m, Variant::Bool(false));
    Default_to(eom_con, Common::Same_day_default());
    Default_to(cal_con, Variant::I2(0));

    const double start = To_date(startdate);
    const int16_t n = To_int16(number_months);
    const bool imm = Is_set(is_imm);
    Variant date = Variant::Date(Common::Months_added(start, n, imm));

    if (Common::Is_end_of_month_rule(end_of_m, eom_con, is_imm)) return Month_end(date, cal_con);
    return date;
}

Variant Month_end(Variant& d, Variant& cal_con) {
    const Variant c = Variant::Date(To_date(d));
    for (int16_t i = 0; i <= 30; ++i) {
        Variant candidate = c + Variant::I2(i);
        if (Is_set(Is_month_end(candidate, cal_con))) return candidate;
    }
    return c + Variant::I2(31);
}

Variant Is_month_end(Variant& d, Variant& cal_con) {
    Variant one = Variant::I2(1);  // scratch: Add_days may rewrite its day count
    const Variant nx = Add_days(d, one, cal_con);
    return Variant::Bool(Year_of(nx) > Year_of(d) || Month_of(nx) > Month_of(d));
}

}  // namespace FuncLib

}  // namespace fendrel
