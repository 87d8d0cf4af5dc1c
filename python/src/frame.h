// A DataFrame's positions as the rows of a book: every cell the literal that passes its value,
// as `fendrel portfolio` would read it from a file, so that a frame is valued the same way
// in-process, on Dask's workers and by the command.
#pragma once

#include <pybind11/pybind11.h>

#include <cstdint>
#include <string>
#include <vector>

#include "portfolio_run.h"

namespace fendrel::python {

namespace py = pybind11;

// One column of positions, its cells read out of Python while the interpreter is held and
// written as literals later, on any thread.
class Frame_column {
public:
    // column: (name, kind, values, missing), as fendrel._book describes a frame's column.
    // kind "float": a float64 array, NaN missing; "int": an int64 array; "bool": a bool
    // array; "datetime": datetime64[ns] as an int64 array, NaT missing; missing beside
    // "int" and "bool" a bool array (or None). "objects": an array of any values; "id": an
    // array of values carried as the text of each. literals: text cells are literals as the command
    // takes them; otherwise text is text, but in the columns that take words (a code's
    // label, a price type, figure labels).
    Frame_column(const py::tuple& column, bool literals);

    const std::string& name() const { return name_; }
    std::size_t size() const;
    // The cell of a row as the book's CSV cell holds it; empty for a missing value.
    std::string Cell(std::size_t row) const;

private:
    enum class Kind { Float, Int, Bool, Datetime, Texts };

    std::string name_;
    Kind kind_;
    std::vector<double> floats_;
    std::vector<int64_t> integers_;  // of Int, Bool and Datetime
    std::vector<bool> missing_;      // of Int and Bool; empty when none is
    std::vector<std::string> texts_;
};

// The rows of a frame's columns as a portfolio's records.
class Frame_records : public Record_source {
public:
    explicit Frame_records(const std::vector<Frame_column>& columns);
    bool Next(Csv_record& record) override;
    std::vector<std::string> Header() const;

private:
    const std::vector<Frame_column>& columns_;
    std::size_t rows_ = 0;
    std::size_t next_ = 0;
};

// The columns a Python list of column descriptions gives.
std::vector<Frame_column> Frame_columns(const py::list& columns, bool literals);

}  // namespace fendrel::python
