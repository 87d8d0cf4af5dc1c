// The platform services the engine relies on, with portable defaults: text read in
// its invariant forms, messages written to standard error.
#include <charconv>
#include <cmath>
#include <iostream>

#include "fendrel/variant.h"

namespace fendrel {

namespace {

// Blank text and text with an unsupported character both come back empty, and both parsers then
// report no value.
std::string Trimmed_ascii(const std::u16string& text) {
    std::string s;
    for (char16_t c : text) {
        if (c > 0x7E) return {};  // no invariant form uses other characters
        s.push_back(static_cast<char>(c));
    }
    auto first = s.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

// Exactly count decimal digits: no sign, so "T-1:-5" is no time of day.
bool Read_digits(const std::string& s, std::size_t& pos, std::size_t count, int& value) {
    // Every check comes before pos moves, so a failed read leaves pos where it was.
    if (pos + count > s.size()) return false;
    for (std::size_t k = pos; k < pos + count; ++k)
        if (s[k] < '0' || s[k] > '9') return false;
    auto [end, ec] = std::from_chars(s.data() + pos, s.data() + pos + count, value);
    if (ec != std::errc() || end != s.data() + pos + count) return false;
    pos += count;
    return true;
}

// Moves pos only on a match, so a caller can try one separator after another or test for an
// optional part.
bool Read_char(const std::string& s, std::size_t& pos, char c) {
    if (pos >= s.size() || s[pos] != c) return false;
    ++pos;
    return true;
}

// The month must already be known to be 1 to 12, because it indexes the table. February has 28
// days in 1900 and 29 in 2000.
int Days_in_month(int year, int month) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

Platform_services Default_services() {
    return {
        [](const std::string& text) { std::cerr << "message: " << text << '\n'; },
        Parse_invariant_number,
        Parse_invariant_date,
    };
}

}  // namespace

// Built on the first call and shared by all threads. The reference is mutable, so a service
// replaced through it is replaced for every later caller.
Platform_services& Platform() {
    static Platform_services services = Default_services();
    return services;
}

namespace {

// Points at the sink of the innermost Message_sink_scope on this thread and does not own it. Null
// sends messages to the platform service.
thread_local const std::function<void(const std::string&)>* thread_sink = nullptr;
thread_local uint64_t messages_shown = 0;

}  // namespace

// Counts before delivering, so a message whose sink throws is still counted.
void Show_message(const std::string& text) {
    ++messages_shown;
    if (thread_sink)
        (*thread_sink)(text);
    else
        Platform().show_message(text);
}

uint64_t Messages_shown() { return messages_shown; }

// Saves the sink in force, then publishes the address of its own member. The scope must therefore
// stay in place while active, and scopes on one thread must end in reverse order, or the
// destructor restores the wrong sink.
Message_sink_scope::Message_sink_scope(std::function<void(const std::string&)> sink)
    : sink_(std::move(sink)), previous_(thread_sink) {
    thread_sink = &sink_;
}

Message_sink_scope::~Message_sink_scope() { thread_sink = previous_; }

std::optional<double> Parse_invariant_number(const std::u16string& text) {
    std::string s = Trimmed_ascii(text);
    // std::from_chars takes a minus sign but no plus, so a plus is stepped over here. The next
    // line keeps "+-5" from passing as -5.
    std::size_t start = !s.empty() && s[0] == '+' ? 1 : 0;
    if (start < s.size() && s[start] == '-' && start == 1) return std::nullopt;
    double value = 0;
    auto [end, ec] = std::from_chars(s.data() + start, s.data() + s.size(), value);
    if (s.empty() || end != s.data() + s.size()) return std::nullopt;
    if (ec == std::errc::result_out_of_range) {
        // Beyond a double: too large is an overflow (infinite), too small is zero.
        long double wide = 0;
        if (std::from_chars(s.data() + start, s.data() + s.size(), wide).ec == std::errc())
            return static_cast<double>(wide);
        // Reached when even a long double cannot hold the number. The sign of the exponent then
        // decides: 1e-5000 becomes 0 and -1e5000 becomes minus infinity, which
        // detail::To_double_of_other_kinds reports as an overflow instead of a type mismatch.
        const auto exponent = s.find_first_of("eE");
        const bool tiny = exponent != std::string::npos && s[exponent + 1] == '-';
        return (tiny ? 0.0 : HUGE_VAL) * (s[start] == '-' ? -1 : 1);
    }
    // std::from_chars also reads "inf" and "nan"; those words are not numbers here.
    if (ec != std::errc() || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::optional<double> Parse_invariant_date(const std::u16string& text) {
    std::string s = Trimmed_ascii(text);
    std::size_t pos = 0;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (!Read_digits(s, pos, 4, year) || !Read_char(s, pos, '-') || !Read_digits(s, pos, 2, month) ||
        !Read_char(s, pos, '-') || !Read_digits(s, pos, 2, day))
        return std::nullopt;
    // The month is tested before Days_in_month is called, since the conditions run from left to
    // right and that function indexes by month.
    if (year < 100 || month < 1 || month > 12 || day < 1 || day > Days_in_month(year, month)) return std::nullopt;
    if (pos < s.size()) {
        if (!(Read_char(s, pos, 'T') || Read_char(s, pos, ' '))) return std::nullopt;
        if (!Read_digits(s, pos, 2, hour) || !Read_char(s, pos, ':') || !Read_digits(s, pos, 2, minute))
            return std::nullopt;
        // Seconds may be left out, but a colon after the minutes requires two digits.
        if (Read_char(s, pos, ':') && !Read_digits(s, pos, 2, second)) return std::nullopt;
        if (pos != s.size() || hour > 23 || minute > 59 || second > 59) return std::nullopt;
    }
    double serial = static_cast<double>(Serial_from_civil(year, month, day));
    // For example, 06:00 is 21600 / 86400 = 0.25, so serial 2 becomes 2.25 and serial -2 becomes
    // -2.25.
    double time = (hour * 3600 + minute * 60 + second) / 86400.0;
    // Before serial 0 the time of day counts away from zero, as the whole part does.
    return serial < 0 ? serial - time : serial + time;
}

std::u16string To_utf16(const std::string& utf8) {
    std::u16string out;
    for (std::size_t i = 0; i < utf8.size();) {
        unsigned char c = static_cast<unsigned char>(utf8[i]);
        // The lead byte alone gives the number of bytes that follow, so the input is expected to
        // be well-formed UTF-8. A sequence cut off by the end of the text stops there.
        int extra = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
        char32_t cp = extra == 0 ? c : extra == 1 ? c & 0x1F : extra == 2 ? c & 0x0F : c & 0x07;
        ++i;
        for (int k = 0; k < extra && i < utf8.size(); ++k, ++i)
            cp = (cp << 6) | (static_cast<unsigned char>(utf8[i]) & 0x3F);
        // Beyond 16 bits a surrogate pair is needed: 0x1F600 less 0x10000 is 0xF600, which splits
        // into 0xD83D and 0xDE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

std::string To_utf8(const std::u16string& utf16) {
    std::string out;
    for (std::size_t i = 0; i < utf16.size(); ++i) {
        char32_t cp = utf16[i];
        // Joins a surrogate pair and steps over its second half: 0xD83D and 0xDE00 give 0x1F600. A
        // first half at the very end of the text has no partner and is written as a three-byte
        // form.
        if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < utf16.size()) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (utf16[++i] - 0xDC00);
        }
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

}  // namespace fendrel
