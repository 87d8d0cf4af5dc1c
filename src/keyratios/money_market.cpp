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
    int16_t last_row;
    double first_payment;
    double settlement;
    int16_t days;  // actual days from settlement to the first payment date
};

Broken_period Broken_period_of(const Variant& pmt_array) {
    Broken_period dates{};
    dates.last_row = Upper_bound(pmt_array);
    dates.first_payment = To_date(Cell(pmt_array, 2, 1));
    dates.settlement = To_date(Cell(pmt_array, 1, 1));
    dates.days = To_int16(dates.first_payment - dates.settlement);
    return dates;
}

// Mode 2 takes a rate; every other mode a price, mode 7 a clean one, which becomes the
// dirty price.
bool Rate_given(const Variant& mode) { return Is_equal(mode, 2); }

double Target_dirty_price(const Variant& mode, const Variant& value, const Variant& pmt_array) {
    double target = To_double(value);
    if (Is_equal(mode, 7)) target = target - Minus_accrued(pmt_array);
    return target;
}

// The compound rate per coupon period equivalent to the money-market rate.
double Period_rate(double rate, const Variant& cpy, const Variant& basis) {
    return Raised(1 + Quotient(rate * 0.01 * 365.25, To_double(basis)), Quotient(1, To_double(cpy))) - 1;
}

// The flow of a row.
double Flow(const Variant& pmt_array, int32_t row) {
    return To_double(Cell(pmt_array, row, 2) + Cell(pmt_array, row, 3));
}

// The present value of the flows at a rate.
struct Present_value {
    double value;
    double fall;           // of the value when the rate rises by the shift
    double smallest_base;  // of the discount factors; at 0 or below the rate has no meaning
};

// Each flow is discounted by simple interest over the broken first period and compound
// interest per coupon period over column 1 of the copy, the periods after the first
// payment date.
Present_value Money_market_value(const Variant& pmt_array, const Broken_period& dates, double yield, const Variant& cpy,
                                 const Variant& basis) {
    const double period_rate = Period_rate(yield, cpy, basis);
    const double shifted_period_rate = Period_rate(yield + Shift, cpy, basis);
    const double broken_rate = Quotient(yield * 0.01 * dates.days, To_double(basis));
    const double shifted_broken_rate = Quotient((yield + Shift) * 0.01 * dates.days, To_double(basis));
    const double smallest_base = std::min(1 + Quotient(yield * 0.01 * 365.25, To_double(basis)), 1 + broken_rate);
    Variant value = Variant::R8(0), fall = Variant::R8(0);
    for (int32_t row = 2; row <= dates.last_row; ++row) {
        const double flow = Flow(pmt_array, row), periods = To_double(Cell(pmt_array, row, 1));
        const double discounted = Quotient(flow, (1 + broken_rate) * Raised(1 + period_rate, periods));
        value = value + Variant::R8(discounted);
        fall = fall + Variant::R8(discounted -
                                  Quotient(flow, (1 + shifted_broken_rate) * Raised(1 + shifted_period_rate, periods)));
    }
    return {To_double(value), To_double(fall), smallest_base};
}

struct Margin_rates {
    const Variant& ref1;
    const Variant& ref2;
    const Variant& cpy;
    const Variant& basis;
};

