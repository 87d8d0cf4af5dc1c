// The date side of the main engine: reference dates, the IMM move of maturity, the grid,
// the first coupon row, the redemption dates and count, the ex-dividend flag, and the
// roll of the payment dates with their business-day adjustment.
#include <cmath>
#include <limits>

#include "calendar/calendar.h"
#include "cashflow/engine.h"
#include "daycount/daycount.h"

namespace fendrel {

namespace Cashflow_engine {
namespace {

Variant Adjusted(Arguments& a, Working_values& w, double date, Variant& code) {
    Variant pay_date = Variant::Date(date);
    return FuncLib::Business_day(pay_date, a.b_day_adj, a.sat_sun, code, a.bus_day_con, *w.fixed_holidays,
                                 a.v_hol);
}

Variant Add_months(Arguments& a, Working_values& w, Variant& date, Variant& months) {
    return FuncLib::Addmonth(date, months, a.is_imm, w.eom, a.eom_con, w.d);
}

// The client's previous and next coupon dates, or the computed ones.
void Reference_dates(Arguments& a, Working_values& w) {
    Variant& S = a.settlement;
    w.prev = a.prev_d.Is_missing() ? 0.0 : To_date(a.prev_d);
    w.next = a.next_d.Is_missing() ? Variant::I2(0) : a.next_d;
    if (Is_set(And(Gt(w.next, Variant::I2(0)), Le(w.next, S)))) {
        w.next = Variant::I2(0);
        w.prev = 0;
    }
    if (Is_set(Ge(Variant::Date(w.prev), S))) w.prev = 0;
    Variant no_month_end = Variant::Bool(false);
    if (Is_equal(w.next, 0))
        w.next = FuncLib::Next_pay_date(S, a.maturity, a.cpy, a.is_imm, no_month_end, a.eom_con, a.cal_conv);
    if (w.prev == 0)
        w.prev = To_date(
            FuncLib::Previous_pay_date(S, a.maturity, a.cpy, a.is_imm, no_month_end, a.eom_con, a.cal_conv));
}

// cal_conv = 10 c + d, with 0 <= d <= 9.
void Digits_and_choices(Arguments& a, Working_values& w) {
    const double code = To_double(a.cal_conv);
    const double digit = code - 10.0 * std::floor(code / 10.0);
    w.d = Variant::I2(To_int16(digit));
    w.c = Variant::I2(To_int16((code - digit) / 10.0));
    w.k0 = Is_set(a.cal_acc_only) ? Variant::I2(0) : w.d;
    w.adjusted = Is_set(a.Adj_pmts);
}

// The month-end flag of maturity, and the IMM move of maturity and prev.
void Maturity(Arguments& a, Working_values& w) {
    w.eom = Variant::Bool(Is_set(FuncLib::Is_month_end(a.maturity, w.d)));
    if (!Is_set(a.is_imm)) {
        w.M = Variant::Date(To_date(a.maturity));
        return;
    }
    Variant zero = Variant::I2(0);
    w.M = Variant::Date(To_date(Add_months(a, w, a.maturity, zero)));
    Variant prev = Variant::Date(w.prev);
    w.prev = To_date(Add_months(a, w, prev, zero));
}

// sp, and the refusal of a grid the rows cannot follow. The rows advance by
// sp / cpy grid rows and 12 / cpy months from one payment to the next: a step of 0 or
// below (sp at most half of cpy, or a non-positive sp or cpy) would roll the same row
// forever, a step that is no whole number would place the payment rows off the grid, and
// a period that rounds to 0 months (cpy of 24 or more) would put every payment on one date.
void Grid_frequency(Arguments& a) {
    Default_to(a.sp, a.cpy);
    const double sp = To_double(a.sp), cpy = To_double(a.cpy);
    const double step = sp / cpy;
    if (cpy <= 0 || sp <= 0 || step < 1 || step != std::floor(step) || To_int16(12.0 / cpy) < 1)
        throw Automation_error(Error_number::Invalid_procedure_call,
                               "Invalid procedure call or argument: cpy must be positive and below 24, and sp a "
                               "whole multiple of cpy");
}

// The next coupon date N1, the next grid date N2, and the number of grid rows n.
void Grid_size(Arguments& a, Working_values& w) {
    Variant& S = a.settlement;
    w.N1 = To_date(FuncLib::Next_pay_date(S, w.M, a.cpy, a.is_imm, w.eom, a.eom_con, w.d));
    w.N2 = To_date(FuncLib::Next_pay_date(S, w.M, a.sp, a.is_imm, w.eom, a.eom_con, w.d));
    w.f = Is_set(Gt(a.sp, a.cpy)) && w.N1 == w.N2 ? 1 : 0;
    const double sp = To_double(a.sp), cpy = To_double(a.cpy);
    const double years = Year_of(w.M) - Year_of(w.next);
    const double months = Month_of(w.M) - Month_of(w.next);
    w.n = To_int16((years + months / 12.0) * sp + sp / cpy - w.f);
}

// No payment falls after settlement.
bool No_payment(Arguments& a, Working_values& w) {
    return Is_set(Or(Lt(w.M, w.next), Le(w.M, a.settlement)));
}

// The table, the settlement row's date and the first coupon row.
void First_coupon_row(Arguments& a, Working_values& w) {
    w.table = Cashflow_array(w.n);
    w.table.date(1) = Variant::Date(To_date(a.settlement));
    Refuse_early_date(w.table.date(1), "settlement");
    w.r1 = To_int16(To_double(a.sp) / To_double(a.cpy) + 1.0 - w.f);
    w.table.date(w.r1) = Is_set(Lt(Variant::Date(w.N1), w.next)) ? w.next : Variant::Date(w.N1);
    // With one coupon left on a grid finer than the coupons, the first coupon row is the
    // table's last row too.
    w.single_payment_row = w.n <= 1 || w.r1 > w.n;
}

// First and last redemption dates (stored in place) and the redemption count.
void Redemption_dates_and_count(Arguments& a, Working_values& w) {
    Default_to(a.fst_red, Variant::I2(0));
    if (Is_equal(a.fst_red, 0)) a.fst_red = w.table.date(w.r1);
    Default_to(a.last_red, Variant::I2(0));
    if (Is_equal(a.last_red, 0)) a.last_red = w.M;
    const double years = Year_of(a.last_red) - Year_of(a.fst_red);
    const double months = Month_of(a.last_red) - Month_of(a.fst_red);
    w.count = Variant::I2(To_int16((years + months / 12.0) * To_double(a.cpy) + 1.0));
}

// xd_date is 0 (none), a number of days before the first coupon date (below
// 365), or the ex-dividend date itself.
void Ex_dividend_flag(Arguments& a, Working_values& w) {
    Variant& S = a.settlement;
    const Variant prev = Variant::Date(w.prev);
    if (Is_equal(a.xd_date, 0) || Is_set(Eq(S, prev))) {
        w.ex = false;
    } else if (Is_set(Lt(a.xd_date, Variant::I2(365)))) {
        w.ex = Is_set(Le(FuncLib::Number_of_days(w.table.date(w.r1), S, w.d), a.xd_date));
    } else {
        w.ex = Is_set(And(Ge(S, a.xd_date), Gt(a.xd_date, prev)));
    }
    w.notex = w.ex ? 0 : 1;
}

// The bounds of the first interest period and its amounts.
void First_period(Arguments& a, Working_values& w) {
    w.u1 = To_date(w.table.date(w.r1));
    w.a1 = To_date(Adjusted(a, w, w.u1, w.d));
    w.ap = To_date(Adjusted(a, w, w.prev, w.d));
    w.E1 = w.adjusted ? w.a1 : w.u1;
    w.B1 = w.adjusted ? w.ap : w.prev;
    w.accrual_start = w.ex ? w.E1 : w.B1;
    First_period_amounts(a, w);
    w.prev_adj = w.a1;
}

// The 16-bit loop counter's increment; leaving the 16-bit range fails with an overflow.
int16_t Advance(int16_t k, int16_t step) {
    const int32_t next = int32_t{k} + step;
    if (next > std::numeric_limits<int16_t>::max()) Fail(Error_number::Overflow);
    return static_cast<int16_t>(next);
}

// A payment row's adjusted date a, and the start B and end E of its interest period.
struct Period {
    double a, B, E;
};

// Rolls row k from the unadjusted date of the previous payment row, adjusts it, and fixes
// the bounds of its interest period.
Period Roll_row(Arguments& a, Working_values& w, int16_t k) {
    Variant rolled = Add_months(a, w, w.table.date(k - w.step), w.months);
    w.table.date(k) = rolled;
    const double unadjusted = To_date(w.table.date(k));
    Period p{};
    p.a = To_date(Adjusted(a, w, unadjusted, w.k0));
    p.E = w.adjusted ? p.a : unadjusted;
    p.B = w.adjusted ? w.prev_adj : To_date(w.table.date(k - w.step));
    return p;
}

// The payment rows between the first and the final one; returns the counter's
// first value beyond n.
int16_t Later_rows(Arguments& a, Working_values& w) {
    w.months = Variant::I2(To_int16(12.0 / To_double(a.cpy)));
    w.step = To_int16(To_double(a.sp) / To_double(a.cpy));
    int16_t k = To_int16(w.r1 + To_double(a.sp) / To_double(a.cpy));
    for (; k <= w.n; k = Advance(k, w.step)) {
        const Period p = Roll_row(a, w, k);
        Later_row_amounts(a, w, k, p.B, p.E);
        w.table.date(k - w.step) = Variant::Date(w.prev_adj);
        w.prev_adj = p.a;
    }
    return k;
}

// The final row, which repays everything still outstanding.
void Final_row(Arguments& a, Working_values& w, int16_t k) {
    const Period p = Roll_row(a, w, k);
    Final_row_amounts(a, w, k, p.B, p.E);
    w.table.date(k) = Variant::Date(p.a);
    w.table.date(k - w.step) = Variant::Date(w.prev_adj);
}

}  // namespace

void Payment_schedule(Arguments& a, Working_values& w) {
    Reference_dates(a, w);
    Digits_and_choices(a, w);
    Maturity(a, w);
    Grid_frequency(a);
    Grid_size(a, w);
    if (No_payment(a, w)) return;
    First_coupon_row(a, w);
    Redemption_dates_and_count(a, w);
    Ex_dividend_flag(a, w);
    First_period(a, w);
    if (w.single_payment_row) return;
    Final_row(a, w, Later_rows(a, w));
}

}  // namespace Cashflow_engine

}  // namespace fendrel
