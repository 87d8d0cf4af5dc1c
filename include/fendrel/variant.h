// The automation variant: the value of every argument and result, and every rule
// by which the computation functions convert, compute, compare and test values.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace fendrel {

// Kind codes follow the numbering of the automation variant kinds.
enum class Kind : uint16_t {
    Empty = 0,
    Null = 1,
    I2 = 2,
    I4 = 3,
    R4 = 4,
    R8 = 5,
    Date = 7,
    String = 8,
    Object = 9,
    Error = 10,
    Bool = 11,
    Array = 0x200C,
};

// Automation error numbers that a failed call reports: those of the engine, and those the
// automation server adds at the platform boundary.
namespace Error_number {
constexpr int Invalid_procedure_call = 5;
constexpr int Overflow = 6;
constexpr int Out_of_memory = 7;
constexpr int Subscript_out_of_range = 9;
constexpr int Array_locked = 10;
constexpr int Division_by_zero = 11;
constexpr int Type_mismatch = 13;
constexpr int Internal_error = 51;
constexpr int Object_not_set = 91;
constexpr int Invalid_use_of_null = 94;
constexpr int Member_not_supported = 438;
constexpr int Argument_not_optional = 449;
constexpr int Wrong_argument_count = 450;
}  // namespace Error_number

// Each error number with its description, in one table.
struct Error_text {
    int number;
    const char* description;
};
inline constexpr Error_text Error_texts[] = {
    {Error_number::Invalid_procedure_call, "Invalid procedure call or argument"},
    {Error_number::Overflow, "Overflow"},
    {Error_number::Out_of_memory, "Out of memory"},
    {Error_number::Subscript_out_of_range, "Subscript out of range"},
    {Error_number::Array_locked, "This array is fixed or temporarily locked"},
    {Error_number::Division_by_zero, "Division by zero"},
    {Error_number::Type_mismatch, "Type mismatch"},
    {Error_number::Internal_error, "Internal error"},
    {Error_number::Object_not_set, "Object variable or With block variable not set"},
    {Error_number::Invalid_use_of_null, "Invalid use of Null"},
    {Error_number::Member_not_supported, "Object doesn't support this property or method"},
    {Error_number::Argument_not_optional, "Argument not optional"},
    {Error_number::Wrong_argument_count, "Wrong number of arguments or invalid property assignment"},
};

// The one failure type: an automation error number and its description.
class Automation_error : public std::runtime_error {
public:
    Automation_error(int number, const std::string& description);
    explicit Automation_error(int number);
    int number() const { return number_; }

private:
    int number_;
};

[[noreturn]] void Fail(int number);
std::string Error_description(int number);  // from the table; "Automation error N" otherwise

// Status code of an omitted optional argument (the platform's DISP_E_PARAMNOTFOUND).
constexpr int32_t Omitted_argument_code = static_cast<int32_t>(0x80020004u);

class Variant;
class Variant_array;

// An automation object as an argument: it has a default value, and a collection
// enumerates its elements.
class Variant_object {
public:
    virtual ~Variant_object() = default;
    virtual Variant Default_value() const = 0;
    virtual std::vector<Variant> Elements() const = 0;
};

class Variant {
public:
    Variant() = default;  // Empty

    static Variant Null();
    static Variant Missing();  // the omitted optional argument
    static Variant Error(int32_t code);
    static Variant I2(int16_t value);
    static Variant I4(int32_t value);
    static Variant R4(float value);
    static Variant R8(double value);
    static Variant Date(double serial);
    static Variant Bool(bool value);
    static Variant String(std::u16string text);
    static Variant Object(std::shared_ptr<Variant_object> object);
    static Variant Array(Variant_array array);

    Kind kind() const { return kind_; }
    bool Is_empty() const { return kind_ == Kind::Empty; }
    bool Is_null() const { return kind_ == Kind::Null; }
    bool Is_error() const { return kind_ == Kind::Error; }
    bool Is_missing() const { return kind_ == Kind::Error || kind_ == Kind::Null; }
    bool Is_array() const { return kind_ == Kind::Array; }
    bool Is_object() const { return kind_ == Kind::Object; }
    bool Is_string() const { return kind_ == Kind::String; }
    bool Is_numeric() const;  // I2, I4, R4, R8, Date, Bool

