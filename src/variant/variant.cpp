/*
 * Builds the heap-held kinds of value and the arrays, and converts values to numbers, integers and
 * dates. A conversion first follows an object to its default value, then reads text through the
 * services of Platform(), and leaves the remaining kinds to Numeric_value. Array cells lie in one
 * flat vector, and a list of indices is checked and turned into a position in it. Failures are
 * thrown as Automation_error, mostly through Fail, so a caller sees an error number and no partial
 * result.
 */
#include "fendrel/variant.h"

#include <cmath>

namespace fendrel {

Automation_error::Automation_error(int number, const std::string& description)
    : std::runtime_error(description), number_(number) {}

Automation_error::Automation_error(int number) : Automation_error(number, Error_description(number)) {}

// Does not return. Numeric_value relies on this: its failing cases have no value to give back and
// no break.
void Fail(int number) { throw Automation_error(number); }

// A number without an entry in the table still gets a text, such as "Automation error 1234".
std::string Error_description(int number) {
    for (const Error_text& e : Error_texts)
        if (e.number == number) return e.description;
    return "Automation error " + std::to_string(number);
}

Variant Variant::String(std::u16string text) {
    return Variant(Kind::String, std::make_shared<std::u16string>(std::move(text)));
}

Variant Variant::Object(std::shared_ptr<Variant_object> object) { return Variant(Kind::Object, std::move(object)); }

Variant Variant::Array(Variant_array array) {
    return Variant(Kind::Array, std::make_shared<Variant_array>(std::move(array)));
}

// The cast checks nothing, so the caller must already know that the kind is Object.
std::shared_ptr<Variant_object> Variant::object_pointer() const {
    return std::static_pointer_cast<Variant_object>(heap_);
}

Variant_array::Variant_array(Array_shape bounds) : bounds_(std::move(bounds)) {
    int64_t size = bounds_.empty() ? 0 : 1;
    for (const auto& b : bounds_) {
        size *= b.count();
        // Tested after each factor, so the product is still small when the next dimension
        // multiplies it, and the memory is requested only once the whole size is accepted. No
        // bounds at all give no cells.
        if (size > Max_array_cells)
            throw Automation_error(Error_number::Out_of_memory,
                                   "Out of memory: an array holds at most " + std::to_string(Max_array_cells) +
                                       " cells");
    }
    cells_.resize(static_cast<std::size_t>(size));
}

// The first dimension varies fastest. With bounds 1 to 3 and 1 to 2, the indices (2, 2) give 1 * 1
// + 1 * 3 = 4. Any other number of indices than the rank fails like an index out of bounds.
std::size_t Variant_array::Offset_of_any_rank(const int32_t* indices, std::size_t count) const {
    if (count != bounds_.size()) Fail(Error_number::Subscript_out_of_range);
    std::size_t offset = 0;
    std::size_t stride = 1;
    for (std::size_t d = 0; d < count; ++d) {
        const Array_bound& b = bounds_[d];
        if (indices[d] < b.lower || indices[d] > b.upper) Fail(Error_number::Subscript_out_of_range);
        offset += static_cast<std::size_t>(indices[d] - b.lower) * stride;
        stride *= static_cast<std::size_t>(b.count());
    }
    return offset;
}

const Variant& Variant_array::at(const std::vector<int32_t>& indices) const {
    return cells_[offset(indices.data(), indices.size())];
}

Variant& Variant_array::at(const std::vector<int32_t>& indices) {
    return cells_[offset(indices.data(), indices.size())];
}

Variant_array Make_table(int32_t rows, int32_t columns) { return Variant_array({{1, rows}, {1, columns}}); }

// Dimensions count from 1. The reference points into the array held by v, so it must not outlive
// that array.
static const Array_bound& Bound_of(const Variant& v, int dimension) {
    if (!v.Is_array()) Fail(Error_number::Type_mismatch);
    const auto& bounds = v.array().bounds();
    if (dimension < 1 || dimension > static_cast<int>(bounds.size())) Fail(Error_number::Subscript_out_of_range);
    return bounds[static_cast<std::size_t>(dimension - 1)];
}

// Fails where a plain cast would wrap: 40000 would turn into -25536.
static int16_t Bound_as_int16(int32_t bound) {
    if (bound < INT16_MIN || bound > INT16_MAX) Fail(Error_number::Overflow);
    return static_cast<int16_t>(bound);
}

int16_t Lower_bound(const Variant& v, int dimension) { return Bound_as_int16(Bound_of(v, dimension).lower); }

int16_t Upper_bound(const Variant& v, int dimension) { return Bound_as_int16(Bound_of(v, dimension).upper); }

// Overwrites v with what it finds, so code that must keep the original goes through Resolved_copy.
// A chain that still ends in an object after 16 steps is a type mismatch.
void Resolve(Variant& v) {
    // A default value may itself be an object; a bounded chain guards against cycles.
    for (int depth = 0; v.Is_object() && depth < 16; ++depth) v = v.object().Default_value();
    if (v.Is_object()) Fail(Error_number::Type_mismatch);
}

// --- Conversions -----------------------------------------------------------------

static double Numeric_value(const Variant& v) {
    // Null has its own error, while the kinds not listed, strings and objects among them, are a
    // type mismatch. The callers deal with those two before coming here.
    switch (v.kind()) {
    case Kind::Empty: return 0.0;
    case Kind::Null: Fail(Error_number::Invalid_use_of_null);
    case Kind::I2:
    case Kind::Bool: return v.i2();
    case Kind::I4: return v.i4();
    case Kind::R4: return v.r4();
    case Kind::R8:
    case Kind::Date: return v.r8();
    default: Fail(Error_number::Type_mismatch);
    }
}

static Variant Resolved_copy(const Variant& v) {
    Variant copy = v;
    Resolve(copy);
    return copy;
}

double detail::To_double_of_other_kinds(const Variant& v) {
    // The resolved copy is no longer an object, so this recursion goes one level deep.
    if (v.Is_object()) return To_double(Resolved_copy(v));
    if (v.Is_string()) {
        auto number = Platform().text_to_number(v.text());
        if (!number) Fail(Error_number::Type_mismatch);
        if (!std::isfinite(*number)) Fail(Error_number::Overflow);
        return *number;
    }
    return Numeric_value(v);
}

int16_t To_int16(double x) {
    // Ties round to even in the default rounding mode: -32768.5 becomes -32768 and fits, while
    // 32767.5 would become 32768. The negated form also makes NaN fail, since every comparison
    // with NaN is false.
    if (!(x >= -32768.5 && x < 32767.5)) Fail(Error_number::Overflow);
    return static_cast<int16_t>(std::nearbyint(x));
}

int32_t To_int32(double x) {
    // The same uneven limits as for 16 bits; both halves are exact in a double.
    if (!(x >= -2147483648.5 && x < 2147483647.5)) Fail(Error_number::Overflow);
    return static_cast<int32_t>(std::nearbyint(x));
}

// With I2 as the narrowest kind, 300 stays I2, 40000 becomes I4 and 3000000000 becomes R8. With
// another narrowest kind, 300 is I4 already.
Variant Narrowest_integer(int64_t value, Kind narrowest) {
    if (narrowest == Kind::I2 && value >= INT16_MIN && value <= INT16_MAX)
        return Variant::I2(static_cast<int16_t>(value));
    if (value >= INT32_MIN && value <= INT32_MAX) return Variant::I4(static_cast<int32_t>(value));
    return Variant::R8(static_cast<double>(value));
}

int16_t To_int16(const Variant& v) {
    if (v.kind() == Kind::I2 || v.kind() == Kind::Bool) return v.i2();
    return To_int16(To_double(v));
}

// Text and numbers alike pass through Checked_date, so the range of dates is enforced whatever the
// source.
double detail::To_date_of_other_kinds(const Variant& v) {
    if (v.Is_object()) return To_date(Resolved_copy(v));
    if (v.Is_string()) {
        auto serial = Platform().text_to_date(v.text());
        if (!serial) Fail(Error_number::Type_mismatch);
        return Checked_date(*serial);
    }
    return Checked_date(Numeric_value(v));
}

}  // namespace fendrel
