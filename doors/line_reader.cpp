/*
 * Splits a byte source into lines through one chunk of fixed size. Next uses up the bytes between
 * begin_ and end_ and calls Fill only when none are left, so what follows a newline waits there
 * for the next call.
 */
#include "line_reader.h"

#include <cerrno>
#include <cstring>

namespace fendrel {

namespace {

constexpr std::size_t Chunk_bytes = std::size_t{64} << 10;

}  // namespace

Line_reader::Line_reader(Byte_source source, std::size_t max_line_bytes)
    : source_(std::move(source)), max_line_bytes_(max_line_bytes), chunk_(Chunk_bytes) {}

Line_reader::Line Line_reader::Next(std::string& line) {
    line.clear();
    bool started = false, too_long = false;
    for (;;) {
        // At the end of input, started tells a last line without a newline, which still counts,
        // from no line at all.
        if (begin_ == end_ && !Fill()) return !started ? Line::End : too_long ? Line::Too_long : Line::Read;
        started = true;
        const char* start = chunk_.data() + begin_;
        const auto* newline = static_cast<const char*>(std::memchr(start, '\n', end_ - begin_));
        const std::size_t length = newline ? static_cast<std::size_t>(newline - start) : end_ - begin_;
        // Stays set until the newline, so the rest of a long line is consumed and dropped.
        too_long = too_long || line.size() + length > max_line_bytes_;
        if (too_long)
            line.clear();
        else
            line.append(start, length);
        begin_ += length;
        if (newline) {
            ++begin_;
            return too_long ? Line::Too_long : Line::Read;
        }
    }
}

// Reads what has arrived, so that a caller that writes one line and waits gets its answer.
bool Line_reader::Fill() {
    const std::ptrdiff_t n = source_(chunk_.data(), chunk_.size());
    if (n < 0) read_error_ = errno;
    begin_ = 0;
    end_ = n > 0 ? static_cast<std::size_t>(n) : 0;
    return n > 0;
}

}  // namespace fendrel
