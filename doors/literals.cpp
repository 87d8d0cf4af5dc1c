// The literal syntax of arguments on the command line.
#include <algorithm>
#include <charconv>
#include <cmath>

#include "variant_text.h"

namespace fendrel {

namespace {

// Recursive descent over one literal: Value reads a list, a quoted string or a bare word, and List
// calls Value for each element. pos_ only moves forward, while depth_ and index_ describe the
// lists open around it. The text and the labels are held by reference and must outlive the parser.
class Literal_parser {
public:
    Literal_parser(const std::string& text, const Word_meaning& labels) : s_(text), labels_(labels) {}

    Variant Parse() {
        // Comes first because later steps convert pieces of the text to UTF-16 and quote it in
        // messages.
        if (auto bad = Invalid_utf8_at(s_); bad != std::string::npos)
            throw Input_error("bad literal: invalid UTF-8 at byte " + std::to_string(bad + 1));
        Variant v = Value(0);
        Skip_spaces();
        // A bare word stops at a comma, so 97,25 is read as 97 and leaves ",25" for Comma_fault to
        // explain.
        if (pos_ != s_.size()) Error(s_[pos_] == ',' ? Comma_fault() : "unexpected text after the value");
        return v;
    }

private:
    static constexpr int Max_depth = 32;

    // Marked noreturn because Quoted and List end in a call to it on paths that have no value to
    // return.
    [[noreturn]] void Error(const std::string& what) const {
        throw Input_error("bad literal '" + Quoted_input(s_) + "': " + what);
    }

    // A comma outside brackets: a decimal comma, or a list without its brackets.
    std::string Comma_fault() const {
        std::string decimal = s_;
        std::replace(decimal.begin(), decimal.end(), ',', '.');
        // For 97,25 the message offers both 97.25 and [97,25]; for 1,2,3 it offers only the list,
        // since 1.2.3 is no decimal.
        const bool one_comma = std::count(s_.begin(), s_.end(), ',') == 1;
        const std::string as_decimal =
            one_comma ? "a decimal is written with a point (" + Quoted_input(decimal) + "), " : "";
        return "unexpected ','; " + as_decimal + "a list in brackets ([" + Quoted_input(s_) + "])";
    }

    void Skip_spaces() {
        while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\t')) ++pos_;
    }

    Variant Value(int depth) {
        Skip_spaces();
        if (pos_ >= s_.size()) Error(depth_ > 0 ? Unclosed_fault() : "a value is missing");
        if (s_[pos_] == '[') return List(depth);
        if (s_[pos_] == '"') return Variant::String(To_utf16(Quoted()));
        const std::string word = Bare_word();
        try {
            return Word(word);
        } catch (const Input_error&) {
            // Labels come second, so a label spelt like a number or a keyword is never looked up.
            // Without labels, or for a word with other characters such as a point, the literal's
            // own error stands.
            if (!labels_ || !Is_label_form(word)) throw;
            // index_ is the word's place, counted from 0: clean in [[97.25, clean]] is looked up
            // at {0, 1}, a top-level word at an empty index. The lookup may throw an error of its
            // own, which then replaces the first one.
            if (std::optional<Variant> code = labels_(word, index_)) return *code;
            throw;
        }
    }

    std::string Quoted() {
        std::string out;
        for (++pos_; pos_ < s_.size(); ++pos_) {
            char c = s_[pos_];
            if (c == '"') {
                ++pos_;
                return out;
            }
            // A backslash makes the next character plain, which is how a quote or a backslash gets
            // into the string. There are no other escapes: \n gives the letter n.
            if (c == '\\' && pos_ + 1 < s_.size()) c = s_[++pos_];
            out.push_back(c);
        }
        Error("the closing quote is missing");
    }

