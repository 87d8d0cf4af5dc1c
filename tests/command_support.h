// Helpers of the tests that run the fendrel command (built as FENDREL_BINARY): calls in
// its literal syntax, runs with their exit status and output, and replies in JSON.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "test_support.h"

namespace fendrel {

// The test bond of the cash-flow tests as named arguments of Cashflow: settlement 1 March
// 2001, maturity 15 June 2005, 5 % paid twice a year; `more` adds its bond type and any
// other argument.
inline std::vector<std::string> Bond_arguments(const std::vector<std::string>& more) {
    std::vector<std::string> arguments = {"settlement=2001-03-01", "maturity=2005-06-15", "fst_rate=5", "cpy=2"};
    arguments.insert(arguments.end(), more.begin(), more.end());
    return arguments;
}

// A cell in the command line's literal syntax: empty, a date as YYYY-MM-DD or a number
// in its shortest form.
inline std::string Cell_literal(const Variant& cell) {
    if (cell.Is_empty()) return "empty";
    if (cell.kind() == Kind::Date) return Iso(cell);
    char digits[32];
    return std::string(digits, std::to_chars(digits, digits + sizeof digits, To_double(cell)).ptr);
}

// A table in the command line's literal syntax, row by row.
inline std::string Table_literal(const Variant& table) {
    const Variant_array& cells = table.array();
    const Array_bound rows = cells.bounds()[0], columns = cells.bounds()[1];
    std::string text = "[";
    for (int32_t r = rows.lower; r <= rows.upper; ++r) {
        text += r == rows.lower ? "[" : ", [";
        for (int32_t c = columns.lower; c <= columns.upper; ++c)
            text += (c == columns.lower ? "" : ", ") + Cell_literal(cells.at({r, c}));
        text += "]";
    }
    return text + "]";
}

// One argument for the shell, passed on exactly as it stands.
inline std::string Quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// What a run of the command gave: its exit status (128 + the signal when a signal ended
// it, as the shell says), its standard output and its standard error.
struct Outcome {
    int status;
    std::string out;
    std::string err;
};

inline std::string Read_pipe(FILE* pipe) {
    std::string text;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, n);
    return text;
}

inline std::string Read_file(const std::string& path) {
    std::stringstream text;
    text << std::ifstream(path).rdbuf();
    return text.str();
}

inline int Exit_status(int wait_status) {
    return WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
}

// Runs fendrel with arguments already written for the shell and `input` on its standard
// input. Test cases run as parallel processes: each gets files of its own.
inline Outcome Fendrel_line(const std::string& arguments, const std::string& input = "") {
    const std::string stem = testing::TempDir() + "fendrel_" + std::to_string(getpid());
    const std::string in_path = stem + ".in", err_path = stem + ".err";
    std::ofstream(in_path) << input;
    const std::string command = std::string(FENDREL_BINARY) + " " + arguments + " <" + in_path + " 2>" + err_path;
    Outcome run{-1, "", ""};
    if (FILE* pipe = popen(command.c_str(), "r")) {
        run.out = Read_pipe(pipe);
        run.status = Exit_status(pclose(pipe));
    } else {
        ADD_FAILURE() << "cannot run " << command;
    }
    run.err = Read_file(err_path);
    std::remove(in_path.c_str());
    std::remove(err_path.c_str());
    return run;
}

// Arguments written for the shell, each passed on as it stands.
inline std::string Shell_words(const std::vector<std::string>& args) {
    std::string words;
    for (const auto& a : args) words.append(words.empty() ? "" : " ").append(Quote(a));
    return words;
}

// Runs fendrel with each argument passed as it stands.
inline Outcome Fendrel(const std::vector<std::string>& args, const std::string& input = "") {
    return Fendrel_line(Shell_words(args), input);
}

// The reply of `fendrel call --json METHOD args...`.
inline nlohmann::json Json_call(std::vector<std::string> args) {
    args.insert(args.begin(), {"call", "--json"});
    return nlohmann::json::parse(Fendrel(args).out);
}

}  // namespace fendrel
