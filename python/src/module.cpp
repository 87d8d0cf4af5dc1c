// fendrel._core: the class's methods late-bound through the dispatch table, the command's
// batch lines and portfolios in-process, and the tables the pure-Python layer reads.
#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <exception>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "calls.h"
#include "cashflow_output.h"
#include "conventions.h"
#include "frame.h"
#include "fendrel/meanings.h"
#include "key_figures.h"
#include "labels.h"
#include "portfolio.h"
#include "portfolio_run.h"
#include "values.h"

namespace fendrel::python {

namespace {

using namespace pybind11::literals;

// One call as Python asked for it: the arguments in parameter order, and the fendrel.Ref
// boxes that receive the by-reference ones after the call.
struct Prepared_call {
    const Method_entry* method;
    std::vector<Variant> args;
    std::vector<std::pair<std::size_t, py::object>> refs;
};

// The variant of one argument; a value no variant holds names its parameter.
Variant Argument(py::handle value, const std::string& parameter, const Value_classes& classes) {
    try {
        return To_variant(value, classes);
    } catch (const Input_error& e) {
        throw Input_error(parameter + ": " + e.what());
    } catch (const Automation_error& e) {
        throw Input_error(parameter + ": " + e.what());
    }
}

Prepared_call Prepare(const std::string& name, const py::tuple& positional, const py::dict& named,
                      const Value_classes& classes) {
    Prepared_call call{&Method_named(name), {}, {}};
    const Method_entry& method = *call.method;
    // A Ref passes its value and is remembered for the write-back.
    auto unboxed = [&](py::handle value, std::size_t index) -> py::object {
        if (!py::isinstance(value, classes.ref)) return py::reinterpret_borrow<py::object>(value);
        call.refs.emplace_back(index, py::reinterpret_borrow<py::object>(value));
        return value.attr("value");
    };
    std::vector<Variant> values;
    for (std::size_t i = 0; i < positional.size(); ++i) {
        const std::string parameter =
            i < method.params.size() ? std::string(method.params[i].name) : "argument " + std::to_string(i + 1);
        values.push_back(Argument(unboxed(positional[i], i), parameter, classes));
    }
    Named_arguments named_values;
    for (const auto& [key, value] : named) {
        const auto parameter = key.cast<std::string>();
        const std::size_t index = Parameter_index(method, parameter);
        named_values.emplace_back(parameter, Argument(unboxed(value, index), parameter, classes));
    }
    call.args = Arrange_arguments(method, std::move(values), named_values);
    return call;
}

// (result, error, messages): the result or None; None or (number, description); the
// messages shown. The Ref boxes of by-reference parameters receive the caller's variables.
py::tuple Finish(const Prepared_call& call, const Call_outcome& outcome, const Value_classes& classes) {
    for (const auto& [index, box] : call.refs)
        if (!call.method->params[index].by_value) box.attr("value") = From_variant(outcome.args[index], classes);
    const py::object result = outcome.result ? From_variant(*outcome.result, classes) : py::none();
    const py::object error =
        outcome.error ? py::object(py::make_tuple(outcome.error->number(), outcome.error->what())) : py::none();
    return py::make_tuple(result, error, py::cast(outcome.messages));
}

py::tuple Call_method(const std::string& name, const py::tuple& positional, const py::dict& named) {
    const Value_classes classes = Value_classes::Load();
    Prepared_call call = Prepare(name, positional, named, classes);
    Call_outcome outcome;
    {
        py::gil_scoped_release unlocked;
        outcome = Call(*call.method, std::move(call.args));
    }
    return Finish(call, outcome, classes);
}

std::vector<std::string_view> Code_labels_of(std::string_view table) {
    const Code_table* found = Find_code_table(table);
    if (!found) throw Input_error("no code table " + Quoted_input(table));
    return Code_labels(*found);
}

// What the command says beside a failed call with these arguments: its hints (a date
// written as a number, a request row written as a list, ...) and its advice (settlement
// not before maturity, btype left out), one text each.
py::list Hints_of(const std::string& name, const py::tuple& positional, const py::dict& named) {
    const Prepared_call call = Prepare(name, positional, named, Value_classes::Load());
    return py::cast(Hints_and_advice(*call.method, call.args));
}

// The named arguments of a call with what calendar and market give filled in, as Python
// values: the arguments given by name and those the conventions add.
py::dict With_conventions(const std::string& name, const py::tuple& positional, const py::dict& named,
                          const py::object& calendar, const py::object& market) {
    const Value_classes classes = Value_classes::Load();
    Prepared_call call = Prepare(name, positional, named, classes);
    Named_conventions conventions;
    if (!calendar.is_none()) {
        std::string names;
        if (py::isinstance<py::str>(calendar))
            names = calendar.cast<std::string>();
        else
            for (const py::handle each : calendar) names.append(names.empty() ? "" : ",").append(py::str(each));
        Read_convention(*call.method, Calendar_word, names, conventions);
    }
    if (!market.is_none()) Read_convention(*call.method, Market_word, market.cast<std::string>(), conventions);
    Apply_conventions(*call.method, conventions, call.args);
    py::dict filled;
    for (std::size_t i = positional.size(); i < call.args.size(); ++i)
        if (!call.args[i].Is_missing())
            filled[py::str(std::string(call.method->params[i].name))] = From_variant(call.args[i], classes);
    return filled;
}

// What the command advises beside a call with these arguments, whatever its outcome.
py::list Advice_of(const std::string& name, const py::tuple& positional, const py::dict& named) {
    const Prepared_call call = Prepare(name, positional, named, Value_classes::Load());
    return py::cast(Advice(*call.method, call.args));
}

// The calls on every processor, each thread taking every n-th call so that slow and quick
// ones spread evenly; each call has an object and a message sink of its own.
void Call_on_every_processor(std::vector<Prepared_call>& prepared, std::vector<Call_outcome>& outcomes) {
    const std::size_t threads = std::min<std::size_t>(Processor_count(), prepared.size());
    std::vector<std::exception_ptr> failures(threads);
    std::vector<std::thread> workers;
    for (std::size_t t = 0; t < threads; ++t)
        workers.emplace_back([&, t] {
            try {
                for (std::size_t i = t; i < prepared.size(); i += threads)
                    outcomes[i] = Call(*prepared[i].method, std::move(prepared[i].args));
            } catch (...) {
                failures[t] = std::current_exception();
            }
        });
    for (std::thread& worker : workers) worker.join();
    for (const std::exception_ptr& failure : failures)
        if (failure) std::rethrow_exception(failure);
}

// Many calls of one method, each (positional, named), made on every processor with the
// interpreter free for other threads.
py::list Call_many(const std::string& name, const py::iterable& calls) {
    const Value_classes classes = Value_classes::Load();
    std::vector<Prepared_call> prepared;
    for (py::handle each : calls) {
        const auto [positional, named] = each.cast<std::pair<py::tuple, py::dict>>();
        prepared.push_back(Prepare(name, positional, named, classes));
    }
    std::vector<Call_outcome> outcomes(prepared.size());
    {
        py::gil_scoped_release unlocked;
        Call_on_every_processor(prepared, outcomes);
    }
    py::list answers;
    for (std::size_t i = 0; i < prepared.size(); ++i) answers.append(Finish(prepared[i], outcomes[i], classes));
    return answers;
}

// The JSON form of the variant a Python value passes as, as a batch answer writes it.
std::string Variant_json(py::handle value) {
    std::ostringstream text;
    {
        Json_writer out(text);
        Write_json(out, To_variant(value, Value_classes::Load()));
    }
    return text.str();
}

// The Python value of a variant in its JSON form, as a batch request reads it.
py::object Json_variant(const std::string& text) {
    return From_variant(From_json(Parse_json_line(text, Max_request_depth)), Value_classes::Load());
}

py::object Literal(const std::string& text) {
    return From_variant(Parse_literal(text), Value_classes::Load());
}

const char* Type_name(Param_type type) {
    switch (type) {
    case Param_type::Date: return "date";
    case Param_type::Int16: return "i2";
    case Param_type::Variant: break;
    }
    return "variant";
}

// A code table: its name, title, values with their meanings and labels, and its note.
py::dict Code_table_dict(const Code_table& table) {
    py::list values;
    for (const Code_meaning& code : table.values)
        values.append(py::dict("value"_a = code.value, "meaning"_a = code.meaning, "label"_a = code.label));
    return py::dict("name"_a = table.name, "title"_a = table.title, "values"_a = values, "note"_a = table.note);
}

py::object Code_table_named(std::string_view name) {
    const Code_table* table = Find_code_table(name);
    return table ? py::object(Code_table_dict(*table)) : py::none();
}

// The dispatch table with the table of meanings: each method's name, dispatch id, what it
// does and returns, and its parameters in order with their meanings, units and codes.
py::list Methods() {
    py::list methods;
    for (const Method_entry& method : Method_table()) {
        const Method_meaning& meaning = *Find_method_meaning(method.name);
        py::list params;
        for (std::size_t i = 0; i < method.params.size(); ++i) {
            const Parameter& p = method.params[i];
            const Parameter_meaning& explained = meaning.params[i];
            params.append(py::dict("name"_a = p.name, "type"_a = Type_name(p.type), "by_value"_a = p.by_value,
                                   "optional"_a = p.optional, "description"_a = explained.description,
                                   "unit"_a = explained.unit, "codes"_a = Code_table_named(explained.codes)));
        }
        methods.append(py::dict("name"_a = method.name, "dispid"_a = method.dispid,
                                "description"_a = meaning.description, "result"_a = meaning.result,
                                "params"_a = params));
    }
    return methods;
}

using Optional_labels = std::optional<std::vector<std::string>>;

Portfolio_options Options(const Optional_labels& figures, std::size_t first_number, unsigned threads) {
    Portfolio_options options;
    options.threads = threads;
    options.figures = figures;
    options.first_number = first_number;
    return options;
}

// What a portfolio's work gives; a header that cannot be used is a ValueError, as bad values are.
template <class Work>
auto Header_checked(Work work) {
    try {
        return work();
    } catch (const Usage_error& e) {
        throw Input_error(e.what());
    }
}

// The output of `fendrel portfolio` for positions given as the text of its CSV file.
std::string Portfolio_csv(const std::string& positions, const Optional_labels& figures, std::size_t first_number,
                          unsigned threads) {
    std::ostringstream out;
    Header_checked([&] {
        Value_portfolio(Text_source(positions), positions.size(), out, Options(figures, first_number, threads));
        return 0;
    });
    return out.str();
}

// Answers as Python columns: each figure's numbers as a float64 array, the error numbers as
// an int32 array with a mask of those missing, the texts as lists; the ids where asked for.
py::dict Answer_dict(Answer_columns&& answers, bool with_ids) {
    py::dict columns;
    if (with_ids) columns["id"] = py::cast(answers.ids);
    for (std::size_t f = 0; f < answers.figure_labels.size(); ++f)
        columns[py::str(answers.figure_labels[f])] =
            py::array_t<double>(static_cast<py::ssize_t>(answers.figures[f].size()), answers.figures[f].data());
    const auto rows = static_cast<py::ssize_t>(answers.error_numbers.size());
    py::array_t<bool> no_error(rows);
    for (py::ssize_t i = 0; i < rows; ++i) no_error.mutable_at(i) = answers.error_numbers[i] == 0;
    columns["error_number"] = py::make_tuple(py::array_t<int32_t>(rows, answers.error_numbers.data()), no_error);
    columns["error_description"] = py::cast(answers.error_descriptions);
    columns["messages"] = py::cast(answers.messages);
    return columns;
}

// The key figures of a frame's positions, its columns as fendrel._book describes them,
// valued on that many threads (0: every processor) with the interpreter free.
py::dict Value_frame(const py::list& described, bool literals, const Optional_labels& figures, unsigned threads) {
    const std::vector<Frame_column> columns = Frame_columns(described, literals);
    Answer_columns answers = Header_checked([&] {
        py::gil_scoped_release unlocked;
        Frame_records records(columns);
        return Portfolio_answer_columns(records.Header(), records, Options(figures, 1, threads));
    });
    return Answer_dict(std::move(answers), false);
}

// The key figures of positions given as the text of a portfolio's CSV file, with their ids.
py::dict Portfolio_table(const std::string& positions, const Optional_labels& figures, std::size_t first_number,
                         unsigned threads) {
    Answer_columns answers = Header_checked([&] {
        py::gil_scoped_release unlocked;
        return Portfolio_answer_columns(Text_source(positions), Options(figures, first_number, threads));
    });
    return Answer_dict(std::move(answers), true);
}

// A frame's positions, its columns as fendrel._book describes them, as the CSV text of a
// book that `fendrel portfolio` reads.
std::string Book_csv(const py::list& described, bool literals) {
    const std::vector<Frame_column> columns = Frame_columns(described, literals);
    py::gil_scoped_release unlocked;
    Frame_records records(columns);
    std::string text;
    const auto add_line = [&](const std::vector<std::string>& cells) {
        for (std::size_t c = 0; c < cells.size(); ++c) text.append(c ? "," : "").append(Csv_quoted(cells[c]));
        text += '\n';
    };
    add_line(records.Header());
    for (Csv_record record; records.Next(record);) add_line(record.cells);
    return text;
}

std::size_t Portfolio_rows_of(const std::string& positions) { return Portfolio_rows(Text_source(positions)); }

// A value in the command line's literal syntax, as a portfolio's cell holds it.
std::string Format_literal_of(py::handle value) { return Format_literal(To_variant(value, Value_classes::Load())); }

// The label of each return type that names a key figure, in that mode.
py::dict Labels(bool margin_mode) {
    py::dict labels;
    for (int return_type = 0; return_type <= Return_type::Last; ++return_type)
        if (const auto figure = Return_type_figure(return_type, margin_mode))
            labels[py::int_(return_type)] = figure->label;
    return labels;
}

// The parameters of a method that take a code by its label, in order.
py::list Labelled_parameters(const std::string& method_name) {
    const Method_entry& method = Method_named(method_name);
    py::list names;
    for (std::size_t i = 0; i < method.params.size(); ++i)
        if (Labelled_codes(method, i)) names.append(method.params[i].name);
    return names;
}

// The code a label names for a parameter of a method, as the engine takes it: btype "bullet"
// is 1, eom_con "eom" the word "eom". A label of no code is an Input_error that names the
// parameter, its labels and the nearest, as the command says it.
py::object Code_of_label(const std::string& method_name, const std::string& parameter, const std::string& label) {
    const Method_entry& method = Method_named(method_name);
    const std::size_t index = Parameter_index(method, parameter);
    const std::string name(method.params[index].name);
    const Code_table* table = Labelled_codes(method, index);
    if (!table) throw Input_error(name + " takes no code by its label");
    try {
        return From_variant(*Labels_of(*table)(label, {}), Value_classes::Load());
    } catch (const Input_error& e) {
        throw Input_error(name + ": " + e.what());
    }
}

void Translate_exceptions() {
    py::register_exception_translator([](std::exception_ptr thrown) {
        try {
            if (thrown) std::rethrow_exception(thrown);
        } catch (const Usage_error& e) {
            PyErr_SetString(PyExc_TypeError, e.what());
        } catch (const Input_error& e) {
            PyErr_SetString(PyExc_ValueError, e.what());
        } catch (const Automation_error& e) {
            PyErr_SetString(PyExc_ValueError, e.what());
        }
    });
}

}  // namespace

}  // namespace fendrel::python

