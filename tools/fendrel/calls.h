// One late-bound call from the command line or a batch line, and its JSON response.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "cli.h"
#include "interface/server/dispatch.h"

const Method_entry& Method_named(const std::string& name);

// The outcome of one call, with the caller's variables after it.
struct Call_outcome {
    std::optional<Variant> result;
    std::optional<Automation_error> error;
    std::vector<Variant> args;
    std::vector<std::string> messages;
};

// Makes one call; messages go to the given sink, or are collected when it is empty.
Call_outcome Call(const Method_entry& method, std::vector<Variant> args,
                  std::function<void(const std::string&)> sink = {});

// {"result": V, "args": [...], "messages": [...]} or {"error": {...}, "args": ..., "messages": ...}
nlohmann::ordered_json Response(const Call_outcome& outcome);

// The answer to one line of batch input, as one line of JSON without its newline: the
// response, or {"invalid": "reason"} when the line is no valid request.
std::string Batch_answer(const std::string& line);
