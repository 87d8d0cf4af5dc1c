#include "frame.h"

#include <pybind11/numpy.h>

#include <cmath>
#include <cstdio>
#include <limits>

#include "labels.h"
#include "portfolio.h"
#include "values.h"
#include "variant_text.h"

namespace fendrel::python {

namespace {

constexpr int64_t Nanoseconds_per_second = 1'000'000'000;
constexpr int64_t Seconds_per_day = 86'400;
constexpr double Serial_of_1970_01_01 = 25'569;
// numpy's NaT: the smallest 64-bit integer.
constexpr int64_t Not_a_time = std::numeric_limits<int64_t>::min();

// The values pandas and numpy write for a missing one, looked up once per frame.
struct Missing_values {
    py::object na, nat, generic, floating;

    static Missing_values Load() {
        const py::module_ pandas = py::module_::import("pandas");
        const py::module_ numpy = py::module_::import("numpy");
        return {pandas.attr("NA"), pandas.attr("NaT"), numpy.attr("generic"), numpy.attr("floating")};
    }

    // None, NaN, NaT and pandas' NA: a missing argument.
    bool Is_missing(py::handle value) const {
        if (value.is_none() || value.is(na) || value.is(nat)) return true;
        return (PyFloat_Check(value.ptr()) || py::isinstance(value, floating)) &&
               std::isnan(PyFloat_AsDouble(value.ptr()));
    }
};

// The columns whose text is a word as it stands: a code's label, a price type, figure
// labels, calendar and market names.
bool Takes_words(std::string_view column) {
    using enum Portfolio::Column_kind;
    for (const Portfolio::Own_column& own : Portfolio::Own_columns)
        if (Same_name(own.name, column))
            return own.kind == Price_type || own.kind == Figures || own.kind == Calendar || own.kind == Market;
    const Method_entry& cashflow = *Find_method("Cashflow");
    for (std::size_t i = 0; i < cashflow.params.size(); ++i)
        if (Same_name(cashflow.params[i].name, column)) return Labelled_codes(cashflow, i) != nullptr;
    return false;
}

bool Is_figures_column(std::string_view column) {
    for (const Portfolio::Own_column& own : Portfolio::Own_columns)
        if (own.kind == Portfolio::Column_kind::Figures) return Same_name(own.name, column);
    return false;
}

// A cell that no literal can hold, as a text that the command reads as no literal and whose
// reason it then gives for the row: "<" starts no literal, and the reason holds none of the
// marks that end a word.
std::string Unreadable(const std::string& reason) {
    std::string text = "<";
    for (const char mark : reason) text += mark == ',' || mark == ']' || mark == '"' ? ' ' : mark;
    return text + ">";
}

// The literal of a value that is neither missing nor text.
std::string Value_literal(py::handle value, const Value_classes& classes) {
    try {
        return Format_literal(To_variant(value, classes));
    } catch (const py::type_error& e) {
        return Unreadable(e.what());
    } catch (const Input_error& e) {
        return Unreadable(e.what());
    } catch (const Automation_error& e) {
        return Unreadable(e.what());
    } catch (py::error_already_set& e) {
        if (!e.matches(PyExc_TypeError) && !e.matches(PyExc_ValueError)) throw;
        return Unreadable(py::str(e.value()));
    }
}

// How the cells of an "objects" column are written.
struct Object_cells {
    bool text_as_it_stands;  // a literal, or a word
    bool figures;            // a list of figure labels is one text of them parted by commas
};

std::string Utf8(py::handle text) {
    Py_ssize_t size = 0;
    const char* bytes = PyUnicode_AsUTF8AndSize(text.ptr(), &size);
    if (!bytes) throw py::error_already_set();
    return std::string(bytes, static_cast<std::size_t>(size));
}

std::string Object_cell(py::handle value, const Object_cells& how, const Missing_values& missing,
                        const Value_classes& classes) {
    // Text first: most cells of a book are, and text is never missing.
    if (PyUnicode_Check(value.ptr())) {
        std::string text = Utf8(value);
        return how.text_as_it_stands ? text : Format_literal(Variant::String(To_utf16(text)));
    }
    if (missing.Is_missing(value)) return "";
    if (how.figures && (PyList_Check(value.ptr()) || PyTuple_Check(value.ptr()))) {
        std::string labels;
        for (const py::handle figure : value) labels.append(labels.empty() ? "" : ",").append(py::str(figure));
        return labels;
    }
    if (py::isinstance(value, missing.generic)) return Value_literal(value.attr("item")(), classes);
    return Value_literal(value, classes);
}

// Each value of a numpy array of objects, in order.
template <class Each>
void For_each_object(const py::handle values, Each each) {
    const auto array = py::array::ensure(values);
    if (!array || array.dtype().kind() != 'O' || array.ndim() != 1)
        throw py::type_error("a column's values: a numpy array of objects");
    const auto* items = static_cast<const char*>(array.data());
    for (py::ssize_t i = 0; i < array.shape(0); ++i)
        each(py::handle(*reinterpret_cast<PyObject* const*>(items + i * array.strides(0))));
}

template <class T>
std::vector<T> Copied(const py::handle values) {
    const auto array = py::array_t<T, py::array::c_style | py::array::forcecast>::ensure(values);
    if (!array) throw py::type_error("a column's values: a numpy array");
    return std::vector<T>(array.data(), array.data() + array.size());
}

// A timestamp as pandas writes it: the date, and the time of day to the second unless it is midnight.
std::string Timestamp_text(int64_t nanoseconds) {
    const auto floor_div = [](int64_t n, int64_t d) { return n / d - (n % d < 0 ? 1 : 0); };
    const int64_t seconds = floor_div(nanoseconds, Nanoseconds_per_second);
    const int64_t days = floor_div(seconds, Seconds_per_day);
    const std::string date = Iso_date_text(static_cast<double>(days) + Serial_of_1970_01_01);
    if (nanoseconds == days * Seconds_per_day * Nanoseconds_per_second) return date;
    const auto of_day = static_cast<int>(seconds - days * Seconds_per_day);
    char time[16];
    std::snprintf(time, sizeof time, "T%02d:%02d:%02d", of_day / 3600, of_day / 60 % 60, of_day % 60);
    return date + time;
}

}  // namespace

Frame_column::Frame_column(const py::tuple& column, bool literals) : name_(column[0].cast<std::string>()) {
    const auto kind = column[1].cast<std::string>();
    const py::handle values = column[2];
    if (!column[3].is_none()) {
        for (const bool missing : Copied<bool>(column[3])) missing_.push_back(missing);
    }
    if (kind == "float") {
        kind_ = Kind::Float;
        floats_ = Copied<double>(values);
    } else if (kind == "int" || kind == "bool" || kind == "datetime") {
        kind_ = kind == "int" ? Kind::Int : kind == "bool" ? Kind::Bool : Kind::Datetime;
        integers_ = Copied<int64_t>(values);
    } else if (kind == "id") {
        kind_ = Kind::Texts;
        const Missing_values missing = Missing_values::Load();
        For_each_object(values, [&](py::handle value) {
            texts_.push_back(missing.Is_missing(value) ? "" : std::string(py::str(value)));
        });
    } else if (kind == "objects") {
        kind_ = Kind::Texts;
        const Missing_values missing = Missing_values::Load();
        const Value_classes classes = Value_classes::Load();
        const Object_cells how{literals || Takes_words(name_), Is_figures_column(name_)};
        For_each_object(values, [&](py::handle value) { texts_.push_back(Object_cell(value, how, missing, classes)); });
    } else {
        throw py::value_error("no kind of column " + kind);
    }
}

std::size_t Frame_column::size() const {
    switch (kind_) {
    case Kind::Float: return floats_.size();
    case Kind::Texts: return texts_.size();
    default: return integers_.size();
    }
}

std::string Frame_column::Cell(std::size_t row) const {
    if (!missing_.empty() && missing_[row]) return "";
    switch (kind_) {
    case Kind::Float: return std::isnan(floats_[row]) ? "" : Format_double(floats_[row]);
    case Kind::Int: return std::to_string(integers_[row]);
    case Kind::Bool: return integers_[row] ? "true" : "false";
    case Kind::Datetime: return integers_[row] == Not_a_time ? "" : Timestamp_text(integers_[row]);
    case Kind::Texts: return texts_[row];
    }
    return "";
}

Frame_records::Frame_records(const std::vector<Frame_column>& columns)
    : columns_(columns), rows_(columns.empty() ? 0 : columns.front().size()) {
    for (const Frame_column& column : columns)
        if (column.size() != rows_) throw py::value_error("the columns of a frame differ in length");
}

bool Frame_records::Next(Csv_record& record) {
    if (next_ == rows_) return false;
    record.cells.clear();
    record.malformed = record.cell_too_long = false;
    for (const Frame_column& column : columns_) {
        record.cells.push_back(column.Cell(next_));
        // As a file's reader takes it: a cell over the limit is dropped, and the row refused.
        if (record.cells.back().size() > Portfolio::Max_cell_bytes) {
            record.cells.back().clear();
            record.cell_too_long = true;
        }
    }
    record.cell_count = record.cells.size();
    ++next_;
    return true;
}

std::vector<std::string> Frame_records::Header() const {
    std::vector<std::string> header;
    for (const Frame_column& column : columns_) header.push_back(column.name());
    return header;
}

std::vector<Frame_column> Frame_columns(const py::list& columns, bool literals) {
    std::vector<Frame_column> read;
    for (const py::handle column : columns) read.emplace_back(column.cast<py::tuple>(), literals);
    return read;
}

}  // namespace fendrel::python
