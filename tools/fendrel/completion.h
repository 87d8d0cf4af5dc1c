// Bash completion of the command line, answered by the command itself from its parser and
// its tables, so that the completion script (completion.bash) holds no name of its own.
#pragma once

#include <CLI/CLI.hpp>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace fendrel {

// The hidden command the completion script calls: fendrel __complete CURSOR WORD...
// CURSOR numbers, from 0, the word being completed among the WORDs, which are the words
// after the program's name, that one cut at the cursor. It shows in no help.
inline constexpr std::string_view Completion_command = "__complete";

// Writes what the word at the cursor may become: the line "files" (a file's name), or the
// line "words" and the candidates, one a line, each the whole word. False when the
// arguments are not CURSOR WORD... with the cursor on one of the words.
bool Print_completions(const CLI::App& app, const std::vector<std::string>& args, std::ostream& out);

}  // namespace fendrel
