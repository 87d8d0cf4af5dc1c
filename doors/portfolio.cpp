#include "portfolio.h"

#include <algorithm>
#include <iterator>

#include "cashflow_output.h"
#include "fendrel/meanings.h"
#include "key_figures.h"

namespace fendrel {

namespace {

constexpr std::string_view Id_column = "id";
constexpr std::string_view Price_column = "price";
constexpr std::string_view Price_type_column = "price_type";
constexpr std::string_view Figures_column = "figures";
constexpr std::string_view Request_parameter = "drate";
constexpr std::string_view Bond_type_parameter = "btype";

constexpr std::string_view Default_price_type = "clean";
constexpr std::string_view Driving_types = "driving_type";  // the code table that names the price types

const std::vector<std::string> Error_columns = {"error_number", "error_description", "messages"};
constexpr std::string_view Message_separator = "; ";

std::string_view Trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

bool Is_known_figure(std::string_view label) {
    const std::vector<std::string_view> labels = Figure_labels();
    return std::find(labels.begin(), labels.end(), label) != labels.end();
}

// A bond type that cannot be compared is left for the call to refuse.
bool Is_margin_argument(const Variant& btype) {
    try {
        return !btype.Is_missing() && Is_margin_bond(btype);
    } catch (const Automation_error&) {
        return false;
    }
}

// One line of output: the id, the cells between (CSV fields already), then the error columns.
void Write_line(std::string& out, std::string_view id, const std::vector<std::string>& cells,
                std::string_view error_number, std::string_view description, std::string_view messages) {
    out += Csv_quoted(id);
    for (const std::string& cell : cells) out.append(",").append(cell);
    out.append(",").append(error_number);
    out.append(",").append(Csv_quoted(description));
    out.append(",").append(Csv_quoted(messages));
    out += '\n';
}

// The line of a call's outcome: its automation error, if it failed, in the error columns.
void Write_outcome_line(std::string& out, std::string_view id, const std::vector<std::string>& cells,
                        const Call_outcome& outcome, std::string_view messages) {
    const std::string number = outcome.error ? std::to_string(outcome.error->number()) : "";
    Write_line(out, id, cells, number, outcome.error ? outcome.error->what() : "", messages);
}

}  // namespace

std::string Joined(const std::vector<std::string>& texts, std::string_view separator) {
    std::string joined;
    for (std::size_t i = 0; i < texts.size(); ++i) joined.append(i ? separator : "").append(texts[i]);
    return joined;
}

std::vector<std::string> Figure_list(std::string_view text) {
    std::vector<std::string> labels;
    for (std::size_t start = 0; start <= text.size();) {
        const std::size_t comma = std::min(text.find(',', start), text.size());
        const std::string_view label = Trimmed(text.substr(start, comma - start));
        if (!label.empty()) labels.emplace_back(label);
        start = comma + 1;
    }
    return labels;
}

// --- The header ---------------------------------------------------------------------

Portfolio::Portfolio(const std::vector<std::string>& header, const std::optional<std::vector<std::string>>& figures)
    : method_(*Find_method("Cashflow")),
      request_(Parameter_index(method_, Request_parameter)),
      btype_(Parameter_index(method_, Bond_type_parameter)) {
    for (const std::string& name : header) columns_.push_back(Column_named(name));
    for (std::size_t c = columns_.size(); c-- > 0;) place_of_[static_cast<std::size_t>(columns_[c].kind)] = c;
    Check_columns(header);
    values_figures_ =
        Column_of(Column_kind::Price) || std::any_of(columns_.begin(), columns_.end(), [&](const Column& c) {
            return c.kind == Column_kind::Parameter && c.parameter == request_;
        });
    if (!values_figures_ && figures) throw Usage_error("--figures needs a price or drate column");
    for (const std::string& label : figures.value_or(Default_figures)) Add_figure_column(label);
    if (values_figures_ && figure_columns_.empty()) throw Usage_error("--figures names no figure");
    for (const Code_meaning& code : Find_code_table(Driving_types)->values)
        if (!code.label.empty()) price_types_.emplace_back(code.label, *Driving_type_named(code.label));
}

const std::pair<std::string_view, Portfolio::Column_kind> Portfolio::Own_columns[] = {
    {Id_column, Column_kind::Id},
    {Price_column, Column_kind::Price},
    {Price_type_column, Column_kind::Price_type},
    {Figures_column, Column_kind::Figures}};

std::size_t Portfolio::Max_columns() { return Find_method("Cashflow")->params.size() + std::size(Own_columns); }

std::string Portfolio::Cell_too_long_reason() {
    return "a cell longer than " + std::to_string(Max_cell_bytes) + " bytes";
}

void Portfolio::Add_figure_column(const std::string& label) {
    if (!Is_known_figure(label)) {
        const std::vector<std::string_view> labels = Figure_labels();
        throw Usage_error("no key figure is labelled " + Quoted_input(label) + Did_you_mean(label, labels));
    }
    if (std::any_of(figure_columns_.begin(), figure_columns_.end(),
                    [&](const Figure_column& f) { return f.label == label; }))
        throw Usage_error("figure " + Quoted_input(label) + " named twice");
    figure_columns_.push_back({label, Return_type_labelled(label, false)});
}

Portfolio::Column Portfolio::Column_named(const std::string& name) const {
    if (name.empty()) throw Usage_error("a column of the header has no name");
    std::vector<std::string_view> names;
    for (const auto& [column, kind] : Own_columns) {
        if (Same_name(column, name)) return {kind, 0};
        names.push_back(column);
    }
    for (std::size_t i = 0; i < method_.params.size(); ++i) {
        if (Same_name(method_.params[i].name, name)) return {Column_kind::Parameter, i};
        names.push_back(method_.params[i].name);
    }
    throw Usage_error("unknown column " + Quoted_input(name) + Did_you_mean(name, names));
}

void Portfolio::Check_columns(const std::vector<std::string>& header) const {
    for (std::size_t i = 0; i < columns_.size(); ++i)
        for (std::size_t j = 0; j < i; ++j)
            if (columns_[i].kind == columns_[j].kind && columns_[i].parameter == columns_[j].parameter)
                throw Usage_error("column " + Quoted_input(header[i]) + " given twice");
    if (!Column_of(Column_kind::Price))
        for (const Column_kind kind : {Column_kind::Price_type, Column_kind::Figures})
            if (Column_of(kind))
                throw Usage_error(std::string("column ") +
                                  std::string(kind == Column_kind::Figures ? Figures_column : Price_type_column) +
                                  " needs a price column");
}

std::optional<std::size_t> Portfolio::Column_of(Column_kind kind) const {
    return place_of_[static_cast<std::size_t>(kind)];
}

std::string Portfolio::Output_header() const {
    std::vector<std::string> middle;
    if (values_figures_)
        for (const Figure_column& f : figure_columns_) middle.push_back(f.label);
    else
        middle = Cashflow_columns;
    std::string line(Id_column);
    for (const std::string& column : middle) line.append(",").append(column);
    for (const std::string& column : Error_columns) line.append(",").append(column);
    return line + "\n";
}

// --- A row's call -------------------------------------------------------------------

// The figure columns a row asks for: those its figures cell names, or all of them.
std::vector<std::size_t> Portfolio::Row_figures(const std::string& cell) const {
    std::vector<std::size_t> wanted;
    const std::vector<std::string> labels = Figure_list(cell);
    if (labels.empty()) {
        for (std::size_t i = 0; i < figure_columns_.size(); ++i) wanted.push_back(i);
        return wanted;
    }
    for (const std::string& label : labels) {
        const auto found = std::find_if(figure_columns_.begin(), figure_columns_.end(),
                                        [&](const Figure_column& f) { return f.label == label; });
        if (found != figure_columns_.end()) {
            wanted.push_back(static_cast<std::size_t>(found - figure_columns_.begin()));
        } else if (Is_known_figure(label)) {
            throw Row_fault("figure " + Quoted_input(label) + " is no output column: name it in --figures");
        } else {
            const std::vector<std::string_view> known = Figure_labels();
            throw Row_fault("no key figure is labelled " + Quoted_input(label) + Did_you_mean(label, known));
        }
    }
    return wanted;
}

// The request of a row's price: [[price, driving type, false, return types...]].
Variant Portfolio::Price_request(const Csv_record& record, const std::vector<Variant>& args) const {
    if (Is_margin_argument(args[btype_]))
        throw Row_fault("a bond of btype=5 takes its reference rates in a drate column, not a price");
    const auto type_column = Column_of(Column_kind::Price_type);
    const std::string_view type_name = type_column && !record.cells[*type_column].empty()
                                           ? std::string_view(record.cells[*type_column])
                                           : Default_price_type;
    const std::optional<int> driving_type = Driving_type_of(type_name);
    if (!driving_type) throw Row_fault("price_type " + Quoted_input(type_name) + " is none of " + Price_type_names());
    const auto figures_column = Column_of(Column_kind::Figures);
    const std::vector<std::size_t> wanted = Row_figures(figures_column ? record.cells[*figures_column] : "");
    Variant_array row = Make_table(1, static_cast<int32_t>(3 + wanted.size()));
    row.at({1, 1}) = Parse_cell(std::string(Price_column), record.cells[*Column_of(Column_kind::Price)]);
    row.at({1, 2}) = Variant::I2(static_cast<int16_t>(*driving_type));
    row.at({1, 3}) = Variant::Bool(false);
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        const Figure_column& figure = figure_columns_[wanted[i]];
        if (!figure.return_type) throw Row_fault(figure.label + " comes from a drate column, not a price");
        row.at({1, static_cast<int32_t>(4 + i)}) = Variant::I2(static_cast<int16_t>(*figure.return_type));
    }
    return Variant::Array(std::move(row));
}

