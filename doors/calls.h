// One late-bound call from the command line or a batch line, and its JSON response.
#pragma once

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "byte_source.h"
#include "variant_text.h"
#include "fendrel/dispatch.h"

namespace fendrel {

// The method of that name; an unknown one is a usage error that suggests the nearest.
const Method_entry& Method_named(const std::string& name);

// The outcome of one call, with the caller's variables after it.
struct Call_outcome {
    const Method_entry* method = nullptr;
    std::optional<Variant> result;
    std::optional<Automation_error> error;
    std::vector<Variant> args;
    std::vector<std::string> messages;
};

// The automation error of an omitted required argument, with the parameter's name: what
// the command reports where an automation client gets the bare description.
Automation_error Naming_the_omitted(const Automation_error& e, const Method_entry& method,
                                    const std::vector<Variant>& args);

// Makes one call; messages go to the given sink, or are collected when it is empty. A
// failure for an omitted required argument names it.
Call_outcome Call(const Method_entry& method, std::vector<Variant> args,
                  std::function<void(const std::string&)> sink = {});

// The same on a given object, for a thread that makes many calls: messages go to the
// calling thread's sink, and the outcome's messages stay empty.
Call_outcome Call_on(fendrel& object, const Method_entry& method, std::vector<Variant> args);

// The processors of this machine, at least one: how many threads make calls by default.
unsigned Processor_count();

// {"result": V, "args": [...], "messages": [...]} or {"error": {...}, "args": ..., "messages": ...};
// key figures also as "figures": {"label": number, ...} after the result.
void Write_response(std::ostream& out, const Call_outcome& outcome);

// What a person whose call failed most likely meant, one line each: a date written as a
// number, a request row written as a list. args: the arguments as given, in parameter order
// (the call stores its defaults into them).
std::vector<std::string> Hints(const Method_entry& method, const std::vector<Variant>& args);

// What is said beside a failed call with these arguments as given: its hints, then its advice.
std::vector<std::string> Hints_and_advice(const Method_entry& method, const std::vector<Variant>& args);

// What a person who is about to make this call may not know, one line each, whatever its
// outcome: that btype left out is the simple annual table, that settlement is not before
// maturity. args: the arguments as given, in parameter order.
std::vector<std::string> Advice(const Method_entry& method, const std::vector<Variant>& args);

// Requests nest arrays only a few levels deep; deeper input is refused while parsing.
constexpr std::size_t Max_request_depth = 64;

// The longest batch line read unless the command is told otherwise.
constexpr std::size_t Default_max_line_bytes = std::size_t{16} << 20;

// The answer to one line of batch input, as one line of JSON without its newline: the
// response, or {"invalid": "reason"} when the line is no valid request. It is valid UTF-8
// whatever the line holds.
void Write_batch_answer(std::ostream& out, const std::string& line);
std::string Batch_answer(const std::string& line);

// {"invalid": "line longer than N bytes"}, for a line that was skipped unread.
void Write_too_long_answer(std::ostream& out, std::size_t max_line_bytes);

// Answers every line of the input with one line, in order, so that answers match requests
// by position: a blank line with {"invalid": "empty line"}, a line over the limit unread.
// after_each runs once each answer is written (the command flushes there, so that a caller
// waiting for an answer gets it). Returns 0, or the error number of a read that failed.
int Answer_batch(Byte_source input, std::size_t max_line_bytes, std::ostream& out,
                 const std::function<void()>& after_each = {});

}  // namespace fendrel
