// Records of CSV text read as they arrive, strictly: quoted cells may hold commas, quotes
// ("") and line breaks; lines end in LF, CRLF or CR; blank lines are skipped; a byte-order
// mark at the start is dropped; spaces and tabs around a cell are dropped, but for those
// inside its quotes.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "byte_source.h"

namespace fendrel {

struct Csv_record {
    std::vector<std::string> cells;  // the first max_cells of them
    std::size_t cell_count = 0;      // all of them
    // A quote inside an unquoted cell, text after a closing quote, or a quote left open at
    // the end: the record holds the cells before the fault, and the rest of its line is
    // skipped, so that the records after it are read as they stand.
    bool malformed = false;
    // A cell longer than the limit: its text is dropped, so that memory stays bounded; the
    // record's other cells and the records after it are read as they stand.
    bool cell_too_long = false;
};

class Csv_reader {
public:
    static constexpr std::size_t Default_chunk_bytes = std::size_t{64} << 10;

    Csv_reader(Byte_source source, std::size_t max_cell_bytes, std::size_t max_cells,
               std::size_t chunk_bytes = Default_chunk_bytes);

    // The next record; false at the end of the input. A failed read ends the input, with
    // its error number in read_error().
    bool Next(Csv_record& record);
    int read_error() const { return read_error_; }
    // Whether a record is there to take without reading more input.
    bool Has_ready() const { return !ready_.empty(); }
    // The bytes read so far.
    std::size_t bytes_read() const { return bytes_read_; }

private:
    // Where the reader stands in the text.
    enum class State {
        Record_start,   // before a record's first cell, where blank lines and spaces are skipped
        Cell_start,     // after a comma, or at the first character of a record
        Unquoted,       // in a cell without quotes
        Quoted,         // inside a cell's quotes
        Quote_in_quotes,  // after a quote inside quotes: a doubled quote, or the closing one
        After_quotes,   // after the closing quote, where only spaces may come before the comma
        Skipping_line,  // the rest of a malformed record's line
    };

    bool Fill();
    std::size_t Skip_byte_order_mark(const char* bytes, std::size_t size);
    void Parse(const char* bytes, std::size_t size);
    std::size_t Text_run(const char* bytes, std::size_t size) const;
    void Take(char c);
    void Add_to_cell(const char* text, std::size_t size);
    void End_cell();
    void End_record();
    void Fault();
    void Finish_input();

    Byte_source source_;
    std::size_t max_cell_bytes_;
    std::size_t max_cells_;
    std::vector<char> chunk_;
    State state_ = State::Record_start;
    std::string cell_;
    bool cell_quoted_ = false;
    bool dropping_cell_ = false;  // the text of a cell over the limit
    Csv_record current_;
    std::deque<Csv_record> ready_;
    std::size_t bom_bytes_seen_ = 0;  // of the byte-order mark, until the first other byte
    bool bom_decided_ = false;
    bool ended_ = false;
    std::size_t bytes_read_ = 0;
    int read_error_ = 0;
};

}  // namespace fendrel