// The price types the driving-type table names are looked up once: a search of the table of
// meanings for each row would cost more than reading the row.
std::optional<int> Portfolio::Driving_type_of(std::string_view price_type) const {
    for (const auto& [name, driving_type] : price_types_)
        if (name == price_type) return driving_type;
    return Driving_type_named(price_type);
}

std::string Portfolio::Price_type_names() const {
    std::vector<std::string> names;
    for (const auto& price_type : price_types_) names.emplace_back(price_type.first);
    return Joined(names, ", ");
}

Variant Portfolio::Parse_cell(const std::string& column, const std::string& cell) {
    try {
        return Parse_literal(cell);
    } catch (const Input_error& e) {
        throw Row_fault(column + ": " + e.what());
    }
}

std::vector<Variant> Portfolio::Arguments(const Csv_record& record) const {
    if (record.malformed)
        throw Row_fault(
            "malformed CSV: a quote inside an unquoted cell, text after a closing quote, or a quote "
            "never closed");
    if (record.cell_too_long) throw Row_fault(Cell_too_long_reason());
    if (record.cell_count != columns_.size())
        throw Row_fault(std::to_string(record.cell_count) + " cells where the header has " +
                        std::to_string(columns_.size()));
    std::vector<Variant> args(method_.params.size(), Variant::Missing());
    for (std::size_t c = 0; c < columns_.size(); ++c)
        if (columns_[c].kind == Column_kind::Parameter && !record.cells[c].empty())
            args[columns_[c].parameter] =
                Parse_cell(std::string(method_.params[columns_[c].parameter].name), record.cells[c]);
    if (!values_figures_) return args;
    const auto price = Column_of(Column_kind::Price);
    const bool has_price = price && !record.cells[*price].empty();
    if (has_price && !args[request_].Is_missing()) throw Row_fault("a price and a drate: give one of them");
    if (has_price) args[request_] = Price_request(record, args);
    if (args[request_].Is_missing()) throw Row_fault("no price and no drate: give one of them");
    return args;
}

