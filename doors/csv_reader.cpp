#include "csv_reader.h"

#include <cerrno>
#include <string_view>

namespace fendrel {

namespace {

constexpr std::string_view Byte_order_mark = "\xEF\xBB\xBF";

bool Is_space(char c) { return c == ' ' || c == '\t'; }
bool Is_line_end(char c) { return c == '\n' || c == '\r'; }

}  // namespace

Csv_reader::Csv_reader(Byte_source source, std::size_t max_cell_bytes, std::size_t max_cells,
                       std::size_t chunk_bytes)
    : source_(std::move(source)), max_cell_bytes_(max_cell_bytes), max_cells_(max_cells), chunk_(chunk_bytes) {}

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
            Parse(Byte_order_mark.data(), bom_bytes_seen_);
        }
    }
    return used;
}

// Text inside a cell is taken a run at a time; every other byte one by one.
void Csv_reader::Parse(const char* bytes, std::size_t size) {
    for (std::size_t i = 0; i < size;) {
        const std::size_t run = Text_run(bytes + i, size - i);
        if (run == 0) {
            Take(bytes[i++]);
            continue;
        }
        Add_to_cell(bytes + i, run);
        i += run;
    }
}

// The bytes from the start that are a cell's text as they stand: none but a quote inside
// quotes, and no comma, quote or line end outside them.
std::size_t Csv_reader::Text_run(const char* bytes, std::size_t size) const {
    std::size_t run = 0;
    if (state_ == State::Quoted)
        while (run < size && bytes[run] != '"') ++run;
    else if (state_ == State::Unquoted)
        while (run < size && bytes[run] != ',' && bytes[run] != '"' && !Is_line_end(bytes[run])) ++run;
    return run;
}

void Csv_reader::Take(char c) {
    switch (state_) {
    case State::Skipping_line:
        if (Is_line_end(c)) End_record();
        return;
    case State::Record_start:
        if (Is_line_end(c) || Is_space(c)) return;
        state_ = State::Cell_start;
        [[fallthrough]];
    case State::Cell_start:
        if (Is_space(c)) return;
        if (c == '"') {
            state_ = State::Quoted;
            cell_quoted_ = true;
            return;
        }
        state_ = State::Unquoted;
        [[fallthrough]];
    case State::Unquoted:
        if (c == ',' || Is_line_end(c)) break;
        if (c == '"') return Fault();
        return Add_to_cell(&c, 1);
    case State::Quoted:
        if (c == '"')
            state_ = State::Quote_in_quotes;
        else
            Add_to_cell(&c, 1);
        return;
    case State::Quote_in_quotes:
        if (c == '"') {
            state_ = State::Quoted;
            return Add_to_cell(&c, 1);
        }
        state_ = State::After_quotes;
        [[fallthrough]];
    case State::After_quotes:
        if (Is_space(c)) return;
        if (c != ',' && !Is_line_end(c)) return Fault();
        break;
    }
    // A comma or a line end after a cell.
    End_cell();
    if (c == ',')
        state_ = State::Cell_start;
    else
        End_record();
}

// The text of a cell over the limit is dropped, so that memory stays bounded; the cell
// still counts, and the cells after it are read as they stand.
void Csv_reader::Add_to_cell(const char* text, std::size_t size) {
    if (dropping_cell_) return;
    if (cell_.size() + size > max_cell_bytes_) {
        current_.cell_too_long = true;
        dropping_cell_ = true;
        cell_.clear();
        cell_.shrink_to_fit();
        return;
    }
    cell_.append(text, size);
}

// Spaces after an unquoted cell's text are no part of it.
void Csv_reader::End_cell() {
    if (!cell_quoted_) cell_.erase(cell_.find_last_not_of(" \t") + 1);
    if (current_.cells.size() < max_cells_) current_.cells.push_back(std::move(cell_));
    ++current_.cell_count;
    cell_.clear();
    cell_quoted_ = false;
    dropping_cell_ = false;
}

void Csv_reader::End_record() {
    ready_.push_back(std::move(current_));
    current_ = Csv_record{};
    state_ = State::Record_start;
}

// The record keeps the cells before the fault; reading goes on at the next line.
void Csv_reader::Fault() {
    current_.malformed = true;
    cell_.clear();
    cell_quoted_ = false;
    dropping_cell_ = false;
    state_ = State::Skipping_line;
}

void Csv_reader::Finish_input() {
    ended_ = true;
    if (!bom_decided_) Parse(Byte_order_mark.data(), bom_bytes_seen_);
    switch (state_) {
    case State::Record_start: return;
    case State::Quoted: Fault(); break;  // its quote never closed
    case State::Skipping_line: break;
    default: End_cell();
    }
    End_record();
}

}  // namespace fendrel
