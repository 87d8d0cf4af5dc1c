// What the commands that take words (call, value) share: the exit status they end with,
// NAME=VALUE words, options anywhere on the line, and the lines that say what went wrong.
#pragma once

#include <string>
#include <vector>

#include "calls.h"

namespace fendrel {

constexpr int Exit_success = 0;
constexpr int Exit_call_failed = 1;
constexpr int Exit_usage = 2;
constexpr int Exit_io_failed = 3;

// An argument that names its parameter: NAME=literal.
bool Is_named(const std::string& arg);

// ... --help or -h among the words: the command's help.
bool Asks_for_help(const std::vector<std::string>& words);

// The words with --json, --format F and --format=F taken out wherever they stand, and the
// format they ask for in format.
std::vector<std::string> Without_options(const std::vector<std::string>& words, std::string& format);

// Refuses NAME = VALUE, NAME= VALUE and NAME =VALUE, with the word that was meant.
void Check_spacing(const std::vector<std::string>& words);

// hint: lines on standard error.
void Print_hints(const std::vector<std::string>& hints);

// error N: description on standard error, and the hints of the failed call.
void Print_failure(const Call_outcome& outcome, const std::vector<std::string>& hints);

}  // namespace fendrel
