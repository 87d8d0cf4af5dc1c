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

Variant Adjusted(Cashflow_arguments& a, Schedule& schedule, double date, Variant& code) {
    Variant pay_date = Variant::Date(date);
    Variant& fixed_holidays = schedule.f_hol_left_out ? schedule.no_fixed_holidays : a.f_hol;
    return FuncLib::Business_day(pay_date, a.b_day_adj, a.sat_sun, code, a.bus_day_con, fixed_holidays, a.v_hol);
}

Variant Add_months(Cashflow_arguments& a, Schedule& schedule, Variant& date, Variant& months) {
    return FuncLib::Addmonth(date, months, a.is_imm, schedule.maturity_at_month_end, a.eom_con,
                             schedule.calendar_digit);
}

// The client's previous and next coupon dates, or the computed ones.
void Reference_dates(Cashflow_arguments& a, Schedule& schedule) {
    Variant& settlement = a.settlement;
    double& previous = schedule.previous_coupon;
    Variant& next = schedule.reference_next_coupon;
    previous = a.prev_d.Is_missing() ? 0.0 : To_date(a.prev_d);
    next = a.next_d.Is_missing() ? Variant::I2(0) : a.next_d;
    if (Is_set(And(Gt(next, Variant::I2(0)), Le(next, settlement)))) {
        next = Variant::I2(0);
        previous = 0;
    }
    if (Is_set(Ge(Variant::Date(previous), settlement))) previous = 0;
    Variant no_month_end = Variant::Bool(false);
    const bool next_computed = Is_equal(next, 0);
    if (next_computed)
        next = FuncLib::Next_pay_date(settlement, a.maturity, a.cpy, a.is_imm, no_month_end, a.eom_con, a.cal_conv);
    // Previous_pay_date would work out the same next date again first.
    if (previous == 0)
        previous = To_date(
            next_computed
                ? Common::Pay_date_before(next, a.cpy, a.is_imm, no_month_end, a.eom_con, a.cal_conv)
                : FuncLib::Previous_pay_date(settlement, a.maturity, a.cpy, a.is_imm, no_month_end, a.eom_con,
                                             a.cal_conv));
}

// cal_conv is ten times the compounding digit plus the calendar digit (0 to 9).
void Digits_and_choices(Cashflow_arguments& a, Schedule& schedule) {
    const double code = To_double(a.cal_conv);
    const double digit = code - 10.0 * std::floor(code / 10.0);
    schedule.calendar_digit = Variant::I2(To_int16(digit));
    schedule.compounding_digit = Variant::I2(To_int16((code - digit) / 10.0));
    schedule.coupon_calendar_code = Is_set(a.cal_acc_only) ? Variant::I2(0) : schedule.calendar_digit;
    schedule.adjusted_periods = Is_set(a.Adj_pmts);
}

// The month-end flag of maturity, and the IMM move of maturity and the previous coupon.
void Maturity(Cashflow_arguments& a, Schedule& schedule) {
    schedule.maturity_at_month_end = Variant::Bool(Is_set(FuncLib::Is_month_end(a.maturity, schedule.calendar_digit)));
    if (!Is_set(a.is_imm)) {
        schedule.maturity_date = Variant::Date(To_date(a.maturity));
        return;
    }
    Variant zero = Variant::I2(0);
    schedule.maturity_date = Variant::Date(To_date(Add_months(a, schedule, a.maturity, zero)));
    Variant previous = Variant::Date(schedule.previous_coupon);
    schedule.previous_coupon = To_date(Add_months(a, schedule, previous, zero));
}