// Each flow is discounted by simple interest at ref1 plus the margin over the broken first
// period and compound interest at ref2 plus the margin per coupon period after it; the
// flow of row 2 + n lies n coupon periods after the first payment date.
Present_value Margin_value(const Variant& pmt_array, const Broken_period& dates, double margin,
                           const Margin_rates& rates) {
    const double per_year = To_double(rates.cpy) * To_double(rates.basis);
    const double period_rate = Quotient(365.25 * ((To_double(rates.ref2) + margin) * 0.01), per_year);
    const double shifted_period_rate = Quotient(365.25 * ((To_double(rates.ref2) + margin + Shift) * 0.01), per_year);
    const double broken_rate = Quotient(dates.days * ((To_double(rates.ref1) + margin) * 0.01), To_double(rates.basis));
    const double shifted_broken_rate =
        Quotient(dates.days * ((To_double(rates.ref1) + margin + Shift) * 0.01), To_double(rates.basis));
    const double smallest_base = std::min(1 + period_rate, 1 + broken_rate);
    Variant value = Variant::R8(0), fall = Variant::R8(0);
    for (int32_t row = 2; row <= dates.last_row; ++row) {
        const double flow = To_double(Cell(pmt_array, row, 3) + Cell(pmt_array, row, 2));
        const double discounted = Quotient(flow, Raised(1 + period_rate, row - 2) * (1 + broken_rate));
        value = value + Variant::R8(discounted);
        fall = fall + Variant::R8(discounted -
                                  Quotient(flow, Raised(1 + shifted_period_rate, row - 2) * (1 + shifted_broken_rate)));
    }
    return {To_double(value), To_double(fall), smallest_base};
}

// The rate whose present value meets the target dirty price: Newton's method, stepping by
// the gap over the fall times 100, and a bracketed search for the same price when it
// fails.
template <typename Value_at>
double Rate_for_price(double start, double target, Value_at value_at, const char* rate_name) {
    const auto newton_point = [&](double rate) -> std::optional<Newton_point> {
        const Present_value pv = value_at(rate);
        const double gap = pv.value - target;
        return Newton_point{gap, Quotient(gap, pv.fall * 100)};
    };
    const Newton_outcome newton = Newton_root(newton_point, start, Price_tolerance, Max_evaluations);
    if (newton.root) return *newton.root;
    const Price_gap gap = [&](double rate) -> std::optional<double> {
        Present_value pv{};
        if (!Evaluates([&] { pv = value_at(rate); }) || pv.smallest_base <= 0) return std::nullopt;
        return pv.value - target;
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
    const Broken_period dates = Broken_period_of(pmt_array);
    // The yield, or the target dirty price and the current yield as the starting yield.
    const bool rate_given = Rate_given(mode);
    double yield = 0, target = 0;
    if (rate_given) {
        yield = To_double(value);
    } else {
        target = Target_dirty_price(mode, value, pmt_array);
        yield = To_double(coupon * Variant::I2(100) / Variant::R8(target + Minus_accrued(pmt_array)));
    }
    // Column 1 of the copy: the coupon periods from the first payment date.
    Variant_array& copy = pmt_array.array_for_update();
    for (int32_t row = 2; row <= dates.last_row; ++row) {
        const int16_t days = Common::Days_30_360(dates.first_payment, To_date(copy.at({row, 1})), true);
        copy.at({row, 1}) = Variant::R8(To_double(Variant::I2(days) * cpy / Variant::I2(360)));
    }
    const auto value_at = [&](double rate) { return Money_market_value(pmt_array, dates, rate, cpy, basis); };
    // The yield is the caller's: one evaluation, nothing to search.
    if (rate_given) return Variant::R8(value_at(yield).value);
    return Variant::R8(Rate_for_price(yield, target, value_at, "money-market yield"));
}

Variant Discount_margin(Variant& mode, Variant& value, Variant& pmt_array, Variant& ref1, Variant& ref2, Variant& cpy,
                        Variant& basis) {
    Resolve(pmt_array);
    const Broken_period dates = Broken_period_of(pmt_array);
    // The margin, or the target dirty price and a margin of 0 to start from.
    const bool rate_given = Rate_given(mode);
    double margin = 0, target = 0;
    if (rate_given) {
        margin = To_double(value);
    } else {
        target = Target_dirty_price(mode, value, pmt_array);
    }
    const Margin_rates rates{ref1, ref2, cpy, basis};
    const auto value_at = [&](double rate) { return Margin_value(pmt_array, dates, rate, rates); };
    // The margin is the caller's: one evaluation, nothing to search.
    if (rate_given) return Variant::R8(value_at(margin).value);
    return Variant::R8(Rate_for_price(margin, target, value_at, "discount margin"));
}

}  // namespace FuncLib

}  // namespace fendrel
