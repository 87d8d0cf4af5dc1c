// The lists, the help of a method, the code tables and the Markdown reference, each made
// from the dispatch table and the table of meanings.
#include "reference.h"

#include <sstream>

#include "portfolio.h"
#include "variant_text.h"

namespace fendrel {

namespace {

// The cast shows a negative id as its 32-bit pattern: -1 becomes 0xffffffff. Small ids are not
// padded, so 10 becomes 0xa.
std::string Hex(int32_t id) {
    std::ostringstream s;
    s << "0x" << std::hex << static_cast<uint32_t>(id);
    return s.str();
}

// The short form for the list of methods. A variant has no type mark, and brackets mean optional:
// an optional date x passed by value gives "[x: date (by value)]".
std::string Describe(const Parameter& p) {
    std::string s(p.name);
    if (p.type == Param_type::Date) s += ": date";
    if (p.type == Param_type::Int16) s += ": i2";
    if (p.by_value) s += " (by value)";
    return p.optional ? "[" + s + "]" : s;
}

std::string Passing(const Parameter& p) { return p.by_value ? "by value" : "by reference"; }

std::string Type(const Parameter& p) {
    // There is no default case, so a compiler that warns about unhandled enumerators can point
    // here when a type is added. Until it has a case, such a type would be shown as a variant.
    switch (p.type) {
    case Param_type::Date: return "date";
    case Param_type::Int16: return "16-bit integer";
    case Param_type::Variant: break;
    }
    return "variant";
}

std::string Presence(const Parameter& p) { return p.optional ? "optional" : "required"; }

// Required or optional, its type and its passing: "required, date, by reference".
std::string Kind_of(const Parameter& p) { return Presence(p) + ", " + Type(p) + ", " + Passing(p); }

// The lookup is not checked: a method in the dispatch table needs an entry of the same name in the
// table of meanings, so the two must be changed together.
const Method_meaning& Meaning_of(const Method_entry& method) { return *Find_method_meaning(method.name); }

// The description of a parameter, with the code table it takes.
std::string Described(const Parameter_meaning& p) {
    return std::string(p.description) + (p.codes.empty() ? "" : " (fendrel codes " + std::string(p.codes) + ")");
}

// The values of a code table, as lines indented by `indent`: the value, its label, a key
// figure's unit, the meaning; then the note.
std::string Code_lines(const Code_table& table, const std::string& indent) {
    Lines lines;
    for (const Code_meaning& code : table.values) {
        lines.push_back({indent + std::string(code.value), std::string(code.label)});
        // In return_type a figure without a unit still gets an empty cell, which keeps its meaning
        // in the fourth column with the others. Elsewhere the cell is added just for values that
        // have a unit, so tables without units show no gap.
        if (!code.unit.empty() || table.name == "return_type") lines.back().push_back(std::string(code.unit));
        lines.back().push_back(std::string(code.meaning));
    }
    // Four is the most cells a line can have here: value, label, unit and meaning.
    std::string text = Aligned(lines, 4);
    if (!table.note.empty()) text += indent + std::string(table.note) + "\n";
    return text;
}

// The parts one after another; appended, which GCC 12 does not mistake for an overlapping
// copy as it does some chains of + on strings.
std::string Joined(std::initializer_list<std::string_view> parts) {
    std::string text;
    for (std::string_view part : parts) text.append(part);
    return text;
}

std::string Markdown_method(const Method_entry& method) {
    const Method_meaning& meaning = Meaning_of(method);
    // Joined takes views, and the string made by Hex lives until the end of the full expression,
    // by which time its text has been copied.
    std::string text = Joined({"#### `", method.name, "` (", Hex(method.dispid), ")\n\n", meaning.description,
                               ". Result: ", meaning.result, ".\n\n| parameter | kind | unit | meaning |\n",
                               "|---|---|---|---|\n"});
    // Parameters and their meanings are paired by index, here and in the lists below, so both
    // tables must hold them in the same order and number.
    for (std::size_t i = 0; i < method.params.size(); ++i) {
        const Parameter& p = method.params[i];
        const Parameter_meaning& pm = meaning.params[i];
        const std::string codes = pm.codes.empty() ? "" : Joined({" (codes: `", pm.codes, "`)"});
        text += Joined({"| `", p.name, "` | ", Kind_of(p), " | ", pm.unit, " | ", pm.description, codes, " |\n"});
    }
    return text + "\n";
}

std::string Markdown_code_table(const Code_table& table) {
    // A first pass finds out which columns the table needs, because in Markdown the heading, the
    // rule below it and the rows must agree in their cells. With labels and no units the rule is
    // "|---|---|---|", for value, label and meaning.
    bool labelled = false, with_units = false;
    for (const Code_meaning& code : table.values) {
        labelled = labelled || !code.label.empty();
        with_units = with_units || !code.unit.empty();
    }
    std::string head = std::string("| value |") + (labelled ? " label |" : "") + (with_units ? " unit |" : "") +
                       " meaning |\n|---|" + (labelled ? "---|" : "") + (with_units ? "---|" : "") + "---|\n";
    std::string text = Joined({"#### `", table.name, "`: ", table.title, "\n\n", head});
    for (const Code_meaning& code : table.values) {
        const std::string label = code.label.empty() ? "" : Joined({"`", code.label, "`"});
        // In a table with labels, a value that has none still gets an empty cell, or its meaning
        // would slip into the label column; units work the same way.
        text += Joined({"| ", code.value, " | ", labelled ? label + " | " : "",
                        with_units ? std::string(code.unit) + " | " : "", code.meaning, " |\n"});
    }
    // The newline in front makes a blank line, which ends the Markdown table; without it the note
    // would be read as one more row.
    if (!table.note.empty()) text += Joined({"\n", table.note, "\n"});
    return text + "\n";
}

}  // namespace

std::string Method_list() {
    std::string text;
    // One line a method, in the order of the dispatch table: the id in hexadecimal, the name and
    // the parameters in Describe's short form.
    for (const auto& m : Method_table()) {
        text += Hex(m.dispid) + "  " + std::string(m.name) + "(";
        for (std::size_t i = 0; i < m.params.size(); ++i) text += (i ? ", " : "") + Describe(m.params[i]);
        text += ")\n";
    }
    return text;
}

std::string Parameter_list(const Method_entry& method) {
    const Method_meaning& meaning = Meaning_of(method);
    Lines lines;
    for (std::size_t i = 0; i < method.params.size(); ++i) {
        const Parameter& p = method.params[i];
        // Six cells a line, the number given to Aligned below; a cell added here needs that number
        // raised.
        lines.push_back({std::string(p.name), Passing(p), Type(p), Presence(p), std::string(meaning.params[i].unit),
                         Described(meaning.params[i])});
    }
    return Aligned(lines, 6);
}

std::string Method_help(const Method_entry& method) {
    const Method_meaning& meaning = Meaning_of(method);
    std::string text = Joined({method.name, ": ", meaning.description, "\nResult: ", meaning.result,
                               "\n\nusage: fendrel call [--format table|json|csv] ", method.name,
                               " ARG...\n\nParameters, by position in this order or as NAME=VALUE:\n"});
    for (std::size_t i = 0; i < method.params.size(); ++i) {
        const Parameter& p = method.params[i];
        const Parameter_meaning& pm = meaning.params[i];
        text += Joined({"  ", p.name, "  (", Kind_of(p), "; unit: ", pm.unit, ")\n      ", pm.description, "\n"});
        // The values are printed in full under the parameter, indented two columns deeper than its
        // description. The lookup is not checked, so a codes name in the meanings must be that of
        // an existing table.
        if (!pm.codes.empty()) text += Code_lines(*Find_code_table(pm.codes), "        ");
    }
    return text;
}

std::string Code_table_list() {
    Lines lines;
    for (const Code_table& table : Code_tables()) lines.push_back({std::string(table.name), std::string(table.title)});
    return Aligned(lines, 2);
}

std::string Code_table_text(const Code_table& table) {
    return std::string(table.name) + ": " + std::string(table.title) + "\n" + Code_lines(table, "  ");
}

const Code_table& Code_table_named(const std::string& name) {
    if (const Code_table* table = Find_code_table(name)) return *table;
    // codes also accepts a parameter that takes a table, so the suggestion is sought among those
    // names too. A parameter shared by several methods enters the list more than once.
    std::vector<std::string_view> names;
    for (const Code_table& table : Code_tables()) names.push_back(table.name);
    for (const Method_meaning& method : Method_meanings())
        for (const Parameter_meaning& p : method.params)
            if (!p.codes.empty()) names.push_back(p.name);
    throw Usage_error("no code table " + Quoted_input(name) + Did_you_mean(name, names) + " (fendrel codes lists them)");
}

std::string Value_words_help() {
    // The words are taken from Cashflow's own entry and from the portfolio's columns, so this help
    // follows both tables. It is built with the command line at each start of the program,
    // whatever the command, and needs Cashflow in the dispatch table.
    const Method_entry& cashflow = *Find_method("Cashflow");
    std::string parameters;
    for (const Parameter& p : cashflow.params) parameters.append(parameters.empty() ? "" : ", ").append(p.name);
    Lines lines;
    // id is left out because it merely labels a row of a portfolio and is no word of fendrel
    // value.
    for (const Portfolio::Own_column& column : Portfolio::Own_columns)
        if (column.kind != Portfolio::Column_kind::Id)
            lines.push_back({"  " + std::string(column.name), std::string(column.meaning)});
    return Joined(
        {"Words, NAME=VALUE, in any order; the columns of fendrel portfolio are the same:\n  Cashflow's "
         "parameters (fendrel help Cashflow): ",
         parameters, "\n", Aligned(lines, 2),
         "Values are literals as call takes them; a code may be given by its label (btype=bullet,\n"
         "cal_conv=act/365, bus_day_con=modified_following; fendrel codes NAME lists them).\n"
         "Without a price: the cash flows. With one: the key figures, by default ",
         Joined(Default_figures, ", "),
         ";\naccrued_interest, minus the interest of the table's first row, is one too.\n"
         "Prices are per 100 nominal whatever face_val; amounts (price "
         "changes, horizon_value) are for the\nholding of face_val.\n"});
}

std::string Markdown_reference() {
    std::string text = "### Methods\n\n";
    for (const Method_entry& method : Method_table()) text += Markdown_method(method);
    text += "### Codes\n\n";
    for (const Code_table& table : Code_tables()) text += Markdown_code_table(table);
    // Each method and code table ends with a blank line to part it from the next heading, so the
    // text closes with two newlines and one is dropped.
    text.pop_back();  // one newline at the end
    return text;
}

}  // namespace fendrel
