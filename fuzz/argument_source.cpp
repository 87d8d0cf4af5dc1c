/*
 * Draws method arguments from fuzzer bytes in two ways: a lookup from parameter name to a value of
 * the expected shape, and a free choice among variant kinds with awkward contents. The shaped path
 * falls back on the free one for unknown names and at a small random rate. Both read the same byte
 * provider, so the order of the draws is part of the decoding: adding, removing or moving one
 * changes what a saved input means. One anchor date and one coupon frequency, drawn once at
 * construction, tie the arguments of a call together.
 */
#include "argument_source.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <string>

using namespace fendrel;

namespace {

constexpr double Inf = std::numeric_limits<double>::infinity();
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr int Max_depth = 3;              // arrays and objects nested in each other
constexpr int64_t Max_cells = 256;        // cells of one decoded array
constexpr std::size_t Max_text = 64;      // UTF-16 units of one decoded string

// The halves tell rounding rules apart: 0.5, 1.5 and 2.5 become 0, 2, 2 when ties go to even but
// 1, 2, 3 when they go away from zero. Others sit just inside or outside the 16-bit, 32-bit and
// date ranges.
const double Odd_doubles[] = {0.0, -0.0, 0.5, 1.0, 1.5, 2.5, -1.0, -0.5, 7.0, 99.0, 100.0, 98.5, 1e-300,
                              5e-324, 1e308, -1e308, std::numeric_limits<double>::max(), Inf, -Inf, NaN,
                              32767.5, 32768.0, -32768.5, -32769.0, 2147483647.5, 2147483648.0, -2147483649.0,
                              9e15, 1e19, -1e19, Max_serial_date, Max_serial_date + 1, Min_serial_date - 1};

const int16_t Odd_int16s[] = {0, 1, -1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 20, 24,
                              99, 100, 360, 365, 366, 32767, -32768, -32767};

// 70000 and -70000 fit 32 bits but not 16, so they catch a narrowing that skips its range check.
const int32_t Odd_int32s[] = {0, 1, -1, 70000, -70000, 36951, 2958465, 2958466, -657435,
                              std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::min(),
                              Omitted_argument_code};

// Text the conversions read as numbers, dates, both or neither.
const char16_t* const Odd_texts[] = {u"5.25", u"2001-03-01", u"1e400", u"-1e400", u"1e-400", u"", u" ", u"eom",
                                     u"same", u"last", u"abc", u"2001-02-30", u"2001-03-01T12:00:00", u"1,5",
                                     u"nan", u"inf", u"-0", u"  12  ", u"99999999999999999999", u"0x10", u"&H10",
                                     u"true", u"false", u"9999-12-31", u"10000-01-01", u"0100-01-01",
                                     u"0099-12-31", u"-32769", u"32768", u"1.5e3", u".5", u"5.", u"100",
                                     u"2001-03-01T24:00:00", u"7", u"99"};

// Lower bounds of array dimensions: the usual 0 and 1 and the edges of 16 and 32 bits.
const int32_t Odd_lower_bounds[] = {0, 1, 1, 0, -1, -5, 2, 32766, 32767, -32768, -32769,
                                    std::numeric_limits<int32_t>::max() - 1, std::numeric_limits<int32_t>::min() + 1};

// Repeated entries act as weights: 8 of the 14 picks give 1, 2, 4 or 12, and the rest give a rarer
// or unusable frequency.
const int16_t Frequencies[] = {1, 2, 4, 12, 1, 2, 4, 12, 0, 3, 6, 24, -1, 365};

// An automation object whose default value and elements are decoded values.
class Decoded_object : public Variant_object {
public:
    Decoded_object(Variant value, std::vector<Variant> elements)
        : value_(std::move(value)), elements_(std::move(elements)) {}
    // The value can itself be an object or an array, so a reader may have to unwrap several levels
    // to reach a scalar.
    Variant Default_value() const override { return value_; }
    std::vector<Variant> Elements() const override { return elements_; }

private:
    Variant value_;
    std::vector<Variant> elements_;
};

// The upper bound follows from the item count, because the cells put in must match the bounds: 3
// items from lower bound 1 give 1..3, and no items from 0 give 0..-1, an empty dimension.
Variant List(std::vector<Variant> items, int32_t lower = 0) {
    Variant_array a({{lower, lower + static_cast<int32_t>(items.size()) - 1}});
    a.cells() = std::move(items);
    return Variant::Array(std::move(a));
}

}  // namespace

