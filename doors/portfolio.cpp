/*
 * Values bonds given as CSV rows: the header is resolved once into columns and figures, then a
 * record becomes the arguments of a Cashflow call, whose answer is written as CSV text or gathered
 * into columns. The constructor settles whether the output is key figures or cash-flow rows, and
 * the const methods only read that state. Row_valuer::Answer takes a record through Id_of, Call_of
 * and Call_on and fills a Row_answer, which Write or Add turns into output. A bad header throws
 * Usage_error and stops construction; a bad row throws Row_fault, which Answer catches, so the
 * other rows go on. An automation error of the call stays in the outcome.
 */
#include "portfolio.h"

#include <algorithm>
#include <iterator>
#include <limits>

#include "cashflow_output.h"
#include "fendrel/meanings.h"
#include "key_figures.h"
#include "labels.h"

namespace fendrel {

namespace {

constexpr std::string_view Id_column = "id";
constexpr std::string_view Price_column = "price";
constexpr std::string_view Price_type_column = "price_type";
constexpr std::string_view Figures_column = "figures";
constexpr std::string_view Margin_rates_column = "margin_rates";
constexpr std::string_view Horizon_date_column = "horizon_date";
constexpr std::string_view Simple_first_period_column = "simple_first_period";
constexpr std::string_view Request_parameter = "drate";
constexpr std::string_view Bond_type_parameter = "btype";
constexpr std::string_view Face_value_parameter = "face_val";

// Used by Figure_request for an empty price_type cell and for a header without that column, as
// Cell gives an empty string for both.
constexpr std::string_view Default_price_type = "clean";
// With a horizon date the price is the reinvestment rate, compounded once a year.
constexpr std::string_view Default_rate_type = "yield";
constexpr std::string_view Driving_types = "driving_type";  // the code table that names the price types

// What a margin bond is called in messages: its label and its code.
const std::string Margin_bond = "btype=margin_bullet (" + std::to_string(Margin_bond_type) + ")";

// Write_line writes its last three fields in this order, so a change here needs the same change
// there.
const std::vector<std::string> Error_columns = {"error_number", "error_description", "messages"};
constexpr std::string_view Message_separator = "; ";

// The label as the table of meanings writes it, for a label typed in any case.
std::optional<std::string> Known_figure(std::string_view label) {
    // Add_figure_column and Row_figures both pass typed labels through here and then compare with
    // ==; that works only because both hold the table's own spelling.
    for (std::string_view known : Figure_labels())
        if (Same_name(known, label)) return std::string(known);
    return std::nullopt;
}

// A label that names no figure: the nearest, or those that hold the word ("duration").
std::string No_such_figure(const std::string& label) {
    return "no key figure is labelled " + Quoted_input(label) + Did_you_mean(label, Figure_labels());
}

// A bond type that cannot be compared is left for the call to refuse.
bool Is_margin_argument(const Variant& btype) {
    try {
        // Missing is tested first, so a row without a btype counts as no margin bond and nothing
        // is compared.
        return !btype.Is_missing() && Is_margin_bond(btype);
    } catch (const Automation_error&) {
        // The row is then built as an ordinary request. If its margin_rates cell is filled,
        // Figure_request faults the row before the call gets to refuse the bond type.
        return false;
    }
}

// One line of output: the id, the cells between (CSV fields already), then the error columns.
void Write_line(std::string& out, std::string_view id, const std::vector<std::string>& cells,
                std::string_view error_number, std::string_view description, std::string_view messages) {
    // The id and the last two texts are quoted here, while the cells and the error number go out
    // as given, so callers must pass cells that are CSV fields and a number that is digits or
    // empty.
    out += Csv_quoted(id);
    for (const std::string& cell : cells) out.append(",").append(cell);
    out.append(",").append(error_number);
    out.append(",").append(Csv_quoted(description));
    out.append(",").append(Csv_quoted(messages));
    out += '\n';
}

// Whether a row made its call and has its line of figures or flows.
bool Was_valued(const Row_answer& answer) { return answer.outcome && answer.invalid.empty(); }

// Why a row's call failed: the automation error's description, then the hints.
std::string Error_description(const Row_answer& answer) {
    // Reads the outcome without testing that there is one, so callers ask Was_valued first, as
    // Write and Add do. A call that succeeded gives an empty text.
    if (!answer.outcome->error) return "";
    std::vector<std::string> said = {answer.outcome->error->what()};
    said.insert(said.end(), answer.hints.begin(), answer.hints.end());
    return Joined(said, Message_separator);
}

// The line of a call's outcome: its automation error, if it failed, in the error columns.
void Write_outcome_line(std::string& out, const Row_answer& answer, const std::vector<std::string>& cells,
                        std::string_view messages) {
    const Call_outcome& outcome = *answer.outcome;
    // Success leaves the number empty in the text output, where Add stores 0 in the column form.
    const std::string number = outcome.error ? std::to_string(outcome.error->number()) : "";
    Write_line(out, answer.id, cells, number, Error_description(answer), messages);
}

}  // namespace

// The separator goes before each text but the first, so an empty list gives an empty string and a
// single text comes back unchanged.
std::string Joined(const std::vector<std::string>& texts, std::string_view separator) {
    std::string joined;
    for (std::size_t i = 0; i < texts.size(); ++i) joined.append(i ? separator : "").append(texts[i]);
    return joined;
}

// --- The header ---------------------------------------------------------------------

Portfolio::Portfolio(const std::vector<std::string>& header, const std::optional<std::vector<std::string>>& figures)
    : method_(*Find_method("Cashflow")),
      request_(Parameter_index(method_, Request_parameter)),
      btype_(Parameter_index(method_, Bond_type_parameter)),
      face_value_(Parameter_index(method_, Face_value_parameter)),
      arguments_(method_) {
    // The order of the next steps matters: place_of_ is worked out from columns_, and
    // Check_columns and the tests after it look columns up through place_of_.
    for (const std::string& name : header) columns_.push_back(Column_named(name));
    // Walking backwards lets the first column of a kind win. Parameter columns share one kind, so
    // with the header price,btype,cpy the place of Parameter is 1; code that wants a certain
    // parameter searches columns_ instead.
    for (std::size_t c = columns_.size(); c-- > 0;) place_of_[static_cast<std::size_t>(columns_[c].kind)] = c;
    Check_columns(header);
    // A price or a drate column, even one whose cells are all empty, makes this a portfolio of
    // figures. Without either, every row asks for its cash-flow table.
    values_figures_ =
        Column_of(Column_kind::Price) || std::any_of(columns_.begin(), columns_.end(), [&](const Column& c) {
            return c.kind == Column_kind::Parameter && c.parameter == request_;
        });
    if (!values_figures_ && figures) throw Usage_error("--figures needs a price or drate column");
    std::vector<std::string> labels = figures.value_or(Default_figures);
    // Only the default list gains the horizon figure by itself. A list given by the user is taken
    // as it stands, and Horizon_request faults the rows that need the figure if it is not there.
    if (!figures && Column_of(Column_kind::Horizon_date)) labels.emplace_back(Horizon_figure().label);
    for (const std::string& label : labels) Add_figure_column(label);
    if (values_figures_ && figure_columns_.empty()) throw Usage_error("--figures names no figure");
    // Relies on Driving_type_named knowing every label of this table. Driving_type_of searches the
    // pairs kept here before anything slower.
    for (const Code_meaning& code : Find_code_table(Driving_types)->values)
        if (!code.label.empty()) price_types_.emplace_back(code.label, *Driving_type_named(code.label));
}

// Column_named searches this table before the method's parameters, so a name added here hides a
// parameter of the same name. Max_columns counts the entries, and the 9 must agree with the list.
const Portfolio::Own_column Portfolio::Own_columns[9] = {
    {Id_column, Column_kind::Id, "carried to the output as it stands; the row's number when there is no id column"},
    {Price_column, Column_kind::Price,
     "price per 100 nominal, whatever face_val: key figures instead of cash flows; with a yield price_type the "
     "yield in percent, with a horizon_date the reinvestment rate"},
    {Price_type_column, Column_kind::Price_type,
     "what price is: clean (when left out), dirty, yield, or a figure's label (fendrel codes driving_type)"},
    {Figures_column, Column_kind::Figures,
     "the key figures wanted, by label, parted by commas (fendrel codes return_type)"},
    {Margin_rates_column, Column_kind::Margin_rates,
     "of a bond of btype=margin_bullet: [first period's reference rate, later rate] in percent; discount_margin "
     "is then a figure and a price type"},
    {Horizon_date_column, Column_kind::Horizon_date,
     "asks for horizon_value, the value at that date of the flows paid up to it, reinvested at price percent "
     "(price_type yield, or yield_semiannual)"},
    {Simple_first_period_column, Column_kind::Simple_first_period,
     "true discounts a broken first period with simple interest; false when left out"},
    {Calendar_word, Column_kind::Calendar,
     "holiday calendars by name, parted by commas (fendrel codes calendar): their holidays are added to v_hol, "
     "and sat_sun is 0 when left out"},
    {Market_word, Column_kind::Market,
     "the conventions of a market's bonds by name (fendrel codes market), for the arguments left out, with its "
     "calendar when no calendar is named"}};

// Check_columns refuses a column given twice, so a valid header can be no wider than all
// parameters and all own columns together.
std::size_t Portfolio::Max_columns() { return Find_method("Cashflow")->params.size() + std::size(Own_columns); }

std::string Portfolio::Cell_too_long_reason() {
    return "a cell longer than " + std::to_string(Max_cell_bytes) + " bytes";
}

// The order of these calls fixes the order of figure_columns_. Its indices are shared by the
// output header, Row_answer::figures and the figure lists of Answer_columns, so nothing may be
// added or moved once rows are being valued.
void Portfolio::Add_figure_column(const std::string& typed) {
    const std::optional<std::string> label = Known_figure(typed);
    if (!label) throw Usage_error(No_such_figure(typed));
    if (std::any_of(figure_columns_.begin(), figure_columns_.end(),
                    [&](const Figure_column& f) { return f.label == *label; }))
        throw Usage_error("figure " + Quoted_input(*label) + " named twice");
    // A figure can lack a return type for one kind of bond or for both. Figure_request picks the
    // one that fits the row's bond and decides there what a missing one means.
    const std::optional<int> return_type = Return_type_labelled(*label, false);
    const std::optional<int> margin_return_type = Return_type_labelled(*label, true);
    // The size is read before the push below, so it is the index the new column is about to get.
    if (*label == Accrued_interest_figure().label) accrued_interest_column_ = figure_columns_.size();
    // The last member marks figures in amounts, which Place_figures scales from 100 nominal to the
    // row's face_val.
    figure_columns_.push_back({*label, return_type, margin_return_type, Figure_unit(*label) == Unit::Amount});
}

std::vector<std::string> Portfolio::Figure_column_labels() const {
    std::vector<std::string> labels;
    for (const Figure_column& f : figure_columns_) labels.push_back(f.label);
    return labels;
}

Portfolio::Column Portfolio::Column_named(const std::string& name) const {
    if (name.empty()) throw Usage_error("a column of the header has no name");
    std::vector<std::string_view> names;
    for (const auto& [column, kind, meaning] : Own_columns) {
        // The 0 is only a filler for own columns. Being the same for all of them, it lets
        // Check_columns compare kind and parameter together and still find a repeated own column.
        if (Same_name(column, name)) return {kind, 0};
        names.push_back(column);
    }
    for (std::size_t i = 0; i < method_.params.size(); ++i) {
        if (Same_name(method_.params[i].name, name)) return {Column_kind::Parameter, i};
        names.push_back(method_.params[i].name);
    }
    // Tried only when no name matched. A header parted by semicolons has no commas to split at, so
    // it arrives as one long name such as id;price;btype, and a nearest-name hint would not
    // explain that.
    for (const char separator : {';', '\t'})
        if (name.find(separator) != std::string::npos)
            throw Usage_error("unknown column " + Quoted_input(name) + ": columns are parted by commas, not by " +
                              (separator == ';' ? "';'" : "tabs"));
    throw Usage_error("unknown column " + Quoted_input(name) + Did_you_mean(name, names));
}

void Portfolio::Check_columns(const std::vector<std::string>& header) const {
    // Compares what the names resolved to, not the names, so two spellings that Same_name takes as
    // one column count as a repeat. Parameter columns share a kind and are told apart by their
    // index.
    for (std::size_t i = 0; i < columns_.size(); ++i)
        for (std::size_t j = 0; j < i; ++j)
            if (columns_[i].kind == columns_[j].kind && columns_[i].parameter == columns_[j].parameter)
                throw Usage_error("column " + Quoted_input(header[i]) + " given twice");
    // The id is only carried along, and calendar and market fill in arguments of any call, so
    // these stand without a price. Notes and the request builders can then rely on the other own
    // columns coming with a price column.
    if (!Column_of(Column_kind::Price))
        for (const auto& [name, kind, meaning] : Own_columns)
            if (kind != Column_kind::Id && kind != Column_kind::Price && kind != Column_kind::Calendar &&
                kind != Column_kind::Market && Column_of(kind))
                throw Usage_error("column " + std::string(name) + " needs a price column");
}

std::optional<std::size_t> Portfolio::Column_of(Column_kind kind) const {
    return place_of_[static_cast<std::size_t>(kind)];
}

// Gives advice, not an error, where the missing btype would change the numbers unnoticed. A header
// of id and price gets the note, and so does id and cpy; id alone does not, as it neither values
// figures nor sets a coupon frequency.
std::vector<std::string> Portfolio::Notes() const {
    const bool has_btype = std::any_of(columns_.begin(), columns_.end(), [&](const Column& c) {
        return c.kind == Column_kind::Parameter && c.parameter == btype_;
    });
    const bool has_cpy = std::any_of(columns_.begin(), columns_.end(), [&](const Column& c) {
        return c.kind == Column_kind::Parameter && method_.params[c.parameter].name == "cpy";
    });
    // A market gives btype as well.
    if (has_btype || Column_of(Column_kind::Market) || (!has_cpy && !values_figures_)) return {};
    return {
        "no btype column: every bond is the simple annual table (annual_table), one coupon a year, cpy ignored; "
        "a btype column with bullet (or 1) asks for bullets"};
}

// The middle columns must agree in number and order with what Write_figures, Write_flows and
// Write_invalid put between the id and the error columns.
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
    const std::vector<std::string> labels = Parted_by_commas(cell);
    // An empty cell, or no figures column, means every output column. Figure_request tells this
    // case from named figures, as it passes over figures the bond does not have only when none was
    // named.
    if (labels.empty()) {
        for (std::size_t i = 0; i < figure_columns_.size(); ++i) wanted.push_back(i);
        return wanted;
    }
    for (const std::string& typed : labels) {
        const std::optional<std::string> label = Known_figure(typed);
        if (!label) throw Row_fault(No_such_figure(typed));
        const auto found = std::find_if(figure_columns_.begin(), figure_columns_.end(),
                                        [&](const Figure_column& f) { return f.label == *label; });
        // The output columns are fixed by the header before any row is read, so a row can choose
        // among them but not add one.
        if (found == figure_columns_.end())
            throw Row_fault("figure " + Quoted_input(*label) + " is no output column: name it in --figures");
        // A label named twice in the cell stays in the list twice and is requested twice;
        // Place_figures keeps the first value.
        wanted.push_back(static_cast<std::size_t>(found - figure_columns_.begin()));
    }
    return wanted;
}

