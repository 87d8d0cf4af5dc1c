#include "fendrel/fendrel.h"

#include "calendar/calendar.h"
#include "cashflow/cashflow.h"
#include "daycount/daycount.h"
#include "keyratios/keyratios.h"

namespace fendrel {

Variant fendrel::Cashflow(Variant& settlement, Variant maturity, Variant& btype, Variant& fst_rate, Variant prev_d,
                          Variant next_d, Variant& sub_rates, Variant& n_marg, Variant& cpy, Variant& red_price,
                          Variant& cal_conv, Variant& xd_date, Variant& x_red, Variant& is_imm, Variant& cal_acc_only,
                          Variant& drate, Variant& face_val, Variant& fst_red, Variant& last_red, Variant& b_day_adj,
                          Variant& sat_sun, Variant& pre_pmt, Variant& bus_day_con, Variant& Adj_pmts,
                          Variant& eq_coup, Variant& eom_con, Variant& f_hol, Variant& v_hol, Variant& sp) {
    return FuncLib::Cashflow(settlement, std::move(maturity), btype, fst_rate, std::move(prev_d), std::move(next_d),
                             sub_rates, n_marg, cpy, red_price, cal_conv, xd_date, x_red, is_imm, cal_acc_only, drate,
                             face_val, fst_red, last_red, b_day_adj, sat_sun, pre_pmt, bus_day_con, Adj_pmts, eq_coup,
                             eom_con, f_hol, v_hol, sp);
}

Variant fendrel::KXNext_pay_date(Variant& settlement, Variant& maturity_date, Variant& cpy, Variant& is_imm,
                                 Variant& end_of_m, Variant& eom_con, Variant& cal_con) {
    return FuncLib::Next_pay_date(settlement, maturity_date, cpy, is_imm, end_of_m, eom_con, cal_con);
}

Variant fendrel::KXPrevious_pay_date(Variant& settlement, Variant& maturity_date, Variant& cpy, Variant& is_imm,
                                     Variant& end_of_m, Variant& eom_con, Variant& cal_con) {
    return FuncLib::Previous_pay_date(settlement, maturity_date, cpy, is_imm, end_of_m, eom_con, cal_con);
}

Variant fendrel::KXDay_count_fraction(Variant& d2, Variant& d1, Variant& cal_con, Variant& ppd, Variant& npd,
                                      Variant& cpy) {
    return FuncLib::Day_count_fraction(d2, d1, cal_con, ppd, npd, cpy);
}

Variant fendrel::KXAddmonth(Variant& startdate, Variant& number_months, Variant& is_imm, Variant& end_of_m,
                            Variant& eom_con, Variant& cal_con) {
    return FuncLib::Addmonth(startdate, number_months, is_imm, end_of_m, eom_con, cal_con);
}

Variant fendrel::KXNumber_of_days(Variant& d2, Variant& d1, Variant& cal_con) {
    return FuncLib::Number_of_days(d2, d1, cal_con);
}

Variant fendrel::KXBusiness_day(Variant& pay_date, Variant& b_day_adj, Variant& sat_sun, Variant& cal_con,
                                Variant& bus_day_con, Variant& f_hol, Variant& v_hol) {
    return FuncLib::Business_day(pay_date, b_day_adj, sat_sun, cal_con, bus_day_con, f_hol, v_hol);
}

Variant fendrel::KXCf_keyratios(Variant& pmt_array, Variant& red_price, Variant& drate, Variant& cal_con,
                                Variant& cpy) {
    return FuncLib::Cf_keyratios(pmt_array, red_price, drate, cal_con, cpy);
}

Variant fendrel::KXAdd_days(Variant& d, Variant& n, Variant& cal_con) { return FuncLib::Add_days(d, n, cal_con); }

}  // namespace fendrel