// Members initialise in the order the class declares them, so in_ must stay declared first: the
// draws for anchor_ and cpy_ already read through it.
Argument_source::Argument_source(FuzzedDataProvider& in)
    : in_(in),
      anchor_(in.ConsumeFloatingPointInRange(Make_date(1990, 1, 1), Make_date(2060, 12, 31))),
      cpy_(Pick(Frequencies)) {
    // The draw is a fractional serial number. Dropping the fraction makes the anchor a whole day,
    // so dates built by adding days to it carry no time of day.
    anchor_ = std::floor(anchor_);
}

// --- Any value ----------------------------------------------------------------------

Variant Argument_source::Any(int depth) {
    // Once the bytes run out, a ranged draw returns its lowest value, here 0, so Any answers
    // Empty. Keep a case that does not recurse at 0, since that is what ends nested decoding on a
    // spent input.
    switch (in_.ConsumeIntegralInRange(0, 15)) {
    case 0: return Variant();
    case 1: return Variant::Null();
    case 2: return Variant::I2(in_.ConsumeBool() ? Pick(Odd_int16s) : in_.ConsumeIntegral<int16_t>());
    case 3: return Variant::I4(in_.ConsumeBool() ? Pick(Odd_int32s) : in_.ConsumeIntegral<int32_t>());
    case 4: return Variant::R4(static_cast<float>(Odd_double()));
    case 5: return Variant::R8(Odd_double());
    case 6: return Variant::Date(Odd_date());
    case 7: return Odd_string();
    case 8: return Variant::Bool(in_.ConsumeBool());
    // The omitted-argument code gets half the draws because a callee treats that one error as an
    // argument left out, not as a bad value.
    case 9: return Variant::Error(in_.ConsumeBool() ? Omitted_argument_code : Pick(Odd_int32s));
    case 10:
    // An array passes depth + 1 to its cells, so at Max_depth this case and the object case give
    // Empty instead of opening another level. Arrays hold two of the sixteen cases and so come up
    // twice as often as most kinds.
    case 11: return depth < Max_depth ? Odd_array(depth) : Variant();
    case 12: return Cash_flow_table();
    case 13: return Request_row();
    case 14: return depth < Max_depth ? Object(depth) : Variant();
    default: return Date_near_anchor(400, 40 * 366);
    }
}

double Argument_source::Odd_double() {
    switch (in_.ConsumeIntegralInRange(0, 3)) {
    case 0: return Pick(Odd_doubles);
    // Quarter steps from -5 to 30, exact in binary: a draw of 10 gives 2.5.
    case 1: return in_.ConsumeIntegralInRange(-20, 120) / 4.0;
    // This draw covers the finite range only; infinities and NaNs come from the table above or the
    // raw bits below.
    case 2: return in_.ConsumeFloatingPoint<double>();
    default: {
        // Any bit pattern: NaNs with payloads, denormals.
        uint64_t bits = in_.ConsumeIntegral<uint64_t>();
        double x;
        // Copying the bytes keeps the bit pattern. A cast would convert the integer's numeric
        // value and never yield a NaN.
        std::memcpy(&x, &bits, sizeof x);
        return x;
    }
    }
}

double Argument_source::Odd_date() {
    switch (in_.ConsumeIntegralInRange(0, 3)) {
    case 0: return Near_anchor(400, 40 * 366);
    case 1: return Near_anchor(400, 40 * 366) + in_.ConsumeProbability<double>();  // with a time of day
    case 2: {
        // These values straddle the limits: Max_serial_date + 0.999 is a time on the last day,
        // while Max_serial_date + 1 is the first whole day beyond it.
        const double edges[] = {Min_serial_date, Max_serial_date, Max_serial_date + 0.999, Max_serial_date + 1,
                                Min_serial_date - 1, -0.5, 0.0, 1e9, -1e9, NaN, Inf};
        return Pick(edges);
    }
    default: return Odd_double();
    }
}