PYBIND11_MODULE(_core, module) {
    using namespace fendrel::python;
    module.doc() = "The engine of fendrel: late-bound calls through the dispatch table.";
    module.attr("__version__") = FENDREL_VERSION;
    Translate_exceptions();
    module.def("call", &Call_method, "name"_a, "args"_a, "kwargs"_a,
               "One call of a method: (result, error, messages).");
    module.def("hints", &Hints_of, "name"_a, "args"_a, "kwargs"_a,
               "What the command says beside a failed call with these arguments: hints and advice.");
    module.def("advice", &Advice_of, "name"_a, "args"_a, "kwargs"_a,
               "What the command advises beside a call with these arguments, whatever its outcome.");
    module.def("with_conventions", &With_conventions, "name"_a, "args"_a, "kwargs"_a, "calendar"_a, "market"_a,
               "The named arguments of a call with the holidays of its calendars and its market's conventions "
               "filled in.");
    module.def("call_many", &Call_many, "name"_a, "calls"_a,
               "Calls of one method, each (args, kwargs), on every processor with the interpreter free: a list of "
               "(result, error, messages).");
    module.def("portfolio", &Portfolio_csv, "positions"_a, "figures"_a = py::none(), "first_number"_a = 1,
               "threads"_a = 0, py::call_guard<py::gil_scoped_release>(),
               "The output of fendrel portfolio for the text of its CSV input, on that many threads (0: every "
               "processor); rows without an id column are numbered from first_number.");
    module.def("value_frame", &Value_frame, "columns"_a, "literals"_a, "figures"_a = py::none(), "threads"_a = 0,
               "The key figures of a frame's positions, its columns as fendrel._book describes them, as columns.");
    module.def("portfolio_table", &Portfolio_table, "positions"_a, "figures"_a = py::none(), "first_number"_a = 1,
               "threads"_a = 0,
               "The key figures of the positions of a portfolio's CSV text, with their ids, as columns.");
    module.def("book_csv", &Book_csv, "columns"_a, "literals"_a,
               "A frame's positions, its columns as fendrel._book describes them, as a book's CSV text.");
    module.def("portfolio_rows", &Portfolio_rows_of, "positions"_a, py::call_guard<py::gil_scoped_release>(),
               "The rows after the header of a portfolio's CSV text, as fendrel portfolio reads them.");
    module.def("format_literal", &Format_literal_of, "value"_a,
               "The command line's literal of the variant a value passes as.");
    module.def("batch_answer", &fendrel::Batch_answer, "line"_a, py::call_guard<py::gil_scoped_release>(),
               "The answer of the fendrel command's batch to one request line.");
    module.def("variant_json", &Variant_json, "value"_a, "The JSON form of the variant a value passes as.");
    module.def("json_variant", &Json_variant, "text"_a, "The value of a variant in its JSON form.");
    module.def("parse_literal", &Literal, "text"_a, "A value in the command line's literal syntax.");
    module.def("methods", &Methods,
               "The dispatch table: each method's name, dispatch id, meaning and parameters with their meanings.");
    module.def("code_table", &Code_table_named, "name"_a,
               "The code table of that name or of a parameter that takes it, or None.");
    module.def("key_figure_labels", &Labels, "margin_mode"_a,
               "The label of each return type of a key-ratio request that names a figure.");
    module.def("driving_type", &fendrel::Driving_type_named, "price_type"_a,
               "The driving type a price type names, or None.");
    module.def("code_labels", &fendrel::python::Code_labels_of, "table"_a, "The labels a code table's values take, in its order.");
    module.def("figure_unit", &fendrel::Figure_unit, "label"_a,
               "The unit of the key figure of that label (AMOUNT_UNIT for amounts), or an empty text.");
    module.def("labelled_parameters", &Labelled_parameters, "method"_a,
               "The parameters of a method that take a code by its label, in order.");
    module.def("code_of_label", &Code_of_label, "method"_a, "parameter"_a, "label"_a,
               "The code a label names for a parameter of a method (case ignored); a ValueError for any other "
               "label.");
    module.attr("MARGIN_BOND_TYPE") = fendrel::Margin_bond_type;
    module.attr("HORIZON_MARKER") = fendrel::Horizon_marker;
    module.attr("HORIZON_VALUE_LABEL") = fendrel::Horizon_figure().label;
    module.attr("ACCRUED_INTEREST_LABEL") = fendrel::Accrued_interest_figure().label;
    module.attr("AMOUNT_UNIT") = fendrel::Unit::Amount;
    module.attr("DEFAULT_FIGURES") = py::tuple(py::cast(fendrel::Default_figures));
    py::list position_words;
    for (const fendrel::Portfolio::Own_column& column : fendrel::Portfolio::Own_columns)
        position_words.append(column.name);
    module.attr("POSITION_WORDS") = py::tuple(position_words);
}
