/*
 * Runs a method call by name and turns its outcome into JSON, for a single call or for each line
 * of a batch. A batch line passes from Answer_batch through parsing, method lookup and argument
 * arrangement to Call, and Write_response prints the Call_outcome it returns. An automation error
 * of the call itself becomes part of that outcome, while a request that can't be read throws and
 * ends as an "invalid" answer, so one bad line doesn't stop the batch. Hints and Advice stand
 * beside this path and look at the arguments as they were before the call, which may write into
 * them.
 */
#include "calls.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <sstream>
#include <thread>

#include "fendrel/meanings.h"
#include "key_figures.h"
#include "line_reader.h"

namespace fendrel {

using nlohmann::json;

const Method_entry& Method_named(const std::string& name) {
    if (const Method_entry* m = Find_method(name)) return *m;
    // Reached only after the lookup failed; the names serve the suggestion alone.
    std::vector<std::string_view> names;
    for (const Method_entry& m : Method_table()) names.push_back(m.name);
    throw Usage_error("unknown method " + Quoted_input(name) + Did_you_mean(name, names));
}

Automation_error Naming_the_omitted(const Automation_error& e, const Method_entry& method,
                                    const std::vector<Variant>& args) {
    const Parameter* omitted = Omitted_required_parameter(method, args);
    // Both tests are needed: other errors keep their own text even when a required argument is
    // missing. The number stays the same, so code that goes by it sees no difference.
    if (e.number() != Error_number::Argument_not_optional || !omitted) return e;
    return Automation_error(e.number(), std::string(e.what()) + ": " + std::string(omitted->name));
}

Call_outcome Call_on(fendrel& object, const Method_entry& method, std::vector<Variant> args) {
    Call_outcome outcome;
    outcome.method = &method;
    // Moved in before the call because Invoke works on these very variables: what it stores in
    // them is then in the outcome, after a failure too.
    outcome.args = std::move(args);
    try {
        outcome.result = Invoke(object, method, outcome.args);
    } catch (const Automation_error& e) {
        outcome.error = Naming_the_omitted(e, method, outcome.args);
    } catch (const std::bad_alloc&) {
        // Running out of memory during the call also becomes an outcome; exceptions of other types
        // pass to the caller.
        outcome.error = Automation_error(7, "Out of memory");
    }
    // Exactly one of result and error is set here. Write_response relies on it, since it
    // dereferences error whenever result is empty.
    return outcome;
}

Call_outcome Call(const Method_entry& method, std::vector<Variant> args,
                  std::function<void(const std::string&)> sink) {
    std::vector<std::string> collected;
    // Stays installed until the function returns. The lambda refers to collected, which is
    // therefore declared first and destroyed last. With a sink given, collected stays empty, and
    // so do the outcome's messages.
    const Message_sink_scope messages(sink ? sink : [&collected](const std::string& text) {
        collected.push_back(text);
    });
    fendrel object;
    Call_outcome outcome = Call_on(object, method, std::move(args));
    outcome.messages = std::move(collected);
    return outcome;
}

// hardware_concurrency may return 0 when the count is unknown, which max turns into 1.
unsigned Processor_count() { return std::max(1u, std::thread::hardware_concurrency()); }

namespace {

// "figures": {"label": number, ...}: each figure once, in the order of the request.
void Write_figures(Json_writer& out, const std::vector<Figure_value>& figures) {
    out.Text(",\"figures\":{");
    std::set<std::string_view> written;
    for (const Figure_value& f : figures) {
        // insert reports whether the label is new, so a repeated label keeps its first value and
        // the object has no duplicate names. Entries without a figure are passed over.
        if (!f.figure || !written.insert(f.figure->label).second) continue;
        // The current label is already in the set, so a size of 1 means the first member, which
        // takes no comma.
        if (written.size() > 1) out.Text(",");
        out.String(std::string(f.figure->label));
        out.Text(":");
        out.Real(To_double(f.value));
    }
    out.Text("}");
}

}  // namespace

void Write_response(std::ostream& out, const Call_outcome& outcome) {
    Json_writer response(out);
    if (outcome.result) {
        response.Text("{\"result\":");
        Write_json(response, *outcome.result);
        if (const auto figures = Key_figures(*outcome.method, *outcome.result, outcome.args))
            Write_figures(response, *figures);
    } else {
        response.Text("{\"error\":{\"number\":");
        response.Integer(outcome.error->number());
        response.Text(",\"description\":");
        response.String(outcome.error->what());
        // Closes the error object only. The outer object stays open, as in the result branch,
        // until args and messages are written.
        response.Text("}");
    }
    response.Text(",\"args\":[");
    for (std::size_t i = 0; i < outcome.args.size(); ++i) {
        if (i) response.Text(",");
        Write_json(response, outcome.args[i]);
    }
    response.Text("],\"messages\":[");
    for (std::size_t i = 0; i < outcome.messages.size(); ++i) {
        if (i) response.Text(",");
        response.String(outcome.messages[i]);
    }
    response.Text("]}");
}

namespace {

// A coupon below this many percent is most often a rate written as a fraction of one (0.05).
constexpr double Rate_as_fraction_below = 0.25;

// The ISO form of a whole number that reads as a date written YYYYMMDD; else empty.
std::string As_compact_date(const Variant& v) {
    if (v.kind() != Kind::I4 && v.kind() != Kind::R8) return "";
    const double number = To_double(v);
    // NaN fails the first comparison, and the range keeps the number within int32_t for the cast
    // below.
    if (number != std::trunc(number) || number < 1000'01'01 || number > 9999'12'31) return "";
    const auto digits = static_cast<int32_t>(number);
    // 20240315 gives 20240315 / 10000 = 2024, 202403 % 100 = 3 and 20240315 % 100 = 15. A number
    // such as 20240230 splits as well but is no calendar day, so it yields the empty string.
    const int32_t year = digits / 10000, month = digits / 100 % 100, day = digits % 100;
    return Is_calendar_day(year, month, day) ? Iso_date_text(static_cast<double>(Serial_from_civil(year, month, day)))
                                             : "";
}

// A request whose return type is outside the table, which fails with error 9.
std::string Return_type_hint(const Parameter_meaning& parameter, const Variant& value) {
    if (parameter.unit != Unit::One_row_table || !value.Is_array() || value.array().rank() != 2) return "";
    const Variant_array& row = value.array();
    // The loop addresses row 1 and counts columns from 1, so tables with other lower bounds are
    // left alone.
    if (row.bounds()[0].lower != 1 || row.bounds()[1].lower != 1) return "";
    // Return types start in the fourth column, as in the row [[99.5, clean, false, yield_annual]].
    // The first one out of range ends the search.
    for (int32_t column = 4; column <= row.bounds()[1].upper; ++column) {
        const Variant& cell = row.at({1, column});
        // Judged after rounding to the nearest whole number: -0.4 becomes zero and passes, -0.6
        // becomes -1 and is reported.
        if (Is_number(cell) &&
            (std::nearbyint(To_double(cell)) < 0 || std::nearbyint(To_double(cell)) > Return_type::Last))
            return "return types run from 0 to " + std::to_string(Return_type::Last) +
                   " (fendrel codes return_type); " + Format_literal(cell) + " in column " + std::to_string(column) +
                   " is none";
    }
    return "";
}

// The hint for one argument, or empty.
std::string Hint(const Parameter_meaning& parameter, const Variant& value) {
    const std::string name(parameter.name);
    if (parameter.unit == Unit::Date) {
        const std::string date = As_compact_date(value);
        if (!date.empty())
            return name + "=" + Format_literal(value) + " is a number, read as a serial day; write the date as " + date;
    }
    // One more pair of brackets makes the list the only row of a table.
    if (parameter.unit == Unit::One_row_table && value.Is_array() && value.array().rank() == 1)
        return name + " is a one-row table: " + name + "=[" + Format_literal(value) + "]";
    // A lone value such as 99.5 is shown as the first cell of a full request row. A missing
    // argument has no value to show and draws no hint.
    if (parameter.unit == Unit::One_row_table && !value.Is_array() && !value.Is_missing())
        return name + " is a one-row request: '" + name + "=[[" + Format_literal(value) +
               ", clean, false, yield_annual]]'; or fendrel value ... price=" + Format_literal(value);
    return Return_type_hint(parameter, value);
}

// The caller's variable of the named parameter, when the method has it and it was given.
const Variant* Given(const Method_entry& method, const std::vector<Variant>& args, std::string_view name) {
    // A name the method lacks, a list of arguments that ends early and a missing variable all give
    // null, so callers need a single test. The pointer leads into args and is valid only as long
    // as that vector is unchanged.
    for (std::size_t i = 0; i < method.params.size() && i < args.size(); ++i)
        if (method.params[i].name == name) return args[i].Is_missing() ? nullptr : &args[i];
    return nullptr;
}

}  // namespace

std::vector<std::string> Hints(const Method_entry& method, const std::vector<Variant>& args) {
    std::vector<std::string> hints;
    const Method_meaning* meaning = Find_method_meaning(method.name);
    if (!meaning) return hints;
    // Meanings and arguments are paired by position, so both must follow the method's parameter
    // order.
    for (std::size_t i = 0; i < meaning->params.size() && i < args.size(); ++i) {
        std::string hint = Hint(meaning->params[i], args[i]);
        if (!hint.empty()) hints.push_back(std::move(hint));
    }
    return hints;
}

namespace {

// A holiday list with at least one element.
bool Holds_holidays(const Variant* list) { return list && list->Is_array() && !list->array().cells().empty(); }

}  // namespace

std::vector<std::string> Advice(const Method_entry& method, const std::vector<Variant>& args) {
    std::vector<std::string> advice;
    // The names looked up below are parameters of Cashflow, so other methods get no advice.
    if (method.name != "Cashflow") return advice;
    if (!Given(method, args, "btype") && (Given(method, args, "cpy") || Given(method, args, "drate")))
        advice.push_back(
            "btype left out is the simple annual table (annual_table): one coupon a year, cpy "
            "ignored; btype=bullet asks for a bullet");
    if (const Variant* cpy = Given(method, args, "cpy"); cpy && Is_number(*cpy) &&
                                                         To_double(*cpy) != std::trunc(To_double(*cpy)))
        advice.push_back("cpy=" + Format_literal(*cpy) + " is no whole number of coupons a year: 1 to 23 are");
    // For 0.05 the message suggests 0.05 * 100 = 5. Zero, negative rates and 0.25 itself draw
    // nothing.
    if (const Variant* rate = Given(method, args, "fst_rate");
        rate && Is_number(*rate) && To_double(*rate) > 0 && To_double(*rate) < Rate_as_fraction_below)
        advice.push_back("fst_rate=" + Format_literal(*rate) + " is " + Format_literal(*rate) +
                         " percent a year; rates are in percent (" + Format_double(To_double(*rate) * 100) +
                         " for a rate of " + Format_literal(*rate) + ")");
    const Variant* adjusts = Given(method, args, "b_day_adj");
    // Adjustment counts as off when b_day_adj is missing or a false Bool; a value of another kind
    // is not judged here.
    if (Holds_holidays(Given(method, args, "v_hol")) || Holds_holidays(Given(method, args, "f_hol")))
        if (!adjusts || (adjusts->kind() == Kind::Bool && !Is_set(*adjusts)))
            advice.push_back("holidays (v_hol, f_hol, a calendar) move no payment date without b_day_adj=true");
    const Variant* settlement = Given(method, args, "settlement");
    const Variant* maturity = Given(method, args, "maturity");
    // Only two values of kind Date are compared, and equal dates are reported too.
    if (settlement && maturity && settlement->kind() == Kind::Date && maturity->kind() == Kind::Date &&
        settlement->r8() >= maturity->r8())
        advice.push_back("settlement " + Format_literal(*settlement) + " is not before maturity " +
                         Format_literal(*maturity) + ": the bond has no payments left; are they swapped?");
    return advice;
}

std::vector<std::string> Hints_and_advice(const Method_entry& method, const std::vector<Variant>& args) {
    std::vector<std::string> said = Hints(method, args);
    // The temporary vector lives until the loop ends, so its strings can be moved out.
    for (std::string& advice : Advice(method, args)) said.push_back(std::move(advice));
    return said;
}

namespace {

// A fixed literal, so its text need not be built when memory has run out.
const char* const Out_of_memory_answer = R"({"invalid":"not enough memory for this request"})";

// The call a batch line asks for. Its JSON is freed as the arguments are read.
Call_outcome Batch_call(const std::string& line) {
    // The carriage return counts as blank, so an empty line ending in CR LF is still an empty
    // line.
    if (line.find_first_not_of(" \t\r") == std::string::npos) throw Input_error("empty line");
    json request = Parse_json_line(line, Max_request_depth);
    // The order matters: the member is read only once the request is known to be an object that
    // has it, and get below needs a string.
    if (!request.is_object() || !request.contains("method") || !request["method"].is_string())
        throw Input_error("a request is an object with a method name");
    const Method_entry& method = Method_named(request["method"].get<std::string>());
    std::vector<Variant> positional;
    if (request.contains("args")) {
        if (!request["args"].is_array()) throw Input_error("args must be a list");
        positional.reserve(request["args"].size());
        for (auto& a : request["args"]) positional.push_back(From_json(std::move(a)));
    }
    Named_arguments named;
    if (request.contains("named")) {
        if (!request["named"].is_object()) throw Input_error("named must be an object");
        for (auto& [name, value] : request["named"].items()) named.emplace_back(name, From_json(std::move(value)));
    }
    // Whatever is thrown up to Arrange_arguments makes the line invalid. An automation error from
    // the method itself is caught in Call_on and becomes a response with an error.
    return Call(method, Arrange_arguments(method, std::move(positional), named));
}

void Write_invalid(std::ostream& out, const std::string& reason) {
    Json_writer answer(out);
    answer.Text("{\"invalid\":");
    answer.String(reason);
    answer.Text("}");
}

}  // namespace

void Write_batch_answer(std::ostream& out, const std::string& line) {
    std::optional<Call_outcome> outcome;
    std::string invalid;
    try {
        outcome = Batch_call(line);
    } catch (const Input_error& e) {
        invalid = e.what();
    } catch (const Usage_error& e) {
        invalid = e.what();
    } catch (const Automation_error& e) {
        invalid = e.what();
    } catch (const std::bad_alloc&) {
        // Caught ahead of std::exception, its base class, whose handler would otherwise take it
        // and assign a string.
        out << Out_of_memory_answer;
        return;
    } catch (const std::exception&) {
        invalid = "the request could not be read";
    }
    // Writing starts only after the try block, so no part of a response precedes an "invalid"
    // answer. An exception while writing goes to the caller.
    if (outcome)
        Write_response(out, *outcome);
    else
        Write_invalid(out, invalid);
}

std::string Batch_answer(const std::string& line) {
    try {
        std::ostringstream out;
        Write_batch_answer(out, line);
        // A stream may catch an exception during output and only set its error state. Testing that
        // state keeps a truncated answer from being returned.
        if (out) return out.str();
    } catch (const std::bad_alloc&) {
        // answered below, as when the stream could not grow
    }
    return Out_of_memory_answer;
}

void Write_too_long_answer(std::ostream& out, std::size_t max_line_bytes) {
    Write_invalid(out, "line longer than " + std::to_string(max_line_bytes) + " bytes");
}

int Answer_batch(Byte_source input, std::size_t max_line_bytes, std::ostream& out,
                 const std::function<void()>& after_each) {
    Line_reader lines(std::move(input), max_line_bytes);
    std::string line;
    for (Line_reader::Line got; (got = lines.Next(line)) != Line_reader::Line::End;) {
        // A skipped line is answered too, since a missing answer would shift those after it.
        if (got == Line_reader::Line::Too_long)
            Write_too_long_answer(out, max_line_bytes);
        else
            Write_batch_answer(out, line);
        out << '\n';
        // Runs after the newline, so a flush here sends a complete line.
        if (after_each) after_each();
    }
    // The loop ends the same way at the end of input and at a failed read; only this value tells
    // them apart.
    return lines.read_error();
}

}  // namespace fendrel