Variant Argument_source::Odd_string() {
    if (in_.ConsumeBool()) return Variant::String(Pick(Odd_texts));
    // Any UTF-16 units: lone surrogates, NULs, digits.
    std::u16string text;
    const std::size_t length = in_.ConsumeIntegralInRange<std::size_t>(0, Max_text);
    // Without the test for remaining bytes, an input that ends inside the text would be padded
    // with NUL units up to the drawn length.
    for (std::size_t i = 0; i < length && in_.remaining_bytes() > 0; ++i)
        text.push_back(in_.ConsumeBool() ? static_cast<char16_t>(in_.ConsumeIntegralInRange('0', 'z'))
                                         : in_.ConsumeIntegral<char16_t>());
    return Variant::String(std::move(text));
}

// Rank 1 to 3, each dimension with an odd lower bound and 0 to a few cells, any cells.
Variant Argument_source::Odd_array(int depth) {
    if (Chance(3)) return Huge_array();
    const int rank = in_.ConsumeIntegralInRange(1, 3);
    std::vector<Array_bound> bounds;
    int64_t cells = 1;
    for (int d = 0; d < rank; ++d) {
        const int64_t lower = in_.ConsumeBool() ? Pick(Odd_lower_bounds) : in_.ConsumeIntegral<int32_t>();
        int64_t count = in_.ConsumeIntegralInRange(0, in_.ConsumeBool() ? 4 : 40);
        // A dimension that would pass the limit gets no cells, which empties the whole array: 40
        // cells times a count of 7 is 280, over 256, so the count becomes 0. Later dimensions then
        // pass the test, as the product stays 0.
        if (cells * count > Max_cells) count = 0;
        cells *= count;
        // Keep upper = lower + count - 1 inside 32 bits.
        const int64_t start = std::min<int64_t>(std::max<int64_t>(lower, std::numeric_limits<int32_t>::min() + 1),
                                                std::numeric_limits<int32_t>::max() - count + 1);
        // With lower bound 2147483647 and 3 cells, start moves down to 2147483645 so that the
        // upper bound is 2147483647. The floor of one above the 32-bit minimum serves empty
        // dimensions, whose upper bound is start - 1.
        bounds.push_back({static_cast<int32_t>(start), static_cast<int32_t>(start + count - 1)});
    }
    Variant_array a(bounds);
    for (auto& cell : a.cells()) cell = in_.ConsumeBool() ? Variant::R8(in_.ConsumeIntegralInRange(0, 200) / 2.0)
                                                          : Any(depth + 1);
    return Variant::Array(std::move(a));
}

// A shape too large to hold, up to bounds spanning all 32 bits and counts whose product
// passes 64 bits: refused as out of memory before anything is allocated.
Variant Argument_source::Huge_array() {
    constexpr int32_t Min = std::numeric_limits<int32_t>::min(), Max = std::numeric_limits<int32_t>::max();
    // The first span alone has 2^32 cells, so two of them make 2^64, which wraps to 0 in 64-bit
    // arithmetic. A size check that multiplies first and compares afterwards would miss it.
    const Array_bound spans[] = {{Min, Max}, {0, Max}, {Min, -1}, {-1, Max - 1}, {1, 1 << 25}, {-(1 << 25), 0}};
    std::vector<Array_bound> bounds;
    const int rank = in_.ConsumeIntegralInRange(1, 3);
    for (int d = 0; d < rank; ++d) bounds.push_back(Pick(spans));
    // The constructor is what is being exercised here. When it refuses the shape, the caller still
    // needs an argument, so an empty array takes its place; exceptions of other types pass
    // through.
    try {
        return Variant::Array(Variant_array(bounds));
    } catch (const Automation_error&) {
        return Variant::Array(Variant_array({{0, -1}}));
    }
}

Variant Argument_source::Object(int depth) {
    // Half the objects wrap what a request parameter would get, so calls that unwrap an object's
    // default value can get past that step.
    Variant value = in_.ConsumeBool() ? For_parameter("drate") : Any(depth + 1);
    std::vector<Variant> elements;
    const int count = in_.ConsumeIntegralInRange(0, 4);
    for (int i = 0; i < count; ++i) elements.push_back(Any(depth + 1));
    return Variant::Object(std::make_shared<Decoded_object>(std::move(value), std::move(elements)));
}

