// Python values and variants, both ways, as the command line's literals map them.
#pragma once

#include <pybind11/pybind11.h>

#include "fendrel/variant.h"

namespace fendrel::python {

namespace py = pybind11;

// The module's own value classes (fendrel._values), looked up once per call.
struct Value_classes {
    py::object empty;
    py::object missing;
    py::object typed;
    py::object error_value;
    py::object date;
    py::object array;
    py::object ref;

    static Value_classes Load();
};

// A Python value as a variant: None is Null, int the narrowest of 16-bit, 32-bit and
// double, float a double, datetime.date and datetime.datetime a date (to the second),
// lists, tuples and numpy arrays arrays. A value that no variant holds fails with an
// Input_error; one of a type that has no variant with a TypeError.
Variant To_variant(py::handle value, const Value_classes& classes);

// A variant as a Python value: dates as datetime.date, or datetime.datetime with a time
// of day; arrays as fendrel.Array, nested lists with their bounds.
py::object From_variant(const Variant& v, const Value_classes& classes);

}  // namespace fendrel::python
