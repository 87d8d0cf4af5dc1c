// Any bytes as batch input: every line gets exactly one answer line, in order, and each
// answer is one line of valid UTF-8 JSON; nothing throws.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "calls.h"
#include "same_variant.h"

using namespace fendrel;

namespace {

[[noreturn]] void Fault(const std::string& what) {
    std::fprintf(stderr, "fuzz_batch: %s\n", what.c_str());
    std::abort();
}

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool Is_valid_utf8(const std::string& text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
        const unsigned char lead = byte(i);
        std::size_t length;
        uint32_t code;
        if (lead < 0x80) {
            ++i;
            continue;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2, code = lead & 0x1Fu;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3, code = lead & 0x0Fu;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4, code = lead & 0x07u;
        } else {
            return false;
        }
        if (i + length > text.size()) return false;
        for (std::size_t k = 1; k < length; ++k) {
            if ((byte(i + k) & 0xC0) != 0x80) return false;
            code = code << 6 | (byte(i + k) & 0x3Fu);
        }
        const uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (code < smallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        i += length;
    }
    return true;
}

// The lines Answer_batch reads: each ends at a newline, and a last one may lack it.
std::size_t Line_count(const std::string& text) {
    const auto newlines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
    return newlines + (!text.empty() && text.back() != '\n' ? 1 : 0);
}

void Check_answer(const std::string& answer) {
    if (!Is_valid_utf8(answer)) Fault("answer is no valid UTF-8: " + answer);
    try {
        const auto parsed = nlohmann::json::parse(answer);
        if (!parsed.is_object()) Fault("answer is no JSON object: " + answer);
        // The reason quotes the line escaped, as every message that quotes input.
        if (parsed.contains("invalid") && !Is_safe_to_show(parsed["invalid"].get<std::string>()))
            Fault("a reason quotes input unescaped: " + answer);
    } catch (const nlohmann::json::exception& e) {
        Fault(std::string("answer is no valid JSON: ") + e.what() + ": " + answer);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Platform().show_message = [](const std::string&) {};
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    // Lines over a kilobyte are answered unread, as a longer limit answers longer ones.
    constexpr std::size_t Max_line_bytes = 1024;
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::ostringstream out;
    try {
        if (Answer_batch(Text_source(input), Max_line_bytes, out) != 0) Fault("reading text failed");
    } catch (const std::exception& e) {
        Fault(std::string("exception escaped: ") + e.what());
    } catch (...) {
        Fault("unknown exception escaped");
    }
    const std::string output = out.str();
    if (!output.empty() && output.back() != '\n') Fault("the last answer has no newline");
    if (Line_count(output) != Line_count(input))
        Fault(std::to_string(Line_count(input)) + " lines answered with " + std::to_string(Line_count(output)));
    std::istringstream answers(output);
    for (std::string answer; std::getline(answers, answer);) Check_answer(answer);
    return 0;
}
