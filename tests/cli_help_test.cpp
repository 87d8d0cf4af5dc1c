// What the fendrel command says of itself and of a call gone wrong: help and version, the
// lists of methods and codes, messages that say what to do, the key figures by label, CSV
// that reads back and the bash completion.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "command_support.h"

using namespace fendrel;

namespace {

using nlohmann::json;

enum class Stream { Out, Err };

// A command line after `fendrel`, with the exit status and a part of the message it gives
// on the stream it should; the other stream stays empty.
struct Probe {
    // Read by a shell, so an argument with brackets or spaces needs quotes of its own.
    std::string line;
    int status;
    Stream stream;
    // Looked for anywhere in the stream. Where it ends in a newline, it also shows that nothing
    // follows on that line.
    std::string fragment;
};

// The named arguments the Cashflow calls share. It has no btype or drate, so that each test can
// add its own after it.
const std::string Bond = "settlement=2001-03-01 maturity=2005-06-15 fst_rate=5 cpy=2";

void Expect_probes(const std::vector<Probe>& probes) {
    for (const Probe& probe : probes) {
        // A failed expectation does not stop the loop, so one run reports each probe that went
        // wrong.
        const Outcome run = Fendrel_line(probe.line);
        EXPECT_EQ(run.status, probe.status) << probe.line << "\n" << run.err;
        const std::string& spoken = probe.stream == Stream::Out ? run.out : run.err;
        const std::string& silent = probe.stream == Stream::Out ? run.err : run.out;
        EXPECT_NE(spoken.find(probe.fragment), std::string::npos) << probe.line << "\n" << spoken;
        // A message on both streams fails here even when the right one has the fragment.
        EXPECT_EQ(silent, "") << probe.line;
    }
}

TEST(CliHelp, HelpAndVersionGoToStandardOutputWithExitZero) {
    // The runs of spaces in the fragments are column padding, so a change to a table's layout
    // breaks these probes as well as a change of words. FENDREL_VERSION must be a string literal,
    // as it is joined to its neighbours at compile time. The kxadd_days probe shows that help
    // finds a method whatever the case of its name.
    Expect_probes({
        {"--help", 0, Stream::Out, "Usage: fendrel [OPTIONS] COMMAND"},
        {"-h", 0, Stream::Out, "Commands:"},
        {"help", 0, Stream::Out, "Usage: fendrel [OPTIONS] COMMAND"},
        {"--version", 0, Stream::Out, "fendrel " FENDREL_VERSION "\n"},
        {"call --help", 0, Stream::Out, "Usage: fendrel call [OPTIONS] METHOD ARG..."},
        {"methods --help", 0, Stream::Out, "Usage: fendrel methods [OPTIONS] [METHOD]"},
        {"batch -h", 0, Stream::Out, "--max-line-bytes N"},
        {"codes --help", 0, Stream::Out, "Usage: fendrel codes"},
        {"help call", 0, Stream::Out, "Usage: fendrel call [OPTIONS] METHOD ARG..."},
        {"help Cashflow", 0, Stream::Out, "settlement  (required, date, by reference; unit: date)"},
        {"help kxadd_days", 0, Stream::Out, "any other code steps twelve 30-day months"},
        {"call Cashflow --help", 0, Stream::Out, "  5          margin_bullet  bullet with discount-margin figures"},
        {"methods KXAdd_days", 0, Stream::Out, "cal_con  by reference  variant  required  code"},
        {"methods Cashflow", 0, Stream::Out, "(fendrel codes business_day)"},
        {"codes", 0, Stream::Out, "driving_type  Driving types"},
        {"codes bus_day_con", 0, Stream::Out, "1          modified_following  modified following"},
        {"codes return_type", 0, Stream::Out,
         "2 (btype=5)  discount_margin                    percent a year   discount margin"},
        {"codes cal_conv", 0, Stream::Out, "tens digit"},
    });
}

TEST(CliHelp, UsageErrorsGoToStandardErrorWithExitTwoAndSayWhatWasMeant) {
    // The newline right after "unknown command frobnicate" shows that a word close to no command
    // gets no suggestion, while metods gets one. For dates, 2001-02-30 has the right form but
    // names no day, whereas 31/12/2001 and 2001-3-1 fail on their form, and each kind has its own
    // message.
    Expect_probes({
        {"", 2, Stream::Err, "fendrel: a command is needed"},
        {"frobnicate", 2, Stream::Err, "unknown command frobnicate\n"},
        {"metods", 2, Stream::Err, "unknown command metods; did you mean methods?"},
        {"--frobnicate", 2, Stream::Err, "fendrel: "},
        {"help Cashflo", 2, Stream::Err, "no command or method Cashflo; did you mean Cashflow?"},
        {"methods KXAddmonths", 2, Stream::Err, "unknown method KXAddmonths; did you mean KXAddmonth?"},
        {"codes btyp", 2, Stream::Err, "no code table btyp; did you mean btype?"},
        {"call Cashflo", 2, Stream::Err, "unknown method Cashflo; did you mean Cashflow?"},
        {"call Cashflow settlment=2001-03-01", 2, Stream::Err, "did you mean settlement?"},
        {"call --format xml KXAdd_days", 2, Stream::Err, "--format"},
        {"call KXNumber_of_days 2001-02-30 2001-01-01 2", 2, Stream::Err, "not a date: no such day"},
        {"call KXNumber_of_days 31/12/2001 2001-01-01 2", 2, Stream::Err, "not a date: use YYYY-MM-DD"},
        {"call KXNumber_of_days 2001-3-1 2001-01-01 2", 2, Stream::Err, "not a date: use YYYY-MM-DD"},
        {"call KXNumber_of_days 1,5 2001-01-01 2", 2, Stream::Err, "a decimal is written with a point (1.5)"},
    });
}

TEST(CliHelp, FailedCallsNameWhatIsMissingAndHintAtWhatWasMeant) {
    // These lines are well formed and the call itself fails, hence status 1 and an engine error
    // number in place of 2. Missing arguments are named for both styles: by position, KXAddmonth
    // with two values lacks its third, is_imm. The flat drate list is quoted back in the hint with
    // the second pair of brackets it needs.
    Expect_probes({
        {"call Cashflow", 1, Stream::Err, "error 449: Argument not optional: settlement\n"},
        {"call KXAddmonth 2001-01-31 1", 1, Stream::Err, "error 449: Argument not optional: is_imm\n"},
        {"call KXNumber_of_days 20010301 2001-01-01 2", 1, Stream::Err,
         "hint: d2=20010301 is a number, read as a serial day; write the date as 2001-03-01"},
        {"call Cashflow " + Bond + " btype=1 'drate=[98.5,7,false,0]'", 1, Stream::Err,
         "error 9: Subscript out of range\nhint: drate is a one-row table: drate=[[98.5, 7, false, 0]]"},
    });
}

// Batch and JSON answers keep the engine's error numbers and results; the one-row hint is
// the command line's alone.
TEST(CliHelp, BatchNamesTheMissingArgumentAndLeavesAListRequestAsItFails) {
    // The first request has no arguments. The second gives its last one as a flat list, the slip
    // that earns a hint on the command line.
    const std::string input =
        "{\"method\":\"Cashflow\",\"args\":[]}\n"
        "{\"method\":\"KXCf_keyratios\",\"args\":[[[36951,{\"vt\":\"Empty\"},0],[37043,100,2]],100,"
        "[98.5,7,false,0]]}\n";
    const Outcome run = Fendrel({"batch"}, input);
    std::istringstream lines(run.out);
    std::string line;
    std::getline(lines, line);
    // The whole error object is compared, so an added member such as a hint would fail. The
    // answers are read in the order of the requests.
    EXPECT_EQ(json::parse(line)["error"],
              json::parse(R"({"number":449,"description":"Argument not optional: settlement"})"));
    std::getline(lines, line);
    // Only the number is held to here: the request must fail as subscript out of range and not be
    // mended into a one-row table.
    EXPECT_EQ(json::parse(line)["error"]["number"], 9) << line;
}

TEST(CliHelp, JsonKeyFiguresCarryTheirLabelsBesideTheResult) {
    const struct Case {
        // What is added to the shared bond. The single quotes keep the table, with its spaces, as
        // one shell word.
        std::string arguments;
        // Each figure's label and the element of the result it labels, in the request's order.
        std::vector<std::pair<std::string, std::size_t>> figures;
    } cases[] = {
        {"btype=1 'drate=[[98.5, 7, false, 0, 1, 9, 0]]'",
         {{"yield_annual", 0}, {"yield_semiannual", 1}, {"macaulay_duration", 2}}},
        {"btype=5 'drate=[[98.5, 7, false, 4, 4.5, 2, 0]]'", {{"discount_margin", 0}, {"yield_annual", 1}}},
        {"btype=1 'drate=[[98.5, 7, false, 2, 7, 8, 20]]'",
         {{"money_market_yield", 0}, {"clean_price", 1}, {"dirty_price", 2}}},
    };
    for (const auto& c : cases) {
        const std::string call = "call --json Cashflow " + Bond + " " + c.arguments;
        // ordered_json keeps the members as they were written. Plain json sorts them by name,
        // which would put macaulay_duration before yield_annual and lose the order under test.
        const auto answer = nlohmann::ordered_json::parse(Fendrel_line(call).out);
        const auto& figures = answer["figures"];
        // Must stop on a wrong count, because the iterator below moves in step with the expected
        // list and would run past the end.
        ASSERT_EQ(figures.size(), c.figures.size()) << c.arguments << "\n" << figures;
        auto figure = figures.items().begin();
        for (const auto& [label, element] : c.figures) {
            EXPECT_EQ(figure.key(), label) << c.arguments;
            // The figure is the bare number, while the result wraps the same number in an object
            // with its type.
            EXPECT_EQ(figure.value(), answer["result"]["value"][element]["value"]) << c.arguments << " " << label;
            ++figure;
        }
    }
    // This table yields one value and not an array, so the single figure equals the result's own
    // value.
    const std::string horizon_call = "call --json Cashflow " + Bond + " 'drate=[[5, 0, 2003-06-15, 99]]'";
    const json horizon = json::parse(Fendrel_line(horizon_call).out);
    EXPECT_EQ(horizon["figures"], json({{"horizon_value", horizon["result"]["value"]}}));
    // Without a drate table no figures are asked for, and the member is left out rather than
    // written empty.
    EXPECT_FALSE(json::parse(Fendrel_line("call --json Cashflow " + Bond).out).contains("figures"));
}

// Splits at each comma and knows nothing of quoted fields, so it suits only output whose cells
// hold no commas.
std::vector<std::vector<std::string>> Csv_rows(const std::string& text) {
    std::vector<std::vector<std::string>> rows;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        auto& row = rows.emplace_back();
        std::istringstream fields(line);
        for (std::string field; std::getline(fields, field, ',');) row.push_back(field);
        // getline gives no field after a final comma. For "2001-06-15,," it yields the date and
        // one empty field, and this adds the third, without which a row ending in an Empty cell
        // would come out short.
        if (!line.empty() && line.back() == ',') row.emplace_back();
    }
    return rows;
}

