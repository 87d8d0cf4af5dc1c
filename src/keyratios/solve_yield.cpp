// The compound yield to maturity of a cash-flow array, by Newton's method on the price,
// with the durations and convexity at that yield.
#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <vector>

#include "daycount/daycount.h"
#include "fendrel/codes.h"
#include "keyratios/key_figures.h"
#include "keyratios/keyratios.h"

namespace fendrel {

namespace {

using namespace Key_figures;

constexpr double Price_tolerance = 0.00001;
constexpr int16_t Max_evaluations = 100;

// The fixed dates and settings of one solve, as Add_discounted_flow takes them, and the
// yield-independent terms of each flow once an evaluation has worked them out.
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
    int16_t last_row;
    Flow_record& record;                       // by row, from row 2
    std::optional<double> periods_per_year{};  // c + 1, once a flow has worked it out
    std::optional<Variant> years_to_first{};  // the same for every flow
    bool all_terms_recorded = false;           // every payment row's terms are in record
};

// The three sums of one present-value evaluation, t being a flow's time in compounding
// periods.
struct Sums {
    double present_value;       // the sum of the discounted flows: the dirty price
    double time_weighted;       // each weighted by t
    double convexity_weighted;  // each weighted by t (t + 1)
};

// Years from the first payment date to a flow, under the discounting convention.
Variant Years_after_first(Variant& pay_date, Variant& first, Variant& disc, Variant& prev_pay, Variant& next_pay,
                          Variant& cpy) {
    Refuse_early_date(pay_date, "payment date");
    return FuncLib::Day_count_fraction(pay_date, first, disc, prev_pay, next_pay, cpy);
}

// Years from settlement to the first payment date, under cal_con.
Variant Years_to_first(Variant& first, Variant& settle, Variant& cal_con, Variant& prev_pay, Variant& next_pay,
                       Variant& cpy) {
    Refuse_early_date(first, "payment date");
    return FuncLib::Day_count_fraction(first, settle, cal_con, prev_pay, next_pay, cpy);
}

// The spans in compounding periods, in double precision: a single-precision fraction is
// widened before it is multiplied.
Flow_terms Terms_of(double amount, double years_after_first, double years_to_first, double periods_per_year) {
    const double periods_after_first = years_after_first * periods_per_year;
    const double periods_to_first = years_to_first * periods_per_year;
    // The periods compounded in full up to the flow, and the fraction of the broken first
    // period before them.
    const double full_periods = std::trunc(periods_to_first) + periods_after_first;
    const double broken_fraction = periods_to_first - std::trunc(periods_to_first);
    return {amount, full_periods, broken_fraction, broken_fraction + full_periods};
}

// The same of variants, read in the order of the steps. c + 1 is the same for every flow.
Flow_terms Terms_of(Variant& c, const Variant& cf, const Variant& years_after_first, const Variant& years_to_first,
                    std::optional<double>& periods_per_year) {
    if (!periods_per_year) periods_per_year = To_double(c + Variant::I2(1));
    const double years_after = To_double(years_after_first);
    const double years_before = To_double(years_to_first);
    return Terms_of(To_double(cf), years_after, years_before, *periods_per_year);
}

// A yield per period in percent, and the growth factor of one period at it.
struct Period_rate {
    explicit Period_rate(double yield_per_period) : period_yield(yield_per_period), growth(1 + yield_per_period / 100) {}
    double period_yield;
    double growth;
};

// The discount over the broken fraction of the first period: simple or compounded, and
// the same for every flow of an evaluation, so the choice is made and the power taken once.
class Broken_period_discount {
public:
    explicit Broken_period_discount(const Variant& simple) : simple_(simple) {}

