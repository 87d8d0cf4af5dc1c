// fendrel: late-bound calls of the class's methods from the shell, and what their
// parameters and codes mean.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <iostream>

#include "calls.h"
#include "cashflow_output.h"
#include "command_words.h"
#include "completion.h"
#include "conventions.h"
#include "holidays_list.h"
#include "labels.h"
#include "portfolio.h"
#include "portfolio_run.h"
#include "reference.h"
#include "value.h"

using namespace fendrel;

namespace {

// More threads than this would not make a run faster on any machine of today.
constexpr unsigned Max_threads = 1024;

// main adds this line below a Usage_error's message and to no other error: an Io_error, an
// Input_error or another exception prints its own message alone.
const std::string See_help = "fendrel --help lists the commands; fendrel help COMMAND|METHOD explains one";

// Flushes standard output; a write that failed (a full disk, a closed file) is an error.
void Check_output() {
    // A stream that failed in an earlier write stays failed, so one call after the output is
    // complete also finds a failure from long before the flush.
    if (!std::cout.flush()) throw Io_error(std::string("cannot write the output: ") + std::strerror(errno));
}

// CLI11's help, with the usage line of call naming the method and its arguments, which the
// parser leaves as they stand.
class Formatter : public CLI::Formatter {
public:
    // call and value are prefix commands, so the parser knows nothing of the words after their
    // options and could not put them in a usage line. The other commands keep the line CLI11 makes
    // from their declared options and positionals.
    std::string make_usage(const CLI::App* app, std::string name) const override {
        if (app->get_name() == "call") return "Usage: " + name + " [OPTIONS] METHOD ARG...\n";
        if (app->get_name() == "value") return "Usage: " + name + " [OPTIONS] NAME=VALUE...\n";
        return CLI::Formatter::make_usage(app, name);
    }
};

// The commands, their options and their help.
struct Command_line {
    // The app owns the subcommands that the pointers below refer to, and the options write
    // straight into the fields of this object. A Command_line must therefore stay where it was
    // built; main makes one and hands it on by reference.
    CLI::App app{"Calls of the nine methods of the fixed-income analytics class fendrel, and what their parameters "
                 "and codes mean.",
                 "fendrel"};
    CLI::App* methods;
    CLI::App* codes;
    CLI::App* value;
    CLI::App* call;
    CLI::App* batch;
    CLI::App* portfolio;
    CLI::App* holidays;
    CLI::App* help;
    // methods, codes, holidays and help all bind this one field, for holidays as the calendar
    // names. They can share it because exactly one command runs; empty means that no name was
    // given.
    std::string name;  // of the method, code table or command asked about
    // Shared by value, call and holidays, which each accept a different set of words or give them
    // a different use. The default stands when --format is left out.
    std::string format = "table";
    // Wins over format: Run passes "json" on whenever this is set, even next to --format csv.
    bool json = false;
    bool markdown = false;
    // Kept as text so that Max_line_bytes can check it and word the error itself; empty stands for
    // the default.
    std::string max_line_bytes;
    std::string positions;  // the portfolio's file, or - for standard input
    std::string first_day, last_day;  // of holidays
    // The range check on --threads starts at 1, so a typed 0 is refused and 0 here can only mean
    // that the option was left out.
    unsigned threads = 0;   // one a processor
    std::string figures;
    bool quiet = false;

    Command_line() {
        auto formatter = std::make_shared<Formatter>();
        formatter->column_width(24);
        formatter->label("SUBCOMMAND", "COMMAND");
        // A subcommand copies its parent's formatter when it is added, so this has to come before
        // Add_commands, or the commands would print their help with CLI11's own formatter.
        app.formatter(formatter);
        app.set_version_flag("--version", "fendrel " FENDREL_VERSION);
        // Exactly one: neither none nor two commands pass the parser. Run relies on this when it
        // takes help as the case left over.
        app.require_subcommand(1);
        // Subcommands also copy the parent's footer when they are added. The program's footer is
        // set further down for that reason: methods, codes and help have none of their own and
        // would otherwise end with the program's examples.
        Add_commands();
        // The empty filter makes CLI11 return all the subcommands; the call without an argument
        // would give those parsed so far, which is none at this point.
        for (CLI::App* command : app.get_subcommands({})) command->group("Commands");
        // One example a paragraph, so that the manual page made from this help keeps them apart.
        app.footer(
            "Examples:\n"
            "  fendrel value settlement=2026-12-16 maturity=2036-12-16 btype=bullet fst_rate=4 cpy=2\n\n"
            "  fendrel value settlement=2026-12-16 maturity=2036-12-16 btype=bullet fst_rate=4 cpy=2 "
            "price=97.25\n\n"
            "  fendrel value settlement=2026-12-16 maturity=2036-12-16 btype=bullet fst_rate=4 cpy=2 "
            "price=4.5 price_type=yield figures=clean_price\n\n"
            "  fendrel value settlement=2026-12-16 maturity=2036-08-15 fst_rate=2.5 market=bund price=98.1\n\n"
            "  fendrel call KXNumber_of_days 2001-03-01 2001-02-01 act/360\n\n"
            "  fendrel holidays TARGET 2027 2028\n\n"
            "  fendrel help value\n\n"
            "Exit status: 0 success, 1 the call failed (error N: description on standard error), 2 a usage "
            "error, 3 the input could not be read or the output not written.");
    }

