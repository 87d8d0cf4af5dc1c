// Human output of variants, in the literal syntax of arguments.
#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "variant_text.h"

namespace fendrel {

std::string Format_double(double x) {
    char buffer[64];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, x);
    std::string s(buffer, end);
    if (std::isfinite(x) && s.find_first_of(".e") == std::string::npos) s += ".0";
    return s;
}

// The ISO form of a date with the time of day to the second, when it reads back as the same
// serial to the bit; else date:SERIAL, which always does. The serial the ISO form reads back
// as is worked out as the literal parser works it out, without the text.
std::string Format_date(double serial) {
    const auto exact = [serial] { return "date:" + Format_double(serial); };
    if (serial < Min_serial_date || serial >= Max_serial_date + 1) return exact();
    const double seconds = std::nearbyint(std::fabs(serial - std::trunc(serial)) * 86400.0);
    if (seconds >= 86400) return exact();
    const Civil_date civil = Civil_from_serial(serial);
    const double day = static_cast<double>(Serial_from_civil(civil.year, civil.month, civil.day));
    const double time_of_day = seconds / 86400.0;
    const double read_back = day < 0 ? day - time_of_day : day + time_of_day;
    if (std::bit_cast<uint64_t>(read_back) != std::bit_cast<uint64_t>(serial)) return exact();
    const int s = static_cast<int>(seconds);
    if (s == 0) return Iso_date_text(serial);
    char time[40];
    std::snprintf(time, sizeof time, "T%02d:%02d:%02d", s / 3600, s / 60 % 60, s % 60);
    return Iso_date_text(serial) + time;
}

static std::string Quoted(const std::u16string& text) {
    std::string out = "\"";
    for (char c : To_utf8(text)) {
        if (c == '"' || c == '\\') out.push_back('\\');
        out.push_back(c);
    }
    return out + "\"";
}

static std::string Format_list(const std::vector<std::string>& items) {
    std::string out = "[";
    for (std::size_t i = 0; i < items.size(); ++i) out.append(i ? ", " : "").append(items[i]);
    return out + "]";
}

// A table as a list of its rows, which reads back as the same table; any other rank as a
// list of its cells in storage order.
static std::string Format_array(const Variant_array& a) {
    std::vector<std::string> items;
    if (a.rank() != 2) {
        for (const Variant& cell : a.cells()) items.push_back(Format_literal(cell));
        return Format_list(items);
    }
    const Array_bound rows = a.bounds()[0], columns = a.bounds()[1];
    // Counters in 64 bits: a bound may be the largest 32-bit index.
    for (int64_t r = rows.lower; r <= rows.upper; ++r) {
        std::vector<std::string> row;
        for (int64_t c = columns.lower; c <= columns.upper; ++c)
            row.push_back(Format_literal(a.at({static_cast<int32_t>(r), static_cast<int32_t>(c)})));
        items.push_back(Format_list(row));
    }
    return Format_list(items);
}

std::string Format_literal(const Variant& v) {
    switch (v.kind()) {
    case Kind::Empty: return "empty";
    case Kind::Null: return "null";
    case Kind::I2: return std::to_string(v.i2());
    case Kind::I4:
        return (v.i4() >= INT16_MIN && v.i4() <= INT16_MAX ? "i4:" : "") + std::to_string(v.i4());
    case Kind::R4: return "r4:" + Format_double(v.r4());
    case Kind::R8: return Format_double(v.r8());
    case Kind::Date: return Format_date(v.r8());
    case Kind::String: return Quoted(v.text());
    case Kind::Object: return "object";
    case Kind::Error: return "error:" + std::to_string(v.error_code());
    case Kind::Bool: return v.boolean() ? "true" : "false";
    case Kind::Array: return Format_array(v.array());
    }
    return "?";
}

static std::string Format_table(const Variant_array& a) {
    const Array_bound rows = a.bounds()[0], columns = a.bounds()[1];
    Lines text;
    // Counters in 64 bits: a bound may be the largest 32-bit index.
    for (int64_t r = rows.lower; r <= rows.upper; ++r) {
        auto& line = text.emplace_back();
        for (int64_t c = columns.lower; c <= columns.upper; ++c)
            line.push_back(Format_literal(a.at({static_cast<int32_t>(r), static_cast<int32_t>(c)})));
    }
    return Aligned(text, 0);
}

std::string Aligned(const Lines& lines, std::size_t left_columns) {
    std::vector<std::size_t> width;
    for (const auto& line : lines) {
        width.resize(std::max(width.size(), line.size()), 0);
        for (std::size_t c = 0; c < line.size(); ++c) width[c] = std::max(width[c], line[c].size());
    }
    std::string out;
    for (const auto& line : lines) {
        for (std::size_t c = 0; c < line.size(); ++c) {
            const std::string pad(width[c] - line[c].size(), ' ');
            out += (c ? "  " : "") + (c < left_columns ? line[c] + pad : pad + line[c]);
        }
        out.erase(out.find_last_not_of(' ') + 1);
        out += '\n';
    }
    return out;
}

std::string Format_result(const Variant& v) {
    if (v.Is_array() && v.array().rank() == 2) return Format_table(v.array());
    return Format_literal(v) + "\n";
}

}  // namespace fendrel
