// The compound yield to maturity of a cash-flow array, by Newton's method on the price,
// with the durations and convexity at that yield.
#include <cmath>

#include "daycount/daycount.h"
#include "keyratios/key_figures.h"
#include "keyratios/keyratios.h"

namespace fendrel {

namespace {

using namespace Key_figures;

constexpr double Price_tolerance = 0.00001;
constexpr int16_t Max_evaluations = 100;

// The fixed dates and settings of one solve, as Add_discounted_flow takes them.
struct Flow_setting {
    Variant& pmt_array;
    Variant& c;
    Variant& cal_con;
    Variant& disc;
    Variant& prev_pay;
    Variant& next_pay;
    Variant& cpy;
    Variant& simple;
    Variant settle;
    Variant first;
    int16_t n;
};

struct Sums {
    double S0, S1, S2;
};

// One present-value evaluation at yield y: the three running sums over rows 2 to n.
Sums Evaluate(Flow_setting& w, double y) {
    Variant S0 = Variant::R8(0), S1 = Variant::R8(0), S2 = Variant::R8(0), yield = Variant::R8(y);
    for (int32_t k = 2; k <= w.n; ++k) {
        Variant cf = Variant::R8(To_double(Cell(w.pmt_array, k, 2) + Cell(w.pmt_array, k, 3)));
        Variant pay_date = Cell(w.pmt_array, k, 1);
        FuncLib::Add_discounted_flow(w.c, S0, S1, S2, cf, yield, w.settle, w.first, pay_date, w.cal_con, w.disc,
                                     w.prev_pay, w.next_pay, w.cpy, w.simple);
    }
    return {To_double(S0), To_double(S1), To_double(S2)};
}

// Macaulay duration D, modified duration MD and the price change per point Q at yield y.
struct Risk {
    double D, MD, Q;
};

Risk Risk_at(const Sums& s, double y, double periods_per_year, int16_t h) {
    const double D = Quotient(s.S1, periods_per_year * s.S0);
    const double MD = Quotient(D, Quotient(y * 0.01, h) + 1);
    return {D, MD, MD * s.S0 / 100};
}

// Writes the yield, prices, durations and convexity of the last evaluation.
void Write_slots(Variant& results, int16_t c, int16_t h, double y, double dirty, double A, const Sums& s,
                 const Risk& risk) {
    Set_slot(results, c, y);
    Set_slot(results, 7, dirty + A);
    Set_slot(results, 8, dirty);
    Set_slot(results, 9, risk.D);
    Set_slot(results, 10 + 2 * c, risk.MD);
    Set_slot(results, 11 + 2 * c, risk.Q);
    const double growth = Quotient(y * 0.01, h) + 1;
    const double C = Quotient(s.S2, static_cast<double>(h) * h * growth * growth * s.S0);
    Set_slot(results, 14 + 2 * c, C);
    Set_slot(results, 15 + 2 * c, C * s.S0 * 0.0001 * 0.5);
}

}  // namespace

namespace FuncLib {

Variant Add_discounted_flow(Variant& c, Variant& S0, Variant& S1, Variant& S2, Variant& cf, Variant& y, Variant& settle,
                            Variant& first, Variant& pay_date, Variant& cal_con, Variant& disc, Variant& prev_pay,
                            Variant& next_pay, Variant& cpy, Variant& simple) {
    // Years from the first payment date to this flow, under the discounting convention.
    Refuse_early_date(pay_date, "payment date");
    const Variant g = Day_count_fraction(pay_date, first, disc, prev_pay, next_pay, cpy);
    // Years from settlement to the first payment date, under cal_con.
    Refuse_early_date(first, "payment date");
    const Variant f = Day_count_fraction(first, settle, cal_con, prev_pay, next_pay, cpy);
    // The same spans in compounding periods, in double precision: a single-precision
    // fraction is widened before it is multiplied.
    const Variant periods_per_year = c + Variant::I2(1);
    const double G = To_double(g) * To_double(periods_per_year), F = To_double(f) * To_double(periods_per_year);
    // Whole periods to the flow, and the fraction of the broken first period.
    const double E = std::trunc(F) + G, r = F - std::trunc(F);
    // Yield per period in percent.
    const double p = To_double(y / periods_per_year);
    // Discount over the whole periods, then over the broken fraction.
    double v = Quotient(To_double(cf), Raised(1 + p / 100, E));
    if (Is_set(simple)) {
        v = Quotient(v, 1 + p * r / 100);
    } else {
        v = Quotient(v, Raised(1 + p / 100, r));
    }
    // Time in periods, and the three sums.
    const double t = r + E;
    S0 = S0 + Variant::R8(v);
    S1 = S1 + Variant::R8(t * v);
    S2 = S2 + Variant::R8((t * t + t) * v);
    return Variant::I2(0);
}

Variant Solve_yield(Variant& results, Variant& driving_type, Variant& c, Variant& value, Variant& coupon,
                    Variant& pmt_array, Variant& cal_con, Variant& disc, Variant& prev_pay, Variant& next_pay,
                    Variant& cpy, Variant& simple) {
    // Settlement, first payment date, last row.
    Flow_setting w{pmt_array, c, cal_con, disc, prev_pay, next_pay, cpy, simple, Variant(), Variant(), 0};
    w.settle = Variant::Date(To_date(Cell(pmt_array, 1, 1)));
    w.first = Variant::Date(To_date(Cell(pmt_array, 2, 1)));
    w.n = Upper_bound(pmt_array);
    // Yield mode takes the yield; price mode the target dirty price and a starting yield.
    const bool yield_mode = Is_set(Le(driving_type, Variant::I2(1)));
    double y = 0, P = 0;
    if (yield_mode) {
        y = To_double(value);
    } else {
        P = To_double(value);
        if (Is_equal(driving_type, 7)) P = P - A_of(pmt_array);
        y = To_double(coupon * Variant::I2(100) / Variant::R8(P + A_of(pmt_array)));
    }
    // Without accrued interest the broken period counts under the discounting convention.
    const int16_t h = To_int16(c + Variant::I2(1));
    if (Is_equal(Cell(pmt_array, 1, 3), 0)) cal_con = disc;
    // Evaluate; in price mode take Newton steps until the price fits. A step that
    // leaves the computable yields, or a search that does not meet the tolerance in time,
    // hands over to a bracketed search.
    const double periods_per_year = To_double(c + Variant::I2(1));
    const double start = y;
    double step = 0;
    int16_t count = 0;
    Sums s{};
    Risk risk{};
    bool converged = false;
    for (;;) {
        y = y + step;
        const auto evaluate = [&](double x) {
            s = Evaluate(w, x);
            if (s.S0 == 0) return;
            risk = Risk_at(s, x, periods_per_year, h);
            if (!yield_mode) step = Quotient(s.S0 - P, risk.Q);
        };
        if (yield_mode) {
            evaluate(y);  // the yield is the caller's: nothing to search
        } else if (count == 0 ? !Evaluates_start(evaluate, y) : !Evaluates([&] { evaluate(y); })) {
            break;
        }
        if (s.S0 == 0) {
            if (count == 0) return Variant();
            break;  // the flows vanish below the precision of a double at this yield
        }
        if (yield_mode) {
            converged = true;
            break;
        }
        count = static_cast<int16_t>(count + 1);
        if (std::abs(s.S0 - P) < Price_tolerance) {
            converged = true;
            break;
        }
        if (count == Max_evaluations) break;
    }
    if (!converged) {
        const Price_gap gap = [&](double x) -> std::optional<double> {
            if (1 + x / periods_per_year / 100 <= 0) return std::nullopt;  // no discount factor below -100 %
            double S0 = 0;
            if (!Evaluates([&] { S0 = Evaluate(w, x).S0; })) return std::nullopt;
            return S0 - P;
        };
        const std::optional<double> root = Bracketed_root(gap, start, Price_tolerance);
        if (!root) Fail_no_rate("yield");
        y = *root;
        s = Evaluate(w, y);
        risk = Risk_at(s, y, periods_per_year, h);
    }
    // The figures of the last evaluation.
    const double dirty = yield_mode ? s.S0 : P;
    Write_slots(results, To_int16(c), h, y, dirty, A_of(pmt_array), s, risk);
    return Variant::I2(0);
}

}  // namespace FuncLib

}  // namespace fendrel