// A cell of the JSON result as CSV writes it: a date's text, a number, nothing for Empty.
bool Same_cell(const std::string& field, const json& cell) {
    // Tested first, since an empty field has no number to convert and std::stod would throw.
    if (cell["vt"] == "Empty") return field.empty();
    if (cell["vt"] == "Date") return field == cell["text"].get<std::string>();
    // Exact equality, so the CSV must write enough digits for the double to read back the same.
    return std::stod(field) == cell["value"].get<double>();
}

TEST(CliHelp, CsvReadsBackAsTheJsonResult) {
    // A bullet, equal instalments, the annual table, and the one-row table of a bond past maturity.
    const std::vector<std::string> tables = {Bond + " btype=1", Bond + " btype=2 face_val=1000", Bond + " btype=0",
                                             "settlement=2001-03-01 maturity=2000-01-01 btype=1"};
    for (const std::string& arguments : tables) {
        // Both formats are asked for the same call, so the JSON result is the reference for the
        // CSV.
        const std::string call = "Cashflow " + arguments;
        const auto rows = Csv_rows(Fendrel_line("call --format csv " + call).out);
        const json table = json::parse(Fendrel_line("call --json " + call).out)["result"]["value"];
        // One row more than the result, for the header.
        ASSERT_EQ(rows.size(), table.size() + 1) << arguments;
        EXPECT_EQ(rows[0], (std::vector<std::string>{"date", "redemption", "interest"}));
        for (std::size_t r = 0; r < table.size(); ++r) {
            // Stops before the cells are indexed if a row is short.
            ASSERT_EQ(rows[r + 1].size(), 3u) << arguments << " row " << r + 1;
            for (std::size_t c = 0; c < 3; ++c)
                EXPECT_TRUE(Same_cell(rows[r + 1][c], table[r][c]))
                    << arguments << " row " << r + 1 << ": " << rows[r + 1][c];
        }
    }
    // With a drate table the CSV changes shape: one row of label and value for each figure, in
    // place of the dated rows.
    const std::string figures = "Cashflow " + Bond + " btype=5 'drate=[[98.5, 7, false, 4, 4.5, 2, 0]]'";
    const auto rows = Csv_rows(Fendrel_line("call --format csv " + figures).out);
    const json labelled = json::parse(Fendrel_line("call --json " + figures).out)["figures"];
    ASSERT_EQ(rows.size(), labelled.size() + 1);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"figure", "value"}));
    // Each value is looked up by its label, starting after the header, so this compares the pairs
    // and not their order.
    for (std::size_t r = 1; r < rows.size(); ++r) EXPECT_EQ(std::stod(rows[r][1]), labelled[rows[r][0]].get<double>());
}