// --- Values shaped like a real call -------------------------------------------------------

double Argument_source::Near_anchor(int days_before, int days_after) {
    // The result is a whole day, as the anchor is one. The range must not be inverted, so
    // -days_before may not exceed days_after; a spent input gives the earliest date.
    return anchor_ + in_.ConsumeIntegralInRange(-days_before, days_after);
}

Variant Argument_source::Date_near_anchor(int days_before, int days_after) {
    return Variant::Date(Near_anchor(days_before, days_after));
}

// A maturity 0 to 40 years after the anchor on a day of the month coupons use, or any
// date from 3 years before to 40 after it.
Variant Argument_source::Maturity() {
    const Civil_date start = Civil_from_serial(anchor_);
    const int years = in_.ConsumeIntegralInRange(0, 40);
    const int month = in_.ConsumeIntegralInRange(1, 12);
    const int days[] = {1, 15, 28, 30, 31, 0};  // 0: the last day of the month before
    const int day = Pick(days);
    if (in_.ConsumeBool()) return Date_near_anchor(3 * 366, 40 * 366);
    // Day 0 needs the following month to land in the chosen one: month 2 becomes day 0 of month 3,
    // the last day of February. December becomes month 13, so this relies on Make_date carrying
    // months and days over.
    return Variant::Date(Make_date(start.year + years, month + (day == 0 ? 1 : 0), day));
}

Variant Argument_source::Rate() {
    // The cases differ in variant kind as well as value: whole numbers, doubles and singles reach
    // a method through different conversions.
    switch (in_.ConsumeIntegralInRange(0, 3)) {
    case 0: return Variant::I2(in_.ConsumeIntegralInRange<int16_t>(0, 12));
    case 1: return Variant::R8(in_.ConsumeIntegralInRange(-100, 3000) / 100.0);
    case 2: return Variant::R8(Pick(Odd_doubles));
    // A single such as 0.1 widens to about 0.1000000015, so it tests comparisons that a double of
    // the same decimal would pass.
    default: return Variant::R4(static_cast<float>(in_.ConsumeIntegralInRange(0, 1500) / 100.0));
    }
}

Variant Argument_source::Coupon_frequency() {
    // Half the draws repeat the call's own frequency, so parameters that must agree, such as the
    // frequency and the grid derived from it, often do.
    return in_.ConsumeBool() ? Variant::I2(cpy_) : Variant::I2(Pick(Frequencies));
}

Variant Argument_source::Flag() {
    switch (in_.ConsumeIntegralInRange(0, 3)) {
    case 0: return Variant::Bool(in_.ConsumeBool());
    // -1 is the numeric form of an automation True, while 1 is non-zero without being that value.
    case 1: return Variant::I2(in_.ConsumeIntegralInRange<int16_t>(-1, 1));
    // Two of the four cases land here, so most flags are False and the ordinary path is the common
    // one.
    default: return Variant::Bool(false);
    }
}

// cal_conv = 10 c + d: the day count digit and the compounding of the accrued interest.
Variant Argument_source::Calendar_code() {
    const int16_t compounding[] = {0, 0, 1, 2, 4, 12};
    const int digit = in_.ConsumeIntegralInRange(0, 9);
    // Digit 3 with compounding 2 gives 23, and the largest code is 9 + 120 = 129. Zero is listed
    // twice, so codes of a single digit are the most frequent.
    const int16_t code = static_cast<int16_t>(digit + 10 * Pick(compounding));
    return in_.ConsumeBool() ? Variant::I2(code) : Variant::I2(in_.ConsumeIntegralInRange<int16_t>(-2, 6));
}

Variant Argument_source::Holidays() {
    std::vector<Variant> dates;
    const int count = in_.ConsumeIntegralInRange(0, 12);
    // Half the entries may be of any kind, so a list can mix dates with text, errors or nested
    // arrays.
    for (int i = 0; i < count; ++i) dates.push_back(in_.ConsumeBool() ? Date_near_anchor(30, 20 * 366) : Any(2));
    return List(std::move(dates), in_.ConsumeBool() ? 0 : 1);
}