    // Payload readers; each expects the matching kind.
    int16_t i2() const { return scalar_.i2; }
    int32_t i4() const { return scalar_.i4; }
    float r4() const { return scalar_.r4; }
    double r8() const { return scalar_.r8; }  // R8 and Date
    bool boolean() const { return scalar_.i2 != 0; }
    int32_t error_code() const { return scalar_.i4; }
    // The readers of the shared payload look through the pointer without copying it.
    const std::u16string& text() const { return *static_cast<const std::u16string*>(heap_.get()); }
    const Variant_object& object() const { return *static_cast<const Variant_object*>(heap_.get()); }
    std::shared_ptr<Variant_object> object_pointer() const;
    const Variant_array& array() const { return *static_cast<const Variant_array*>(heap_.get()); }
    Variant_array& array_for_update();  // copy on write: other holders keep their copy

private:
    union Scalar {
        int16_t i2;
        int32_t i4;
        float r4;
        double r8;
    };
    explicit Variant(Kind kind, std::shared_ptr<void> heap = nullptr);
    template <class T>
    static Variant With_scalar(Kind kind, T Scalar::*member, T value);

    Kind kind_ = Kind::Empty;
    Scalar scalar_{};
    std::shared_ptr<void> heap_;  // u16string, Variant_array or Variant_object
};

// The scalar kinds are made inline: the engine makes them by the million.
inline Variant::Variant(Kind kind, std::shared_ptr<void> heap) : kind_(kind), heap_(std::move(heap)) {}

template <class T>
inline Variant Variant::With_scalar(Kind kind, T Scalar::*member, T value) {
    Variant v(kind);
    v.scalar_.*member = value;
    return v;
}

inline Variant Variant::Null() { return Variant(Kind::Null); }
inline Variant Variant::Missing() { return Error(Omitted_argument_code); }
inline Variant Variant::Error(int32_t code) { return With_scalar(Kind::Error, &Scalar::i4, code); }
inline Variant Variant::I2(int16_t value) { return With_scalar(Kind::I2, &Scalar::i2, value); }
inline Variant Variant::I4(int32_t value) { return With_scalar(Kind::I4, &Scalar::i4, value); }
inline Variant Variant::R4(float value) { return With_scalar(Kind::R4, &Scalar::r4, value); }
inline Variant Variant::R8(double value) { return With_scalar(Kind::R8, &Scalar::r8, value); }
inline Variant Variant::Date(double serial) { return With_scalar(Kind::Date, &Scalar::r8, serial); }
// True is -1, as automation stores it.
inline Variant Variant::Bool(bool value) {
    return With_scalar(Kind::Bool, &Scalar::i2, static_cast<int16_t>(value ? -1 : 0));
}

inline bool Variant::Is_numeric() const {
    switch (kind_) {
    case Kind::I2:
    case Kind::I4:
    case Kind::R4:
    case Kind::R8:
    case Kind::Date:
    case Kind::Bool: return true;
    default: return false;
    }
}

struct Array_bound {
    int32_t lower;
    int32_t upper;
    int64_t count() const { return upper >= lower ? int64_t{upper} - lower + 1 : 0; }
};

// The bounds of an array's dimensions, the first dimension first. A list or a table, the
// arrays made most often, keeps its bounds in place; more dimensions go to the heap.
class Array_shape {
public:
    Array_shape() = default;
    Array_shape(std::initializer_list<Array_bound> bounds) { Assign(bounds.begin(), bounds.size()); }
    Array_shape(const std::vector<Array_bound>& bounds) { Assign(bounds.data(), bounds.size()); }

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const Array_bound* begin() const { return data(); }
    const Array_bound* end() const { return data() + size_; }
    const Array_bound& operator[](std::size_t dimension) const { return data()[dimension]; }

private:
    void Assign(const Array_bound* bounds, std::size_t count) {
        size_ = count;
        if (count <= in_place_.size())
            std::copy(bounds, bounds + count, in_place_.begin());
        else
            on_heap_.assign(bounds, bounds + count);
    }
    const Array_bound* data() const { return size_ <= in_place_.size() ? in_place_.data() : on_heap_.data(); }

