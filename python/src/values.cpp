/*
 * Converts Python objects to engine variants and back. On the way in, Value tests the object's
 * type and hands it to a helper for that type; lists, bounded arrays and numpy values come back to
 * Value for their contents, one depth deeper. On the way out, From_variant switches on the kind,
 * and arrays call it again for each cell. Both directions take the same Value_classes, and
 * Value_classes::Load has to run before a conversion, since it also sets up the datetime C API
 * used here.
 */
#include "values.h"

#include <datetime.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "variant_text.h"

namespace fendrel::python {

namespace {

// Lists nest as deeply as the literal syntax lets them.
constexpr int Max_depth = 32;
constexpr int64_t Microseconds_per_day = int64_t{86400} * 1000000;

Variant Value(py::handle value, const Value_classes& classes, int depth);

// An integral value (int, numpy integers) within [low, high].
int64_t Integer_in(py::handle value, int64_t low, int64_t high, const std::string& what) {
    // PyNumber_Index takes anything with __index__ but refuses a float with a TypeError, so 2.5 is
    // not silently cut to 2. It returns a new reference, which the steal takes over.
    const auto integer = py::reinterpret_steal<py::object>(PyNumber_Index(value.ptr()));
    if (!integer) throw py::error_already_set();
    int overflow = 0;
    const long long n = PyLong_AsLongLongAndOverflow(integer.ptr(), &overflow);
    // On overflow n is -1, which would pass most ranges, so the overflow flag has to be tested as
    // well.
    if (overflow || n < low || n > high) throw Input_error(what + " value out of range");
    return n;
}

double Real(py::handle value) {
    const double x = PyFloat_AsDouble(value.ptr());
    // -1.0 is both a valid value and the failure marker of PyFloat_AsDouble; only a pending Python
    // error tells them apart.
    if (x == -1.0 && PyErr_Occurred()) throw py::error_already_set();
    return x;
}

double Finite_real(py::handle value, const std::string& what) {
    const double x = Real(value);
    if (!std::isfinite(x)) throw Input_error(what + " not a finite number");
    return x;
}

// A Python int: the narrowest integer kind, or a double beyond 64 bits.
Variant Integer(py::handle value) {
    int overflow = 0;
    const long long n = PyLong_AsLongLongAndOverflow(value.ptr(), &overflow);
    // 2**63 no longer fits and becomes a double; an int too large even for a double leaves Real
    // with Python's OverflowError.
    if (overflow) return Variant::R8(Real(value));
    return Narrowest_integer(n);
}

// A date, with the time of day of a datetime, read as the engine reads its invariant text,
// so that dates before 1900 and their times follow the engine's rule.
Variant Date_variant(py::handle value) {
    PyObject* date = value.ptr();
    // A datetime is also a date, but the hour, minute and second macros may be used only on a
    // datetime, so a plain date gets 00:00:00. Microseconds and time zone are not carried over.
    const bool with_time = PyDateTime_Check(date);
    char text[80];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", PyDateTime_GET_YEAR(date),
                  PyDateTime_GET_MONTH(date), PyDateTime_GET_DAY(date), with_time ? PyDateTime_DATE_GET_HOUR(date) : 0,
                  with_time ? PyDateTime_DATE_GET_MINUTE(date) : 0, with_time ? PyDateTime_DATE_GET_SECOND(date) : 0);
    const auto serial = Parse_invariant_date(To_utf16(text));
    if (!serial) throw Input_error("date outside 100..9999");
    return Variant::Date(*serial);
}

// fendrel.I2(5), fendrel.R4(0.25), ...: that kind exactly, within its range.
Variant Typed_variant(py::handle typed) {
    const auto kind = typed.attr("kind").cast<std::string>();
    const py::object value = typed.attr("value");
    if (kind == "I2") return Variant::I2(static_cast<int16_t>(Integer_in(value, INT16_MIN, INT16_MAX, kind)));
    if (kind == "I4") return Variant::I4(static_cast<int32_t>(Integer_in(value, INT32_MIN, INT32_MAX, kind)));
    // The range spans signed and unsigned 32-bit notation, so a code can be given either way:
    // 4294967295 and -1 store the same bits.
    if (kind == "Error") return Variant::Error(static_cast<int32_t>(Integer_in(value, INT32_MIN, UINT32_MAX, kind)));
    if (kind == "R4") {
        const double x = Real(value);
        // Tested before the cast, because C++ leaves the conversion of a double outside float's
        // range undefined.
        if (!Fits_single(x)) throw Input_error("R4 value out of range");
        return Variant::R4(static_cast<float>(x));
    }
    if (kind == "R8") return Variant::R8(Finite_real(value, kind));
    try {
        return Variant::Date(Checked_date(Finite_real(value, kind)));
    } catch (const Automation_error&) {
        throw Input_error("Date outside 100..9999");
    }
}

// The growing depth also stops a list that contains itself, which would otherwise recurse without
// end.
Variant List_variant(py::handle list, const Value_classes& classes, int depth) {
    std::vector<Variant> items;
    for (py::handle item : list) items.push_back(Value(item, classes, depth + 1));
    return Array_of_items(items);
}

std::vector<Array_bound> Bounds_of(py::handle array) {
    const py::sequence lower = array.attr("lbound"), upper = array.attr("ubound");
    if (lower.size() != upper.size() || lower.size() == 0)
        throw Input_error("an Array needs lbound and ubound of the same rank");
    std::vector<Array_bound> bounds;
    for (std::size_t d = 0; d < lower.size(); ++d) {
        const auto low = static_cast<int32_t>(Integer_in(lower[d], INT32_MIN, INT32_MAX, "lbound"));
        const auto high = static_cast<int32_t>(Integer_in(upper[d], INT32_MIN, INT32_MAX, "ubound"));
        // An ubound one below lbound is allowed and gives an empty dimension: 1 to 0 holds no
        // items. The sum is done in 64 bits because low - 1 would overflow at INT32_MIN.
        if (int64_t{high} < int64_t{low} - 1) throw Input_error("ubound below lbound - 1");
        bounds.push_back({low, high});
    }
    return bounds;
}

// The nested items of dimension dim into the array's cells; each level holds as many
// items as its bounds count.
void Fill(Variant_array& a, py::handle items, std::size_t dim, std::vector<int32_t>& index,
          const Value_classes& classes, int depth) {
    // All levels share index: each sets its own position and the deeper levels overwrite theirs,
    // so it is complete once the last dimension reads a cell.
    const Array_bound& bound = a.bounds()[dim];
    if (!(PyList_Check(items.ptr()) || PyTuple_Check(items.ptr())) ||
        static_cast<int64_t>(py::len(items)) != bound.count())
        throw Input_error("an Array's items do not match its bounds");
    const auto list = py::reinterpret_borrow<py::sequence>(items);
    // The counter is 64-bit so that the step past an upper bound of INT32_MAX does not overflow.
    for (int64_t i = bound.lower; i <= bound.upper; ++i) {
        index[dim] = static_cast<int32_t>(i);
        // Python items count from 0 whatever the lower bound: with lbound 5, index 6 takes item 1.
        const py::object item = list[static_cast<std::size_t>(i - bound.lower)];
        if (dim + 1 == a.bounds().size())
            a.at(index) = Value(item, classes, depth + 1);
        else
            Fill(a, item, dim + 1, index, classes, depth + 1);
    }
}

// fendrel.Array: its own bounds, the first index outermost.
Variant Bounded_array(py::handle array, const Value_classes& classes, int depth) {
    Variant_array a(Bounds_of(array));
    std::vector<int32_t> index(a.bounds().size());
    // The fendrel.Array is itself passed as the outermost items, so it must pass Fill's list or
    // tuple check.
    Fill(a, array, 0, index, classes, depth);
    return Variant::Array(std::move(a));
}

// numpy arrays and scalars as the Python values they list; datetime64 values as datetimes.
Variant Numpy_variant(py::handle value, const Value_classes& classes, int depth) {
    py::object plain = py::reinterpret_borrow<py::object>(value);
    // Nanosecond datetime64 values would list as plain integers; in microseconds tolist gives
    // datetime objects, which Value reads as dates.
    if (py::hasattr(value, "dtype") && value.attr("dtype").attr("kind").cast<std::string>() == "M")
        plain = value.attr("astype")("datetime64[us]");
    return Value(plain.attr("tolist")(), classes, depth + 1);
}

Variant Value(py::handle value, const Value_classes& classes, int depth) {
    // The outermost value has depth 0, so a number inside 32 nested lists sits at depth 32 and
    // passes, while one list more fails.
    if (depth > Max_depth) throw Input_error("arrays nested too deeply");
    PyObject* object = value.ptr();
    if (value.is_none()) return Variant::Null();
    if (value.is(classes.empty)) return Variant();
    if (value.is(classes.missing)) return Variant::Missing();
    // Must come before the int test, since Python's bool is a subclass of int and True would
    // become 1.
    if (PyBool_Check(object)) return Variant::Bool(object == Py_True);
    if (PyLong_Check(object)) return Integer(value);
    if (PyFloat_Check(object)) return Variant::R8(Finite_real(value, "float"));
    if (PyUnicode_Check(object)) return Variant::String(To_utf16(value.cast<std::string>()));
    if (PyDate_Check(object)) return Date_variant(value);
    if (py::isinstance(value, classes.typed)) return Typed_variant(value);
    // Must come before the list test, which would take a list-based Array and lose its bounds.
    if (py::isinstance(value, classes.array)) return Bounded_array(value, classes, depth);
    if (PyList_Check(object) || PyTuple_Check(object)) return List_variant(value, classes, depth);
    if (py::hasattr(value, "tolist")) return Numpy_variant(value, classes, depth);
    throw py::type_error("no variant holds a value of type " + py::type::of(value).attr("__name__").cast<std::string>());
}

// The time of day is the fraction's distance from the whole day, on both sides of serial 0;
// a serial outside the calendar's years comes back as fendrel.Date(serial).
py::object Date_value(double serial, const Value_classes& classes) {
    // Written as a negated range so that NaN, which fails both comparisons, also takes this way
    // out.
    if (!(serial >= Min_serial_date && serial < Max_serial_date + 1)) return classes.date(serial);
    const Civil_date day = Civil_from_serial(serial);
    // Serial -1.25 has the fraction 0.25 and so means 06:00, not 18:00. The cap keeps a fraction
    // that rounds up to a full day at 23:59:59.999999 instead of an invalid hour 24.
    const int64_t microseconds =
        std::min<int64_t>(std::llround(std::fabs(serial - std::trunc(serial)) * 86400e6), Microseconds_per_day - 1);
    PyObject* date = nullptr;
    // Midnight comes back as a plain date, so a datetime at 00:00:00 does not return as a
    // datetime.
    if (microseconds == 0) {
        date = PyDate_FromDate(day.year, day.month, day.day);
    } else {
        const auto seconds = static_cast<int>(microseconds / 1000000);
        // 45296 seconds split into 12:34:56.
        date = PyDateTime_FromDateAndTime(day.year, day.month, day.day, seconds / 3600, seconds / 60 % 60,
                                          seconds % 60, static_cast<int>(microseconds % 1000000));
    }
    if (!date) throw py::error_already_set();
    return py::reinterpret_steal<py::object>(date);
}

// The cells of dimension dim and below as nested lists, the first index outermost.
py::list Nested_cells(const Variant_array& a, std::size_t dim, std::vector<int32_t>& index,
                      const Value_classes& classes) {
    // The reverse of Fill, with the same shared index; an empty dimension gives an empty list.
    py::list items;
    const Array_bound& bound = a.bounds()[dim];
    for (int64_t i = bound.lower; i <= bound.upper; ++i) {
        index[dim] = static_cast<int32_t>(i);
        if (dim + 1 == a.bounds().size())
            items.append(From_variant(a.at(index), classes));
        else
            items.append(Nested_cells(a, dim + 1, index, classes));
    }
    return items;
}

py::object Array_value(const Variant_array& a, const Value_classes& classes) {
    py::tuple lower(a.bounds().size()), upper(a.bounds().size());
    for (std::size_t d = 0; d < a.bounds().size(); ++d) {
        lower[d] = a.bounds()[d].lower;
        upper[d] = a.bounds()[d].upper;
    }
    std::vector<int32_t> index(a.bounds().size());
    // An array without dimensions has no bounds()[0] for Nested_cells to read, so it gets an empty
    // list here.
    const py::list cells = a.bounds().empty() ? py::list() : Nested_cells(a, 0, index, classes);
    return classes.array(cells, lower, upper);
}

}  // namespace

