/*
 * Sorts out the words of the command line before they are read as arguments, and prints hints and
 * failures to the error stream. Without_options takes the output format out of the words and
 * returns the others in order; Check_spacing refuses an assignment that was split at its equals
 * sign, with Is_named deciding what counts as a name. Bad usage is thrown as Usage_error.
 */
#include "command_words.h"

#include <algorithm>
#include <iostream>

namespace fendrel {

// The first '=' ends the name, so a=b=c is named a, while =5 and x-y=1 are not named. The cast
// keeps isalnum defined for bytes above 127.
bool Is_named(const std::string& arg) {
    auto eq = arg.find('=');
    if (eq == std::string::npos || eq == 0) return false;
    for (std::size_t i = 0; i < eq; ++i)
        if (!(std::isalnum(static_cast<unsigned char>(arg[i])) || arg[i] == '_')) return false;
    return true;
}

bool Asks_for_help(const std::vector<std::string>& words) {
    return std::any_of(words.begin(), words.end(), [](const std::string& w) { return w == "--help" || w == "-h"; });
}

// A person adds options at the end of the line as often as at its front.
std::vector<std::string> Without_options(const std::vector<std::string>& words, std::string& format) {
    // The format stays as the caller set it when no option is given, and the last of several
    // options wins.
    std::vector<std::string> kept;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (words[i] == "--json") {
            format = "json";
            continue;
        }
        const bool joined = words[i].starts_with("--format=");
        if (!joined && words[i] != "--format") {
            kept.push_back(words[i]);
            continue;
        }
        if (!joined && i + 1 == words.size()) throw Usage_error("--format needs table, json or csv");
        // In the two-word form ++i also steps over the value, so "--format csv x" keeps only x.
        format = joined ? words[i].substr(std::string("--format=").size()) : words[++i];
        if (format != "table" && format != "json" && format != "csv")
            throw Usage_error("--format takes table, json or csv, not " + Quoted_input(format));
    }
    return kept;
}

namespace {

// NAME = VALUE, NAME= VALUE or NAME =VALUE: the shell made words of what is one.
void Check_spacing_at(const std::vector<std::string>& words, std::size_t i) {
    // For the words a, = and 5 the second is a bare equals sign: the name comes from the word
    // before, the value from the word after, and the message shows a=5. A final "a=" passes as an
    // empty value, since no word follows it.
    const std::string& word = words[i];
    const bool bare_equals = word.starts_with('=');
    const bool empty_value = Is_named(word) && word.back() == '=' && i + 1 < words.size();
    if (!bare_equals && !empty_value) return;
    const std::string name = bare_equals && i > 0 ? words[i - 1] : word.substr(0, word.find('='));
    const std::string value = bare_equals && word.size() > 1 ? word.substr(1)
                              : i + 1 < words.size()         ? words[i + 1]
                                                             : "";
    throw Usage_error("NAME=VALUE is one word, without spaces around '=': " + Quoted_input(name + "=" + value));
}

}  // namespace

void Check_spacing(const std::vector<std::string>& words) {
    for (std::size_t i = 0; i < words.size(); ++i) Check_spacing_at(words, i);
}

void Print_hints(const std::vector<std::string>& hints) {
    for (const std::string& hint : hints) std::cerr << "hint: " << hint << '\n';
}

// Only for an outcome that holds an error, which is read without a test.
void Print_failure(const Call_outcome& outcome, const std::vector<std::string>& hints) {
    std::cerr << "error " << outcome.error->number() << ": " << outcome.error->what() << '\n';
    Print_hints(hints);
}

}  // namespace fendrel