    void Add_commands() {
        Add_value();
        methods = app.add_subcommand("methods", "The methods, or one method's parameters and what they mean");
        // Not marked as required: without a METHOD the name stays empty and Run prints the whole
        // list instead of one method's parameters. The NAME of codes works the same way.
        methods->add_option("METHOD", name, "A method, as fendrel methods lists them (case-insensitive)")
            ->type_name("");
        codes = app.add_subcommand("codes", "The code tables, or one table's values and what they mean");
        codes->add_option("NAME", name, "A code table, or a parameter that takes one")->type_name("");
        Add_call();
        batch = app.add_subcommand("batch", "Calls read as JSON lines on standard input, answered line by line");
        batch->add_option("--max-line-bytes", max_line_bytes,
                          "Lines over N bytes are refused unread, " + std::to_string(Default_max_line_bytes) +
                              " by default")
            ->type_name("N");
        batch->footer(
            "A request, one a line: {\"method\": \"KXNumber_of_days\", \"args\": [V, ...], \"named\": {\"name\": V}}\n"
            "Codes are numbers here (labels are for value, call and portfolio). A value V:\n"
            "  {\"vt\":\"Empty\"}  {\"vt\":\"Null\"}  {\"vt\":\"I2\",\"value\":5}  {\"vt\":\"I4\",\"value\":70000}\n"
            "  {\"vt\":\"R4\",\"value\":0.25}  {\"vt\":\"R8\",\"value\":1.5}  {\"vt\":\"Bool\",\"value\":true}\n"
            "  {\"vt\":\"Date\",\"value\":36951}, {\"vt\":\"Date\",\"text\":\"2001-03-01\"} (both: they must agree)\n"
            "  {\"vt\":\"String\",\"value\":\"eom\"}  {\"vt\":\"Error\",\"value\":-2147352572} (an omitted argument)\n"
            "  {\"vt\":\"Array\",\"lbound\":[1,1],\"ubound\":[1,2],\"value\":[[V, V]]}\n"
            "  or bare: 5, 1.5, true, null, \"eom\", [a, b] (from 0), [[a, b]] (a table from 1)\n"
            "An answer, one a line: {\"result\": V, \"args\": [V, ...], \"messages\": [...]}, or {\"error\": "
            "{\"number\": N,\n\"description\": \"...\"}, ...}, or {\"invalid\": \"reason\"} for a line that is no "
            "request.");
        Add_portfolio();
        Add_holidays();
        help = app.add_subcommand("help", "This help, a command's, or a method's parameters and what they mean");
        help->add_option("NAME", name, "A command or a method")->type_name("");
        // Help_command looks at this flag first, so a NAME given beside it has no effect.
        help->add_flag("--markdown", markdown, "The methods and code tables in Markdown, as the documentation site shows them");
    }