// sp, and the refusal of a grid the rows cannot follow. The rows advance by
// sp / cpy grid rows and 12 / cpy months from one payment to the next: a step of 0 or
// below (sp at most half of cpy, or a non-positive sp or cpy) would roll the same row
// forever, a step that is no whole number would place the payment rows off the grid, and
// a period that rounds to 0 months (cpy of 24 or more) would put every payment on one date.
void Grid_frequency(Cashflow_arguments& a) {
    Default_to(a.sp, a.cpy);
    const double sp = To_double(a.sp), cpy = To_double(a.cpy);
    const double rows_per_coupon = sp / cpy;
    if (cpy <= 0 || sp <= 0 || rows_per_coupon < 1 || rows_per_coupon != std::floor(rows_per_coupon) ||
        To_int16(12.0 / cpy) < 1)
        throw Automation_error(Error_number::Invalid_procedure_call,
                               "Invalid procedure call or argument: cpy must be positive and below 24, and sp a "
                               "whole multiple of cpy");
}

// The next coupon date, the next grid date, and the number of grid rows from the
// reference next coupon to maturity.
void Grid_size(Cashflow_arguments& a, Schedule& schedule) {
    Variant& settlement = a.settlement;
    schedule.next_coupon =
        To_date(FuncLib::Next_pay_date(settlement, schedule.maturity_date, a.cpy, a.is_imm,
                                       schedule.maturity_at_month_end, a.eom_con, schedule.calendar_digit));
    // A grid of the coupons' own frequency (sp left to its default, cpy) has the same next date.
    const bool grid_of_coupons = a.sp.kind() == Kind::I2 && a.cpy.kind() == Kind::I2 && a.sp.i2() == a.cpy.i2();
    schedule.next_grid_date =
        grid_of_coupons ? schedule.next_coupon
                        : To_date(FuncLib::Next_pay_date(settlement, schedule.maturity_date, a.sp, a.is_imm,
                                                         schedule.maturity_at_month_end, a.eom_con,
                                                         schedule.calendar_digit));
    schedule.coupon_on_next_grid_date =
        Is_set(Gt(a.sp, a.cpy)) && schedule.next_coupon == schedule.next_grid_date ? 1 : 0;
    const double sp = To_double(a.sp), cpy = To_double(a.cpy);
    const double years_apart = Year_of(schedule.maturity_date) - Year_of(schedule.reference_next_coupon);
    const double months_apart = Month_of(schedule.maturity_date) - Month_of(schedule.reference_next_coupon);
    schedule.grid_rows =
        To_int16((years_apart + months_apart / 12.0) * sp + sp / cpy - schedule.coupon_on_next_grid_date);
}

// No payment falls after settlement.
bool No_payment(Cashflow_arguments& a, Schedule& schedule) {
    return Is_set(
        Or(Lt(schedule.maturity_date, schedule.reference_next_coupon), Le(schedule.maturity_date, a.settlement)));
}

// The table, the settlement row's date and the first coupon row.
void First_coupon_row(Cashflow_arguments& a, Schedule& schedule, Cashflow_array& table) {
    table = Cashflow_array(schedule.grid_rows);
    table.date(1) = Variant::Date(To_date(a.settlement));
    Refuse_early_date(table.date(1), "settlement");
    schedule.first_coupon_row = To_int16(To_double(a.sp) / To_double(a.cpy) + 1.0 - schedule.coupon_on_next_grid_date);
    table.date(schedule.first_coupon_row) =
        Is_set(Lt(Variant::Date(schedule.next_coupon), schedule.reference_next_coupon))
            ? schedule.reference_next_coupon
            : Variant::Date(schedule.next_coupon);
    // With one coupon left on a grid finer than the coupons, the first coupon row is the
    // table's last row too.
    schedule.single_payment_row = schedule.grid_rows <= 1 || schedule.first_coupon_row > schedule.grid_rows;
}

// First and last redemption dates (stored in place) and the redemption count.
void Redemption_dates_and_count(Cashflow_arguments& a, const Schedule& schedule, Amount_state& state) {
    Default_to(a.fst_red, Variant::I2(0));
    if (Is_equal(a.fst_red, 0)) a.fst_red = state.table.date(schedule.first_coupon_row);
    Default_to(a.last_red, Variant::I2(0));
    if (Is_equal(a.last_red, 0)) a.last_red = schedule.maturity_date;
    const double years_apart = Year_of(a.last_red) - Year_of(a.fst_red);
    const double months_apart = Month_of(a.last_red) - Month_of(a.fst_red);
    state.redemptions_left = Variant::I2(To_int16((years_apart + months_apart / 12.0) * To_double(a.cpy) + 1.0));
}