    std::array<Array_bound, 2> in_place_{};
    std::vector<Array_bound> on_heap_;
    std::size_t size_ = 0;
};

// The most cells an array may hold; a larger shape fails with out of memory before
// anything is allocated, whatever its bounds (a span of the whole 32-bit range included).
constexpr int64_t Max_array_cells = int64_t{1} << 24;

// An array of variants of any rank; cells in storage order, first index fastest.
class Variant_array {
public:
    Variant_array() = default;
    explicit Variant_array(Array_shape bounds);

    int rank() const { return static_cast<int>(bounds_.size()); }
    const Array_shape& bounds() const { return bounds_; }
    const std::vector<Variant>& cells() const { return cells_; }
    std::vector<Variant>& cells() { return cells_; }

    // A cell by its indices; a wrong count or an index outside its bounds fails
    // with subscript out of range.
    const Variant& at(std::initializer_list<int32_t> indices) const {
        return cells_[offset(indices.begin(), indices.size())];
    }
    Variant& at(std::initializer_list<int32_t> indices) { return cells_[offset(indices.begin(), indices.size())]; }
    const Variant& at(const std::vector<int32_t>& indices) const;
    Variant& at(const std::vector<int32_t>& indices);

private:
    // A cell of a table, the array read most, found inline; any other rank out of line.
    std::size_t offset(const int32_t* indices, std::size_t count) const {
        if (count != 2 || bounds_.size() != 2) return Offset_of_any_rank(indices, count);
        const Array_bound &rows = bounds_[0], &columns = bounds_[1];
        if (indices[0] < rows.lower || indices[0] > rows.upper || indices[1] < columns.lower ||
            indices[1] > columns.upper)
            Fail(Error_number::Subscript_out_of_range);
        return static_cast<std::size_t>(indices[0] - rows.lower) +
               static_cast<std::size_t>(indices[1] - columns.lower) * static_cast<std::size_t>(rows.count());
    }
    std::size_t Offset_of_any_rank(const int32_t* indices, std::size_t count) const;
    Array_shape bounds_;
    std::vector<Variant> cells_;
};

// Copy on write: an array that other variants hold too is copied first.
inline Variant_array& Variant::array_for_update() {
    if (heap_.use_count() > 1) heap_ = std::make_shared<Variant_array>(array());
    return *static_cast<Variant_array*>(heap_.get());
}

// A 2-D array with both lower bounds 1, filled with Empty.
Variant_array Make_table(int32_t rows, int32_t columns);

// Array bounds as the functions read them: 16-bit, an upper bound above 32767 fails
// with an overflow; dimension numbers start at 1.
int16_t Lower_bound(const Variant& v, int dimension = 1);
int16_t Upper_bound(const Variant& v, int dimension = 1);

// Replaces an object by its default value, in place; other values stay as they are.
void Resolve(Variant& v);

// Stores the default when the argument is missing (Error or Null).
inline void Default_to(Variant& argument, const Variant& value) {
    if (argument.Is_missing()) argument = value;
}

// Conversions.
namespace detail {
double To_double_of_other_kinds(const Variant& v);
double To_date_of_other_kinds(const Variant& v);
}
// Inline for the kinds the engine reads most, as it does millions of times a second.
inline double To_double(const Variant& v) {
    switch (v.kind()) {
    case Kind::R8:
    case Kind::Date: return v.r8();
    case Kind::I2:
    case Kind::Bool: return v.i2();
    case Kind::R4: return v.r4();
    default: return detail::To_double_of_other_kinds(v);
    }
}
int16_t To_int16(const Variant& v);
int16_t To_int16(double x);  // halves to the even neighbour, overflow outside 16 bits
// The supported serial dates.
constexpr double Min_serial_date = -657434.0;  // 1 January 100
constexpr double Max_serial_date = 2958465.0;  // 31 December 9999
// The serial; outside the supported dates an overflow.
inline double Checked_date(double serial) {
    if (!(serial >= Min_serial_date && serial < Max_serial_date + 1.0)) Fail(Error_number::Overflow);
    return serial;
}
inline double To_date(const Variant& v) {
    if (v.kind() == Kind::Date) return Checked_date(v.r8());
    return detail::To_date_of_other_kinds(v);
}
int32_t To_int32(double x);  // halves to the even neighbour, overflow outside 32 bits
// x; an infinite or NaN x fails with an overflow.
inline double Finite(double x) {
    if (!std::isfinite(x)) Fail(Error_number::Overflow);
    return x;
}
// A whole number as the narrowest kind that holds it: 16-bit (unless the narrowest allowed
// is I4), 32-bit, else a double.
Variant Narrowest_integer(int64_t value, Kind narrowest = Kind::I2);

