// Text from outside as it arrives: UTF-8 checked before any of it is read, and quoted in
// a message so that it cannot steer the terminal that shows the message.
#include <cstdio>

#include "fendrel/dispatch.h"

namespace fendrel {

namespace {

// The length of the valid UTF-8 sequence that starts at text[i], or 0 when none does.
std::size_t Sequence_length(std::string_view text, std::size_t i) {
    const auto byte = [&text](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    if (lead < 0x80) return 1;
    // The length of the sequence and the range of its second byte, which rules out
    // overlong forms, surrogates and code points above U+10FFFF.
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (i + length > text.size() || byte(i + 1) < low || byte(i + 1) > high) return 0;
    for (std::size_t k = 2; k < length; ++k)
        if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
    return length;
}

std::string Escape(const char* format, unsigned code) {
    char escape[8];
    std::snprintf(escape, sizeof escape, format, code);
    return escape;
}

}  // namespace

std::size_t Invalid_utf8_at(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = Sequence_length(text, i);
        if (length == 0) return i;
        i += length;
    }
    return std::string_view::npos;
}

std::string Quoted_input(std::string_view text, std::size_t longest) {
    std::string quoted;
    std::size_t i = 0;
    for (std::size_t characters = 0; i < text.size() && characters < longest; ++characters) {
        const std::size_t length = Sequence_length(text, i);
        const auto lead = static_cast<unsigned char>(text[i]);
        const auto second = length == 2 ? static_cast<unsigned char>(text[i + 1]) : 0u;
        if (length == 0 || lead < 0x20 || lead == 0x7F) {
            quoted += Escape("\\x%02x", lead);  // a control character, or a byte of no character
            i += 1;
        } else if (lead == 0xC2 && second < 0xA0) {
            quoted += Escape("\\u%04x", second);  // a control character of the range U+0080 to U+009F
            i += 2;
        } else {
            quoted.append(text, i, length);
            i += length;
        }
    }
    if (i < text.size()) quoted += "...";
    return quoted;
}

}  // namespace fendrel