// xd_date is 0 (none), a number of days before the first coupon date (below
// 365), or the ex-dividend date itself.
void Ex_dividend_flag(Cashflow_arguments& a, Schedule& schedule, Cashflow_array& table) {
    Variant& settlement = a.settlement;
    const Variant previous = Variant::Date(schedule.previous_coupon);
    if (Is_equal(a.xd_date, 0) || Is_set(Eq(settlement, previous))) {
        schedule.ex_dividend = false;
    } else if (Is_set(Lt(a.xd_date, Variant::I2(365)))) {
        schedule.ex_dividend = Is_set(
            Le(FuncLib::Number_of_days(table.date(schedule.first_coupon_row), settlement, schedule.calendar_digit),
               a.xd_date));
    } else {
        schedule.ex_dividend = Is_set(And(Ge(settlement, a.xd_date), Gt(a.xd_date, previous)));
    }
}

// The bounds of the first interest period and its amounts.
void First_period(Cashflow_arguments& a, Schedule& schedule, Amount_state& state) {
    schedule.first_coupon = To_date(state.table.date(schedule.first_coupon_row));
    schedule.first_coupon_adjusted = To_date(Adjusted(a, schedule, schedule.first_coupon, schedule.calendar_digit));
    schedule.previous_coupon_adjusted =
        To_date(Adjusted(a, schedule, schedule.previous_coupon, schedule.calendar_digit));
    schedule.first_period_end = schedule.adjusted_periods ? schedule.first_coupon_adjusted : schedule.first_coupon;
    schedule.first_period_start =
        schedule.adjusted_periods ? schedule.previous_coupon_adjusted : schedule.previous_coupon;
    schedule.accrual_start = schedule.ex_dividend ? schedule.first_period_end : schedule.first_period_start;
    First_period_amounts(a, schedule, state);
    schedule.previous_row_adjusted = schedule.first_coupon_adjusted;
}

// The 16-bit row counter's increment; leaving the 16-bit range fails with an overflow.
int16_t Advance(int16_t row, int16_t rows_per_coupon) {
    const int32_t advanced = int32_t{row} + rows_per_coupon;
    if (advanced > std::numeric_limits<int16_t>::max()) Fail(Error_number::Overflow);
    return static_cast<int16_t>(advanced);
}

// The payment date a coupon period after previous, as Addmonth rolls it.
Variant Rolled(Cashflow_arguments& a, Schedule& schedule, Variant& previous) {
    if (!schedule.plain_dates) return Add_months(a, schedule, previous, schedule.coupon_months);
    Variant rolled = Variant::Date(Common::Months_added(To_date(previous), schedule.coupon_months.i2(), false));
    return schedule.month_end_rule ? FuncLib::Month_end(rolled, schedule.calendar_digit) : rolled;
}

// Whether the rolls can take the plain way: see Schedule::plain_dates.
void Choose_plain_dates(Cashflow_arguments& a, Schedule& schedule) {
    const auto is_false = [](const Variant& v) { return v.kind() == Kind::Bool && !v.boolean(); };
    schedule.plain_dates = is_false(a.b_day_adj) && is_false(a.is_imm) && schedule.coupon_months.kind() == Kind::I2 &&
                           schedule.calendar_digit.kind() == Kind::I2;
    if (schedule.plain_dates)
        schedule.month_end_rule = Common::Is_end_of_month_rule(schedule.maturity_at_month_end, a.eom_con, a.is_imm);
}

// A payment row's adjusted date, and the bounds of its interest period.
struct Period {
    double adjusted, start, end;
};

