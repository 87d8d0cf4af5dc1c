// The amount side of the engine: the rate of each period, the accrued interest, the
// interest and redemption of every payment row, the outstanding principal and the
// redemption count; then the result, the table or its key figures.
#include "amounts/amounts.h"
#include "cashflow/engine.h"
#include "keyratios/keyratios.h"

namespace fendrel {

namespace Cashflow_engine {
namespace {

// Amounts are computed per 100 nominal and scaled to the holding last.
Variant Scaled(const Variant& amount, const Variant& face_val) { return amount * face_val * Variant::R8(0.01); }

void Count_down(Variant& count) { count = Variant::I2(To_int16(To_double(count) - 1.0)); }

// The coupon rate of a period: a single rate, or the step of a rate table at the lookup date.
double Rate(Variant& schedule, Variant& lookup_date, Arguments& a, Variant& code, double B, double E) {
    Variant ppd = Variant::Date(B), npd = Variant::Date(E);
    return To_double(FuncLib::Schedule_value(schedule, lookup_date, a.settlement, code, ppd, npd, a.cpy));
}

// Interest of one payment row, simple, on the outstanding from B to E under the coupon
// calendar code.
Variant Period_interest(Arguments& a, Working_values& w, double B, double E, Variant rate) {
    Variant end = Variant::Date(E), start = Variant::Date(B);
    Variant ppd = start, npd = end, comp = Variant::Missing();
    return FuncLib::Interest_amount(end, start, w.outstanding, rate, w.k0, ppd, npd, a.cpy, a.eq_coup, comp);
}

Variant Redemption(Arguments& a, Working_values& w, int16_t k, Variant rate) {
    return FuncLib::Redemption_amount(a.btype, w.count, w.table.date(k), w.M, a.red_price, rate, a.fst_red,
                                      w.outstanding, a.cpy, a.pre_pmt);
}

// Accrued interest from the accrual start to settlement under the calendar digit,
// compounded c times a year when c is not 0; never an equal coupon.
Variant Accrued_interest(Arguments& a, Working_values& w) {
    Variant start = Variant::Date(w.accrual_start), rate = Variant::R8(w.r0);
    Variant ppd = Variant::Date(w.ap), npd = Variant::Date(w.a1), eq_coup = Variant::Missing();
    return FuncLib::Interest_amount(a.settlement, start, w.outstanding, rate, w.d, ppd, npd, a.cpy, eq_coup, w.c);
}

// Principal left by rounding in the last part of an annuity, per 100 nominal: below it
// the principal counts as repaid.
constexpr double Repaid_tolerance = 1e-9;

// The table's last payment row repays everything still outstanding at the redemption
// price, whichever rule redeemed the rows before: a single payment row dated off maturity
// (the February cap) or before fst_red would otherwise lose the principal.
Variant Repay_unpaid_principal(Arguments& a, Working_values& w, int16_t k, Variant rd) {
    const double unpaid = FuncLib::Principal_unpaid(a.btype, w.count, w.table.date(k), w.M, w.outstanding);
    if (unpaid <= Repaid_tolerance) return rd;
    const Variant repayment = Variant::R8(unpaid) * a.red_price * Variant::R8(0.01);
    w.outstanding = Variant::R8(0.0);
    return rd + repayment;
}

// The first redemption: a holding that trades ex-redemption leaves the first
// redemption to the seller.
void First_redemption(Arguments& a, Working_values& w) {
    const Variant ap = Variant::Date(w.ap);
    if (Is_set(And(Ge(a.settlement, a.x_red), Gt(a.x_red, ap)))) {
        w.table.redemption(w.r1) = Variant::I2(0);
        Count_down(w.count);
        return;
    }
    Variant rd = Redemption(a, w, w.r1, Variant::R8(w.r0) + a.n_marg);
    if (w.single_payment_row) rd = Repay_unpaid_principal(a, w, w.r1, rd);
    w.table.redemption(w.r1) = Scaled(rd, a.face_val);
    if (Is_set(Ge(w.table.date(w.r1), a.fst_red))) Count_down(w.count);
}

}  // namespace

void First_period_amounts(Arguments& a, Working_values& w) {
    w.r0 = Rate(a.fst_rate, w.table.date(1), a, w.d, w.B1, w.E1);
    Variant acc = Accrued_interest(a, w);
    w.table.interest(1) = Scaled(-acc, a.face_val);
    Variant i1 = Period_interest(a, w, w.B1, w.E1, Variant::R8(w.r0));
    w.table.interest(w.r1) = Scaled(i1 * Variant::I2(w.notex), a.face_val);
    First_redemption(a, w);
}

void Later_row_amounts(Arguments& a, Working_values& w, int16_t k, double B, double E) {
    const double rk = Rate(a.sub_rates, w.table.date(k), a, w.k0, B, E);
    Variant ik = Period_interest(a, w, B, E, Variant::R8(rk) + a.n_marg);
    w.table.interest(k) = Scaled(ik, a.face_val);
    Variant rd = Redemption(a, w, k, Variant::R8(rk) + a.n_marg);
    w.table.redemption(k) = Scaled(rd, a.face_val);
    if (Is_set(Ge(w.table.date(k), a.fst_red))) Count_down(w.count);
}

// The final row repays everything still outstanding at the redemption price; a
// prepayment dated on it is not applied.
void Final_row_amounts(Arguments& a, Working_values& w, int16_t k, double B, double E) {
    const double rk = Rate(a.sub_rates, w.table.date(k), a, w.k0, B, E);
    Variant ik = Period_interest(a, w, B, E, Variant::R8(rk) + a.n_marg);
    w.table.interest(k) = Scaled(ik, a.face_val);
    w.table.redemption(k) = Scaled(w.outstanding * a.red_price * Variant::R8(0.01), a.face_val);
}

Variant Assemble_result(Arguments& a, Working_values& w) {
    if (!w.drate_present) return w.table.value();
    Variant coupon = Variant::R8(w.r0);
    Variant prev_pay = Variant::Date(w.B1), next_pay = Variant::Date(w.E1);
    Variant margin_mode = Eq(a.btype, Variant::I2(5));
    return FuncLib::Calc_keyratios(w.table.value(), a.red_price, a.drate, w.d, coupon, a.cpy, prev_pay, next_pay,
                                   a.cal_acc_only, margin_mode);
}

// Bond type 0 before maturity: the simple annual table, redeemed at par, with one coupon
// a year under calendar convention 0. A request gets its key figures, as on the main path.
Variant Annual_path(Arguments& a, Working_values& w) {
    Variant T = FuncLib::Annual_schedule(a.settlement, a.maturity, a.fst_rate, a.face_val);
    if (!w.drate_present) return T;
    Variant red_price = Variant::I2(100), cal_con = Variant::I2(0), cpy = Variant::I2(1);
    Variant prev_pay = Variant::I2(0), next_pay = Variant::I2(0);
    Variant cal_acc_only = Variant::Missing(), margin_mode = Variant::Missing();
    return FuncLib::Calc_keyratios(T, red_price, a.drate, cal_con, a.fst_rate, cpy, prev_pay, next_pay, cal_acc_only,
                                   margin_mode);
}

}  // namespace Cashflow_engine

}  // namespace fendrel