    double Divisor(const Period_rate& rate, double broken_fraction) {
        if (!is_simple_) is_simple_ = Is_set(simple_);
        if (*is_simple_) return 1 + rate.period_yield * broken_fraction / 100;
        if (!last_ || last_->period_yield != rate.period_yield || last_->broken_fraction != broken_fraction)
            last_ = Power{rate.period_yield, broken_fraction, Raised(rate.growth, broken_fraction)};
        return last_->value;
    }

private:
    struct Power {
        double period_yield, broken_fraction, value;
    };
    const Variant& simple_;
    std::optional<bool> is_simple_;
    std::optional<Power> last_;
};

// The flow discounted at the period rate: over the full periods (power, the growth factor
// raised to them, checked here), then over the broken fraction.
double Discounted(const Flow_terms& flow, const Period_rate& rate, double power, Broken_period_discount& broken_period) {
    const double discounted = Quotient(flow.amount, Finite(power));
    return Quotient(discounted, broken_period.Divisor(rate, flow.broken_fraction));
}

// The value of a yield-independent step, recorded the first time it is worked out without
// a message; a step that showed one is worked out anew each time (into fresh), so that the
// message shows as often as it always did.
template <typename Work>
const Variant& Recorded(std::optional<Variant>& record, Variant& fresh, Work work) {
    if (record) return *record;
    const uint64_t messages_before = Messages_shown();
    fresh = work();
    if (Messages_shown() != messages_before) return fresh;
    record = std::move(fresh);
    return *record;
}

// A flow's yield-independent terms: worked out by the first evaluation that reaches the
// flow, in the order of the full path so that its failures come where they always came;
// later evaluations reuse them, under the same rule for messages.
const Flow_terms& Recorded_terms(Flow_setting& flows, int32_t row, Flow_terms& fresh) {
    const auto index = static_cast<std::size_t>(row - 2);
    std::optional<Flow_terms>& recorded = flows.record[index].terms;
    if (recorded) return *recorded;
    const uint64_t messages_before = Messages_shown();
    std::optional<double>& amount = flows.record[index].amount;
    if (!amount) amount = To_double(Cell(flows.pmt_array, row, 2) + Cell(flows.pmt_array, row, 3));
    const Variant cf = Variant::R8(*amount);
    Variant fresh_years_after_first, fresh_years_to_first;
    const Variant& years_after_first = Recorded(flows.record[index].years_after_first, fresh_years_after_first, [&] {
        Variant pay_date = Cell(flows.pmt_array, row, 1);
        return Years_after_first(pay_date, flows.first, flows.disc, flows.prev_pay, flows.next_pay, flows.cpy);
    });
    const Variant& years_to_first = Recorded(flows.years_to_first, fresh_years_to_first, [&] {
        return Years_to_first(flows.first, flows.settle, flows.cal_con, flows.prev_pay, flows.next_pay, flows.cpy);
    });
    fresh = Terms_of(flows.c, cf, years_after_first, years_to_first, flows.periods_per_year);
    if (Messages_shown() != messages_before) return fresh;
    recorded = fresh;
    return *recorded;
}

// A day-count code whose year fraction reads only its two dates: no coupon period, and
// so no message.
bool Is_date_only_code(const Variant& code) { return code.kind() == Kind::I2 && Reads_only_dates(code.i2()); }

// Records a payment row's amount and years from the first payment date when its cells are
// plain: a date from the earliest engine date on and two double flows. The steps are
// those of the full path, taken directly.
bool Recorded_plain_cells(const Flow_setting& flows, const Split_date& first, int32_t row, Row_record& record) {
    const Variant& pay_date = Cell(flows.pmt_array, row, 1);
    const Variant& redemption = Cell(flows.pmt_array, row, 2);
    const Variant& interest = Cell(flows.pmt_array, row, 3);
    if (pay_date.kind() != Kind::Date || pay_date.r8() < Earliest_engine_date || redemption.kind() != Kind::R8 ||
        interest.kind() != Kind::R8)
        return false;
    if (!record.amount) {
        const double amount = redemption.r8() + interest.r8();
        if (!std::isfinite(amount)) return false;
        record.amount = amount;
    }
    if (!record.years_after_first)
        record.years_after_first = Common::Fraction_between_dates(Split(pay_date.r8()), first, flows.disc.i2());
    return true;
}

// Records the terms of every payment row at once when every row is plain and both codes
// read only dates. Then no step shows a message or depends on the yield, so the rows
// need not interleave with the discounting as on the full path, and the years to the
// first payment date are worked out before them. A row's cells are read only for what no
// earlier solve recorded. A row that is not plain, or a step that fails, leaves the rest
// to the full path, which fails where it always did.
bool Recorded_plain_terms(Flow_setting& flows) {
    if (flows.last_row < 2 || !Is_date_only_code(flows.disc) || !Is_date_only_code(flows.cal_con)) return false;
    try {
        const Split_date first = Split(flows.first.r8());
        Variant fresh_years_to_first;
        const double years_to_first = To_double(Recorded(flows.years_to_first, fresh_years_to_first, [&] {
            return Years_to_first(flows.first, flows.settle, flows.cal_con, flows.prev_pay, flows.next_pay, flows.cpy);
        }));
        if (!flows.periods_per_year) flows.periods_per_year = To_double(flows.c + Variant::I2(1));
        for (int32_t row = 2; row <= flows.last_row; ++row) {
            Row_record& record = flows.record[static_cast<std::size_t>(row - 2)];
            if (record.terms) continue;
            if ((!record.amount || !record.years_after_first) && !Recorded_plain_cells(flows, first, row, record))
                return false;
            record.terms = Terms_of(*record.amount, To_double(*record.years_after_first), years_to_first,
                                    *flows.periods_per_year);
        }
    } catch (const Automation_error&) {
        return false;
    }
    return true;
}

// The growth factor raised to a flow's full periods, unchecked: Discounted checks it.
double Full_periods_power(const Flow_terms& flow, const Period_rate& rate) {
    return Correctly_rounded_pow(rate.growth, flow.full_periods);
}

// Adds a flow discounted at the period rate to the three sums; power as Discounted takes it.
void Add_flow(Sums& sums, const Flow_terms& flow, const Period_rate& rate, double power,
              Broken_period_discount& broken_period) {
    const double discounted = Discounted(flow, rate, power, broken_period);
    const double t = flow.time;
    sums.present_value = Finite(sums.present_value + discounted);
    sums.time_weighted = Finite(sums.time_weighted + t * discounted);
    sums.convexity_weighted = Finite(sums.convexity_weighted + (t * t + t) * discounted);
}

// Adds the recorded flows. The powers of a block of flows are taken first, one after the
// other, so that none waits on the divisions of the flow before; the checked steps then
// follow flow by flow, in the order of the full path.
void Add_recorded_flows(Sums& sums, const Flow_record& record, const Period_rate& rate,
                        Broken_period_discount& broken_period) {
    constexpr std::size_t Block = 32;
    std::array<double, Block> powers;
    for (std::size_t first = 0; first < record.size(); first += Block) {
        const std::size_t count = std::min(Block, record.size() - first);
        for (std::size_t i = 0; i < count; ++i) powers[i] = Full_periods_power(*record[first + i].terms, rate);
        for (std::size_t i = 0; i < count; ++i) Add_flow(sums, *record[first + i].terms, rate, powers[i], broken_period);
    }
}

// The rate per period: the same for every flow.
Period_rate Rate_per_period(const Flow_setting& flows, double yield) {
    return Period_rate(Quotient(yield, *flows.periods_per_year));
}

// One present-value evaluation at a yield: the three sums over the payment rows. Once
// every row's terms are recorded, an evaluation only discounts them.
Sums Evaluate(Flow_setting& flows, double yield) {
    Sums sums{0, 0, 0};
    Broken_period_discount broken_period(flows.simple);
    if (!flows.all_terms_recorded) flows.all_terms_recorded = Recorded_plain_terms(flows);
    if (flows.all_terms_recorded) {
        const Period_rate rate = Rate_per_period(flows, yield);
        Add_recorded_flows(sums, flows.record, rate, broken_period);
        return sums;
    }
    std::optional<Period_rate> rate;
    bool all_recorded = flows.last_row >= 2;
    for (int32_t row = 2; row <= flows.last_row; ++row) {
        Flow_terms fresh{};
        const Flow_terms& flow = Recorded_terms(flows, row, fresh);
        all_recorded = all_recorded && &flow != &fresh;
        if (!rate) rate = Rate_per_period(flows, yield);
        Add_flow(sums, flow, *rate, Full_periods_power(flow, *rate), broken_period);
    }
    flows.all_terms_recorded = all_recorded;
    return sums;
}

// The Macaulay and modified durations and the price change per point of yield.
struct Risk {
    double duration, modified_duration, price_change_per_point;
};

// periods_per_year is c + 1; whole_periods_per_year the same rounded to 16 bits, which
// splits the yield among the periods.
Risk Risk_at(const Sums& sums, double yield, double periods_per_year, int16_t whole_periods_per_year) {
    const double duration = Quotient(sums.time_weighted, periods_per_year * sums.present_value);
    const double modified_duration = Quotient(duration, Quotient(yield * 0.01, whole_periods_per_year) + 1);
    return {duration, modified_duration, modified_duration * sums.present_value / 100};
}

// Writes the yield, prices, durations and convexity of the last evaluation. compounding
// is c (0 annual, 1 semi-annual): the yield's slot, and the offset of the figures that
// depend on it.
void Write_slots(Variant& results, int16_t compounding, int16_t whole_periods_per_year, double yield,
                 double dirty_price, double minus_accrued, const Sums& sums, const Risk& risk) {
    using namespace Return_type;
    Set_slot(results, Yield_to_maturity(compounding), yield);
    Set_slot(results, Clean_price, dirty_price + minus_accrued);
    Set_slot(results, Dirty_price, dirty_price);
    Set_slot(results, Macaulay_duration, risk.duration);
    Set_slot(results, Modified_duration(compounding), risk.modified_duration);
    Set_slot(results, Price_change_per_point(compounding), risk.price_change_per_point);
    const double growth = Quotient(yield * 0.01, whole_periods_per_year) + 1;
    const double convexity =
        Quotient(sums.convexity_weighted, static_cast<double>(whole_periods_per_year) * whole_periods_per_year *
                                              growth * growth * sums.present_value);
    Set_slot(results, Convexity(compounding), convexity);
    Set_slot(results, Convexity_price_change(compounding), convexity * sums.present_value * 0.0001 * 0.5);
}

// Whether every payment row's flow is 0, as a holding of no nominal has them.
bool Pays_nothing(const Flow_record& record, std::size_t payment_rows) {
    return std::all_of(record.begin(), record.begin() + static_cast<std::ptrdiff_t>(payment_rows),
                       [](const Row_record& row) { return row.amount == 0.0; });
}

// A holding that pays nothing has no yield, and so no duration or convexity: every yield
// gives it a price of 0.
[[noreturn]] void Fail_no_flows() {
    throw Automation_error(Error_number::Invalid_procedure_call,
                           "Invalid procedure call or argument: the holding pays nothing, so no yield reproduces the price");
}

}  // namespace

