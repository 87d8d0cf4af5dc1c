/*
 * Builds help text from the table of meanings in two layouts. Method_help puts one method on a
 * single line with its codes inline, while Help_document lists the methods and then each code
 * table once. Both share Parameter_line and Code_values, which leave line breaks and punctuation
 * to the caller.
 */
#include "help_text.h"

namespace fendrel {

namespace {

// between goes only between entries: with "; " two codes read "A: x; B: y".
std::string Code_values(const Code_table& table, std::string_view between) {
    std::string text;
    for (const Code_meaning& code : table.values) {
        if (!text.empty()) text += between;
        text += std::string(code.value) + ": " + std::string(code.meaning);
    }
    return text;
}

std::string Parameter_line(const Parameter_meaning& parameter) {
    return std::string(parameter.name) + " (" + std::string(parameter.unit) + "): " + std::string(parameter.description);
}

}  // namespace

std::string Method_help(const Method_meaning& method) {
    std::string text = std::string(method.description) + ". Returns " + std::string(method.result) + ". Parameters: ";
    for (std::size_t i = 0; i < method.params.size(); ++i)
        text += (i ? "; " : "") + Parameter_line(method.params[i]);
    text += ".";
    // A parameter without codes, or whose table is not found, adds nothing.
    for (const Parameter_meaning& parameter : method.params)
        if (const Code_table* table = parameter.codes.empty() ? nullptr : Find_code_table(parameter.codes))
            text += " Codes of " + std::string(parameter.name) + ": " + Code_values(*table, "; ") + ".";
    return text;
}

std::string Help_document() {
    std::string text;
    for (const Method_meaning& method : Method_meanings()) {
        text += std::string(method.name) + "\n  " + std::string(method.description) + ".\n  Returns " +
                std::string(method.result) + ".\n";
        for (const Parameter_meaning& parameter : method.params) text += "    " + Parameter_line(parameter) + "\n";
        text += "\n";
    }
    for (const Code_table& table : Code_tables()) {
        // The separator indents each later value; the spaces after the title do so for the first.
        text += std::string(table.name) + ": " + std::string(table.title) + "\n    " + Code_values(table, "\n    ") +
                "\n";
        if (!table.note.empty()) text += "  " + std::string(table.note) + "\n";
        text += "\n";
    }
    return text;
}

}  // namespace fendrel
