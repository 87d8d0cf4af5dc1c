// Output of a call's result as a table or as CSV.
#include "cashflow_output.h"

#include "key_figures.h"

namespace fendrel {

namespace {

// Cashflow's table: three columns from 1.
bool Is_cashflow_table(const Method_entry& method, const Variant& v) {
    return method.name == "Cashflow" && v.Is_array() && v.array().rank() == 2 && v.array().bounds()[1].lower == 1 &&
           v.array().bounds()[1].upper == 3;
}

// The rows of the cash-flow table, each cell as `cell` writes it.
template <class Cell_text>
Lines Cashflow_rows(const Variant_array& a, Cell_text cell) {
    Lines lines;
    for (int64_t row = a.bounds()[0].lower; row <= a.bounds()[0].upper; ++row) {
        const auto r = static_cast<int32_t>(row);  // counted in 64 bits: a bound may be the largest index
        lines.push_back({cell(a.at({r, 1})), cell(a.at({r, 2})), cell(a.at({r, 3}))});
    }
    return lines;
}

// What a figure's line of the human output says it is: its meaning, or its return type or
// place where there is none.
std::string Figure_meaning(const Figure_value& f, std::size_t place) {
    if (f.figure) return std::string(f.figure->meaning);
    if (f.return_type >= 0) return "return type " + std::to_string(f.return_type) + " (no figure)";
    return "figure " + std::to_string(place);
}

// One line per key figure: the meaning of the figure its return type asks for, its value.
std::string Figure_lines(const std::vector<Figure_value>& figures) {
    Lines lines;
    for (std::size_t i = 0; i < figures.size(); ++i)
        lines.push_back({Figure_meaning(figures[i], i + 1), Format_table_cell(figures[i].value)});
    return Aligned(lines, 1);
}

// The text of a CSV field, before any quoting.
std::string Csv_text(const Variant& v) {
    switch (v.kind()) {
    case Kind::Empty: return "";
    case Kind::R4:
    case Kind::R8: return Format_double(Without_negative_zero(To_double(v)));
    case Kind::String: return To_utf8(v.text());
    default: return Format_literal(v);
    }
}

std::string Csv(const Lines& lines) {
    std::string out;
    for (const auto& line : lines) {
        for (std::size_t c = 0; c < line.size(); ++c) out += (c ? "," : "") + line[c];
        out += '\n';
    }
    return out;
}

}  // namespace

double Without_negative_zero(double x) { return x == 0 ? 0.0 : x; }

std::string Format_table_cell(const Variant& v) {
    if (v.kind() == Kind::R8) return Format_literal(Variant::R8(Without_negative_zero(v.r8())));
    if (v.kind() == Kind::R4 && v.r4() == 0) return Format_literal(Variant::R4(0.0F));
    return Format_literal(v);
}

std::string Csv_quoted(std::string_view text) {
    if (text.find_first_of(",\"\n\r") == std::string::npos) return std::string(text);
    std::string quoted = "\"";
    for (char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

std::string Csv_field(const Variant& v) { return Csv_quoted(Csv_text(v)); }

std::optional<Lines> Cashflow_csv_rows(const Method_entry& method, const Variant& result) {
    if (!Is_cashflow_table(method, result)) return std::nullopt;
    return Cashflow_rows(result.array(), Csv_field);
}

std::string Format_table_result(const Method_entry& method, const Variant& result, const std::vector<Variant>& args) {
    if (Is_cashflow_table(method, result)) {
        Lines lines{Cashflow_columns};
        for (auto& row : Cashflow_rows(result.array(), Format_table_cell)) lines.push_back(std::move(row));
        return Aligned(lines, 1);
    }
    if (const auto figures = Key_figures(method, result, args)) return Figure_lines(*figures);
    return Format_result(result);
}

std::string Format_csv_result(const Method_entry& method, const Variant& result, const std::vector<Variant>& args) {
    if (auto rows = Cashflow_csv_rows(method, result)) {
        Lines lines{Cashflow_columns};
        for (auto& row : *rows) lines.push_back(std::move(row));
        return Csv(lines);
    }
    if (const auto figures = Key_figures(method, result, args)) {
        Lines lines{{"figure", "value"}};
        for (const Figure_value& f : *figures)
            if (f.figure) lines.push_back({std::string(f.figure->label), Csv_field(f.value)});
        return Csv(lines);
    }
    return Csv({{"result"}, {Csv_field(result)}});
}

}  // namespace fendrel