// A 2-D rate table: rows of (from date, rate).
Variant Argument_source::Rate_steps() {
    const int32_t rows = in_.ConsumeIntegralInRange(1, 6);
    Variant table = Table(rows, 2);
    // The reference points into table, so filling it changes the variant returned below; table
    // must outlive it.
    auto& a = table.array_for_update();
    double date = Near_anchor(2 * 366, 366);
    for (int32_t r = 1; r <= rows; ++r) {
        a.at({r, 1}) = Variant::Date(date);
        a.at({r, 2}) = Rate();
        // The step is usually forward but can be zero or up to 30 days back, so tables with
        // repeated or unsorted dates occur too.
        date += in_.ConsumeIntegralInRange(-30, 3 * 366);
    }
    return table;
}

// Prepayments: rows of (date, percent of the nominal, price).
Variant Argument_source::Prepayments() {
    const int32_t rows = in_.ConsumeIntegralInRange(1, 4);
    Variant table = Table(rows, 3);
    auto& a = table.array_for_update();
    for (int32_t r = 1; r <= rows; ++r) {
        a.at({r, 1}) = Date_near_anchor(30, 20 * 366);
        // Percentages can be negative or above 100, and up to four rows can add up to more than
        // the whole nominal.
        a.at({r, 2}) = Variant::R8(in_.ConsumeIntegralInRange(-10, 120));
        a.at({r, 3}) = in_.ConsumeBool() ? Variant::I2(100) : Rate();
    }
    return table;
}

// A cash-flow array as Cashflow returns it: the settlement row (date, Empty, minus the
// accrued interest), then payment rows (date, redemption, interest); now and then a cell
// of any kind or an odd shape.
Variant Argument_source::Cash_flow_table() {
    const int32_t rows = in_.ConsumeIntegralInRange(1, in_.ConsumeBool() ? 6 : 40);
    const int32_t columns = Chance(12) ? in_.ConsumeIntegralInRange(1, 5) : 3;
    const int32_t lower = Chance(12) ? in_.ConsumeIntegralInRange(-1, 2) : 1;
    Variant table = Table(rows, columns, lower);
    auto& a = table.array_for_update();
    // The call's frequency may be unusable here: 0 would divide by zero, and 24 or 365 would make
    // months 0 and invert the range of the first_month draw. Those fall back to 2; the others in
    // the list divide 12 evenly.
    const int per_year = cpy_ >= 1 && cpy_ <= 12 ? cpy_ : 2;
    const int months = 12 / per_year;
    const double coupon = in_.ConsumeIntegralInRange(0, 1200) / 100.0;
    const Civil_date start = Civil_from_serial(anchor_);
    const int first_month = in_.ConsumeIntegralInRange(1, months);
    // Decided once per table, so about half stay regular throughout. A 6 percent chance on each
    // cell alone would leave hardly any long table intact.
    const bool odd_cells = in_.ConsumeBool();
    for (int32_t r = 0; r < rows; ++r) {
        const bool last = r + 1 == rows;
        // With a January anchor, two payments a year and first_month 2, the payment rows fall on
        // the 15th of months 3, 9, 15 and so on, which Make_date must carry into later years. A
        // coupon of 6 pays 3 per row, and only the last row redeems 100.
        Variant row[] = {
            r == 0 ? Variant::Date(anchor_)
                   : Variant::Date(Make_date(start.year, start.month + first_month + (r - 1) * months, 15)),
            r == 0 ? Variant() : Variant::R8(last ? 100.0 : 0.0),
            r == 0 ? Variant::R8(-coupon * in_.ConsumeProbability<double>() / per_year) : Variant::R8(coupon / per_year)};
        for (int32_t c = 0; c < columns; ++c) {
            // Columns past the third are Empty, and a narrower table drops the trailing values.
            Variant cell = c < 3 ? row[c] : Variant();
            if (odd_cells && Chance(6)) cell = Any(2);
            a.at({lower + r, lower + c}) = cell;
        }
    }
    return table;
}

