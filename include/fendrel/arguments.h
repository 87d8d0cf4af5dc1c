// The arguments of the nine methods: one struct per method, one member per parameter in
// parameter order. A member left as it is holds the omitted-argument value. After a call
// the by-reference members hold what the method stored into them (defaults, normalised
// values), as an automation client's variables do; the by-value ones keep what was set.
// The dispatch table names, types and orders these members for every other caller.
#pragma once

#include "fendrel/variant.h"

namespace fendrel {

struct Cashflow_arguments {
    Variant settlement = Variant::Missing();
    Variant maturity = Variant::Missing();  // by value
    Variant btype = Variant::Missing();
    Variant fst_rate = Variant::Missing();
    Variant prev_d = Variant::Missing();  // by value
    Variant next_d = Variant::Missing();  // by value
    Variant sub_rates = Variant::Missing();
    Variant n_marg = Variant::Missing();
    Variant cpy = Variant::Missing();
    Variant red_price = Variant::Missing();
    Variant cal_conv = Variant::Missing();
    Variant xd_date = Variant::Missing();
    Variant x_red = Variant::Missing();
    Variant is_imm = Variant::Missing();
    Variant cal_acc_only = Variant::Missing();
    Variant drate = Variant::Missing();
    Variant face_val = Variant::Missing();
    Variant fst_red = Variant::Missing();
    Variant last_red = Variant::Missing();
    Variant b_day_adj = Variant::Missing();
    Variant sat_sun = Variant::Missing();
    Variant pre_pmt = Variant::Missing();
    Variant bus_day_con = Variant::Missing();
    Variant Adj_pmts = Variant::Missing();
    Variant eq_coup = Variant::Missing();
    Variant eom_con = Variant::Missing();
    Variant f_hol = Variant::Missing();
    Variant v_hol = Variant::Missing();
    Variant sp = Variant::Missing();
};

// KXNext_pay_date and KXPrevious_pay_date.
struct Pay_date_arguments {
    Variant settlement = Variant::Missing();
    Variant maturity_date = Variant::Missing();
    Variant cpy = Variant::Missing();
    Variant is_imm = Variant::Missing();
    Variant end_of_m = Variant::Missing();
    Variant eom_con = Variant::Missing();
    Variant cal_con = Variant::Missing();
};

struct Day_count_fraction_arguments {
    Variant d2 = Variant::Missing();
    Variant d1 = Variant::Missing();
    Variant cal_con = Variant::Missing();
    Variant ppd = Variant::Missing();
    Variant npd = Variant::Missing();
    Variant cpy = Variant::Missing();
};

struct Addmonth_arguments {
    Variant startdate = Variant::Missing();
    Variant number_months = Variant::Missing();
    Variant is_imm = Variant::Missing();
    Variant end_of_m = Variant::Missing();
    Variant eom_con = Variant::Missing();
    Variant cal_con = Variant::Missing();
};

struct Number_of_days_arguments {
    Variant d2 = Variant::Missing();
    Variant d1 = Variant::Missing();
    Variant cal_con = Variant::Missing();
};

struct Business_day_arguments {
    Variant pay_date = Variant::Missing();
    Variant b_day_adj = Variant::Missing();
    Variant sat_sun = Variant::Missing();
    Variant cal_con = Variant::Missing();
    Variant bus_day_con = Variant::Missing();
    Variant f_hol = Variant::Missing();
    Variant v_hol = Variant::Missing();
};

struct Cf_keyratios_arguments {
    Variant pmt_array = Variant::Missing();
    Variant red_price = Variant::Missing();
    Variant drate = Variant::Missing();
    Variant cal_con = Variant::Missing();
    Variant cpy = Variant::Missing();
};

struct Add_days_arguments {
    Variant d = Variant::Missing();
    Variant n = Variant::Missing();
    Variant cal_con = Variant::Missing();
};

}  // namespace fendrel