// True only if there is an accrued interest column and the row's figures cell names it or is
// empty. Row_figures may throw a Row_fault, so this belongs inside Call_of, where Answer catches
// it.
bool Portfolio::Wants_accrued_interest(const Csv_record& record) const {
    if (!accrued_interest_column_) return false;
    const std::string& cell = Cell(record, Column_kind::Figures);
    if (cell.empty()) return true;
    const std::vector<std::size_t> wanted = Row_figures(cell);
    return std::find(wanted.begin(), wanted.end(), *accrued_interest_column_) != wanted.end();
}

// Returns a reference, so the empty text for an absent column is static and outlives the call. The
// index is not tested against the record here: Call_of compares the cell count with the header
// before it asks for any cell.
const std::string& Portfolio::Cell(const Csv_record& record, Column_kind kind) const {
    static const std::string none;
    const auto column = Column_of(kind);
    return column ? record.cells[*column] : none;
}

// The driving type of a price type, its label typed in any case; the labels the driving-type
// table names are looked up once, as a search of the table of meanings for each row would
// cost more than reading the row.
int Portfolio::Driving_type_of(std::string_view price_type) const {
    for (const auto& [name, driving_type] : price_types_)
        if (name == price_type) return driving_type;
    // Reached by a label typed in another case and by a figure's label, neither of which the exact
    // comparison above finds.
    if (const auto driving_type = Driving_type_named(price_type)) return *driving_type;
    const Code_table& table = *Find_code_table(Driving_types);
    std::string names;
    for (const auto& price_type_name : price_types_)
        names.append(names.empty() ? "" : ", ").append(price_type_name.first);
    throw Row_fault("price_type " + Quoted_input(price_type) + " is none of " + names +
                    " or a figure's label (fendrel codes driving_type)" + Did_you_mean(price_type, Code_labels(table)));
}