// Rolls a row from the unadjusted date of the previous payment row, adjusts it, and fixes
// the bounds of its interest period.
Period Roll_row(Cashflow_arguments& a, Schedule& schedule, Cashflow_array& table, int16_t row) {
    const int32_t previous_row = row - schedule.rows_per_coupon;
    table.date(row) = Rolled(a, schedule, table.date(previous_row));
    const double unadjusted = To_date(table.date(row));
    Period period{};
    period.adjusted =
        schedule.plain_dates ? unadjusted : To_date(Adjusted(a, schedule, unadjusted, schedule.coupon_calendar_code));
    period.end = schedule.adjusted_periods ? period.adjusted : unadjusted;
    period.start = schedule.adjusted_periods ? schedule.previous_row_adjusted : To_date(table.date(previous_row));
    return period;
}

// The later rows of a bullet whose dates fall where the months put them: the steps of
// Roll_row and Later_row_amounts, each date split once for the roll that starts from it
// and for the day count of its period. A plain date is its own adjusted date, so each
// period runs from the date of the row before. Returns the row counter's first value
// beyond the grid.
int16_t Later_plain_rows(Schedule& schedule, Amount_state& state, int16_t row) {
    std::optional<Split_date> previous;  // the unadjusted date of the payment row before
    for (; row <= schedule.grid_rows; row = Advance(row, schedule.rows_per_coupon)) {
        const int32_t previous_row = row - schedule.rows_per_coupon;
        if (!previous) previous = Split(To_date(state.table.date(previous_row)));
        const Split_date rolled = Common::Months_added(previous->civil, schedule.coupon_months.i2(), false);
        state.table.date(row) = Variant::Date(rolled.serial);
        Later_row_plain_amounts(*state.plain, schedule, state, row, *previous, rolled);
        state.table.date(previous_row) = Variant::Date(schedule.previous_row_adjusted);
        schedule.previous_row_adjusted = rolled.serial;
        previous = rolled;
    }
    return row;
}

// The payment rows between the first and the final one; returns the row counter's first
// value beyond the grid.
int16_t Later_rows(Cashflow_arguments& a, Schedule& schedule, Amount_state& state) {
    schedule.coupon_months = Variant::I2(To_int16(12.0 / To_double(a.cpy)));
    schedule.rows_per_coupon = To_int16(To_double(a.sp) / To_double(a.cpy));
    Choose_plain_dates(a, schedule);
    state.plain = Plain_amounts_of(a, schedule, state);
    int16_t row = To_int16(schedule.first_coupon_row + To_double(a.sp) / To_double(a.cpy));
    if (schedule.plain_dates && !schedule.month_end_rule && state.plain) return Later_plain_rows(schedule, state, row);
    for (; row <= schedule.grid_rows; row = Advance(row, schedule.rows_per_coupon)) {
        const Period period = Roll_row(a, schedule, state.table, row);
        Later_row_amounts(a, schedule, state, row, period.start, period.end);
        state.table.date(row - schedule.rows_per_coupon) = Variant::Date(schedule.previous_row_adjusted);
        schedule.previous_row_adjusted = period.adjusted;
    }
    return row;
}

// The final row, which repays everything still outstanding.
void Final_row(Cashflow_arguments& a, Schedule& schedule, Amount_state& state, int16_t row) {
    const Period period = Roll_row(a, schedule, state.table, row);
    Final_row_amounts(a, schedule, state, row, period.start, period.end);
    state.table.date(row) = Variant::Date(period.adjusted);
    state.table.date(row - schedule.rows_per_coupon) = Variant::Date(schedule.previous_row_adjusted);
}

}  // namespace

void Payment_schedule(Cashflow_arguments& a, Schedule& schedule, Amount_state& state) {
    Reference_dates(a, schedule);
    Digits_and_choices(a, schedule);
    Maturity(a, schedule);
    Grid_frequency(a);
    Grid_size(a, schedule);
    if (No_payment(a, schedule)) {
        state.table = Cashflow_array::Degenerate();
        return;
    }
    First_coupon_row(a, schedule, state.table);
    Redemption_dates_and_count(a, schedule, state);
    Ex_dividend_flag(a, schedule, state.table);
    First_period(a, schedule, state);
    if (schedule.single_payment_row) return;
    Final_row(a, schedule, state, Later_rows(a, schedule, state));
}

}  // namespace Cashflow_engine

}  // namespace fendrel
