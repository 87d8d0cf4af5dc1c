// The amount side of the engine: the rate of each period, the accrued interest, the
// interest and redemption of every payment row, the outstanding principal and the
// redemption count; then the result, the table or its key figures.
#include "amounts/amounts.h"
#include "daycount/daycount.h"
#include "cashflow/engine.h"
#include "keyratios/keyratios.h"

namespace fendrel {

namespace Cashflow_engine {
namespace {

// Amounts are computed per 100 nominal and scaled to the holding last.
Variant Scaled(const Variant& amount, const Variant& face_val) { return amount * face_val * Variant::R8(0.01); }

void Count_down(Variant& redemptions_left) {
    redemptions_left = Variant::I2(To_int16(To_double(redemptions_left) - 1.0));
}

// The coupon rate of a period: a single rate, or the step of a rate table at the lookup
// date. The schedule's codes are copied: the callees take their arguments by reference.
double Rate(Variant& rates, Variant& lookup_date, Cashflow_arguments& a, Variant code, double period_start, double period_end) {
    Variant ppd = Variant::Date(period_start), npd = Variant::Date(period_end);
    return To_double(FuncLib::Schedule_value(rates, lookup_date, a.settlement, code, ppd, npd, a.cpy));
}

// Interest of one payment row, simple, on the outstanding over its period under the
// coupon calendar code.
Variant Period_interest(Cashflow_arguments& a, const Schedule& schedule, Amount_state& state, double period_start,
                        double period_end, Variant rate) {
    Variant end = Variant::Date(period_end), start = Variant::Date(period_start);
    Variant ppd = start, npd = end, comp = Variant::Missing(), code = schedule.coupon_calendar_code;
    return FuncLib::Interest_amount(end, start, state.outstanding, rate, code, ppd, npd, a.cpy, a.eq_coup, comp);
}

Variant Redemption(Cashflow_arguments& a, const Schedule& schedule, Amount_state& state, int16_t row, Variant rate) {
    Variant maturity_date = schedule.maturity_date;
    return FuncLib::Redemption_amount(a.btype, state.redemptions_left, state.table.date(row), maturity_date,
                                      a.red_price, rate, a.fst_red, state.outstanding, a.cpy, a.pre_pmt);
}

// Accrued interest from the accrual start to settlement under the calendar digit,
// compounded as often a year as the compounding digit says when it is not 0; never an
// equal coupon.
Variant Accrued_interest(Cashflow_arguments& a, const Schedule& schedule, Amount_state& state) {
    Variant start = Variant::Date(schedule.accrual_start), rate = Variant::R8(state.first_rate);
    Variant ppd = Variant::Date(schedule.previous_coupon_adjusted), npd = Variant::Date(schedule.first_coupon_adjusted);
    Variant eq_coup = Variant::Missing();
    Variant code = schedule.calendar_digit, comp = schedule.compounding_digit;
    return FuncLib::Interest_amount(a.settlement, start, state.outstanding, rate, code, ppd, npd, a.cpy, eq_coup, comp);
}

// Principal left by rounding in the last part of an annuity, per 100 nominal: below it
// the principal counts as repaid.
constexpr double Repaid_tolerance = 1e-9;

// The table's last payment row repays everything still outstanding at the redemption
// price, whichever rule redeemed the rows before: a single payment row dated off maturity
// (the February cap) or before fst_red would otherwise lose the principal.
Variant Repay_unpaid_principal(Cashflow_arguments& a, const Schedule& schedule, Amount_state& state, int16_t row,
                               Variant redemption) {
    const double unpaid = FuncLib::Principal_unpaid(a.btype, state.redemptions_left, state.table.date(row),
                                                    schedule.maturity_date, state.outstanding);
    if (unpaid <= Repaid_tolerance) return redemption;
    const Variant repayment = Variant::R8(unpaid) * a.red_price * Variant::R8(0.01);
    state.outstanding = Variant::R8(0.0);
    return redemption + repayment;
}

// The first redemption: a holding that trades ex-redemption leaves the first
// redemption to the seller.
void First_redemption(Cashflow_arguments& a, const Schedule& schedule, Amount_state& state) {
    const int16_t row = schedule.first_coupon_row;
    const Variant previous_coupon_adjusted = Variant::Date(schedule.previous_coupon_adjusted);
    if (Is_set(And(Ge(a.settlement, a.x_red), Gt(a.x_red, previous_coupon_adjusted)))) {
        state.table.redemption(row) = Variant::I2(0);
        Count_down(state.redemptions_left);
        return;
    }
    Variant redemption = Redemption(a, schedule, state, row, Variant::R8(state.first_rate) + a.n_marg);
    if (schedule.single_payment_row) redemption = Repay_unpaid_principal(a, schedule, state, row, redemption);
    state.table.redemption(row) = Scaled(redemption, a.face_val);
    if (Is_set(Ge(state.table.date(row), a.fst_red))) Count_down(state.redemptions_left);
}

// The rate of a later row's period, and the interest of the row at that rate plus the
// margin on the outstanding; returns the rate.
double Later_row_interest(Cashflow_arguments& a, const Schedule& schedule, Amount_state& state, int16_t row,
                          double period_start, double period_end) {
    const double rate =
        Rate(a.sub_rates, state.table.date(row), a, schedule.coupon_calendar_code, period_start, period_end);
    Variant interest = Period_interest(a, schedule, state, period_start, period_end, Variant::R8(rate) + a.n_marg);
    state.table.interest(row) = Scaled(interest, a.face_val);
    return rate;
}

// x * y, and an amount scaled to the holding, as the variant operations on doubles do.
double Product(double x, double y) { return Finite(x * y); }
double Plain_scaled(double amount, const Plain_amounts& plain) {
    return Product(Product(amount, plain.face_value), 0.01);
}

// The redemption of the 16-bit 0, scaled: a 16- or 32-bit nominal keeps it an integer 0,
// a double one multiplies (and may give -0).
double Plain_scaled_zero(const Plain_amounts& plain) {
    return plain.face_value_is_integer ? 0.0 : Plain_scaled(0.0, plain);
}

}  // namespace

void Later_row_plain_amounts(const Plain_amounts& plain, const Schedule& schedule, Amount_state& state, int16_t row,
                             const Split_date& period_start, const Split_date& period_end) {
    const double rate = Finite(plain.rate + plain.margin);
    const double fraction =
        To_double(Common::Fraction_between_dates(period_end, period_start, plain.coupon_calendar_code));
    const double interest = Product(Product(Product(state.outstanding.r8(), rate), fraction), 0.01);
    state.table.interest(row) = Variant::R8(Plain_scaled(interest, plain));
    const double flow_date = To_date(state.table.date(row));
    const bool redeemed = state.redemptions_left.i2() != 0 && flow_date == To_date(schedule.maturity_date);
    state.table.redemption(row) =
        Variant::R8(redeemed ? Plain_scaled(plain.redemption_price, plain) : Plain_scaled_zero(plain));
    if (flow_date >= plain.first_redemption) Count_down(state.redemptions_left);
}

std::optional<Plain_amounts> Plain_amounts_of(const Cashflow_arguments& a, const Schedule& schedule,
                                              const Amount_state& state) {
    const bool bullet = a.btype.kind() == Kind::I2 && a.btype.i2() != 2 && a.btype.i2() != 3;
    const bool single_rate = Is_plain_number(a.sub_rates) || a.sub_rates.kind() == Kind::R4;
    const bool plain_first_redemption = Is_plain_number(a.fst_red) || a.fst_red.kind() == Kind::Date;
    const bool plain_code =
        schedule.coupon_calendar_code.kind() == Kind::I2 && Reads_only_dates(schedule.coupon_calendar_code.i2());
    if (!bullet || !single_rate || !Is_plain_number(a.n_marg) || !Is_plain_number(a.face_val) ||
        !Is_plain_number(a.red_price) || !plain_first_redemption || !plain_code || a.pre_pmt.Is_array() ||
        a.eq_coup.kind() != Kind::Bool || a.eq_coup.boolean() || state.outstanding.kind() != Kind::R8 ||
        state.redemptions_left.kind() != Kind::I2 || schedule.maturity_date.kind() != Kind::Date)
        return std::nullopt;
    return Plain_amounts{.rate = To_double(a.sub_rates),
                         .margin = To_double(a.n_marg),
                         .face_value = To_double(a.face_val),
                         .face_value_is_integer = a.face_val.kind() != Kind::R8,
                         .redemption_price = To_double(a.red_price),
                         .first_redemption = To_double(a.fst_red),
                         .coupon_calendar_code = schedule.coupon_calendar_code.i2()};
}

void First_period_amounts(Cashflow_arguments& a, const Schedule& schedule, Amount_state& state) {
    state.first_rate = Rate(a.fst_rate, state.table.date(1), a, schedule.calendar_digit, schedule.first_period_start,
                            schedule.first_period_end);
    Variant accrued = Accrued_interest(a, schedule, state);
    state.table.interest(1) = Scaled(-accrued, a.face_val);
    Variant first_interest = Period_interest(a, schedule, state, schedule.first_period_start, schedule.first_period_end,
                                             Variant::R8(state.first_rate));
    // A holding that trades ex-dividend leaves the first coupon to the seller.
    const Variant coupon_share = Variant::I2(schedule.ex_dividend ? 0 : 1);
    state.table.interest(schedule.first_coupon_row) = Scaled(first_interest * coupon_share, a.face_val);
    First_redemption(a, schedule, state);
}

void Later_row_amounts(Cashflow_arguments& a, const Schedule& schedule, Amount_state& state, int16_t row, double period_start,
                       double period_end) {
    if (state.plain)
        return Later_row_plain_amounts(*state.plain, schedule, state, row, Split(period_start), Split(period_end));
    const double rate = Later_row_interest(a, schedule, state, row, period_start, period_end);
    Variant redemption = Redemption(a, schedule, state, row, Variant::R8(rate) + a.n_marg);
    state.table.redemption(row) = Scaled(redemption, a.face_val);
    if (Is_set(Ge(state.table.date(row), a.fst_red))) Count_down(state.redemptions_left);
}

// The final row repays everything still outstanding at the redemption price; a
// prepayment dated on it is not applied.
void Final_row_amounts(Cashflow_arguments& a, const Schedule& schedule, Amount_state& state, int16_t row, double period_start,
                       double period_end) {
    Later_row_interest(a, schedule, state, row, period_start, period_end);
    state.table.redemption(row) = Scaled(state.outstanding * a.red_price * Variant::R8(0.01), a.face_val);
}

Variant Assemble_result(Cashflow_arguments& a, const Schedule& schedule, Amount_state& state, bool key_figures_requested) {
    if (!key_figures_requested) return state.table.value();
    Variant coupon = Variant::R8(state.first_rate), cal_con = schedule.calendar_digit;
    Variant prev_pay = Variant::Date(schedule.first_period_start), next_pay = Variant::Date(schedule.first_period_end);
    Variant margin_mode = Eq(a.btype, Variant::I2(Margin_bond_type));
    return FuncLib::Calc_keyratios(state.table.value(), a.red_price, a.drate, cal_con, coupon, a.cpy, prev_pay,
                                   next_pay, a.cal_acc_only, margin_mode);
}

// Bond type 0 before maturity: the simple annual table, redeemed at par, with one coupon
// a year under calendar convention 0. A request gets its key figures, as on the main path.
Variant Annual_path(Cashflow_arguments& a, bool key_figures_requested) {
    Variant table = FuncLib::Annual_schedule(a.settlement, a.maturity, a.fst_rate, a.face_val);
    if (!key_figures_requested) return table;
    Variant red_price = Variant::I2(100), cal_con = Variant::I2(0), cpy = Variant::I2(1);
    Variant prev_pay = Variant::I2(0), next_pay = Variant::I2(0);
    Variant cal_acc_only = Variant::Missing(), margin_mode = Variant::Missing();
    return FuncLib::Calc_keyratios(table, red_price, a.drate, cal_con, a.fst_rate, cpy, prev_pay, next_pay,
                                   cal_acc_only, margin_mode);
}

}  // namespace Cashflow_engine

}  // namespace fendrel
