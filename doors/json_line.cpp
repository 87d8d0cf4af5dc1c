// One line of JSON text read into a DOM, with its faults told in our own words.
#include <algorithm>

#include "variant_text.h"

namespace fendrel {

using nlohmann::json;

namespace {

// Builds the DOM as nlohmann-json's own parser does, stopping at nesting deeper than the
// limit and noting where the text stops being JSON.
class Dom_builder : public json::json_sax_t {
public:
    explicit Dom_builder(std::size_t max_depth) : max_depth_(max_depth) {}

    bool null() override { return Put(nullptr); }
    bool boolean(bool value) override { return Put(value); }
    bool number_integer(number_integer_t value) override { return Put(value); }
    bool number_unsigned(number_unsigned_t value) override { return Put(value); }
    bool number_float(number_float_t value, const string_t&) override { return Put(value); }
    bool string(string_t& value) override { return Put(std::move(value)); }
    bool binary(binary_t&) override { return false; }  // not part of JSON text
    bool start_object(std::size_t) override { return Open(json::object()); }
    bool key(string_t& name) override {
        if (Too_deep()) return false;
        slot_ = &(*open_.back())[name];
        return true;
    }
    bool end_object() override { return Close(); }
    bool start_array(std::size_t) override { return Open(json::array()); }
    bool end_array() override { return Close(); }
    bool parse_error(std::size_t position, const std::string&, const json::exception& e) override {
        error_position_ = position;
        number_overflow_ = e.id == Number_overflow;
        return false;
    }

    json& root() { return root_; }
    bool too_deep() const { return too_deep_; }
    std::size_t error_position() const { return error_position_; }  // of the last byte read, from 1
    bool number_overflow() const { return number_overflow_; }

private:
    static constexpr int Number_overflow = 406;

    // Nothing opens or sits inside more than max_depth open lists and objects.
    bool Too_deep() {
        too_deep_ = too_deep_ || open_.size() > max_depth_;
        return too_deep_;
    }

    json* Place(json value) {
        if (open_.empty()) return &(root_ = std::move(value));
        json& parent = *open_.back();
        if (parent.is_array()) return &parent.emplace_back(std::move(value));
        return &(*slot_ = std::move(value));
    }

    bool Put(json value) {
        if (Too_deep()) return false;
        Place(std::move(value));
        return true;
    }

    bool Open(json container) {
        if (Too_deep()) return false;
        open_.push_back(Place(std::move(container)));
        return true;
    }

    bool Close() {
        open_.pop_back();
        return true;
    }

    std::size_t max_depth_;
    json root_;
    std::vector<json*> open_;  // the lists and objects not closed yet, outermost first
    json* slot_ = nullptr;     // the value of the key just read
    bool too_deep_ = false;
    std::size_t error_position_ = 0;
    bool number_overflow_ = false;
};

// The token that holds the byte at `index`: a string with its quotes, a run of characters up
// to a delimiter, or one delimiter. The text before a fault was read as JSON, so its tokens
// are found the way the parser found them.
std::pair<std::size_t, std::size_t> Token_at(const std::string& line, std::size_t index) {
    constexpr std::string_view delimiters = "[]{}:,\" \t\r\n";
    std::size_t start = 0, end = 0;
    while (end <= index) {
        start = end;
        if (line[start] == '"') {
            for (end = start + 1; end < line.size() && line[end] != '"';) end += line[end] == '\\' ? 2 : 1;
            end = std::min(end + 1, line.size());
        } else if (delimiters.find(line[start]) != std::string_view::npos) {
            end = start + 1;
        } else {
            for (end = start + 1; end < line.size() && delimiters.find(line[end]) == std::string_view::npos;) ++end;
        }
    }
    return {start, end};
}

// A token as the reason shows it: its first characters, escaped.
std::string Excerpt(const std::string& line, std::size_t start, std::size_t end) {
    constexpr std::size_t Longest = 24;
    return Quoted_input(std::string_view(line).substr(start, end - start), Longest);
}

std::string Not_json(const std::string& line, const Dom_builder& builder) {
    const std::size_t position = builder.error_position();
    if (position > line.size())
        return "not valid JSON after byte " + std::to_string(line.size()) + ": the line ends before the value is complete";
    auto [start, end] = Token_at(line, position == 0 ? 0 : position - 1);
    const std::string at = " at byte " + std::to_string(start + 1) + ": ";
    if (builder.number_overflow()) return "number too large for a double" + at + Excerpt(line, start, end);
    return "not valid JSON" + at + "unexpected '" + Excerpt(line, start, end) + "'";
}

}  // namespace

json Parse_json_line(const std::string& line, std::size_t max_depth) {
    if (auto bad = Invalid_utf8_at(line); bad != std::string::npos)
        throw Input_error("invalid UTF-8 at byte " + std::to_string(bad + 1));
    Dom_builder builder(max_depth);
    if (json::sax_parse(line, &builder)) return std::move(builder.root());
    if (builder.too_deep()) throw Input_error("request nested too deeply");
    throw Input_error(Not_json(line, builder));
}

}  // namespace fendrel
