/*
 * Forwards the public methods to the FuncLib functions that compute them. The KX methods unpack
 * their argument struct field by field, in the order the FuncLib function takes them, while
 * Cashflow hands its whole struct over by reference. Nothing is checked, converted or kept here,
 * so the caller gets exactly the Variant that FuncLib returns.
 */
#include "fendrel/fendrel.h"

#include "calendar/calendar.h"
#include "cashflow/cashflow.h"
#include "daycount/daycount.h"
#include "keyratios/keyratios.h"

namespace fendrel {

Variant fendrel::Cashflow(Cashflow_arguments& arguments) { return FuncLib::Cashflow(arguments); }

Variant fendrel::KXNext_pay_date(Pay_date_arguments& a) {
    return FuncLib::Next_pay_date(a.settlement, a.maturity_date, a.cpy, a.is_imm, a.end_of_m, a.eom_con, a.cal_con);
}

Variant fendrel::KXPrevious_pay_date(Pay_date_arguments& a) {
    return FuncLib::Previous_pay_date(a.settlement, a.maturity_date, a.cpy, a.is_imm, a.end_of_m, a.eom_con,
                                      a.cal_con);
}

Variant fendrel::KXDay_count_fraction(Day_count_fraction_arguments& a) {
    // The later date d2 goes before d1, here as in Number_of_days; swapped, a day count would
    // change its sign.
    return FuncLib::Day_count_fraction(a.d2, a.d1, a.cal_con, a.ppd, a.npd, a.cpy);
}

Variant fendrel::KXAddmonth(Addmonth_arguments& a) {
    return FuncLib::Addmonth(a.startdate, a.number_months, a.is_imm, a.end_of_m, a.eom_con, a.cal_con);
}

Variant fendrel::KXNumber_of_days(Number_of_days_arguments& a) {
    return FuncLib::Number_of_days(a.d2, a.d1, a.cal_con);
}

Variant fendrel::KXBusiness_day(Business_day_arguments& a) {
    return FuncLib::Business_day(a.pay_date, a.b_day_adj, a.sat_sun, a.cal_con, a.bus_day_con, a.f_hol, a.v_hol);
}

Variant fendrel::KXCf_keyratios(Cf_keyratios_arguments& a) {
    return FuncLib::Cf_keyratios(a.pmt_array, a.red_price, a.drate, a.cal_con, a.cpy);
}

Variant fendrel::KXAdd_days(Add_days_arguments& a) { return FuncLib::Add_days(a.d, a.n, a.cal_con); }

}  // namespace fendrel
