// JSON text written to a stream piece by piece, so that a large response is never held whole
// in memory.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

namespace fendrel {

class Json_writer {
public:
    explicit Json_writer(std::ostream& out) : out_(out) {}
    Json_writer(const Json_writer&) = delete;
    Json_writer& operator=(const Json_writer&) = delete;
    ~Json_writer() { Flush(); }

    void Text(std::string_view json_text);  // punctuation, keys and literals as they stand
    void Integer(int64_t value);
    // Numbers and strings as nlohmann-json writes them; bytes of a string that are not
    // valid UTF-8 become U+FFFD, so the text written is always valid UTF-8.
    void Real(double value);
    void String(const std::string& text);
    void Flush();

private:
    void Spill();

    std::ostream& out_;
    std::string buffer_;
};

}  // namespace fendrel