    void Add_portfolio() {
        portfolio =
            app.add_subcommand("portfolio", "Bonds read as CSV rows, valued on every processor, answered as CSV");
        // FILE is not marked as required, so the parser lets its absence through and
        // Portfolio_command can refuse it with a message that also explains the - for standard
        // input.
        portfolio->add_option("FILE", positions, "The positions, one bond a row; - for standard input")->type_name("");
        // The emptied description of the range check keeps CLI11 from printing the range in the
        // help; the check itself still holds, from 1 to Max_threads.
        portfolio->add_option("--threads", threads, "Threads valuing rows, each with an object of its own; all "
                                                    "processors by default")
            ->check(CLI::Range(1u, Max_threads).description(""))
            ->type_name("N");
        // The default is spelled out from Default_figures, so this help follows that list when it
        // changes. Whether the option was given is asked later with count, not by looking for an
        // empty text.
        portfolio->add_option("--figures", figures, "The figure columns, by label, parted by commas; " +
                                                        Joined(Default_figures, ",") + " by default")
            ->type_name("LABELS");
        portfolio->add_flag("--quiet", quiet, "No progress line on standard error (shown only on a terminal)");
        portfolio->footer(
            "The first line names the columns, parted by commas: the words of fendrel value (fendrel help value),\n"
            "any of them in any order, and id, carried to the output. Cells are as value takes them; an empty cell\n"
            "is a missing argument; a cell with commas is quoted (\"[[97.25, clean, false, yield_annual]]\").\n"
            "Key figures: a price column, per 100 nominal, with price_type, figures, margin_rates, horizon_date\n"
            "and simple_first_period where rows need them; or a drate column with the request itself.\nOutput: "
            "id, the figures under their labels (without a price or drate, the cash flows: id, date,\nredemption, "
            "interest, one line a payment row), error_number, error_description, messages. A row\nthat fails or "
            "cannot be read has its reason there and never stops the others; the output keeps the\ninput's order.");
    }

    void Add_holidays() {
        holidays = app.add_subcommand("holidays", "The weekdays a holiday calendar is closed, one date a line");
        holidays->add_option("NAME", name, "Calendars, parted by commas (fendrel codes calendar lists them)")
            ->required()
            ->type_name("");
        holidays->add_option("FROM", first_day, "The first date, or a year")->required()->type_name("");
        holidays->add_option("TO", last_day, "The last date, or a year")->required()->type_name("");
        // There is no JSON here, unlike value and call, so --format json is refused by the parser
        // before Holidays_command runs.
        holidays->add_option("--format", format, "Dates alone (the default), or CSV with a header line")
            ->check(CLI::IsMember({"table", "csv"}).description(""))
            ->type_name("table|csv");
        holidays->footer(
            "Mondays to Fridays only: with sat_sun=0 (or left out) they are the v_hol of the calendar, to paste "
            "as a\nspreadsheet's holiday range. Example: fendrel holidays TARGET 2027 2028");
    }

    void Add_value() {
        value = app.add_subcommand("value", "One bond by names: its cash flows, or its key figures at a price");
        // Parsing stops at the first word the command does not know, and that word and the rest
        // come back from remaining(). An option written after the first NAME=VALUE is thus among
        // the remaining words, not in the fields here.
        value->prefix_command();  // the words are taken as they stand
        value->add_flag("--json", json, "The same as --format json");
        value->add_option("--format", format, "An aligned table (the default), JSON or CSV (as portfolio writes it)")
            ->check(CLI::IsMember({"table", "json", "csv"}).description(""))
            ->type_name("table|json|csv");
        value->footer(Value_words_help());
    }