// The request of a row's price: a horizon request, or the figures it asks for.
Variant Portfolio::Price_request(const Csv_record& record, const std::vector<Variant>& args) const {
    // An unreadable price is faulted here, before either kind of request is built.
    const Variant price = Parse_cell(std::string(Price_column), Cell(record, Column_kind::Price));
    // The engine would read a number out of the text; a price is a number, and text there a slip.
    if (price.Is_string())
        throw Row_fault("price: a number, not the text " + Quoted_input(Format_literal(price)));
    if (!Cell(record, Column_kind::Horizon_date).empty()) return Horizon_request(record, price);
    // Call_of has applied the row's market by now, so a btype that came from the market sets the
    // margin mode just as one from a cell does.
    return Figure_request(record, price, Is_margin_argument(args[btype_]));
}

// [[price, driving type, simple first period, (margin rates,) return types...]]
Variant Portfolio::Figure_request(const Csv_record& record, const Variant& price, bool margin_mode) const {
    const std::string& rates_cell = Cell(record, Column_kind::Margin_rates);
    // The rates take up two places in the request of a margin bond and none in any other, so both
    // mismatches are refused before the cells are laid out.
    if (margin_mode && rates_cell.empty())
        throw Row_fault("a bond of " + Margin_bond + " needs margin_rates: [first period's rate, later rate]");
    if (!margin_mode && !rates_cell.empty()) throw Row_fault("margin_rates go with " + Margin_bond + " only");
    std::vector<Variant> cells = {price};
    const std::string& type_cell = Cell(record, Column_kind::Price_type);
    cells.push_back(
        Variant::I2(static_cast<int16_t>(Driving_type_of(type_cell.empty() ? Default_price_type : type_cell))));
    const std::string& simple_cell = Cell(record, Column_kind::Simple_first_period);
    // The cell has a fixed place in the request, so an absent one is filled with false; leaving it
    // out would shift the return types.
    cells.push_back(simple_cell.empty() ? Variant::Bool(false)
                                        : Parse_cell(std::string(Simple_first_period_column), simple_cell));
    if (margin_mode) {
        const Variant rates = Parse_cell(std::string(Margin_rates_column), rates_cell);
        // A flat list such as [3.5, 4] passes. [[3.5, 4]] reads as a table of rank 2 and is
        // refused, as is a list of one or three rates.
        if (!rates.Is_array() || rates.array().rank() != 1 || rates.array().cells().size() != 2)
            throw Row_fault("margin_rates: two reference rates in percent, [first period's rate, later rate]");
        cells.insert(cells.end(), rates.array().cells().begin(), rates.array().cells().end());
    }
    // Of all the columns, a row asks for those its kind of request has; a figure it names must be one.
    const std::string& figures_cell = Cell(record, Column_kind::Figures);
    for (const std::size_t wanted : Row_figures(figures_cell)) {
        const Figure_column& figure = figure_columns_[wanted];
        // Empty where this kind of bond has no such figure. With an empty figures cell the column
        // then just stays blank for the row; a figure the row named itself is a fault, with a
        // reason of its own for horizon_value.
        const std::optional<int> return_type = margin_mode ? figure.margin_return_type : figure.return_type;
        if (return_type)
            cells.push_back(Variant::I2(static_cast<int16_t>(*return_type)));
        else if (wanted == accrued_interest_column_)
            continue;  // from the cash-flow table, not the request
        else if (!figures_cell.empty() && figure.label == Horizon_figure().label)
            throw Row_fault("horizon_value needs a horizon_date");
        else if (!figures_cell.empty())
            throw Row_fault(figure.label + (margin_mode ? " is no figure of a bond of " + Margin_bond
                                                        : " is a figure of a bond of " + Margin_bond + " only"));
    }
    // Price, type and simple flag make 3 cells, and the two margin rates bring them to 5, so these
    // sizes mean that no return type was added.
    if (cells.size() == (margin_mode ? 5u : 3u)) {
        // The accrued interest alone comes from the cash-flow table: no request.
        if (Wants_accrued_interest(record)) return Variant::Missing();
        throw Row_fault("none of the figure columns is a figure of this bond");
    }
    // One row holds the whole request: a price of 97.25, its type, the flag and two figures make 5
    // cells, and the same for a margin bond makes 7.
    Variant_array row = Make_table(1, static_cast<int32_t>(cells.size()));
    Set_table_row(row, 0, cells);
    return Variant::Array(std::move(row));
}