// A key-ratio request: one row [value, type, simple first period, return types...], in
// margin mode with two reference dates before the return types, or the horizon form
// [rate, type, horizon date, 99]; now and then of an odd shape.
Variant Argument_source::Request_row() {
    const int16_t driving_type = Chance(10) ? Pick(Odd_int16s)
                                                                         : in_.ConsumeIntegralInRange<int16_t>(0, 8);
    // These two types take a price as the driving value, drawn from 50.00 to 150.00; the others
    // take a rate.
    const bool price = driving_type == 7 || driving_type == 8;
    std::vector<Variant> cells = {
        price ? Variant::R8(in_.ConsumeIntegralInRange(5000, 15000) / 100.0) : Rate(),
        Variant::I2(driving_type),
        Flag(),
    };
    switch (in_.ConsumeIntegralInRange(0, 5)) {
    // The horizon date replaces the flag in the third cell, and 99 follows as the fourth and last.
    case 0: cells[2] = Date_near_anchor(0, 20 * 366); cells.push_back(Variant::I2(99)); break;  // horizon
    // Falling through is intended: the two reference dates must stand before the return types that
    // the next case appends.
    case 1: cells.push_back(Date_near_anchor(366, 0)); cells.push_back(Date_near_anchor(366, 0)); [[fallthrough]];
    default: {
        const int count = in_.ConsumeIntegralInRange(0, 8);
        for (int i = 0; i < count; ++i)
            cells.push_back(Variant::I2(Chance(6) ? Pick(Odd_int16s)
                                                                                : in_.ConsumeIntegralInRange<int16_t>(0, 17)));
    }
    }
    // cells holds at least three entries here, so size() - 1 cannot wrap around.
    if (Chance(10)) cells[in_.ConsumeIntegralInRange<std::size_t>(0, cells.size() - 1)] = Any(2);
    const int32_t rows = Chance(10) ? in_.ConsumeIntegralInRange(0, 3) : 1;
    // Zero rows stands for another shape, a one-dimensional list counted from 0, not for an empty
    // table.
    if (rows == 0) return List(std::move(cells));
    Variant table = Table(rows, static_cast<int32_t>(cells.size()));
    auto& a = table.array_for_update();
    // Extra rows repeat the same request. The table counts from 1 and the vector from 0, hence c -
    // 1.
    for (int32_t r = 1; r <= rows; ++r)
        for (int32_t c = 1; c <= static_cast<int32_t>(cells.size()); ++c) a.at({r, c}) = cells[c - 1];
    return table;
}

// Both dimensions share the lower bound: 3 rows and 2 columns from 1 give 1..3 by 1..2. Callers
// must index from the same lower bound they passed.
Variant Argument_source::Table(int32_t rows, int32_t columns, int32_t lower) {
    return Variant::Array(Variant_array({{lower, lower + rows - 1}, {lower, lower + columns - 1}}));
}

// --- By parameter ---------------------------------------------------------------------

