// Calendar arithmetic: months under the end-of-month and IMM rules, days under a
// calendar convention, and business days.
#pragma once

#include "interface/variants/variant.h"

namespace Common {
double Min_value(double x, const Variant& limits);
}  // namespace Common

namespace FuncLib {
Variant Addmonth(Variant& startdate, Variant& number_months, Variant& is_imm, Variant& end_of_m, Variant& eom_con,
                 Variant& cal_con);
Variant Month_end(Variant& d, Variant& cal_con);
Variant Is_month_end(Variant& d, Variant& cal_con);
Variant Add_days(Variant& d, Variant& n, Variant& cal_con);
Variant Business_day(Variant& pay_date, Variant& b_day_adj, Variant& sat_sun, Variant& cal_con, Variant& bus_day_con,
                     Variant& f_hol, Variant& v_hol);
}  // namespace FuncLib
