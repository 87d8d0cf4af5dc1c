#include "labels.h"

#include <algorithm>

namespace fendrel {

namespace {

// Columns of a request row, from 0, that take codes: the driving type, then the return types
// (from column 3; in margin mode the two reference rates there are numbers, which no label
// names).
constexpr std::size_t Driving_type_column = 1;
constexpr std::size_t First_return_type_column = 3;

// More labels than this are left to fendrel codes to list.
constexpr std::size_t Labels_listed = 8;

std::string Label_list(const Code_table& table) {
    const std::vector<std::string_view> labels = Code_labels(table);
    if (labels.size() > Labels_listed) return "fendrel codes " + std::string(table.name) + " lists them";
    std::string list;
    for (std::string_view label : labels) list.append(list.empty() ? "" : ", ").append(label);
    return list;
}

// The words that mean yes and no in other programs.
bool Is_yes_or_no(std::string word) {
    std::transform(word.begin(), word.end(), word.begin(), [](unsigned char c) { return std::tolower(c); });
    for (std::string_view yes_no : {"yes", "no", "y", "n", "on", "off"})
        if (word == yes_no) return true;
    return false;
}

// What a parameter of that unit takes, said after a literal that is none.
std::string What_it_takes(std::string_view unit, const std::string& text) {
    if (unit == Unit::Flag && Is_yes_or_no(text)) return "; a flag is true or false";
    if (unit == Unit::Text) return "; text is written in quotes ('\"" + Quoted_input(text) + "\"') or as str:TEXT";
    return "";
}

}  // namespace

std::optional<Variant> Code_labelled(const Code_table& table, std::string_view label) {
    const std::optional<std::string_view> value = Code_value_labelled(table, label);
    if (!value) return std::nullopt;
    return Parse_literal(std::string(*value));
}

Word_meaning Labels_of(const Code_table& table) {
    // The labels are looked up only for a word that is no literal.
    return [&table](const std::string& word, const std::vector<std::size_t>& index) -> std::optional<Variant> {
        const std::vector<std::string_view> labels = Code_labels(table);
        if (!index.empty() || labels.empty()) return std::nullopt;
        if (auto code = Code_labelled(table, word)) return code;
        throw Input_error("bad literal '" + Quoted_input(word) + "': not a number, nor a label of " +
                          std::string(table.name) + " (" + Label_list(table) + ")" + Did_you_mean(word, labels));
    };
}

namespace {

// The request row drate: labels of driving types and return types in their columns.
Word_meaning Request_labels() {
    return [](const std::string& word, const std::vector<std::size_t>& index) -> std::optional<Variant> {
        if (index.size() != 2 || index[0] != 0) return std::nullopt;
        const std::size_t column = index[1];
        if (column != Driving_type_column && column < First_return_type_column) return std::nullopt;
        const Code_table& table = *Find_code_table(column == Driving_type_column ? "driving_type" : "return_type");
        return Labels_of(table)(word, {});
    };
}

Word_meaning Parameter_labels(const Parameter_meaning& parameter) {
    if (parameter.codes.empty()) return {};
    if (parameter.codes == "drate") return Request_labels();
    return Labels_of(*Find_code_table(parameter.codes));
}

}  // namespace

const Code_table* Labelled_codes(const Method_entry& method, std::size_t parameter) {
    const Method_meaning* meaning = Find_method_meaning(method.name);
    const std::string_view codes = meaning ? meaning->params[parameter].codes : std::string_view();
    const Code_table* table = codes.empty() ? nullptr : Find_code_table(codes);
    return table && !Code_labels(*table).empty() ? table : nullptr;
}

Argument_reader::Argument_reader(const Method_entry& method) {
    const Method_meaning* meaning = Find_method_meaning(method.name);
    for (std::size_t i = 0; i < method.params.size(); ++i) {
        Reading reading{std::string(method.params[i].name), {}, {}};
        if (meaning) {
            reading.unit = meaning->params[i].unit;
            reading.labels = Parameter_labels(meaning->params[i]);
        }
        readings_.push_back(std::move(reading));
    }
}

Variant Argument_reader::Read(std::size_t parameter, const std::string& text) const {
    const Reading& reading = readings_[parameter];
    try {
        return Parse_literal(text, reading.labels);
    } catch (const Input_error& e) {
        throw Input_error(reading.name + ": " + e.what() + What_it_takes(reading.unit, text));
    }
}

}  // namespace fendrel