Variant Argument_source::For_parameter(std::string_view name) {
    // One call in ten ignores the name, so even well-known parameters meet values of the wrong
    // kind.
    if (Chance(10)) return Any();
    enum class Shape { Settlement, Maturity, Before, After, Ex_dividend, Bond_type, Rate, Rates, Frequency,
                       Grid, Price, Code, Flag, Eom, Weekend, Convention, Holidays, Prepayments, Request,
                       Cash_flows, Months, Days };
    // Built on first use and kept. The keys view string literals, which live as long as the
    // program, and the lookup is case-sensitive, so each must be spelled as in the method table.
    static const std::map<std::string_view, Shape> shapes = {
        {"settlement", Shape::Settlement}, {"startdate", Shape::Settlement}, {"pay_date", Shape::Settlement},
        {"d", Shape::Settlement},          {"d2", Shape::Settlement},        {"maturity", Shape::Maturity},
        {"maturity_date", Shape::Maturity}, {"d1", Shape::Before},           {"prev_d", Shape::Before},
        {"ppd", Shape::Before},            {"next_d", Shape::After},         {"npd", Shape::After},
        {"fst_red", Shape::After},         {"last_red", Shape::Maturity},    {"xd_date", Shape::Ex_dividend},
        {"x_red", Shape::Ex_dividend},     {"btype", Shape::Bond_type},      {"fst_rate", Shape::Rate},
        {"n_marg", Shape::Rate},           {"sub_rates", Shape::Rates},      {"cpy", Shape::Frequency},
        {"sp", Shape::Grid},               {"red_price", Shape::Price},      {"face_val", Shape::Price},
        {"cal_conv", Shape::Code},         {"cal_con", Shape::Code},         {"is_imm", Shape::Flag},
        {"end_of_m", Shape::Flag},         {"cal_acc_only", Shape::Flag},    {"b_day_adj", Shape::Flag},
        {"Adj_pmts", Shape::Flag},         {"eq_coup", Shape::Flag},         {"eom_con", Shape::Eom},
        {"sat_sun", Shape::Weekend},       {"bus_day_con", Shape::Convention}, {"f_hol", Shape::Holidays},
        {"v_hol", Shape::Holidays},        {"pre_pmt", Shape::Prepayments},  {"drate", Shape::Request},
        {"pmt_array", Shape::Cash_flows},  {"number_months", Shape::Months}, {"n", Shape::Days},
    };
    auto it = shapes.find(name);
    // A parameter without an entry is still exercised, but with free values that seldom get past
    // the type checks. Add an entry when a method gains a parameter.
    if (it == shapes.end()) return Any();
    switch (it->second) {
    case Shape::Settlement:
        return Chance(12) ? Variant::Date(anchor_ + in_.ConsumeProbability<double>())
                                                      : Variant::Date(anchor_);
    case Shape::Maturity: return Maturity();
    case Shape::Before: return Date_near_anchor(2 * 366, 0);
    case Shape::After: return Date_near_anchor(0, 2 * 366);
    case Shape::Ex_dividend:
        // A small whole number or a date within a year either side of the anchor, since the two
        // kinds can take different branches.
        return in_.ConsumeBool() ? Variant::I2(in_.ConsumeIntegralInRange<int16_t>(0, 40)) : Date_near_anchor(366, 366);
    case Shape::Bond_type: return Variant::I2(in_.ConsumeIntegralInRange<int16_t>(0, 5));
    case Shape::Rate: return Rate();
    case Shape::Rates: return in_.ConsumeBool() ? Rate() : Rate_steps();
    case Shape::Frequency: return Coupon_frequency();
    case Shape::Grid: {
        const int16_t multiples[] = {1, 1, 2, 3, 4, 12};
        // A multiple of the call's frequency gives a grid its coupons fit: frequency 2 times 3 is
        // 6. The largest product, 365 times 12, is 4380 and fits 16 bits; check this when
        // extending either list.
        return in_.ConsumeBool() ? Variant::I2(static_cast<int16_t>(cpy_ * Pick(multiples))) : Coupon_frequency();
    }
    case Shape::Price:
        return in_.ConsumeBool() ? Variant::I2(100) : Variant::R8(in_.ConsumeIntegralInRange(0, 20000) / 100.0);
    case Shape::Code: return Calendar_code();
    case Shape::Flag: return Flag();
    case Shape::Eom: {
        const char16_t* const options[] = {u"same", u"eom", u"last", u"EOM", u""};
        return Variant::String(Pick(options));
    }
    case Shape::Weekend: return Variant::I2(in_.ConsumeIntegralInRange<int16_t>(0, 3));
    case Shape::Convention: return Variant::I2(in_.ConsumeIntegralInRange<int16_t>(0, 5));
    case Shape::Holidays: return Holidays();
    case Shape::Prepayments: return Prepayments();
    case Shape::Request: return Request_row();
    case Shape::Cash_flows: return Cash_flow_table();
    case Shape::Months: return Variant::I2(in_.ConsumeIntegralInRange<int16_t>(-600, 600));
    case Shape::Days: return Variant::I2(in_.ConsumeIntegralInRange<int16_t>(-1000, 1000));
    }
    // Each Shape returns from its case above, so this is reached only if a new one is added
    // without a case.
    return Any();
}