// [[rate, rate type, horizon date, 99]]: the price is the rate the flows are reinvested at.
Variant Portfolio::Horizon_request(const Csv_record& record, const Variant& rate) const {
    if (!Cell(record, Column_kind::Margin_rates).empty()) throw Row_fault("a horizon_date takes no margin_rates");
    const std::string& type_cell = Cell(record, Column_kind::Price_type);
    const int rate_type = Driving_type_of(type_cell.empty() ? Default_rate_type : type_cell);
    if (rate_type != Return_type::Yield_annual && rate_type != Return_type::Yield_semiannual)
        throw Row_fault(
            "with a horizon_date the price is the reinvestment rate: price_type yield or "
            "yield_semiannual");
    // This request gives a single value and does not look at the row's figures cell, so the column
    // for that value has to be among the outputs already.
    if (std::none_of(figure_columns_.begin(), figure_columns_.end(),
                     [](const Figure_column& f) { return f.label == Horizon_figure().label; }))
        throw Row_fault("horizon_value is no output column: name it in --figures");
    // The marker stands in the fourth cell, where Figure_request puts the first return type of an
    // ordinary bond.
    Variant_array row = Make_table(1, 4);
    Set_table_row(row, 0,
                  {rate, Variant::I2(static_cast<int16_t>(rate_type)),
                   Parse_cell(std::string(Horizon_date_column), Cell(record, Column_kind::Horizon_date)),
                   Variant::I2(Horizon_marker)});
    return Variant::Array(std::move(row));
}

