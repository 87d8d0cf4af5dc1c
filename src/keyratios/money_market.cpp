// Prices and yields quoted as simple annual rates on a 360 or 365 day basis: the
// money-market yield and the discount margin over two reference rates.
#include <algorithm>
#include <cmath>

#include "daycount/daycount.h"
#include "keyratios/key_figures.h"
#include "keyratios/keyratios.h"

namespace fendrel {

namespace {

using namespace Key_figures;

constexpr double Price_tolerance = 0.000001;
constexpr int16_t Max_evaluations = 20;
constexpr double Shift = 0.01;  // percentage points, for the numerical derivative

// The dates both functions start from.
struct Broken_period {
    int16_t n;      // last row
    double first;   // first payment date
    double settle;  // settlement date
    int16_t days;   // actual days from settlement to the first payment date
};

Broken_period Broken_period_of(const Variant& pmt_array) {
    Broken_period b{};
    b.n = Upper_bound(pmt_array);
    b.first = To_date(Cell(pmt_array, 2, 1));
    b.settle = To_date(Cell(pmt_array, 1, 1));
    b.days = To_int16(b.first - b.settle);
    return b;
}

// Mode 2 takes a rate; every other mode a price, mode 7 a clean one, which becomes the
// dirty price P.
bool Rate_given(const Variant& mode) { return Is_equal(mode, 2); }

double Target_dirty_price(const Variant& mode, const Variant& value, const Variant& pmt_array) {
    double P = To_double(value);
    if (Is_equal(mode, 7)) P = P - A_of(pmt_array);
    return P;
}

// R(x): the compound rate per coupon period equivalent to the money-market rate x.
double Period_rate(double x, const Variant& cpy, const Variant& basis) {
    return Raised(1 + Quotient(x * 0.01 * 365.25, To_double(basis)), Quotient(1, To_double(cpy))) - 1;
}

// The flow of row k.
double Flow(const Variant& pmt_array, int32_t k) { return To_double(Cell(pmt_array, k, 2) + Cell(pmt_array, k, 3)); }

struct Present_value {
    double S;              // present value at the rate
    double dS;             // its fall when the rate rises by the shift
    double smallest_base;  // of the discount factors; at 0 or below the rate has no meaning
};

Present_value Money_market_value(const Variant& pmt_array, const Broken_period& b, double y, const Variant& cpy,
                                 const Variant& basis) {
    const double r = Period_rate(y, cpy, basis), r1 = Period_rate(y + Shift, cpy, basis);
    const double s = Quotient(y * 0.01 * b.days, To_double(basis));
    const double s1 = Quotient((y + Shift) * 0.01 * b.days, To_double(basis));
    const double smallest_base = std::min(1 + Quotient(y * 0.01 * 365.25, To_double(basis)), 1 + s);
    Variant S = Variant::R8(0), dS = Variant::R8(0);
    for (int32_t k = 2; k <= b.n; ++k) {
        const double cf = Flow(pmt_array, k), N = To_double(Cell(pmt_array, k, 1));
        const double v = Quotient(cf, (1 + s) * Raised(1 + r, N));
        S = S + Variant::R8(v);
        dS = dS + Variant::R8(v - Quotient(cf, (1 + s1) * Raised(1 + r1, N)));
    }
    return {To_double(S), To_double(dS), smallest_base};
}

struct Margin_rates {
    const Variant& ref1;
    const Variant& ref2;
    const Variant& cpy;
    const Variant& basis;
};

Present_value Margin_value(const Variant& pmt_array, const Broken_period& b, double m, const Margin_rates& a) {
    const double per_year = To_double(a.cpy) * To_double(a.basis);
    const double q = Quotient(365.25 * ((To_double(a.ref2) + m) * 0.01), per_year);
    const double q1 = Quotient(365.25 * ((To_double(a.ref2) + m + Shift) * 0.01), per_year);
    const double s = Quotient(b.days * ((To_double(a.ref1) + m) * 0.01), To_double(a.basis));
    const double s1 = Quotient(b.days * ((To_double(a.ref1) + m + Shift) * 0.01), To_double(a.basis));
    const double smallest_base = std::min(1 + q, 1 + s);
    Variant S = Variant::R8(0), dS = Variant::R8(0);
    for (int32_t k = 2; k <= b.n; ++k) {
        const double cf = To_double(Cell(pmt_array, k, 3) + Cell(pmt_array, k, 2));
        const double v = Quotient(cf, Raised(1 + q, k - 2) * (1 + s));
        S = S + Variant::R8(v);
        dS = dS + Variant::R8(v - Quotient(cf, Raised(1 + q1, k - 2) * (1 + s1)));
    }
    return {To_double(S), To_double(dS), smallest_base};
}

// Newton's method on the price: evaluate at rate x, step by diff / (dS x 100), at most
// 20 evaluations; the step after the last evaluation is not applied. Mode 2 evaluates once.
// A step that leaves the computable rates, or a search that does not meet the tolerance in
// time, hands over to a bracketed search for the same price.
template <typename Value_at>
double Search(bool rate_given, double x, double P, Value_at value_at, double& S, const char* rate_name) {
    const double start = x;
    double step = 0;
    int16_t count = 0;
    for (;;) {
        x = x + step;
        const auto evaluate = [&](double rate) {
            const Present_value pv = value_at(rate);
            S = pv.S;
            if (!rate_given) step = Quotient(pv.S - P, pv.dS * 100);
        };
        if (rate_given) {
            evaluate(x);  // the rate is the caller's: nothing to search
        } else if (count == 0 ? !Evaluates_start(evaluate, x) : !Evaluates([&] { evaluate(x); })) {
            break;
        }
        if (rate_given) return x;
        count = static_cast<int16_t>(count + 1);
        if (std::abs(S - P) < Price_tolerance) return x;
        if (count == Max_evaluations) break;
    }
    const Price_gap gap = [&](double rate) -> std::optional<double> {
        Present_value pv{};
        if (!Evaluates([&] { pv = value_at(rate); }) || pv.smallest_base <= 0) return std::nullopt;
        return pv.S - P;
    };
    const std::optional<double> root = Bracketed_root(gap, start, Price_tolerance);
    if (!root) Fail_no_rate(rate_name);
    return *root;
}

}  // namespace

namespace FuncLib {

Variant Money_market_yield(Variant& mode, Variant& value, Variant pmt_array, Variant& coupon, Variant& cpy,
                           Variant& basis) {
    // The function's own copy of the array; the caller's stays as it is.
    Resolve(pmt_array);
    const Broken_period b = Broken_period_of(pmt_array);
    // The yield, or the target dirty price and the current yield as the starting yield.
    const bool rate_given = Rate_given(mode);
    double y = 0, P = 0;
    if (rate_given) {
        y = To_double(value);
    } else {
        P = Target_dirty_price(mode, value, pmt_array);
        y = To_double(coupon * Variant::I2(100) / Variant::R8(P + A_of(pmt_array)));
    }
    // Column 1 of the copy: the coupon periods N(k) from the first payment date.
    Variant_array& copy = pmt_array.array_for_update();
    for (int32_t k = 2; k <= b.n; ++k) {
        const int16_t days = Common::Days_30_360(b.first, To_date(copy.at({k, 1})), Variant::Bool(true));
        copy.at({k, 1}) = Variant::R8(To_double(Variant::I2(days) * cpy / Variant::I2(360)));
    }
    double S = 0;
    y = Search(
        rate_given, y, P, [&](double x) { return Money_market_value(pmt_array, b, x, cpy, basis); }, S,
        "money-market yield");
    return Variant::R8(rate_given ? S : y);
}

Variant Discount_margin(Variant& mode, Variant& value, Variant& pmt_array, Variant& ref1, Variant& ref2, Variant& cpy,
                        Variant& basis) {
    Resolve(pmt_array);
    const Broken_period b = Broken_period_of(pmt_array);
    // The margin, or the target dirty price and a margin of 0 to start from.
    const bool rate_given = Rate_given(mode);
    double m = 0, P = 0;
    if (rate_given) {
        m = To_double(value);
    } else {
        P = Target_dirty_price(mode, value, pmt_array);
    }
    // Row k lies k - 2 coupon periods after the first payment date.
    const Margin_rates rates{ref1, ref2, cpy, basis};
    double S = 0;
    m = Search(
        rate_given, m, P, [&](double x) { return Margin_value(pmt_array, b, x, rates); }, S, "discount margin");
    return Variant::R8(rate_given ? S : m);
}

}  // namespace FuncLib

}  // namespace fendrel
