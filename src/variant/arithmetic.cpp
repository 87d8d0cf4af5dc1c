// Variant arithmetic, comparison and logic. Every operation follows the same three
// steps: Null propagates, an Error value is a type mismatch, then the operands are
// classed by the width of their result.
#include <cmath>
#include <cstdlib>

#include "fendrel/variant.h"
#include "math/power.h"
#include "variant/plain_values.h"

namespace fendrel {

namespace {

// Result classes, from narrowest to widest.
enum class Width { I2, I4, R4, R8, Date };

Width Width_of(const Variant& v) {
    switch (v.kind()) {
    case Kind::Empty:
    case Kind::Bool:
    case Kind::I2: return Width::I2;
    case Kind::I4: return Width::I4;
    case Kind::R4: return Width::R4;
    case Kind::Date: return Width::Date;
    case Kind::R8:
    case Kind::String: return Width::R8;
    case Kind::Null: Fail(Error_number::Invalid_use_of_null);
    default: Fail(Error_number::Type_mismatch);
    }
}

bool Is_integer(Width w) { return w == Width::I2 || w == Width::I4; }

// The value an operand stands for: the operand itself, or an object's default value, kept
// in `held`. An error value or an array is a type mismatch.
const Variant& Resolved(const Variant& v, Variant& held) {
    const Variant* value = &v;
    if (v.Is_object()) {
        held = v;
        Resolve(held);
        value = &held;
    }
    if (value->Is_error() || value->Is_array()) Fail(Error_number::Type_mismatch);
    return *value;
}

Variant Integer_result(int64_t value, bool sixteen_bit_operands) {
    return Narrowest_integer(value, sixteen_bit_operands ? Kind::I2 : Kind::I4);
}

Variant Floating_result(double value, bool single) {
    if (single) return Variant::R4(static_cast<float>(Finite(static_cast<float>(value))));
    return Variant::R8(Finite(value));
}

Variant Date_result(double serial) {
    Finite(serial);
    if (serial < Min_serial_date || serial >= Max_serial_date + 1.0) Fail(Error_number::Overflow);
    return Variant::Date(serial);
}

int64_t Integer_value(const Variant& v) { return v.kind() == Kind::I4 ? v.i4() : (v.Is_empty() ? 0 : v.i2()); }

// A single-precision result needs a single and otherwise 16-bit operands.
bool Single_result(Width a, Width b) {
    return (a == Width::R4 || b == Width::R4) && a != Width::I4 && b != Width::I4 && a != Width::R8 &&
           b != Width::R8 && a != Width::Date && b != Width::Date;
}

enum class Op { Add, Subtract, Multiply };

template <typename Number>
Number Applied(Op op, Number x, Number y) {
    return op == Op::Add ? x + y : op == Op::Subtract ? x - y : x * y;
}

// With a double on either side of two plain numbers the result is a double, whatever the
// operation, so the operands are read as doubles without further steps.
bool Is_double_operation(const Variant& a, const Variant& b) {
    return Is_plain_number(a) && Is_plain_number(b) && (a.kind() == Kind::R8 || b.kind() == Kind::R8);
}

Variant Arithmetic(const Variant& a_in, const Variant& b_in, Op op) {
    if (Is_double_operation(a_in, b_in)) return Variant::R8(Finite(Applied(op, To_double(a_in), To_double(b_in))));
    if (a_in.Is_null() || b_in.Is_null()) return Variant::Null();
    Variant a_held, b_held;
    const Variant &a = Resolved(a_in, a_held), &b = Resolved(b_in, b_held);
    if (a.Is_null() || b.Is_null()) return Variant::Null();
    Width wa = Width_of(a), wb = Width_of(b);
    if (Is_integer(wa) && Is_integer(wb))
        return Integer_result(Applied(op, Integer_value(a), Integer_value(b)), wa == Width::I2 && wb == Width::I2);
    const double r = Applied(op, To_double(a), To_double(b));
    bool a_date = wa == Width::Date, b_date = wb == Width::Date;
    if (op == Op::Add && (a_date || b_date)) return Date_result(r);
    if (op == Op::Subtract && (a_date != b_date)) return Date_result(r);
    return Floating_result(r, Single_result(wa, wb));
}

// The integer value that Not, And and Or work on, and whether it is a Boolean.
struct Bits {
    int32_t value;
    Width width;
    bool boolean;
};

Bits Bits_of(const Variant& v_in) {
    Variant v_held;
    const Variant& v = Resolved(v_in, v_held);
    Width w = Width_of(v);
    if (v.kind() == Kind::Bool) return {v.i2(), Width::I2, true};
    if (w == Width::I2) return {v.Is_empty() ? 0 : v.i2(), Width::I2, false};
    if (w == Width::I4) return {v.i4(), Width::I4, false};
    return {To_int32(To_double(v)), Width::I4, false};
}

Variant Bits_result(int32_t value, const Bits& a, const Bits& b) {
    if (a.boolean && b.boolean) return Variant::Bool(value != 0);
    if (a.width == Width::I2 && b.width == Width::I2) return Variant::I2(static_cast<int16_t>(value));
    return Variant::I4(value);
}

int Three_way(double x, double y) { return x < y ? -1 : x > y ? 1 : 0; }

// Three-way comparison of values that are not both numbers; empty when either side is Null.
std::optional<int> Compare_values(const Variant& a_in, const Variant& b_in) {
    if (a_in.Is_null() || b_in.Is_null()) return std::nullopt;
    Variant a_held, b_held;
    const Variant &a = Resolved(a_in, a_held), &b = Resolved(b_in, b_held);
    if (a.Is_null() || b.Is_null()) return std::nullopt;
    bool a_text = a.Is_string() || (a.Is_empty() && b.Is_string());
    bool b_text = b.Is_string() || (b.Is_empty() && a.Is_string());
    if (a_text && b_text) {
        std::u16string x = a.Is_string() ? a.text() : u"", y = b.Is_string() ? b.text() : u"";
        const int c = x.compare(y);
        return c < 0 ? -1 : c > 0 ? 1 : 0;
    }
    return Three_way(To_double(a), To_double(b));
}

// Three-way comparison; empty when either side is Null. Two numbers, the common case,
// compare as doubles inline: the general path would come to the same.
inline std::optional<int> Compare(const Variant& a, const Variant& b) {
    if (a.Is_numeric() && b.Is_numeric()) return Three_way(To_double(a), To_double(b));
    return Compare_values(a, b);
}

template <typename Test>
Variant Comparison(const Variant& a, const Variant& b, Test test) {
    auto c = Compare(a, b);
    if (!c) return Variant::Null();
    return Variant::Bool(test(*c));
}

}  // namespace

Variant operator+(const Variant& a, const Variant& b) { return Arithmetic(a, b, Op::Add); }
Variant operator-(const Variant& a, const Variant& b) { return Arithmetic(a, b, Op::Subtract); }
Variant operator*(const Variant& a, const Variant& b) { return Arithmetic(a, b, Op::Multiply); }

Variant operator/(const Variant& a_in, const Variant& b_in) {
    if (Is_plain_number(a_in) && Is_plain_number(b_in)) {
        const double x = To_double(a_in), y = To_double(b_in);
        if (y == 0.0) Fail(Error_number::Division_by_zero);
        return Variant::R8(Finite(x / y));
    }
    if (a_in.Is_null() || b_in.Is_null()) return Variant::Null();
    Variant a_held, b_held;
    const Variant &a = Resolved(a_in, a_held), &b = Resolved(b_in, b_held);
    if (a.Is_null() || b.Is_null()) return Variant::Null();
    Width wa = Width_of(a), wb = Width_of(b);
    double x = To_double(a), y = To_double(b);
    if (y == 0.0) Fail(Error_number::Division_by_zero);
    return Floating_result(x / y, Single_result(wa, wb));
}

Variant operator-(const Variant& a_in) {
    if (a_in.Is_null()) return Variant::Null();
    Variant a_held;
    const Variant& a = Resolved(a_in, a_held);
    if (a.Is_null()) return a;
    switch (Width_of(a)) {
    case Width::I2: return Integer_result(-Integer_value(a), true);
    case Width::I4: return Integer_result(-Integer_value(a), false);
    case Width::R4: return Variant::R4(-a.r4());
    case Width::Date: return Date_result(-a.r8());
    default: return Variant::R8(-To_double(a));
    }
}

Variant Power(const Variant& a_in, const Variant& b_in) {
    if (a_in.Is_null() || b_in.Is_null()) return Variant::Null();
    Variant a_held, b_held;
    const Variant &a = Resolved(a_in, a_held), &b = Resolved(b_in, b_held);
    if (a.Is_null() || b.Is_null()) return Variant::Null();
    Width_of(a);
    Width_of(b);
    return Variant::R8(Finite(Correctly_rounded_pow(To_double(a), To_double(b))));
}

Variant Eq(const Variant& a, const Variant& b) { return Comparison(a, b, [](int c) { return c == 0; }); }
Variant Lt(const Variant& a, const Variant& b) { return Comparison(a, b, [](int c) { return c < 0; }); }
Variant Le(const Variant& a, const Variant& b) { return Comparison(a, b, [](int c) { return c <= 0; }); }
Variant Gt(const Variant& a, const Variant& b) { return Comparison(a, b, [](int c) { return c > 0; }); }
Variant Ge(const Variant& a, const Variant& b) { return Comparison(a, b, [](int c) { return c >= 0; }); }

// Eq's test without the Boolean it would make: Null compares as not equal.
bool Is_equal(const Variant& v, int16_t value) { return Compare(v, Variant::I2(value)) == 0; }

Variant Not(const Variant& a) {
    if (a.Is_null()) return Variant::Null();
    Bits x = Bits_of(a);
    return Bits_result(~x.value, x, x);
}

Variant And(const Variant& a, const Variant& b) {
    if (a.Is_null() && b.Is_null()) return Variant::Null();
    if (a.Is_null() || b.Is_null()) {
        // Null And False is False; anything else with Null is Null.
        Bits other = Bits_of(a.Is_null() ? b : a);
        return other.value == 0 ? Bits_result(0, other, other) : Variant::Null();
    }
    Bits x = Bits_of(a), y = Bits_of(b);
    return Bits_result(x.value & y.value, x, y);
}

Variant Or(const Variant& a, const Variant& b) {
    if (a.Is_null() && b.Is_null()) return Variant::Null();
    if (a.Is_null() || b.Is_null()) {
        // Null Or True is True; anything else with Null is Null.
        Bits other = Bits_of(a.Is_null() ? b : a);
        return other.value == -1 ? Bits_result(-1, other, other) : Variant::Null();
    }
    Bits x = Bits_of(a), y = Bits_of(b);
    return Bits_result(x.value | y.value, x, y);
}

bool Is_set(const Variant& v) {
    if (v.Is_null() || v.Is_empty()) return false;
    return To_double(v) != 0.0;
}

bool Is_set_complement(const Variant& v) {
    Variant complement = Not(v);
    return complement.Is_null() || To_double(complement) == 0.0;
}

}  // namespace fendrel