namespace Key_figures {

Variant Solve_yield(Variant& results, Variant& driving_type, Variant& c, Variant& value, Variant& coupon,
                    Variant& pmt_array, Variant& cal_con, Variant& disc, Variant& prev_pay, Variant& next_pay,
                    Variant& cpy, Variant& simple, Flow_record& record) {
    // Settlement, first payment date, last row.
    Flow_setting flows{.pmt_array = pmt_array,
                       .c = c,
                       .cal_con = cal_con,
                       .disc = disc,
                       .prev_pay = prev_pay,
                       .next_pay = next_pay,
                       .cpy = cpy,
                       .simple = simple,
                       .settle = Variant::Date(To_date(Cell(pmt_array, 1, 1))),
                       .first = Variant::Date(To_date(Cell(pmt_array, 2, 1))),
                       .last_row = Upper_bound(pmt_array),
                       .record = record};
    // The terms depend on this solve's compounding; the years stay.
    for (Row_record& row : record) row.terms.reset();
    const auto payment_rows = static_cast<std::size_t>(std::max(flows.last_row - 1, 0));
    if (record.size() < payment_rows) record.resize(payment_rows);
    // Yield mode takes the yield; price mode the target dirty price and a starting yield.
    const bool yield_mode = Is_set(Le(driving_type, Variant::I2(1)));
    double yield = 0, target_dirty_price = 0;
    if (yield_mode) {
        yield = To_double(value);
    } else {
        target_dirty_price = To_double(value);
        if (Is_equal(driving_type, 7)) target_dirty_price = target_dirty_price - Minus_accrued(pmt_array);
        yield = To_double(coupon * Variant::I2(100) / Variant::R8(target_dirty_price + Minus_accrued(pmt_array)));
    }
    // Without accrued interest the broken period counts under the discounting convention.
    const int16_t whole_periods_per_year = To_int16(c + Variant::I2(1));
    if (Is_equal(Cell(pmt_array, 1, 3), 0)) cal_con = disc;
    const double periods_per_year = To_double(c + Variant::I2(1));
    Sums sums{};
    Risk risk{};
    if (yield_mode) {
        // The yield is the caller's: one evaluation, nothing to search. A yield of -0 is
        // reported as 0.
        yield = yield + 0.0;
        sums = Evaluate(flows, yield);
        if (sums.present_value == 0) return Variant();
        risk = Risk_at(sums, yield, periods_per_year, whole_periods_per_year);
    } else {
        // Newton steps until the price fits. A step that leaves the computable yields, or a
        // search that does not meet the tolerance in time, hands over to a bracketed search.
        const auto newton_point = [&](double x) -> std::optional<Newton_point> {
            sums = Evaluate(flows, x);
            if (sums.present_value == 0) return std::nullopt;  // the flows vanish below the precision of a double
            risk = Risk_at(sums, x, periods_per_year, whole_periods_per_year);
            const double gap = sums.present_value - target_dirty_price;
            return Newton_point{gap, Quotient(gap, risk.price_change_per_point)};
        };
        const Newton_outcome newton = Newton_root(newton_point, yield, Price_tolerance, Max_evaluations);
        if (newton.vanished_at_start) {
            if (Pays_nothing(record, payment_rows)) Fail_no_flows();
            return Variant();
        }
        if (newton.root) {
            yield = *newton.root;
        } else {
            const Price_gap gap = [&](double x) -> std::optional<double> {
                if (1 + x / periods_per_year / 100 <= 0) return std::nullopt;  // no discount factor below -100 %
                double present_value = 0;
                if (!Evaluates([&] { present_value = Evaluate(flows, x).present_value; })) return std::nullopt;
                return present_value - target_dirty_price;
            };
            const std::optional<double> root = Bracketed_root(gap, yield, Price_tolerance);
            if (!root) Fail_no_rate("yield");
            yield = *root;
            sums = Evaluate(flows, yield);
            risk = Risk_at(sums, yield, periods_per_year, whole_periods_per_year);
        }
    }
    // The figures of the last evaluation.
    const double dirty_price = yield_mode ? sums.present_value : target_dirty_price;
    Write_slots(results, To_int16(c), whole_periods_per_year, yield, dirty_price, Minus_accrued(pmt_array), sums, risk);
    return Variant::I2(0);
}

}  // namespace Key_figures

}  // namespace fendrel