TEST(CliHelp, BashCompletesCommandsMethodsParametersAndCodeTables) {
    // The expected text holds the full set of candidates in order, joined by spaces, so an extra
    // or misplaced one fails. A parameter is completed with its equals sign, ready for the value.
    const struct Case {
        std::string words;  // the command line so far, the last word being completed
        std::string completions;
    } cases[] = {
        {"me", "methods"},
        {"call Cash", "Cashflow"},
        {"call --format csv KXAdd_days ca", "cal_con="},
        {"help KXNumber", "KXNumber_of_days"},
        {"codes bus", "business_day bus_day_con"},
        {"portfolio --thr", "--threads"},
    };
    for (const auto& c : cases) {
        // Does by hand what bash does on a tab: fills COMP_WORDS, points COMP_CWORD at the last
        // word and calls the completion function, which leaves its candidates in COMPREPLY. The
        // words go in unquoted so that bash splits them: "call --format csv KXAdd_days ca" after
        // the command makes six words, so COMP_CWORD is 5.
        const std::string script = "source " FENDREL_SOURCE_DIR "/tools/fendrel/completion.bash; COMP_WORDS=(" +
                                   Quote(FENDREL_BINARY) + " " + c.words +
                                   "); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); _fendrel; echo \"${COMPREPLY[*]}\"";
        // popen runs plain sh, which need not have arrays, so bash is started explicitly and the
        // script is quoted once more to reach it as one argument.
        FILE* pipe = popen(("bash -c " + Quote(script)).c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        const std::string completions = Read_pipe(pipe);
        pclose(pipe);
        // The newline is the one echo adds.
        EXPECT_EQ(completions, c.completions + "\n") << c.words;
    }
}

}  // namespace
