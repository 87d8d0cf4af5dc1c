/*
 * Gathers JSON text in a buffer and passes it to the stream in large pieces. The value methods
 * format and hand over to Text, which appends and lets Spill flush a full buffer; commas, colons
 * and brackets are the caller's to place.
 */
#include "json_writer.h"

#include <charconv>
#include <nlohmann/json.hpp>

namespace fendrel {

namespace {

// Pieces of about this size go to the stream.
constexpr std::size_t Chunk_bytes = std::size_t{64} << 10;

}  // namespace

void Json_writer::Text(std::string_view json_text) {
    buffer_.append(json_text);
    Spill();
}

void Json_writer::Integer(int64_t value) {
    // The longest value, -9223372036854775808, takes 20 characters, so to_chars cannot run out of
    // room.
    char digits[24];
    auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
    Text(std::string_view(digits, static_cast<std::size_t>(end - digits)));
}

void Json_writer::Real(double value) { Text(nlohmann::json(value).dump()); }

void Json_writer::String(const std::string& text) {
    Text(nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

void Json_writer::Flush() {
    out_.write(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
    buffer_.clear();
}

void Json_writer::Spill() {
    if (buffer_.size() >= Chunk_bytes) Flush();
}

}  // namespace fendrel