// Arithmetic with the integer widening rule and Null propagation.
Variant operator+(const Variant& a, const Variant& b);
Variant operator-(const Variant& a, const Variant& b);
Variant operator*(const Variant& a, const Variant& b);
Variant operator/(const Variant& a, const Variant& b);
Variant operator-(const Variant& a);
Variant Power(const Variant& a, const Variant& b);

// Comparisons: Bool or Null.
Variant Eq(const Variant& a, const Variant& b);
Variant Lt(const Variant& a, const Variant& b);
Variant Le(const Variant& a, const Variant& b);
Variant Gt(const Variant& a, const Variant& b);
Variant Ge(const Variant& a, const Variant& b);

// v compares equal to the 16-bit value; a comparison with Null counts as not equal.
bool Is_equal(const Variant& v, int16_t value);

// Bitwise logic on the integer value, with the Null rules.
Variant Not(const Variant& a);
Variant And(const Variant& a, const Variant& b);
Variant Or(const Variant& a, const Variant& b);

// The two ways a flag is tested.
bool Is_set(const Variant& v);             // truth test: nonzero; Null and Empty not set
bool Is_set_complement(const Variant& v);  // complement test: True or Null

// Date services on the calendar day of a serial date.
int16_t Year_of(const Variant& d);
int16_t Month_of(const Variant& d);
int16_t Day_of(const Variant& d);
int16_t Weekday_of(const Variant& d);  // 1 = Sunday ... 7 = Saturday
double Make_date(int32_t year, int32_t month, int32_t day);
bool Is_date(const Variant& v);

struct Civil_date {
    int32_t year;
    int32_t month;
    int32_t day;
};
Civil_date Civil_from_serial(double serial);
std::string Iso_date_text(double serial);  // YYYY-MM-DD
int64_t Serial_from_civil(int64_t year, int32_t month, int32_t day);

// Platform services: the message box and the text conversions. The defaults read
// the invariant forms and write messages to standard error; a host replaces them.
// A text conversion gives no value for text that is no number or date, and an infinite
// value for a number too large for a double (an overflow).
struct Platform_services {
    std::function<void(const std::string&)> show_message;
    std::function<std::optional<double>(const std::u16string&)> text_to_number;
    std::function<std::optional<double>(const std::u16string&)> text_to_date;
};
Platform_services& Platform();

// Shows a message through this thread's message sink, when one is in place, else through
// the platform's.
void Show_message(const std::string& text);
// How many messages this thread has shown.
uint64_t Messages_shown();

// A message sink for the calls this thread makes while the scope lasts: a caller that
// runs calls on several threads gives each its own, and the platform's stays untouched.
class Message_sink_scope {
public:
    explicit Message_sink_scope(std::function<void(const std::string&)> sink);
    ~Message_sink_scope();
    Message_sink_scope(const Message_sink_scope&) = delete;
    Message_sink_scope& operator=(const Message_sink_scope&) = delete;

private:
    std::function<void(const std::string&)> sink_;
    const std::function<void(const std::string&)>* previous_;
};

// Invariant text forms: "5.25", "1e3", "2001-03-01", "2001-03-01T12:00:00".
std::optional<double> Parse_invariant_number(const std::u16string& text);
std::optional<double> Parse_invariant_date(const std::u16string& text);

std::u16string To_utf16(const std::string& utf8);
std::string To_utf8(const std::u16string& utf16);

}  // namespace fendrel