// A price is per 100 nominal whatever the holding: the row is valued for 100 nominal, and
// its amount-like figures scaled to the holding afterwards, so that a holding has the yield
// of its bond to the last bit.
std::optional<double> Portfolio::Per_100_nominal(std::vector<Variant>& args) const {
    // A reference into args, so clearing it below changes the call. With no face_val the result is
    // empty, and Place_figures then leaves amounts as they come.
    Variant& face_value = args[face_value_];
    if (face_value.Is_missing()) return std::nullopt;
    if (!Is_number(face_value))
        throw Row_fault("face_val: a number, with a price (the price is per 100 nominal)");
    // The holding has to be read before the argument is cleared in the next step.
    const double holding = To_double(face_value);
    face_value = Variant::Missing();
    return holding;
}

// Turns a reading error into a Row_fault that names the column, so that Answer can report it as
// the reason this one row is invalid.
Variant Portfolio::Parse_cell(const std::string& column, const std::string& cell) {
    try {
        return Parse_literal(cell);
    } catch (const Input_error& e) {
        throw Row_fault(column + ": " + e.what());
    }
}

// Has no side effects and gives the same result for the same record. Answer depends on that: after
// a failed call it runs this again to get back the arguments as the row gave them.
Portfolio::Row_call Portfolio::Call_of(const Csv_record& record) const {
    if (record.malformed)
        throw Row_fault(
            "malformed CSV: a quote inside an unquoted cell, text after a closing quote, or a quote "
            "never closed");
    if (record.cell_too_long) throw Row_fault(Cell_too_long_reason());
    // The loop below and Cell index the record by header position, so the count must be right
    // before any cell is read.
    if (record.cell_count != columns_.size()) {
        // Under a header of three columns, the row 7,[3.5, 4],x splits into four cells, the second
        // starting with a bracket; that start is what brings in the advice on quoting.
        const bool unquoted_list = std::any_of(record.cells.begin(), record.cells.end(),
                                               [](const std::string& cell) { return cell.starts_with('['); });
        throw Row_fault(
            std::to_string(record.cell_count) + " cells where the header has " + std::to_string(columns_.size()) +
            (unquoted_list ? "; a cell with commas is quoted: \"[[97.25, clean, false, yield_annual]]\"" : ""));
    }
    // One slot for each parameter of the method, in its order. A slot still missing at the end is
    // left to the call's own defaults.
    Row_call call{std::vector<Variant>(method_.params.size(), Variant::Missing()), std::nullopt};
    for (std::size_t c = 0; c < columns_.size(); ++c)
        if (columns_[c].kind == Column_kind::Parameter && !record.cells[c].empty()) try {
                call.args[columns_[c].parameter] = arguments_.Read(columns_[c].parameter, record.cells[c]);
            } catch (const Input_error& e) {
                throw Row_fault(e.what());
            }
    // Comes after the cells, so that what the row gave itself is known, and before the request,
    // because Price_request reads btype, which a market may supply.
    Apply_named_conventions(record, call.args);
    if (!values_figures_) return call;
    const bool has_price = !Cell(record, Column_kind::Price).empty();
    if (has_price && !call.args[request_].Is_missing()) throw Row_fault("a price and a drate: give one of them");
    if (has_price) {
        // The request goes into the drate argument, the same slot a drate cell fills, which is why
        // a row may give only one of the two. It stays missing when accrued interest is all that
        // was asked for.
        call.args[request_] = Price_request(record, call.args);
        call.face_value = Per_100_nominal(call.args);
        call.wants_accrued_interest = Wants_accrued_interest(record);
    } else if (call.args[request_].Is_missing()) {
        throw Row_fault("no price and no drate: give one of them");
    } else {
        // With a drate the face_val goes to the call as given and call.face_value stays empty, so
        // Place_figures scales nothing.
        call.wants_accrued_interest = Wants_accrued_interest(record);
    }
    return call;
}

