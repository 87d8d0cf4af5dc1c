// Helpers shared by the test programs: the error number of a failing call, dates as
// text and runs of the fendrel command.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "fendrel/variant.h"

namespace fendrel {

// The automation error number a call fails with; 0 when it does not fail.
template <typename Call>
int Error_of(Call&& call) {
    try {
        std::forward<Call>(call)();
    } catch (const Automation_error& e) {
        return e.number();
    }
    return 0;
}

// A serial date as YYYY-MM-DD.
inline std::string Iso(double serial) {
    const Civil_date c = Civil_from_serial(serial);
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", c.year, c.month, c.day);
    return text;
}

inline std::string Iso(const Variant& date) { return Iso(To_date(date)); }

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

// Runs fendrel with each argument passed as it stands.
inline Outcome Fendrel(const std::vector<std::string>& args, const std::string& input = "") {
    std::string arguments;
    for (const auto& a : args) arguments.append(arguments.empty() ? "" : " ").append(Quote(a));
    return Fendrel_line(arguments, input);
}

// The reply of `fendrel call --json METHOD args...`.
inline nlohmann::json Json_call(std::vector<std::string> args) {
    args.insert(args.begin(), {"call", "--json"});
    return nlohmann::json::parse(Fendrel(args).out);
}

}  // namespace fendrel
