// A whole portfolio valued on several threads: one reads the CSV, each of the others values
// batches of rows with its own object, and the output is written in the input's order. At
// most a few batches per thread are in memory at once, whatever the input's length.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "csv_reader.h"

namespace fendrel {

struct Portfolio_options {
    unsigned threads = 1;  // 0: one a processor
    std::optional<std::vector<std::string>> figures;  // the labels of the figure columns
    bool progress = false;                            // a progress line on standard error
    // The number of the first row, the id of a row when there is no id column: a part of a
    // larger book counts on from the rows before it.
    std::size_t first_number = 1;
    // Where what the header suggests a person did not mean goes, once, before any row.
    std::function<void(const std::string&)> note;
};

// Reads the positions from input (input_bytes long when that is known) and writes the
// valuation to out. A header that cannot be used is a Usage_error; input that is no
// CSV an Input_error; a failed read or write an Io_error.
void Value_portfolio(Byte_source input, std::optional<std::size_t> input_bytes, std::ostream& out,
                     const Portfolio_options& options);

// The rows after the header, as Value_portfolio reads them: the rows a part of a larger
// book numbers before the next part's first.
std::size_t Portfolio_rows(Byte_source input);

}  // namespace fendrel