    void Add_call() {
        call = app.add_subcommand("call", "One late-bound call of a method");
        // As with value, an option after the method name ends up among the remaining words: in
        // "call --json METHOD 5" the parser reads --json, in "call METHOD 5 --json" it is left for
        // Call_command to take out.
        call->prefix_command();  // the method and its arguments are taken as they stand
        call->add_flag("--json", json, "The same as --format json");
        call->add_option("--format", format, "The result as an aligned table (the default), JSON or CSV")
            ->check(CLI::IsMember({"table", "json", "csv"}).description(""))
            ->type_name("table|json|csv");
        call->footer(
            "Each ARG a literal, by position, or NAME=literal; positional ones first.\n"
            "Literals: missing (an omitted argument), empty, null, true, false, 42, 5.25, 2001-03-01,\n"
            "2001-03-01T12:00:00, \"eom\" (with the quotes), i2:N, i4:N, r4:X, r8:X, date:SERIAL, "
            "error:CODE,\nstr:TEXT, [a, b] (a list from 0), [[a, b], [c, d]] (a table, rows first, from 1).\n"
            "A code may be given by its label, in any case: btype=bullet, bus_day_con=modified_following,\n"
            "'drate=[[97.25, clean, false, yield_annual]]' (fendrel codes NAME lists them).\n"
            "calendar=NAME[,NAME...] adds holiday calendars to v_hol (Cashflow, KXBusiness_day), market=NAME a\n"
            "market's conventions to the arguments left out (Cashflow): fendrel codes calendar, fendrel codes market.\n"
            "fendrel help METHOD lists a method's parameters.");
    }
};

// The arguments of a call from its words: positional ones, then NAME=literal, with what
// calendar=NAME and market=NAME give filled in.
std::vector<Variant> Call_arguments(const Method_entry& method, const std::vector<std::string>& words) {
    const Argument_reader arguments(method);
    Named_conventions conventions;
    std::vector<Variant> positional;
    Named_arguments named;
    Check_spacing(words);
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (Is_named(words[i])) {
            // The split is at the first equals sign, so the value may hold more of them: x=str:a=b
            // gives the name x and the value str:a=b.
            const auto eq = words[i].find('=');
            const std::string name = words[i].substr(0, eq);
            // calendar= and market= are no parameters of the method. They are set aside until all
            // arguments are in place, and since they do not enter named, a positional argument may
            // still follow them.
            if (Is_convention_word(name)) {
                Read_convention(method, name, std::string_view(words[i]).substr(eq + 1), conventions);
                continue;
            }
            std::size_t parameter = 0;
            try {
                parameter = Parameter_index(method, name);
            } catch (const Usage_error& e) {
                // A word that belongs to fendrel value is an easy slip in a call of Cashflow, so
                // the error then points to that command. For other methods and names the first
                // error goes on unchanged.
                if (method.name != "Cashflow" || !Is_position_word(name)) throw;
                throw Usage_error(std::string(e.what()) + "; " + name +
                                  " is a word of fendrel value: " + Value_example);
            }
            // The parameter is looked up before its value is read, because the reader needs to
            // know which one it is, for instance to accept a code by its label.
            named.emplace_back(name, arguments.Read(parameter, words[i].substr(eq + 1)));
        } else {
            // Once a named argument is stored, the place of a bare word would be unclear, so "a=1
            // 5" is refused while "5 a=1" is accepted.
            if (!named.empty()) throw Usage_error("positional argument after a named one: " + Quoted_input(words[i]));
            // The count of positional arguments read so far is the index of the next parameter.
            // For a method of three parameters a fourth word has index 3, matches no parameter and
            // is read as a plain literal, so it still reaches Arrange_arguments.
            positional.push_back(positional.size() < method.params.size()
                                     ? arguments.Read(positional.size(), words[i])
                                     : Parse_literal(words[i]));
        }
    }
    // Arranging comes first, because a convention fills arguments that were left out, and which
    // ones those are is known only when positional and named ones are in their places.
    std::vector<Variant> args = Arrange_arguments(method, std::move(positional), named);
    Apply_conventions(method, conventions, args);
    return args;
}

// words: the method, then its arguments and any options, as they stand after call's options.
int Call_command(const std::vector<std::string>& all_words, std::string format) {
    if (all_words.empty()) throw Usage_error("call needs a method name");
    // The options standing among the method's words are taken out here, with the format at hand
    // for a --format or --json found there. If nothing but options was given, no method is left,
    // hence the second check for an empty list.
    const std::vector<std::string> words = Without_options(all_words, format);
    if (words.empty()) throw Usage_error("call needs a method name");
    const Method_entry& method = Method_named(words.front());
    // Asked after the method is found and before its arguments are read, so a request for help
    // works with arguments missing or malformed, but an unknown method is still an error.
    if (Asks_for_help(words)) {
        std::cout << Method_help(method);
        return Exit_success;
    }
    auto args = Call_arguments(method, std::vector<std::string>(words.begin() + 1, words.end()));
    // The advice and the hints are worked out before the call, since args is moved into it and
    // must not be read afterwards.
    const std::vector<std::string> advice = Advice(method, args);
    const std::vector<std::string> hints = Hints(method, args);
    const bool as_json = format == "json";
    std::function<void(const std::string&)> sink;
    // For JSON the sink stays empty and no message line goes to standard error; the outcome is
    // written as one response line instead.
    if (!as_json) sink = [](const std::string& text) { std::cerr << "message: " << text << std::endl; };
    Call_outcome outcome = Call(method, std::move(args), sink);
    if (as_json) {
        Write_response(std::cout, outcome);
        std::cout << '\n';
    } else if (outcome.result) {
        // The arguments come from the outcome, as the call left them: parameters passed by
        // reference may have been changed by the method.
        std::cout << (format == "csv" ? Format_csv_result(method, *outcome.result, outcome.args)
                                      : Format_table_result(method, *outcome.result, outcome.args));
    } else {
        // Reached in table and CSV format alone. In JSON a failed call is written as a response on
        // standard output like any other.
        Print_failure(outcome, hints);
    }
    std::cout.flush();  // the hints after the output they are about
    if (!as_json) Print_hints(advice);
    // The status depends on the result and not on the format: a failed call answered in JSON still
    // ends with Exit_call_failed.
    return outcome.result ? Exit_success : Exit_call_failed;
}