    // A word ends at a comma or closing bracket; str: takes the rest of a top-level literal.
    std::string Bare_word() {
        std::size_t start = pos_;
        bool nested = depth_ > 0;
        // At top level str:a,b is one string, with its comma and any spaces at its end. Inside a
        // list it stops at the comma, because another element may follow.
        if (!nested && s_.compare(pos_, 4, "str:") == 0) {
            pos_ = s_.size();
            return s_.substr(start);
        }
        while (pos_ < s_.size() && s_[pos_] != ',' && s_[pos_] != ']') ++pos_;
        // Spaces within the word stay, since one may part a date from its time; those before a
        // comma or bracket are trimmed.
        std::string word = s_.substr(start, pos_ - start);
        while (!word.empty() && (word.back() == ' ' || word.back() == '\t')) word.pop_back();
        return word;
    }

    Variant List(int depth) {
        // Bounds the recursion, and with it the stack, on a long run of opening brackets. The
        // outermost list has depth 0, so 32 levels are read and the 33rd fails.
        if (depth >= Max_depth) Error("arrays nested too deeply");
        ++pos_;
        ++depth_;
        std::vector<Variant> items;
        Skip_spaces();
        index_.push_back(0);
        // Only [] is an empty list. After a comma a value must follow, so [1,] fails in Word on an
        // empty word.
        if (pos_ < s_.size() && s_[pos_] == ']') {
            ++pos_;
        } else {
            for (;; ++index_.back()) {
                items.push_back(Value(depth + 1));
                Skip_spaces();
                if (pos_ < s_.size() && s_[pos_] == ',') {
                    ++pos_;
                    continue;
                }
                if (pos_ < s_.size() && s_[pos_] == ']') {
                    ++pos_;
                    break;
                }
                Error(pos_ < s_.size() ? "expected ',' or ']'" : Unclosed_fault());
            }
        }
        // Skipped when a fault throws, which does no harm as parsing does not resume after one
        // inside a list.
        index_.pop_back();
        --depth_;
        try {
            return Array_of_items(items);
        } catch (const Input_error& e) {
            // Thrown anew so that the message quotes the whole literal, not just the reason.
            Error(e.what());
        }
    }

    Variant Word(const std::string& w) {
        if (w.empty()) Error("a value is missing");
        if (w == "missing") return Variant::Missing();
        if (w == "empty") return Variant();
        if (w == "null") return Variant::Null();
        if (w == "true") return Variant::Bool(true);
        if (w == "false") return Variant::Bool(false);
        // The longest prefix, error, has five letters, so a colon further on starts none: in
        // 2001-12-31T10:30 it stands at 13. An unknown prefix falls through to the tests below.
        if (auto colon = w.find(':'); colon != std::string::npos && colon <= 5) {
            if (auto typed = Typed(w.substr(0, colon), w.substr(colon + 1))) return *typed;
        }
        // Four digits and a hyphen commit the word to being a date, so a bad one is explained as a
        // date and not as a number.
        if (Starts_like_a_date(w)) {
            auto date = Has_date_form(w) ? Parse_invariant_date(To_utf16(w)) : std::nullopt;
            if (!date) Error(Date_fault(w));
            return Variant::Date(*date);
        }
        // Must precede Number to give the date hint for 31.12.2001; 97.25 has a single separator
        // and passes on.
        if (Looks_like_a_date(w)) Error(Date_form);
        return Number(w);
    }

    // A list cut short: most often the shell split a literal with spaces into words.
    std::string Unclosed_fault() const {
        return "the closing ']' is missing; quote a literal with spaces, so that the shell keeps it one word: "
               "'drate=[[97.25, clean, false, yield_annual]]'";
    }

    // Letters first, then letters, digits and the marks labels use: act/365, 30e/360+1.
    static bool Is_label_form(const std::string& w) {
        // The second test shuts out words of digits and signs alone, such as 12-34. A slash or a
        // letter is enough to pass it, so 30/360 may be a label.
        return !w.empty() && std::all_of(w.begin(), w.end(), [](char c) {
            return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '/' || c == '+' || c == '-';
        }) && !std::all_of(w.begin(), w.end(), [](char c) { return Is_digit(c) || c == '-' || c == '+'; });
    }

