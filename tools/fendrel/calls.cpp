#include "calls.h"

using nlohmann::json;
using nlohmann::ordered_json;

const Method_entry& Method_named(const std::string& name) {
    const Method_entry* m = Find_method(name);
    if (!m) throw Usage_error("unknown method " + name);
    return *m;
}

Call_outcome Call(const Method_entry& method, std::vector<Variant> args,
                  std::function<void(const std::string&)> sink) {
    Call_outcome outcome;
    outcome.args = std::move(args);
    Platform().show_message = sink ? sink : [&outcome](const std::string& text) { outcome.messages.push_back(text); };
    fendrel object;
    try {
        outcome.result = Invoke(object, method, outcome.args);
    } catch (const Automation_error& e) {
        outcome.error = e;
    } catch (const std::bad_alloc&) {
        outcome.error = Automation_error(7, "Out of memory");
    }
    return outcome;
}

ordered_json Response(const Call_outcome& outcome) {
    ordered_json j;
    if (outcome.result)
        j["result"] = To_json(*outcome.result);
    else
        j["error"] = {{"number", outcome.error->number()}, {"description", outcome.error->what()}};
    j["args"] = ordered_json::array();
    for (const auto& a : outcome.args) j["args"].push_back(To_json(a));
    j["messages"] = outcome.messages;
    return j;
}

namespace {

// Requests nest arrays only a few levels deep; deeper input is refused while parsing.
json Parse_request(const std::string& line) {
    constexpr int Max_depth = 64;
    return json::parse(line, [](int depth, json::parse_event_t, json&) {
        if (depth > Max_depth) throw Input_error("request nested too deeply");
        return true;
    });
}

ordered_json Batch_request(const std::string& line) {
    json request = Parse_request(line);
    if (!request.is_object() || !request.contains("method") || !request["method"].is_string())
        throw Input_error("a request is an object with a method name");
    const Method_entry& method = Method_named(request["method"].get<std::string>());
    std::vector<Variant> positional;
    if (request.contains("args")) {
        if (!request["args"].is_array()) throw Input_error("args must be a list");
        for (const auto& a : request["args"]) positional.push_back(From_json(a));
    }
    Named_arguments named;
    if (request.contains("named")) {
        if (!request["named"].is_object()) throw Input_error("named must be an object");
        for (const auto& [name, value] : request["named"].items()) named.emplace_back(name, From_json(value));
    }
    return Response(Call(method, Arrange_arguments(method, std::move(positional), named)));
}

}  // namespace

std::string Batch_answer(const std::string& line) {
    ordered_json response;
    try {
        response = Batch_request(line);
    } catch (const std::exception& e) {
        response = {{"invalid", e.what()}};
    }
    return response.dump();
}