// The row's calendar and market, filled into its arguments.
void Portfolio::Apply_named_conventions(const Csv_record& record, std::vector<Variant>& args) const {
    // Both names are read into one set, the calendar first, and applied together once both are
    // known. A row with neither applies an empty set.
    Named_conventions conventions;
    try {
        for (const Column_kind kind : {Column_kind::Calendar, Column_kind::Market})
            if (const std::string& cell = Cell(record, kind); !cell.empty())
                Read_convention(method_, kind == Column_kind::Calendar ? Calendar_word : Market_word, cell,
                                conventions);
    } catch (const Input_error& e) {
        throw Row_fault(e.what());
    }
    Apply_conventions(method_, conventions, args);
}

// --- Output -------------------------------------------------------------------------

std::string Portfolio::Id_of(const Csv_record& record, std::size_t number) const {
    const auto id = Column_of(Column_kind::Id);
    if (!id) return std::to_string(number);
    // Answer asks for the id before Call_of has checked the record, so the row may be too short to
    // have one; its line then has an empty id.
    return *id < record.cells.size() ? record.cells[*id] : "";
}

// Each figure in its column, as its first request gave it; amounts for the holding.
void Portfolio::Place_figures(const Row_call& call, Row_answer& answer) const {
    // One slot for each output column, empty until a value is placed; an empty slot is written as
    // a blank cell.
    answer.figures.assign(figure_columns_.size(), std::nullopt);
    const Call_outcome& outcome = *answer.outcome;
    // The arguments come from the outcome because Answer has moved call.args into the call. A
    // failed call has no result, and its figures all stay blank.
    const auto figures = outcome.result ? Key_figures(method_, *outcome.result, outcome.args) : std::nullopt;
    for (const Figure_value& value : figures.value_or(std::vector<Figure_value>{})) {
        if (!value.figure) continue;
        const auto column = std::find_if(figure_columns_.begin(), figure_columns_.end(),
                                         [&](const Figure_column& f) { return f.label == value.figure->label; });
        if (column == figure_columns_.end()) {
            // Can happen when a row's own drate asks for a figure outside the columns. Setting
            // invalid makes Was_valued false, so the row is written with this reason and blank
            // figures although its call was made.
            answer.invalid =
                "figure " + std::string(value.figure->label) + " is no output column: name it in --figures";
            return;
        }
        std::optional<Variant>& cell = answer.figures[static_cast<std::size_t>(column - figure_columns_.begin())];
        if (cell) continue;
        // The value is for 100 nominal: an amount of 98.5 with a face_val of 5000 becomes 98.5 *
        // 5000 * 0.01 = 4925. Yields and other figures that are not amounts pass through
        // unchanged.
        cell = column->is_amount && call.face_value ? Variant::R8(To_double(value.value) * *call.face_value * 0.01)
                                                    : value.value;
    }
}