// The whole text must be one decimal number above 0. "4096" gives 4096; "64k" stops at the k, "-1"
// and " 5" do not start with a digit, and a number too big for size_t sets ec, so all of these are
// refused, as is "0".
std::size_t Max_line_bytes(const std::string& text) {
    if (text.empty()) return Default_max_line_bytes;
    std::size_t bytes = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), bytes);
    if (ec != std::errc() || end != text.data() + text.size() || bytes == 0)
        throw Usage_error("--max-line-bytes needs a whole number of bytes above 0: " + Quoted_input(text));
    return bytes;
}

// One answer line for every request line, each written out before the next line is read.
int Batch_command(std::size_t max_line_bytes) {
    // Check_output is handed over so that answers can be flushed and checked during the run, not
    // just at its end. A result other than 0 is an errno value from reading, which becomes an
    // Io_error and so Exit_io_failed.
    if (const int error = Answer_batch(File_source(STDIN_FILENO), max_line_bytes, std::cout, Check_output))
        throw Io_error(std::string("cannot read the input: ") + std::strerror(error));
    return Exit_success;
}

// The positions' file, opened for reading, with its length when it is a plain file.
struct Input_file {
    int fd;
    // Without a value for a pipe or a terminal, whose length cannot be known beforehand.
    std::optional<std::size_t> bytes;
};

Input_file Open_positions(const std::string& path) {
    // Only the bare - means standard input; a file of that name can still be opened as ./-.
    const int fd = path == "-" ? STDIN_FILENO : open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw Io_error("cannot open " + Quoted_input(path, SIZE_MAX) + ": " + std::strerror(errno));
    struct stat status {};
    // The question goes to the descriptor and not to the path, so standard input redirected from a
    // plain file has a length too. If fstat fails, the length is left out and the run goes on.
    if (fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) return {fd, static_cast<std::size_t>(status.st_size)};
    return {fd, std::nullopt};
}

int Portfolio_command(const Command_line& line) {
    if (line.positions.empty())
        throw Usage_error("portfolio needs FILE, the positions' CSV file, or - to read them from standard input");
    const Input_file input = Open_positions(line.positions);
    Portfolio_options options;
    options.threads = line.threads;
    // count tells an option that was given from one left out: an empty --figures is still parsed
    // as a list, and the defaults in options stand only when the option is absent.
    if (line.portfolio->count("--figures")) options.figures = Parted_by_commas(line.figures);
    // The progress line is kept out of logs and pipes: it needs a terminal on standard error as
    // well as the absence of --quiet.
    options.progress = !line.quiet && isatty(STDERR_FILENO);
    options.note = [](const std::string& note) { std::cerr << "fendrel: note: " << note << '\n'; };
    Value_portfolio(File_source(input.fd), input.bytes, std::cout, options);
    // Rows that failed carry their error in the output and do not change the status; trouble with
    // the input or output as a whole leaves as an exception.
    return Exit_success;
}

// The views point into the names held by the app's subcommands, so the list must not outlive the
// app. It serves both to recognise a command and to suggest the nearest one.
std::vector<std::string_view> Command_names(const CLI::App& app) {
    std::vector<std::string_view> names;
    for (const CLI::App* command : app.get_subcommands({})) names.push_back(command->get_name());
    return names;
}

