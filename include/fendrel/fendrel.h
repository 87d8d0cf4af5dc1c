// The public class: nine methods that hand their arguments on, by reference, to the
// computation functions and return their results unchanged.
#pragma once

#include "fendrel/variant.h"

namespace fendrel {

class fendrel {
public:
    Variant Cashflow(Variant& settlement, Variant maturity, Variant& btype, Variant& fst_rate, Variant prev_d,
                     Variant next_d, Variant& sub_rates, Variant& n_marg, Variant& cpy, Variant& red_price,
                     Variant& cal_conv, Variant& xd_date, Variant& x_red, Variant& is_imm, Variant& cal_acc_only,
                     Variant& drate, Variant& face_val, Variant& fst_red, Variant& last_red, Variant& b_day_adj,
                     Variant& sat_sun, Variant& pre_pmt, Variant& bus_day_con, Variant& Adj_pmts, Variant& eq_coup,
                     Variant& eom_con, Variant& f_hol, Variant& v_hol, Variant& sp);
    Variant KXNext_pay_date(Variant& settlement, Variant& maturity_date, Variant& cpy, Variant& is_imm,
                            Variant& end_of_m, Variant& eom_con, Variant& cal_con);
    Variant KXPrevious_pay_date(Variant& settlement, Variant& maturity_date, Variant& cpy, Variant& is_imm,
                                Variant& end_of_m, Variant& eom_con, Variant& cal_con);
    Variant KXDay_count_fraction(Variant& d2, Variant& d1, Variant& cal_con, Variant& ppd, Variant& npd,
                                 Variant& cpy);
    Variant KXAddmonth(Variant& startdate, Variant& number_months, Variant& is_imm, Variant& end_of_m,
                       Variant& eom_con, Variant& cal_con);
    Variant KXNumber_of_days(Variant& d2, Variant& d1, Variant& cal_con);
    Variant KXBusiness_day(Variant& pay_date, Variant& b_day_adj, Variant& sat_sun, Variant& cal_con,
                           Variant& bus_day_con, Variant& f_hol, Variant& v_hol);
    Variant KXCf_keyratios(Variant& pmt_array, Variant& red_price, Variant& drate, Variant& cal_con, Variant& cpy);
    Variant KXAdd_days(Variant& d, Variant& n, Variant& cal_con);
};

}  // namespace fendrel
