// Inside the cash-flow engine: the arguments of one call, its working values, and the
// steps that the date side (payment schedule) and the amount side (period amounts and
// result assembly) share.
#pragma once

#include "cashflow/cashflow_array.h"
#include "fendrel/variant.h"

namespace fendrel {

namespace Cashflow_engine {

// The caller's variables, in signature order.
struct Arguments {
    Variant& settlement;
    Variant& maturity;
    Variant& btype;
    Variant& fst_rate;
    Variant& prev_d;
    Variant& next_d;
    Variant& sub_rates;
    Variant& n_marg;
    Variant& cpy;
    Variant& red_price;
    Variant& cal_conv;
    Variant& xd_date;
    Variant& x_red;
    Variant& is_imm;
    Variant& cal_acc_only;
    Variant& drate;
    Variant& face_val;
    Variant& fst_red;
    Variant& last_red;
    Variant& b_day_adj;
    Variant& sat_sun;
    Variant& pre_pmt;
    Variant& bus_day_con;
    Variant& Adj_pmts;
    Variant& eq_coup;
    Variant& eom_con;
    Variant& f_hol;
    Variant& v_hol;
    Variant& sp;
};

// Working values of one call. Values that callees take by reference are variants.
struct Working_values {
    bool drate_present = false;
    // The fixed holidays handed to Business_day: f_hol, or an empty list when the client
    // left f_hol out (its stored default would make every 30 December a holiday).
    Variant* fixed_holidays = nullptr;
    Variant no_fixed_holidays;

    // Dates and grid.
    double prev = 0;      // previous coupon date, unadjusted
    Variant next;         // next coupon date after settlement, the client's or a computed one
    Variant d;            // calendar digit, 16-bit
    Variant c;            // compounding digit, 16-bit
    Variant k0;           // coupon calendar code, 16-bit
    bool adjusted = false;  // Adj_pmts set: interest periods run between adjusted dates
    Variant eom;          // maturity falls on a month end
    Variant M;            // maturity, moved to its IMM date when is_imm is set
    double N1 = 0, N2 = 0;
    int16_t f = 0, n = 0, r1 = 0, step = 0;
    bool single_payment_row = false;  // the first coupon row is the table's last row
    Variant months;       // period months, 16-bit
    double u1 = 0, a1 = 0, ap = 0;
    double B1 = 0, E1 = 0;  // bounds of the first interest period
    double accrual_start = 0;
    double prev_adj = 0;
    bool ex = false;

    // Amounts.
    Variant outstanding = Variant::R8(100.0);
    double r0 = 0;
    int16_t notex = 1;
    Variant count;  // remaining redemption count, 16-bit

    Cashflow_array table;
};

// The amount side, called by the date side at the points where the amounts are due.
void First_period_amounts(Arguments& a, Working_values& w);
void Later_row_amounts(Arguments& a, Working_values& w, int16_t k, double B, double E);
void Final_row_amounts(Arguments& a, Working_values& w, int16_t k, double B, double E);

// The main engine's date side, from the reference dates to the final row.
void Payment_schedule(Arguments& a, Working_values& w);

// The result: the table, or the key figures of a request.
Variant Assemble_result(Arguments& a, Working_values& w);
Variant Annual_path(Arguments& a, Working_values& w);

}  // namespace Cashflow_engine

}  // namespace fendrel
