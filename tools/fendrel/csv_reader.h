// Records of CSV text read as they arrive, through libcsv in its
// strict mode: quoted cells may hold commas, quotes ("") and line breaks; lines end in LF,
// CRLF or CR; blank lines are skipped; a byte-order mark at the start is dropped; spaces
// around an unquoted cell are dropped.
#pragma once

#include <csv.h>

#include <cstddef>
#include <deque>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace fendrel {

// Input that cannot be read as CSV at all: a cell over the size limit.
class Csv_error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Where bytes come from: it fills the buffer with up to size bytes and returns how many; 0 at
// the end; below 0 when reading failed, with errno set.
using Byte_source = std::function<std::ptrdiff_t(char* buffer, std::size_t size)>;
Byte_source File_source(int fd);                 // read(2), again when a signal interrupts it
Byte_source Text_source(std::string_view text);  // the text outlives the reader

struct Csv_record {
    std::vector<std::string> cells;  // the first max_cells of them
    std::size_t cell_count = 0;      // all of them
    // A quote inside an unquoted cell, text after a closing quote, or a quote left open at
    // the end: the record holds the cells before the fault, and the rest of its line is
    // skipped, so that the records after it are read as they stand.
    bool malformed = false;
};

class Csv_reader {
public:
    static constexpr std::size_t Default_chunk_bytes = std::size_t{64} << 10;

    Csv_reader(Byte_source source, std::size_t max_cell_bytes, std::size_t max_cells,
               std::size_t chunk_bytes = Default_chunk_bytes);
    ~Csv_reader();
    Csv_reader(const Csv_reader&) = delete;
    Csv_reader& operator=(const Csv_reader&) = delete;

    // The next record; false at the end of the input. A failed read ends the input, with
    // its error number in read_error().
    bool Next(Csv_record& record);
    int read_error() const { return read_error_; }
    // Whether a record is there to take without reading more input.
    bool Has_ready() const { return !ready_.empty(); }
    // The bytes read so far.
    std::size_t bytes_read() const { return bytes_read_; }

private:
    static void On_cell(void* text, std::size_t length, void* reader);
    static void On_record_end(int terminator, void* reader);

    bool Fill();
    void Parse(const char* bytes, std::size_t size);
    std::size_t Skip_byte_order_mark(const char* bytes, std::size_t size);
    void Restart_after_fault();
    void Finish_record();
    void Finish_input();

    Byte_source source_;
    std::size_t max_cell_bytes_;
    std::size_t max_cells_;
    std::vector<char> chunk_;
    csv_parser parser_{};
    Csv_record current_;
    std::deque<Csv_record> ready_;
    std::size_t bom_bytes_seen_ = 0;  // of the byte-order mark, until the first other byte
    bool bom_decided_ = false;
    bool skipping_line_ = false;  // the rest of a malformed record's line
    bool ended_ = false;
    std::size_t bytes_read_ = 0;
    int read_error_ = 0;
};

}  // namespace fendrel
