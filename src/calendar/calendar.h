// Calendar arithmetic: months under the end-of-month and IMM rules, days under a
// calendar convention, and business days.
#pragma once

#include "fendrel/variant.h"
#include "variant/plain_values.h"

namespace fendrel {

namespace Common {
// The smallest of x and the elements of the one-dimensional array limits.
double Min_value(double x, const Variant& limits);
// eom_con's stored default, the text "same": one value shared by every call of a thread
// that stores it, so that storing it allocates nothing (a text is never changed in place).
const Variant& Same_day_default();

// The serial date start_date moved by n months under the month caps, or with imm to the
// third Wednesday of the IMM month so reached: what Addmonth computes before its
// end-of-month rule.
double Months_added(double start_date, int16_t n, bool imm);
Split_date Months_added(const Civil_date& start, int16_t n, bool imm);

// Whether Addmonth moves its date to the month's end: end_of_m, eom_con "eom" and no IMM
// rule.
bool Is_end_of_month_rule(const Variant& end_of_m, const Variant& eom_con, const Variant& is_imm);
}  // namespace Common

namespace FuncLib {
// startdate moved by number_months under the month caps (27 in February, 30 in April,
// June, September, November), the end-of-month rule and the IMM rule. Stores the
// defaults of end_of_m (False), eom_con ("same") and cal_con (0) in place.
Variant Addmonth(Variant& startdate, Variant& number_months, Variant& is_imm, Variant& end_of_m, Variant& eom_con,
                 Variant& cal_con);
// The first date on or after d that Is_month_end accepts under cal_con.
Variant Month_end(Variant& d, Variant& cal_con);
// True when the day after d, stepped under cal_con, lies in a later month or year.
Variant Is_month_end(Variant& d, Variant& cal_con);
// d plus n days: actual days for cal_con 2, 3 and 4; otherwise in the 30/360 calendar,
// which leaves the days below one 30-day month in n.
Variant Add_days(Variant& d, Variant& n, Variant& cal_con);
// pay_date moved onto a business day by convention bus_day_con (0 following,
// 1 modified following, 2 preceding, 3 modified preceding, 4 nearest, 5 nearest within
// the month) under the weekend code sat_sun and the holiday lists f_hol (month and day)
// and v_hol (full dates). A walk that finds no business day within a year and a few
// days fails with error 5.
Variant Business_day(Variant& pay_date, Variant& b_day_adj, Variant& sat_sun, Variant& cal_con, Variant& bus_day_con,
                     Variant& f_hol, Variant& v_hol);
}  // namespace FuncLib

}  // namespace fendrel