// Minus the interest of row 1 of the cash-flow table; none where the table has no number there.
void Portfolio::Place_accrued_interest(const Variant& flows, Row_answer& answer) const {
    // Both upper bounds are tested so that index {1, 3} can be read. A table whose columns end at
    // 2, or whose rows end at 0, leaves the figure as it was.
    if (!flows.Is_array() || flows.array().rank() != 2 || flows.array().bounds()[0].upper < 1 ||
        flows.array().bounds()[1].upper < 3)
        return;
    const Variant& interest = flows.array().at({1, 3});
    // The sign turns round: an interest of -1.25 in the table is an accrued interest of 1.25. The
    // column is set whenever this is reached, since Wants_accrued_interest is false without it.
    if (Is_number(interest))
        answer.figures[*accrued_interest_column_] = Variant::R8(-To_double(interest));
}

void Portfolio::Write(const Row_answer& answer, std::string& out) const {
    // A call that ended in an automation error still counts as valued: it goes to the writers
    // below and gets its error number. Only a row with a fault of its own is written as invalid.
    if (!Was_valued(answer))
        Write_invalid(answer.id, answer.invalid, out);
    else if (values_figures_)
        Write_figures(answer, out);
    else
        Write_flows(answer, out);
}

void Portfolio::Write_figures(const Row_answer& answer, std::string& out) const {
    std::vector<std::string> cells;
    for (const std::optional<Variant>& figure : answer.figures) cells.push_back(figure ? Csv_field(*figure) : "");
    Write_outcome_line(out, answer, cells, Joined(answer.messages, Message_separator));
}

// The cash-flow table in long form, one line a row of it; the error columns on its first line.
void Portfolio::Write_flows(const Row_answer& answer, std::string& out) const {
    const Call_outcome& outcome = *answer.outcome;
    const std::string messages = Joined(answer.messages, Message_separator);
    const auto rows = outcome.result ? Cashflow_csv_rows(method_, *outcome.result) : std::nullopt;
    // A failed call or a result without flows still gets one line with blank flow cells, so no
    // input row vanishes from the output.
    if (!rows || rows->empty()) {
        Write_outcome_line(out, answer, std::vector<std::string>(Cashflow_columns.size()), messages);
        return;
    }
    // The id is repeated on every line, but the messages stand on the first only, so a table of
    // three flows does not report them three times.
    for (std::size_t i = 0; i < rows->size(); ++i) Write_line(out, answer.id, (*rows)[i], "", "", i ? "" : messages);
}

void Portfolio::Write_invalid(const std::string& id, const std::string& reason, std::string& out) const {
    // The blanks keep the reason under error_description. The error number stays empty too, which
    // sets a row that was refused apart from a call that failed.
    const std::size_t middle = values_figures_ ? figure_columns_.size() : Cashflow_columns.size();
    Write_line(out, id, std::vector<std::string>(middle), "", reason, "");
}