// --- Output -------------------------------------------------------------------------

std::string Portfolio::Id_of(const Csv_record& record, std::size_t number) const {
    const auto id = Column_of(Column_kind::Id);
    if (!id) return std::to_string(number);
    return *id < record.cells.size() ? record.cells[*id] : "";
}

void Portfolio::Write_figures(const std::string& id, const Call_outcome& outcome, const std::string& messages,
                              std::string& out) const {
    std::vector<std::string> cells(figure_columns_.size());
    std::vector<bool> filled(figure_columns_.size(), false);
    const auto figures = outcome.result ? Key_figures(method_, *outcome.result, outcome.args) : std::nullopt;
    for (const Figure_value& value : figures.value_or(std::vector<Figure_value>{})) {
        if (!value.figure) continue;
        const auto column = std::find_if(figure_columns_.begin(), figure_columns_.end(),
                                         [&](const Figure_column& f) { return f.label == value.figure->label; });
        if (column == figure_columns_.end()) {
            Write_invalid(
                id, "figure " + std::string(value.figure->label) + " is no output column: name it in --figures", out);
            return;
        }
        const auto i = static_cast<std::size_t>(column - figure_columns_.begin());
        if (!filled[i]) cells[i] = Csv_field(value.value);  // each figure once, as its first request gave it
        filled[i] = true;
    }
    Write_outcome_line(out, id, cells, outcome, messages);
}

// The cash-flow table in long form, one line a row of it; the error columns on its first line.
void Portfolio::Write_flows(const std::string& id, const Call_outcome& outcome, const std::string& messages,
                            std::string& out) const {
    const auto rows = outcome.result ? Cashflow_csv_rows(method_, *outcome.result) : std::nullopt;
    if (!rows || rows->empty()) {
        Write_outcome_line(out, id, std::vector<std::string>(Cashflow_columns.size()), outcome, messages);
        return;
    }
    for (std::size_t i = 0; i < rows->size(); ++i) Write_line(out, id, (*rows)[i], "", "", i ? "" : messages);
}

void Portfolio::Write_invalid(const std::string& id, const std::string& reason, std::string& out) const {
    const std::size_t middle = values_figures_ ? figure_columns_.size() : Cashflow_columns.size();
    Write_line(out, id, std::vector<std::string>(middle), "", reason, "");
}

// --- Valuing rows -------------------------------------------------------------------

Portfolio::Row_valuer::Row_valuer(const Portfolio& portfolio)
    : portfolio_(portfolio), sink_([this](const std::string& text) { messages_.push_back(text); }) {}

void Portfolio::Row_valuer::Value(const Csv_record& record, std::size_t number, std::string& out) {
    const std::string id = portfolio_.Id_of(record, number);
    std::vector<Variant> args;
    try {
        args = portfolio_.Arguments(record);
    } catch (const Row_fault& fault) {
        portfolio_.Write_invalid(id, fault.what(), out);
        return;
    }
    messages_.clear();
    const Call_outcome outcome = Call_on(object_, portfolio_.method_, std::move(args));
    const std::string messages = Joined(messages_, Message_separator);
    if (portfolio_.values_figures_)
        portfolio_.Write_figures(id, outcome, messages, out);
    else
        portfolio_.Write_flows(id, outcome, messages, out);
}

}  // namespace fendrel
