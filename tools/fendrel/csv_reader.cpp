/*
 * Pulls bytes from a source chunk by chunk, runs them through libcsv and queues the finished
 * records. Next takes from that queue and reads more only when it is empty; the parser's callbacks
 * build the current record cell by cell and move it to the queue at the end of a line. After a
 * syntax fault a fresh parser takes over from the next line, and the faulty record is queued with
 * its mark. When the source ends or fails, what is left over is flushed once.
 */
#include "csv_reader.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

namespace fendrel {

namespace {

constexpr std::string_view Byte_order_mark = "\xEF\xBB\xBF";
// Strict mode makes csv_parse stop at a misplaced quote, and the second flag makes csv_fini fail
// on a quote still open; without them such input would pass as ordinary cells.
constexpr unsigned char Parser_options = CSV_STRICT | CSV_STRICT_FINI;

}  // namespace

Byte_source File_source(int fd) {
    return [fd](char* buffer, std::size_t size) -> std::ptrdiff_t {
        ssize_t n;
        do {
            n = read(fd, buffer, size);
        } while (n < 0 && errno == EINTR);
        return n;
    };
}

Byte_source Text_source(std::string_view text) {
    return [text](char* buffer, std::size_t size) mutable -> std::ptrdiff_t {
        const std::size_t n = text.copy(buffer, size);
        text.remove_prefix(n);
        return static_cast<std::ptrdiff_t>(n);
    };
}

Csv_reader::Csv_reader(Byte_source source, std::size_t max_cell_bytes, std::size_t max_cells,
                       std::size_t chunk_bytes)
    : source_(std::move(source)), max_cell_bytes_(max_cell_bytes), max_cells_(max_cells), chunk_(chunk_bytes) {
    csv_init(&parser_, Parser_options);
}

Csv_reader::~Csv_reader() { csv_free(&parser_); }

bool Csv_reader::Next(Csv_record& record) {
    while (ready_.empty()) {
        if (ended_) return false;
        if (!Fill()) Finish_input();
    }
    record = std::move(ready_.front());
    ready_.pop_front();
    return true;
}

// Reads what has arrived and parses it, so that records are handed on as they come.
bool Csv_reader::Fill() {
    const std::ptrdiff_t n = source_(chunk_.data(), chunk_.size());
    // errno is taken straight after the read, before another call can change it. A failure then
    // goes the way of a normal end, so records parsed before it are still handed out.
    if (n < 0) read_error_ = errno;
    if (n <= 0) return false;
    const auto size = static_cast<std::size_t>(n);
    bytes_read_ += size;
    const std::size_t mark = Skip_byte_order_mark(chunk_.data(), size);
    Parse(chunk_.data() + mark, size - mark);
    return true;
}

// The bytes at the start of the input that belong to a byte-order mark; a mark's first
// bytes that turn out to be text are parsed first.
std::size_t Csv_reader::Skip_byte_order_mark(const char* bytes, std::size_t size) {
    std::size_t used = 0;
    while (!bom_decided_ && used < size) {
        if (bytes[used] == Byte_order_mark[bom_bytes_seen_]) {
            ++used;
            bom_decided_ = ++bom_bytes_seen_ == Byte_order_mark.size();
        } else {
            bom_decided_ = true;
            // The matched bytes may have come in an earlier chunk, since overwritten, so they are
            // taken from the constant: after EF BB and then a letter, two bytes are parsed here
            // and Fill goes on with the letter.
            Parse(Byte_order_mark.data(), bom_bytes_seen_);
        }
    }
    return used;
}

void Csv_reader::Parse(const char* bytes, std::size_t size) {
    while (size > 0) {
        if (skipping_line_) {
            const auto* newline = static_cast<const char*>(std::memchr(bytes, '\n', size));
            if (!newline) return;
            skipping_line_ = false;
            Finish_record();
            size -= static_cast<std::size_t>(newline + 1 - bytes);
            bytes = newline + 1;
            continue;
        }
        const std::size_t parsed = csv_parse(&parser_, bytes, size, On_cell, On_record_end, this);
        // The buffer keeps an unfinished cell from one chunk to the next. It is checked only after
        // a csv_parse call, hence the allowance of one chunk above the limit.
        if (csv_get_buffer_size(&parser_) > max_cell_bytes_ + chunk_.size())
            throw Csv_error("a cell longer than " + std::to_string(max_cell_bytes_) + " bytes");
        if (parsed == size) return;
        if (csv_error(&parser_) != CSV_EPARSE) throw Csv_error(csv_strerror(csv_error(&parser_)));
        Restart_after_fault();
        bytes += parsed;
        size -= parsed;
    }
}

// The parser stops at a fault for good: a new one reads from the next line on.
void Csv_reader::Restart_after_fault() {
    current_.malformed = true;
    skipping_line_ = true;
    csv_free(&parser_);
    csv_init(&parser_, Parser_options);
}

void Csv_reader::On_cell(void* text, std::size_t length, void* reader) {
    Csv_record& record = static_cast<Csv_reader*>(reader)->current_;
    if (record.cells.size() < static_cast<Csv_reader*>(reader)->max_cells_)
        record.cells.emplace_back(text ? static_cast<const char*>(text) : "", length);
    // Counts cells beyond max_cells_ too, so a caller can tell that some were dropped: with a
    // limit of 3, a line of 5 leaves 3 cells and a count of 5.
    ++record.cell_count;
}

void Csv_reader::On_record_end(int, void* reader) { static_cast<Csv_reader*>(reader)->Finish_record(); }

void Csv_reader::Finish_record() {
    ready_.push_back(std::move(current_));
    current_ = Csv_record{};
}

void Csv_reader::Finish_input() {
    ended_ = true;
    // Input that ends inside a possible mark was text after all.
    if (!bom_decided_) Parse(Byte_order_mark.data(), bom_bytes_seen_);
    if (skipping_line_) {
        Finish_record();
        return;
    }
    // Delivers a last record that has no line break; a quote left open fails here instead.
    if (csv_fini(&parser_, On_cell, On_record_end, this) != 0) {
        current_.malformed = true;
        Finish_record();
    }
}

}  // namespace fendrel
