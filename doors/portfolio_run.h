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
#include "portfolio.h"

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

// Where the rows of a portfolio come from, one record a row, after the header.
class Record_source {
public:
    virtual ~Record_source() = default;
    // The next record; false at the end. A failed read is an Io_error.
    virtual bool Next(Csv_record& record) = 0;
    // Whether a record is there to take without waiting for more input.
    virtual bool Has_ready() const { return true; }
    // The bytes read so far, for the progress line.
    virtual std::size_t bytes_read() const { return 0; }
};

// Reads the positions from input (input_bytes long when that is known) and writes the
// valuation to out. A header that cannot be used is a Usage_error; input that is no
// CSV an Input_error; a failed read or write an Io_error.
void Value_portfolio(Byte_source input, std::optional<std::size_t> input_bytes, std::ostream& out,
                     const Portfolio_options& options);

// The rows after the header, as Value_portfolio reads them: the rows a part of a larger
// book numbers before the next part's first.
std::size_t Portfolio_rows(Byte_source input);

// The key figures of every row as columns, in the rows' order: the rows as records under
// that header, or a CSV text's. Positions that ask for no key figures (no price or drate
// column), and a header that cannot be used, are a Usage_error.
Answer_columns Portfolio_answer_columns(const std::vector<std::string>& header, Record_source& records,
                                        const Portfolio_options& options);
Answer_columns Portfolio_answer_columns(Byte_source input, const Portfolio_options& options);

}  // namespace fendrel