Value_classes Value_classes::Load() {
    // PyDateTimeAPI is a static pointer of each source file that includes datetime.h, and the date
    // macros read through it; an import done in another file does not set this one.
    if (!PyDateTimeAPI) PyDateTime_IMPORT;  // the datetime C API, for this file
    const py::module_ values = py::module_::import("fendrel._values");
    // The values fill the struct by position and all have the same type, so a changed order here
    // or in Value_classes would still compile and mix up the classes.
    return {values.attr("Empty"), values.attr("Missing"), values.attr("Typed"), values.attr("ErrorValue"),
            values.attr("Date"),  values.attr("Array"),   values.attr("Ref")};
}

Variant To_variant(py::handle value, const Value_classes& classes) { return Value(value, classes, 0); }

py::object From_variant(const Variant& v, const Value_classes& classes) {
    switch (v.kind()) {
    case Kind::Empty: return classes.empty;
    case Kind::Null: return py::none();
    case Kind::I2: return py::int_(v.i2());
    case Kind::I4: return py::int_(v.i4());
    case Kind::R4: return py::float_(v.r4());
    case Kind::R8: return py::float_(v.r8());
    case Kind::Date: return Date_value(v.r8(), classes);
    case Kind::String: return py::str(To_utf8(v.text()));
    case Kind::Bool: return py::bool_(v.boolean());
    case Kind::Error:
        // The code for an omitted argument returns as the Missing object itself, which Value
        // recognises by identity when it is passed in again.
        return v.error_code() == Omitted_argument_code ? classes.missing : classes.error_value(v.error_code());
    case Kind::Array: return Array_value(v.array(), classes);
    case Kind::Object: break;  // Python passes no objects, so no call returns one
    }
    throw py::type_error("an automation object has no Python value");
}

}  // namespace fendrel::python
