// The cash-flow engine: the dated schedule of a bond holding's cash flows, built from the
// 29 arguments of the method Cashflow, or the key figures computed from it when a
// key-ratio request is given.
#pragma once

#include "fendrel/variant.h"

namespace fendrel {

namespace FuncLib {
// Arguments passed by reference are the caller's variables: defaults and normalised
// values are stored into them. maturity, prev_d and next_d are passed by value.
Variant Cashflow(Variant& settlement, Variant maturity, Variant& btype, Variant& fst_rate, Variant prev_d,
                 Variant next_d, Variant& sub_rates, Variant& n_marg, Variant& cpy, Variant& red_price,
                 Variant& cal_conv, Variant& xd_date, Variant& x_red, Variant& is_imm, Variant& cal_acc_only,
                 Variant& drate, Variant& face_val, Variant& fst_red, Variant& last_red, Variant& b_day_adj,
                 Variant& sat_sun, Variant& pre_pmt, Variant& bus_day_con, Variant& Adj_pmts, Variant& eq_coup,
                 Variant& eom_con, Variant& f_hol, Variant& v_hol, Variant& sp);
}  // namespace FuncLib

}  // namespace fendrel