// help: the program's, a command's, a method's, or the Markdown reference.
int Help_command(const Command_line& line) {
    if (line.markdown) {
        std::cout << Markdown_reference();
        return Exit_success;
    }
    if (line.name.empty()) {
        // The program's own help: App::help would give that of the command being run, help.
        std::cout << line.app.get_formatter()->make_help(&line.app, "fendrel", CLI::AppFormatMode::Normal);
        return Exit_success;
    }
    // Commands are looked up before methods, so a name that were both would give the command's
    // help. The name must match a command exactly.
    for (const CLI::App* command : line.app.get_subcommands({}))
        if (command->get_name() == line.name) {
            std::cout << command->help("fendrel");
            return Exit_success;
        }
    if (Find_method(line.name)) {
        std::cout << Method_help(*Find_method(line.name));
        return Exit_success;
    }
    // The suggestion is sought among commands and methods together, as help accepts either.
    std::vector<std::string_view> names = Command_names(line.app);
    for (const Method_entry& m : Method_table()) names.push_back(m.name);
    throw Usage_error("no command or method " + Quoted_input(line.name) + Did_you_mean(line.name, names));
}

// Runs the one command that was parsed and returns the exit status. The parser has made sure there
// is one, so when none of the others was parsed it is help.
int Run(Command_line& line) {
    if (line.methods->parsed()) {
        std::cout << (line.name.empty() ? Method_list() : Parameter_list(Method_named(line.name)));
        return Exit_success;
    }
    if (line.codes->parsed()) {
        std::cout << (line.name.empty() ? Code_table_list() : Code_table_text(Code_table_named(line.name)));
        return Exit_success;
    }
    // value gets its own help text along with the words, since a request for help may stand among
    // words the parser did not read.
    if (line.value->parsed())
        return Value_command(line.value->remaining(), line.json ? "json" : line.format, line.value->help("fendrel"));
    if (line.call->parsed()) return Call_command(line.call->remaining(), line.json ? "json" : line.format);
    if (line.batch->parsed()) return Batch_command(Max_line_bytes(line.max_line_bytes));
    if (line.portfolio->parsed()) return Portfolio_command(line);
    if (line.holidays->parsed()) return Holidays_command(line.name, line.first_day, line.last_day, line.format);
    return Help_command(line);
}

// An unknown command is refused before the parser sees it, with the nearest one.
void Check_command(const Command_line& line, const std::vector<std::string>& words) {
    if (words.empty()) throw Usage_error("a command is needed");
    const std::string& first = words.front();
    // A leading option, such as --help or --version, is left to the parser, which also judges
    // whatever follows it.
    if (first.starts_with("-")) return;
    const std::vector<std::string_view> names = Command_names(line.app);
    if (std::find(names.begin(), names.end(), first) == names.end())
        throw Usage_error("unknown command " + Quoted_input(first) + Did_you_mean(first, names));
}

}  // namespace

int main(int argc, char** argv) {
    try {
        Command_line line;
        // The completion word is not added to the app as a command, so it has to be caught here,
        // before Check_command and the parser could refuse it. The words after it are the ones to
        // complete.
        if (argc > 1 && argv[1] == Completion_command) {
            const std::vector<std::string> args(argv + 2, argv + argc);
            return Print_completions(line.app, args, std::cout) ? Exit_success : Exit_usage;
        }
        Check_command(line, std::vector<std::string>(argv + 1, argv + argc));
        try {
            // CLI11 throws for --help and --version too. Success is derived from ParseError, so
            // its handler must stand first, or asking for help would end as a usage error.
            line.app.parse(argc, argv);
        } catch (const CLI::Success& e) {  // --help and --version
            // Prints the help or version text that the exception stands for. The status it returns
            // is not used, as Check_output still has to confirm that the text was written.
            line.app.exit(e);
            Check_output();
            return Exit_success;
        } catch (const CLI::ParseError& e) {
            // Rethrown as the program's own error, so that the message gets the fendrel prefix and
            // the status is Exit_usage instead of one of CLI11's codes.
            throw Usage_error(e.what());
        }
        const int status = Run(line);
        // Checked before the status is returned: if the output could not be written,
        // Exit_io_failed takes the place of whatever status Run gave.
        Check_output();
        return status;
    } catch (const Io_error& e) {
        std::cerr << "fendrel: " << e.what() << '\n';
        return Exit_io_failed;
    } catch (const Usage_error& e) {
        std::cerr << "fendrel: " << e.what() << '\n' << See_help << '\n';
    } catch (const Input_error& e) {
        std::cerr << "fendrel: " << e.what() << '\n';
    } catch (const std::exception& e) {
        std::cerr << "fendrel: " << e.what() << '\n';
    }
    // Shared by the handlers that do not return themselves: usage errors, input errors and other
    // standard exceptions.
    return Exit_usage;
}
