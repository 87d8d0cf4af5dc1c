/*
 * Values a single bond by treating its NAME=VALUE words as a portfolio of one row. Value_command
 * takes the options out, has Position_of split the words into a header and a record, builds a
 * Portfolio from the header and the requested figures, and lets a Row_valuer answer for the
 * record. The answer goes out as CSV, JSON or a table; outside JSON, failures and hints are
 * printed separately. Words that are malformed or repeated end in a Usage_error before anything is
 * valued.
 */
#include "value.h"

#include <algorithm>
#include <iostream>
#include <iterator>

#include "cashflow_output.h"
#include "command_words.h"
#include "key_figures.h"
#include "portfolio.h"

namespace fendrel {

const std::string Value_example =
    "fendrel value settlement=2026-12-16 maturity=2036-12-16 btype=bullet fst_rate=4 cpy=2 price=97.25";

namespace {

// value's words as a one-row portfolio: a header of their names and a record of their values.
struct Position {
    // Runs parallel to record.cells: entry i names the column of cell i.
    std::vector<std::string> header;
    Csv_record record;
    // Unset when no figures word was given, which is not the same as an empty list.
    std::optional<std::vector<std::string>> figures;
};

Position Position_of(const std::vector<std::string>& words) {
    Position position;
    Check_spacing(words);
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (!Is_named(words[i]))
            throw Usage_error("value takes NAME=VALUE words; " + Quoted_input(words[i]) + " names nothing");
        // Only the first equals sign splits, so a=b=c names a with the value b=c.
        const auto eq = words[i].find('=');
        std::string name = words[i].substr(0, eq), text = words[i].substr(eq + 1);
        // figures never enters the header, so a repeat of it shows only by the optional being set
        // already.
        if (std::any_of(position.header.begin(), position.header.end(),
                        [&](const std::string& given) { return Same_name(given, name); }) ||
            (position.figures && Same_name(name, "figures")))
            throw Usage_error(Quoted_input(name) + " given twice");
        if (Same_name(name, "figures")) {
            position.figures = Parted_by_commas(text);
            continue;
        }
        position.header.push_back(std::move(name));
        position.record.cells.push_back(std::move(text));
    }
    position.record.cell_count = position.record.cells.size();
    return position;
}

// {"figures": {"label": value, ...}, "messages": [...]}
void Write_value_json(const Portfolio& portfolio, const Row_answer& answer) {
    Json_writer out(std::cout);
    out.Text("{\"figures\":{");
    const std::vector<std::string> labels = portfolio.Figure_column_labels();
    // Figures without a value are left out, so the index cannot tell whether a comma is due. The
    // messages have no gaps and can use theirs.
    bool first = true;
    for (std::size_t i = 0; i < labels.size(); ++i) {
        if (!answer.figures[i]) continue;
        out.Text(first ? "" : ",");
        first = false;
        out.String(labels[i]);
        out.Text(":");
        out.Real(To_double(*answer.figures[i]));
    }
    out.Text("},\"messages\":[");
    for (std::size_t i = 0; i < answer.messages.size(); ++i) {
        out.Text(i ? "," : "");
        out.String(answer.messages[i]);
    }
    out.Text("]}");
}

// One line a figure: its label, its unit, its value.
std::string Figure_table(const Portfolio& portfolio, const Row_answer& answer) {
    const std::vector<std::string> labels = portfolio.Figure_column_labels();
    Lines lines;
    // Labels and answer.figures share an index; a figure without a value gets no line.
    for (std::size_t i = 0; i < labels.size(); ++i)
        if (answer.figures[i])
            lines.push_back({labels[i], std::string(Figure_unit(labels[i])), Format_table_cell(*answer.figures[i])});
    return Aligned(lines, 2);
}

}  // namespace

// Reads the portfolio's own column list, so a column added there becomes a word here.
bool Is_position_word(std::string_view name) {
    return std::any_of(std::begin(Portfolio::Own_columns), std::end(Portfolio::Own_columns),
                       [&](const Portfolio::Own_column& c) { return Same_name(c.name, name); });
}

int Value_command(const std::vector<std::string>& all_words, std::string format, const std::string& help) {
    const std::vector<std::string> words = Without_options(all_words, format);
    if (Asks_for_help(words)) {
        std::cout << help;
        return Exit_success;
    }
    if (words.empty()) throw Usage_error("value needs NAME=VALUE words (fendrel help value)");
    Position position = Position_of(words);
    const Portfolio portfolio(position.header, position.figures);
    Portfolio::Row_valuer valuer(portfolio);
    const Row_answer answer = valuer.Answer(position.record, 1);
    // With no outcome there is neither a result nor a failure to print, only the reason.
    if (!answer.outcome) throw Usage_error(answer.invalid);
    const Call_outcome& outcome = *answer.outcome;
    if (format == "csv") {
        // Written even when the call failed; Print_failure then adds the error.
        std::string out = portfolio.Output_header();
        portfolio.Write(answer, out);
        std::cout << out;
    } else if (format == "json" && portfolio.values_figures() && outcome.result) {
        Write_value_json(portfolio, answer);
        std::cout << '\n';
    } else if (format == "json") {
        // Also takes a failed call that asked for figures, because Write_value_json has no place
        // for the error.
        Write_response(std::cout,
                       Call_outcome{outcome.method, outcome.result, outcome.error, outcome.args, answer.messages});
        std::cout << '\n';
    } else {
        // Messages go to the error stream, which leaves only the table on standard output.
        for (const std::string& message : answer.messages) std::cerr << "message: " << message << '\n';
        if (outcome.result)
            std::cout << (portfolio.values_figures()
                              ? Figure_table(portfolio, answer)
                              : Format_table_result(*outcome.method, *outcome.result, outcome.args));
    }
    if (!outcome.result && format != "json") Print_failure(outcome, answer.hints);
    // An answer can have an outcome and still be invalid; its output comes first, then the usage
    // error.
    if (!answer.invalid.empty()) throw Usage_error(answer.invalid);
    std::cout.flush();  // the advice after the output it is about
    if (outcome.result && format != "json")
        Print_hints(Advice(*outcome.method, portfolio.Call_of(position.record).args));
    return outcome.result ? Exit_success : Exit_call_failed;
}

}  // namespace fendrel
