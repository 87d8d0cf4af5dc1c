// Inside the cash-flow engine: the arguments of one call, the schedule that the date side
// computes, the running amounts that the amount side fills in, and the steps the two
// sides share.
#pragma once

#include <optional>

#include "cashflow/cashflow_array.h"
#include "fendrel/arguments.h"
#include "fendrel/codes.h"
#include "fendrel/variant.h"
#include "variant/plain_values.h"

namespace fendrel {

namespace Cashflow_engine {

// An empty list (lower bound 0), one value per thread, so that a copy allocates nothing.
const Variant& Empty_list();

// What the date side computes: the dates, the grid, the bounds of the interest periods and
// the flags. The amount side only reads it. Values that callees take by reference are
// variants.
struct Schedule {
    // The fixed holidays handed to Business_day are f_hol, or this empty list when the
    // client left f_hol out (its stored default would make every 30 December a holiday).
    bool f_hol_left_out = false;
    Variant no_fixed_holidays = Empty_list();

    // Reference dates, the digits of cal_conv and the choices they make.
    double previous_coupon = 0;     // unadjusted; moved to its IMM date when is_imm is set
    Variant reference_next_coupon;  // the client's next coupon date after settlement, or a computed one
    Variant calendar_digit;         // the last digit of cal_conv, 16-bit
    Variant compounding_digit;      // the digits before it: compounding periods a year of the accrued interest
    Variant coupon_calendar_code;   // 0 when cal_acc_only is set, else the calendar digit; 16-bit
    bool adjusted_periods = false;  // Adj_pmts set: interest periods run between adjusted dates
    Variant maturity_at_month_end;  // Boolean
    Variant maturity_date;          // maturity, moved to its IMM date when is_imm is set

    // The grid: sp rows a year, of which every sp / cpy-th carries a coupon.
    double next_coupon = 0;     // the first coupon date after settlement, counted back from maturity_date
    double next_grid_date = 0;  // the first grid date after settlement, likewise
    // 1 when the grid is finer than the coupons and its next date is the next coupon: the
    // first coupon row moves up one row.
    int16_t coupon_on_next_grid_date = 0;
    int16_t grid_rows = 0;
    int16_t first_coupon_row = 0;
    bool single_payment_row = false;  // the first coupon row is the table's last row
    bool ex_dividend = false;         // the first coupon goes to the seller

    // The first interest period.
    double first_coupon = 0;  // the first coupon row's date, unadjusted
    double first_coupon_adjusted = 0;
    double previous_coupon_adjusted = 0;
    double first_period_start = 0;
    double first_period_end = 0;
    double accrual_start = 0;

    // The roll of the later payment rows.
    Variant coupon_months;             // months from one payment row to the next, 16-bit
    // No business-day adjustment and no IMM rule, as two false Booleans: payment dates
    // fall where the months put them, and the rolls work on serial dates.
    bool plain_dates = false;
    bool month_end_rule = false;  // Addmonth's end-of-month rule, which the plain rolls apply
    int16_t rows_per_coupon = 0;       // grid rows from one payment row to the next
    double previous_row_adjusted = 0;  // the adjusted date of the payment row before the one rolled
};

// The running amounts, filled in as the date side reaches each payment row. The date side
// writes the dates of the table and the redemption count it starts from.
// What the later payment rows of a bullet read, as plain numbers: a single coupon rate,
// numeric margin, nominal and redemption price, no prepayments, no equal coupons, and a
// coupon calendar code that needs no coupon period. The rows then take the same steps on
// doubles.
struct Plain_amounts {
    double rate;
    double margin;
    double face_value;
    bool face_value_is_integer;  // a 16- or 32-bit nominal, for the sign of a zero amount
    double redemption_price;
    double first_redemption;
    int16_t coupon_calendar_code;
};

struct Amount_state {
    Variant outstanding = Variant::R8(100.0);  // principal per 100 nominal
    double first_rate = 0;                     // the coupon rate of the first interest period
    Variant redemptions_left;                  // 16-bit
    Cashflow_array table;
    std::optional<Plain_amounts> plain;        // set when the later rows can take plain numbers
};

// The amount side, called by the date side at the points where the amounts are due.
std::optional<Plain_amounts> Plain_amounts_of(const Cashflow_arguments& a, const Schedule& schedule,
                                              const Amount_state& state);
void First_period_amounts(Cashflow_arguments& a, const Schedule& schedule, Amount_state& state);
void Later_row_amounts(Cashflow_arguments& a, const Schedule& schedule, Amount_state& state, int16_t row, double period_start,
                       double period_end);
// The steps of Later_row_amounts on plain numbers, in the same order, for a period whose
// bounds are split already.
void Later_row_plain_amounts(const Plain_amounts& plain, const Schedule& schedule, Amount_state& state, int16_t row,
                             const Split_date& period_start, const Split_date& period_end);
void Final_row_amounts(Cashflow_arguments& a, const Schedule& schedule, Amount_state& state, int16_t row, double period_start,
                       double period_end);

// The main engine's date side, from the reference dates to the final row.
void Payment_schedule(Cashflow_arguments& a, Schedule& schedule, Amount_state& state);

// The result: the table, or its key figures when a key-ratio request was given.
Variant Assemble_result(Cashflow_arguments& a, const Schedule& schedule, Amount_state& state, bool key_figures_requested);
Variant Annual_path(Cashflow_arguments& a, bool key_figures_requested);

}  // namespace Cashflow_engine

}  // namespace fendrel
