// What the key-ratio functions share: the cells of the cash-flow array, the results
// table, and double arithmetic that fails as the variant operations do.
#pragma once

#include <cmath>
#include <functional>
#include <optional>
#include <vector>

#include "fendrel/codes.h"
#include "fendrel/variant.h"
#include "math/power.h"

namespace fendrel {

namespace Key_figures {

// Cell (row, column) of a table; a value that is not an array is a type mismatch, a cell
// outside the array a subscript out of range. Inline: the solves read every payment row.
inline const Variant& Cell(const Variant& table, int32_t row, int32_t column) {
    if (!table.Is_array()) Fail(Error_number::Type_mismatch);
    return table.array().at({row, column});
}

// Cell (1,3) of the cash-flow array: minus the accrued interest.
double Minus_accrued(const Variant& pmt_array);

// The cash-flow array with only its payment rows below row 1: a grid row left Empty in
// all three columns (a table whose payment frequency is below its grid frequency) has no
// date and no flow, and read as serial date 0 it would wreck every day count from the
// first payment date. Returns the array itself when it has no such row.
Variant Payment_rows(const Variant& pmt_array);

// The results table: a double slot for every return type, all 0.
Variant New_results();
double Slot(const Variant& results, int32_t k);
// A figure that is infinite or NaN fails with an overflow, as every operation's result does.
void Set_slot(Variant& results, int32_t k, double value);

// What a flow contributes to a yield solve that does not depend on the yield: its amount
// and its time in compounding periods, split into the periods compounded in full and the
// fraction of the broken first period.
struct Flow_terms {
    double amount;
    double full_periods;
    double broken_fraction;
    double time;  // broken_fraction + full_periods
};

// What the yield solves of one key-ratio call record of a payment row: its amount and the
// years from the first payment date, the same in every solve of the call, and the row's
// terms in the solve at hand.
struct Row_record {
    std::optional<double> amount;
    std::optional<Variant> years_after_first;
    std::optional<Flow_terms> terms;
};
using Flow_record = std::vector<Row_record>;  // by row, from row 2

// Solve_yield, sharing the record of each payment row with the other solves of a call.
Variant Solve_yield(Variant& results, Variant& driving_type, Variant& c, Variant& value, Variant& coupon,
                    Variant& pmt_array, Variant& cal_con, Variant& disc, Variant& prev_pay, Variant& next_pay,
                    Variant& cpy, Variant& simple, Flow_record& record);

// x / y and x ^ y under the variant rules: a zero divisor fails with division by zero,
// a result that is not finite with an overflow.
inline double Quotient(double x, double y) {
    if (y == 0.0) Fail(Error_number::Division_by_zero);
    return Finite(x / y);
}

inline double Raised(double base, double exponent) { return Finite(Correctly_rounded_pow(base, exponent)); }

// Runs one evaluation of a price at a trial rate; false when its arithmetic overflows or
// divides by zero there. A solver's step can land on a rate at which the price cannot be
// computed (a discount factor beyond the range of a double, a base of 0); that only tells
// the solver to search elsewhere, so the failure is caught here and nowhere else.
inline bool Is_rate_failure(const Automation_error& e) {
    return e.number() == Error_number::Overflow || e.number() == Error_number::Division_by_zero;
}

template <typename Evaluation>
bool Evaluates(Evaluation evaluation) {
    try {
        evaluation();
        return true;
    } catch (const Automation_error& e) {
        if (!Is_rate_failure(e)) throw;
        return false;
    }
}

// The first evaluation of a search, evaluate(start). A failure that the same evaluation
// at rate 0 repeats does not depend on the rate and is the call's; otherwise only the
// start is out of reach, and the result is false: the search goes on elsewhere.
template <typename Evaluation>
bool Evaluates_start(Evaluation evaluate, double start) {
    try {
        evaluate(start);
        return true;
    } catch (const Automation_error& e) {
        if (!Is_rate_failure(e) || !Evaluates([&] { evaluate(0.0); })) throw;
        return false;
    }
}

// One evaluation of Newton's method at a trial rate x: the gap between the price there
// and the target price, and the step to the next trial rate. Nothing when the price
// vanishes at x (the flows fall below the precision of a double).
struct Newton_point {
    double gap;
    double step;
};

// How Newton's method ended: root is a rate whose gap is below the tolerance. Without a
// root, either the price vanished at the start, or an evaluation failed or vanished later
// or the evaluations ran out, and a bracketed search takes over.
struct Newton_outcome {
    std::optional<double> root;
    bool vanished_at_start = false;
};

// Newton's method on the price from start, for at most max_evaluations evaluations of
// evaluate(x), which gives an optional Newton_point; the step after the last one is not
// taken. The first evaluation fails as Evaluates_start says; a later one that fails ends
// the search.
template <typename Evaluation>
Newton_outcome Newton_root(const Evaluation& evaluate, double start, double tolerance, int16_t max_evaluations) {
    std::optional<Newton_point> point;
    const auto evaluate_at = [&](double x) { point = evaluate(x); };
    double x = start, step = 0;
    for (int16_t evaluations = 0;;) {
        x = x + step;
        if (evaluations == 0 ? !Evaluates_start(evaluate_at, x) : !Evaluates([&] { evaluate_at(x); })) return {};
        if (!point) return {std::nullopt, evaluations == 0};
        evaluations = static_cast<int16_t>(evaluations + 1);
        if (std::abs(point->gap) < tolerance) return {x, false};
        if (evaluations == max_evaluations) return {};
        step = point->step;
    }
}


// The gap between the price at rate x and the target price; nothing where the price
// cannot be computed at x or a discount factor's base is not positive, so that the gap is
// continuous wherever it is defined.
using Price_gap = std::function<std::optional<double>(double x)>;

// A rate at which the gap is below the tolerance, for when Newton's method fails: searches
// outward from start for a change of sign (up to the edge of the rates at which the price
// can be computed) and bisects it. Nothing when no rate closes the gap.
std::optional<double> Bracketed_root(const Price_gap& gap, double start, double tolerance);

// The failure when no rate reproduces the price: an invalid procedure call or argument.
[[noreturn]] void Fail_no_rate(const std::string& rate_name);

}  // namespace Key_figures

}  // namespace fendrel