    static constexpr const char* Date_form = "not a date: use YYYY-MM-DD, or YYYY-MM-DDTHH:MM:SS with a time";

    static bool Starts_like_a_date(const std::string& w) {
        return w.size() > 4 && std::all_of(w.begin(), w.begin() + 4, Is_digit) && w[4] == '-';
    }

    static bool Is_date_separator(char c) { return c == '/' || c == '.' || c == '-'; }

    // Digits parted by two or more of / . - in another order of the fields: 31/12/2001.
    static bool Looks_like_a_date(const std::string& w) {
        return !w.empty() && Is_digit(w.front()) && std::count_if(w.begin(), w.end(), Is_date_separator) >= 2 &&
               std::all_of(w.begin(), w.end(), [](char c) { return Is_digit(c) || Is_date_separator(c); });
    }

    // Why a word that starts as a date is none: a day that does not exist, or another form.
    static std::string Date_fault(const std::string& w) {
        if (!Has_date_form(w)) return Date_form;
        // Has_date_form has established that these positions hold digits, so stoi cannot fail:
        // 2001-02-30 gives 2001, 2 and 30.
        const auto field = [&](std::size_t at, std::size_t length) { return std::stoi(w.substr(at, length)); };
        if (!Is_calendar_day(field(0, 4), field(5, 2), field(8, 2))) return "not a date: no such day in that month";
        return Date_form;
    }

    // YYYY-MM-DD, optionally with THH:MM or THH:MM:SS (a space may stand for the T), all
    // digits; the engine checks the ranges of the fields.
    static bool Has_date_form(const std::string& w) {
        const auto fits = [](char form, char c) {
            return form == 'd' ? Is_digit(c) : form == 'T' ? c == 'T' || c == ' ' : c == form;
        };
        // The sizes are compared first because std::equal is given no end for w and would read
        // past a shorter word.
        for (std::string_view form : {"dddd-dd-dd", "dddd-dd-ddTdd:dd", "dddd-dd-ddTdd:dd:dd"})
            if (w.size() == form.size() && std::equal(form.begin(), form.end(), w.begin(), fits)) return true;
        return false;
    }

    static bool Is_digit(char c) { return c >= '0' && c <= '9'; }

    std::optional<Variant> Typed(const std::string& prefix, const std::string& rest) {
        if (prefix == "str") return Variant::String(To_utf16(rest));
        if (prefix == "i2") return Variant::I2(static_cast<int16_t>(Integer(rest, INT16_MIN, INT16_MAX)));
        if (prefix == "i4") return Variant::I4(static_cast<int32_t>(Integer(rest, INT32_MIN, INT32_MAX)));
        // The upper limit is the unsigned one, so a code may be typed either way: 4294967295 and
        // -1 give the same 32 bits.
        if (prefix == "error") return Variant::Error(static_cast<int32_t>(Integer(rest, INT32_MIN, UINT32_MAX)));
        if (prefix == "r4") {
            const double x = Real(rest);
            // Tested before the cast, because converting a double beyond the range of float is
            // undefined.
            if (!Fits_single(x)) Error("number too large for a single");
            return Variant::R4(static_cast<float>(x));
        }
        if (prefix == "r8") return Variant::R8(Real(rest));
        if (prefix == "date") {
            double serial = Real(rest);
            // The upper bound lies one day on and is excluded, so that times on the last day, such
            // as Max_serial_date + 0.5, are accepted.
            if (serial < Min_serial_date || serial >= Max_serial_date + 1) Error("date outside 100..9999");
            return Variant::Date(serial);
        }
        return std::nullopt;
    }