Answer_columns Portfolio::Empty_columns() const {
    Answer_columns columns;
    columns.figure_labels = Figure_column_labels();
    // Add and Append index this list by figure column, so it needs its full size before the first
    // answer is added.
    columns.figures.resize(figure_columns_.size());
    return columns;
}

void Portfolio::Add(const Row_answer& answer, Answer_columns& out) const {
    const bool valued = Was_valued(answer);
    // Every list gets exactly one entry for each answer, valid or not, which keeps position n of
    // all of them on the same row.
    out.ids.push_back(answer.id);
    for (std::size_t f = 0; f < figure_columns_.size(); ++f) {
        // A row refused by Call_of has no figures at all, so the list is indexed only for valued
        // rows.
        const std::optional<Variant>& figure = valued ? answer.figures[f] : std::nullopt;
        // A blank, a text and an invalid row all become NaN here. Negative zero does turn up, for
        // instance when Place_accrued_interest negates an interest of 0.
        out.figures[f].push_back(figure && Is_number(*figure) ? Without_negative_zero(To_double(*figure))
                                                              : std::numeric_limits<double>::quiet_NaN());
    }
    // 0 stands for no automation error and is also given to an invalid row, which is recognised by
    // its description.
    out.error_numbers.push_back(valued && answer.outcome->error ? answer.outcome->error->number() : 0);
    out.error_descriptions.push_back(valued ? Error_description(answer) : answer.invalid);
    out.messages.push_back(valued ? Joined(answer.messages, Message_separator) : "");
}

// Both sides must have the same figure columns in the same order, as when both began as
// Empty_columns of one portfolio: the loop goes by this side's count and does not compare labels.
// The texts are moved out, so the source is not to be read afterwards.
void Answer_columns::Append(Answer_columns&& rows) {
    const auto move_onto = [](auto& column, auto& more) {
        column.insert(column.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
    };
    move_onto(ids, rows.ids);
    for (std::size_t f = 0; f < figures.size(); ++f) move_onto(figures[f], rows.figures[f]);
    move_onto(error_numbers, rows.error_numbers);
    move_onto(error_descriptions, rows.error_descriptions);
    move_onto(messages, rows.messages);
}

// --- Valuing rows -------------------------------------------------------------------

Portfolio::Row_valuer::Row_valuer(const Portfolio& portfolio)
    : portfolio_(portfolio), sink_([this](const std::string& text) { messages_.push_back(text); }) {}

Row_answer Portfolio::Row_valuer::Answer(const Csv_record& record, std::size_t number) {
    Row_answer answer;
    // Set before the record is checked, so that an invalid row can still be recognised in the
    // output.
    answer.id = portfolio_.Id_of(record, number);
    Row_call call;
    try {
        call = portfolio_.Call_of(record);
    } catch (const Row_fault& fault) {
        answer.invalid = fault.what();
        return answer;
    }
    // The list is shared by all rows of this valuer, so whatever an earlier row left there must go
    // before the call.
    messages_.clear();
    // The accrued interest of a row with a request comes from a call of the same bond without it.
    std::vector<Variant> flows_args;
    // The copy has to be made here, as the arguments are moved into the call below. It is not
    // needed when the row has no request, for the first call then returns the cash-flow table
    // itself.
    if (call.wants_accrued_interest && !call.args[portfolio_.request_].Is_missing()) {
        flows_args = call.args;
        flows_args[portfolio_.request_] = Variant::Missing();
    }
    answer.outcome = Call_on(object_, portfolio_.method_, std::move(call.args));
    // Taken before the second call, so the row reports the messages of its own request only.
    answer.messages = std::move(messages_);
    if (answer.outcome->error) {
        // The call stored its defaults into its arguments: the hints read them as the row gave them.
        answer.hints = Hints_and_advice(portfolio_.method_, portfolio_.Call_of(record).args);
    }
    if (!portfolio_.values_figures_) return answer;
    portfolio_.Place_figures(call, answer);
    if (call.wants_accrued_interest && answer.outcome->result) {
        // Empty means no copy was made above, so the result at hand is already the cash-flow table
        // and one call is enough.
        if (flows_args.empty()) {
            portfolio_.Place_accrued_interest(*answer.outcome->result, answer);
        } else {
            const Call_outcome flows = Call_on(object_, portfolio_.method_, std::move(flows_args));
            // If the second call fails, only the accrued interest stays blank; its error is not
            // reported and the figures of the first call stand.
            if (flows.result) portfolio_.Place_accrued_interest(*flows.result, answer);
        }
    }
    messages_.clear();  // the second call's are the first's again
    return answer;
}

}  // namespace fendrel
