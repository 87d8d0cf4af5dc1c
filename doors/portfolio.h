// A portfolio as CSV, one bond a row: what the columns of its header are, and each row
// valued by a Cashflow call into its lines of output CSV.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "calls.h"
#include "conventions.h"
#include "csv_reader.h"
#include "labels.h"

namespace fendrel {

// Why a row makes no call; its line of output says so.
class Row_fault : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The key figures of the output when none are named: the yields, the durations, the convexity.
inline const std::vector<std::string> Default_figures = {"yield_annual", "yield_semiannual", "macaulay_duration",
                                                         "modified_duration_annual", "convexity_annual"};

// What one row gave: its call's outcome with the figures in the output's columns, or why it
// made no call.
struct Row_answer {
    std::string id;
    std::string invalid;  // why the row made no call or has no line of figures; empty when it did
    std::optional<Call_outcome> outcome;
    std::vector<std::optional<Variant>> figures;  // one a figure column, where the row has it
    std::vector<std::string> messages;
    // What the command says beside a failed call, its hints and its advice: a date written
    // as a number, settlement not before maturity, ...
    std::vector<std::string> hints;
};

// The answers of rows of key figures as columns, one entry a row in the rows' order.
struct Answer_columns {
    std::vector<std::string> figure_labels;  // of the figure columns, in their order
    std::vector<std::string> ids;
    std::vector<std::vector<double>> figures;  // one a figure column: its numbers, NaN where a row has none
    std::vector<int32_t> error_numbers;        // 0 where the row's call did not fail or was not made
    std::vector<std::string> error_descriptions;
    std::vector<std::string> messages;

    void Append(Answer_columns&& rows);
};

// The texts with the separator between them.
std::string Joined(const std::vector<std::string>& texts, std::string_view separator);

class Portfolio {
public:
    // header: the cells of the input's first line; figures: the labels of the figure columns
    // when the caller names them. A column or label that cannot be used is a Usage_error
    // that names it.
    Portfolio(const std::vector<std::string>& header, const std::optional<std::vector<std::string>>& figures);

    // The most cells a header may have: every column name once.
    static std::size_t Max_columns();
    // The longest cell read, as long as a batch line may be.
    static constexpr std::size_t Max_cell_bytes = Default_max_line_bytes;
    // Why a record with a longer cell is not read.
    static std::string Cell_too_long_reason();

    // What the header suggests the book did not mean, one line each: a cpy or price column
    // without a btype column, which makes every bond the simple annual table.
    std::vector<std::string> Notes() const;

    // The first line of the output, with its newline.
    std::string Output_header() const;

    // Whether rows give key figures (a price or drate column) rather than cash flows.
    bool values_figures() const { return values_figures_; }

    // The labels of the figure columns, in their order.
    std::vector<std::string> Figure_column_labels() const;

    // Cashflow's arguments of one record in parameter order, with the request of its price
    // where it has one, and what its amount-like figures are scaled by; a Row_fault when the
    // record makes no call.
    struct Row_call {
        std::vector<Variant> args;
        std::optional<double> face_value;  // of a holding valued per 100 nominal
        bool wants_accrued_interest = false;  // taken from the cash-flow table of the same arguments
    };
    Row_call Call_of(const Csv_record& record) const;

    // The output lines of an answer.
    void Write(const Row_answer& answer, std::string& out) const;
    // An answer of key figures as the next row of the columns; a figure as the number its
    // CSV field writes.
    void Add(const Row_answer& answer, Answer_columns& out) const;
    // Columns for the rows of key figures, empty.
    Answer_columns Empty_columns() const;

    class Row_valuer;

    enum class Column_kind {
        Parameter,
        Id,
        Price,
        Price_type,
        Figures,
        Margin_rates,
        Horizon_date,
        Simple_first_period,
        Calendar,
        Market,
        Count
    };
    // The columns beside Cashflow's parameters, with what they hold: the words that value
    // takes beside them, and the Python functions' keywords, are the same.
    struct Own_column {
        std::string_view name;
        Column_kind kind;
        std::string_view meaning;
    };
    static const Own_column Own_columns[9];

private:
    struct Column {
        Column_kind kind;
        std::size_t parameter;  // Cashflow's parameter, for Column_kind::Parameter
    };
    struct Figure_column {
        std::string label;
        std::optional<int> return_type;         // as a price row asks for it
        std::optional<int> margin_return_type;  // as a price row of a bond of btype=5 asks for it
        bool is_amount;                         // for the holding, not per 100 nominal
    };

    // The columns that are no parameter of Cashflow.

    void Add_figure_column(const std::string& label);
    Column Column_named(const std::string& name) const;
    void Check_columns(const std::vector<std::string>& header) const;
    std::optional<std::size_t> Column_of(Column_kind kind) const;
    std::vector<std::size_t> Row_figures(const std::string& cell) const;
    bool Wants_accrued_interest(const Csv_record& record) const;
    void Place_accrued_interest(const Variant& flows, Row_answer& answer) const;
    const std::string& Cell(const Csv_record& record, Column_kind kind) const;
    static Variant Parse_cell(const std::string& column, const std::string& cell);
    int Driving_type_of(std::string_view price_type) const;
    Variant Price_request(const Csv_record& record, const std::vector<Variant>& args) const;
    Variant Figure_request(const Csv_record& record, const Variant& price, bool margin_mode) const;
    Variant Horizon_request(const Csv_record& record, const Variant& rate) const;
    void Apply_named_conventions(const Csv_record& record, std::vector<Variant>& args) const;
    std::optional<double> Per_100_nominal(std::vector<Variant>& args) const;
    std::string Id_of(const Csv_record& record, std::size_t number) const;
    void Place_figures(const Row_call& call, Row_answer& answer) const;
    void Write_figures(const Row_answer& answer, std::string& out) const;
    void Write_flows(const Row_answer& answer, std::string& out) const;
    void Write_invalid(const std::string& id, const std::string& reason, std::string& out) const;

    const Method_entry& method_;
    std::size_t request_;  // Cashflow's parameters drate, btype and face_val
    std::size_t btype_;
    std::size_t face_value_;
    Argument_reader arguments_;
    std::vector<Column> columns_;
    // The first column of each kind, found once: every row asks for them.
    std::array<std::optional<std::size_t>, static_cast<std::size_t>(Column_kind::Count)> place_of_{};
    bool values_figures_ = false;
    std::vector<Figure_column> figure_columns_;
    std::optional<std::size_t> accrued_interest_column_;
    std::vector<std::pair<std::string_view, int>> price_types_;  // the driving-type table's labels
};

// Values rows on the thread that made it, with an object of its own; the messages of each
// call go to this thread's sink while it lasts.
class Portfolio::Row_valuer {
public:
    explicit Row_valuer(const Portfolio& portfolio);

    // What one record gives, numbered from 1 after the header. A row that cannot be made a
    // call has its reason; it never stops the others.
    Row_answer Answer(const Csv_record& record, std::size_t number);

private:
    const Portfolio& portfolio_;
    fendrel object_;
    std::vector<std::string> messages_;
    Message_sink_scope sink_;
};

}  // namespace fendrel
