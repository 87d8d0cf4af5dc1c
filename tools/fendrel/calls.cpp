/*
 * Turns a method and its arguments into a call, and the outcome into one JSON answer. A batch line
 * runs through Batch_call, which parses it, finds the method, arranges the arguments and hands
 * them to Call; Write_batch_answer then writes what came back. An automation error or lack of
 * memory during the invocation belongs to the outcome and is written as "error" beside the
 * arguments and messages, while a line that never becomes a call is answered with "invalid".
 * Batch_answer gives the same answer as a string.
 */
#include "calls.h"

#include <sstream>

namespace fendrel {

using nlohmann::json;

const Method_entry& Method_named(const std::string& name) {
    const Method_entry* m = Find_method(name);
    if (!m) throw Usage_error("unknown method " + name);
    return *m;
}

// The arguments move into the outcome before the invocation, which works on them there. The
// caller's variables are therefore reported as the call left them, even when it fails.
Call_outcome Call(const Method_entry& method, std::vector<Variant> args,
                  std::function<void(const std::string&)> sink) {
    Call_outcome outcome;
    outcome.args = std::move(args);
    // Declared before the object, so the sink outlives it and is still in place while the object
    // is destroyed.
    const Message_sink_scope messages(sink ? sink : [&outcome](const std::string& text) {
        outcome.messages.push_back(text);
    });
    fendrel object;
    try {
        outcome.result = Invoke(object, method, outcome.args);
    } catch (const Automation_error& e) {
        outcome.error = e;
    } catch (const std::bad_alloc&) {
        // Running out of memory during the call becomes an ordinary error with number 7, so the
        // answer keeps its arguments and messages.
        outcome.error = Automation_error(7, "Out of memory");
    }
    return outcome;
}

// The result decides the branch, and without one the error is dereferenced unchecked. An outcome
// passed in must hold one of the two.
void Write_response(std::ostream& out, const Call_outcome& outcome) {
    Json_writer response(out);
    if (outcome.result) {
        response.Text("{\"result\":");
        Write_json(response, *outcome.result);
    } else {
        response.Text("{\"error\":{\"number\":");
        response.Integer(outcome.error->number());
        response.Text(",\"description\":");
        response.String(outcome.error->what());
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

// A complete answer kept ready, so that Write_batch_answer has no JSON to build once memory has
// run out.
const char* const Out_of_memory_answer = R"({"invalid":"not enough memory for this request"})";

// The call a batch line asks for. Its JSON is freed as the arguments are read.
Call_outcome Batch_call(const std::string& line) {
    json request = Parse_json_line(line, Max_request_depth);
    // The order of the tests matters: members can be looked up only in an object, and the name is
    // read as a string only after its type is known.
    if (!request.is_object() || !request.contains("method") || !request["method"].is_string())
        throw Input_error("a request is an object with a method name");
    // The method is looked up before the arguments are converted, so an unknown name is reported
    // ahead of any bad argument.
    const Method_entry& method = Method_named(request["method"].get<std::string>());
    std::vector<Variant> positional;
    if (request.contains("args")) {
        if (!request["args"].is_array()) throw Input_error("args must be a list");
        positional.reserve(request["args"].size());
        for (auto& a : request["args"]) positional.push_back(From_json(std::move(a)));
    }
    // Both argument forms may be left out or used together; Arrange_arguments receives the two and
    // the method.
    Named_arguments named;
    if (request.contains("named")) {
        if (!request["named"].is_object()) throw Input_error("named must be an object");
        for (auto& [name, value] : request["named"].items()) named.emplace_back(name, From_json(std::move(value)));
    }
    return Call(method, Arrange_arguments(method, std::move(positional), named));
}

void Write_invalid(std::ostream& out, const std::string& reason) {
    Json_writer answer(out);
    answer.Text("{\"invalid\":");
    answer.String(reason);
    answer.Text("}");
}

}  // namespace

// Nothing is written until the call is over, so a request that fails on the way leaves no half
// answer in front of the "invalid" one. The handler for std::exception has to stay last, because
// the specific types derive from it.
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
        out << Out_of_memory_answer;
        return;
    } catch (const std::exception&) {
        invalid = "the request could not be read";
    }
    if (outcome)
        Write_response(out, *outcome);
    else
        Write_invalid(out, invalid);
}

// A string stream that cannot grow may mark itself as failed instead of throwing, so its state is
// tested as well. Either way the partial text is dropped and the fixed answer takes its place.
std::string Batch_answer(const std::string& line) {
    try {
        std::ostringstream out;
        Write_batch_answer(out, line);
        if (out) return out.str();
    } catch (const std::bad_alloc&) {
        // answered below, as when the stream could not grow
    }
    return Out_of_memory_answer;
}

// With a limit of 100 the answer is {"invalid":"line longer than 100 bytes"}.
void Write_too_long_answer(std::ostream& out, std::size_t max_line_bytes) {
    Write_invalid(out, "line longer than " + std::to_string(max_line_bytes) + " bytes");
}

}  // namespace fendrel