    int64_t Integer(const std::string& w, int64_t low, int64_t high) const {
        int64_t value = 0;
        auto [end, ec] = std::from_chars(w.data(), w.data() + w.size(), value);
        // from_chars stops at the first character it cannot use, so end must reach the end of the
        // word: 12x is refused. Overflow of 64 bits shows in ec.
        if (w.empty() || ec != std::errc() || end != w.data() + w.size() || value < low || value > high)
            Error("not an integer in range");
        return value;
    }

    double Real(const std::string& w) const {
        auto value = Parse_invariant_number(To_utf16(w));
        if (!value) Error("not a number");
        if (!std::isfinite(*value)) Error("number too large for a double");
        return *value;
    }

    Variant Number(const std::string& w) {
        int64_t value = 0;
        auto [end, ec] = std::from_chars(w.data(), w.data() + w.size(), value);
        // 97.25 stops at the point and a whole number beyond 64 bits sets ec; both are then read
        // as doubles.
        if (ec == std::errc() && end == w.data() + w.size()) return Narrowest_integer(value);
        return Variant::R8(Real(w));
    }

    const std::string& s_;
    const Word_meaning& labels_;
    std::size_t pos_ = 0;
    int depth_ = 0;
    std::vector<std::size_t> index_;  // of the value being read in each enclosing list
};

}  // namespace

Variant Parse_literal(const std::string& text, const Word_meaning& labels) {
    return Literal_parser(text, labels).Parse();
}

Variant Array_of_items(const std::vector<Variant>& items) {
    // The items become table rows only if each is a one-dimensional array: [[1,2],[3,4]] is a 2 by
    // 2 table, while [[1,2],3] is a list of two elements, the first an array.
    const bool rows = !items.empty() && std::all_of(items.begin(), items.end(), [](const Variant& v) {
        return v.Is_array() && v.array().rank() == 1;
    });
    if (!rows) {
        // Lists count from 0, so an empty one has the bounds 0 to -1.
        Variant_array a({{0, static_cast<int32_t>(items.size()) - 1}});
        a.cells() = items;
        return Variant::Array(std::move(a));
    }
    const std::size_t columns = items.front().array().cells().size();
    for (const auto& row : items)
        if (row.array().cells().size() != columns) throw Input_error("rows of different lengths");
    Variant_array a = Make_table(static_cast<int32_t>(items.size()), static_cast<int32_t>(columns));
    for (std::size_t r = 0; r < items.size(); ++r) Set_table_row(a, r, items[r].array().cells());
    return Variant::Array(std::move(a));
}

bool Is_calendar_day(int32_t year, int32_t month, int32_t day) {
    if (year < 100 || year > 9999 || month < 1 || month > 12 || day < 1 || day > 31) return false;
    // Turns the day into a serial and back; a day past the end of its month comes back as a
    // different one. With days up to 31 such a shift changes the month, so the year needs no
    // comparison.
    const Civil_date civil = Civil_from_serial(static_cast<double>(Serial_from_civil(year, month, day)));
    return civil.month == month && civil.day == day;
}

// row counts from 0, the table's indexes from 1. There must be no more cells than columns; a
// shorter row leaves the remaining cells as they were.
void Set_table_row(Variant_array& table, std::size_t row, const std::vector<Variant>& cells) {
    for (std::size_t column = 0; column < cells.size(); ++column)
        table.at({static_cast<int32_t>(row + 1), static_cast<int32_t>(column + 1)}) = cells[column];
}

std::vector<std::string> Parted_by_commas(std::string_view text) {
    std::vector<std::string> parts;
    for (std::size_t start = 0; start <= text.size();) {
        // Without a further comma this is the text's size, so start moves past it and the loop
        // ends.
        const std::size_t comma = std::min(text.find(',', start), text.size());
        std::string_view part = text.substr(start, comma - start);
        start = comma + 1;
        const auto first = part.find_first_not_of(" \t");
        // Blank parts are dropped: "a, ,b," gives a and b.
        if (first == std::string_view::npos) continue;
        parts.emplace_back(part.substr(first, part.find_last_not_of(" \t") - first + 1));
    }
    return parts;
}

}  // namespace fendrel
