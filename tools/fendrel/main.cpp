// fendrel: late-bound calls of the class's methods from the shell.
//   fendrel methods | fendrel call [--json] METHOD ARG... | fendrel batch [--max-line-bytes N]
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <iostream>
#include <sstream>

#include "calls.h"
#include "cashflow_output.h"
#include "line_reader.h"

using namespace fendrel;

namespace {

constexpr int Exit_success = 0;
constexpr int Exit_call_failed = 1;
constexpr int Exit_usage = 2;
constexpr int Exit_io_failed = 3;

const std::string Usage =
    "usage: fendrel methods\n"
    "       fendrel call [--json] METHOD ARG...   (ARG: a literal, or name=literal)\n"
    "       fendrel batch [--max-line-bytes N]    (JSON requests on standard input, one a line;\n"
    "                                             lines over N bytes, " +
    std::to_string(Default_max_line_bytes) + " by default, are refused)\n";

// Reading standard input or writing standard output failed.
class Io_error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Flushes standard output; a write that failed (a full disk, a closed file) is an error.
void Check_output() {
    if (!std::cout.flush()) throw Io_error(std::string("cannot write the output: ") + std::strerror(errno));
}

std::string Hex(int32_t id) {
    std::ostringstream s;
    s << "0x" << std::hex << static_cast<uint32_t>(id);
    return s.str();
}

std::string Describe(const Parameter& p) {
    std::string s(p.name);
    if (p.type == Param_type::Date) s += ": date";
    if (p.type == Param_type::Int16) s += ": i2";
    if (p.by_value) s += " (by value)";
    return p.optional ? "[" + s + "]" : s;
}

int List_methods() {
    for (const auto& m : Method_table()) {
        std::cout << Hex(m.dispid) << "  " << m.name << "(";
        for (std::size_t i = 0; i < m.params.size(); ++i) std::cout << (i ? ", " : "") << Describe(m.params[i]);
        std::cout << ")\n";
    }
    return Exit_success;
}

bool Is_named(const std::string& arg) {
    auto eq = arg.find('=');
    if (eq == std::string::npos || eq == 0) return false;
    for (std::size_t i = 0; i < eq; ++i)
        if (!(std::isalnum(static_cast<unsigned char>(arg[i])) || arg[i] == '_')) return false;
    return true;
}

int Call_command(std::vector<std::string> words) {
    bool as_json = false;
    if (!words.empty() && words.front() == "--json") {
        as_json = true;
        words.erase(words.begin());
    }
    if (words.empty()) throw Usage_error("call needs a method name");
    const Method_entry& method = Method_named(words.front());
    std::vector<Variant> positional;
    Named_arguments named;
    for (std::size_t i = 1; i < words.size(); ++i) {
        if (Is_named(words[i])) {
            auto eq = words[i].find('=');
            named.emplace_back(words[i].substr(0, eq), Parse_literal(words[i].substr(eq + 1)));
        } else {
            if (!named.empty()) throw Usage_error("positional argument after a named one: " + words[i]);
            positional.push_back(Parse_literal(words[i]));
        }
    }
    auto args = Arrange_arguments(method, std::move(positional), named);
    std::function<void(const std::string&)> sink;
    if (!as_json) sink = [](const std::string& text) { std::cerr << "message: " << text << std::endl; };
    Call_outcome outcome = Call(method, std::move(args), sink);
    if (as_json) {
        Write_response(std::cout, outcome);
        std::cout << '\n';
    } else if (outcome.result) {
        std::cout << (method.name == "Cashflow" ? Format_cashflow_result(*outcome.result, outcome.args)
                                                : Format_result(*outcome.result));
    } else {
        std::cerr << "error " << outcome.error->number() << ": " << outcome.error->what() << '\n';
    }
    return outcome.result ? Exit_success : Exit_call_failed;
}

std::size_t Max_line_bytes(const std::vector<std::string>& words) {
    if (words.empty()) return Default_max_line_bytes;
    if (words.size() != 2 || words[0] != "--max-line-bytes") throw Usage_error("batch takes only --max-line-bytes N");
    const std::string& text = words[1];
    std::size_t bytes = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), bytes);
    if (ec != std::errc() || end != text.data() + text.size() || bytes == 0)
        throw Usage_error("--max-line-bytes needs a whole number of bytes above 0: " + text);
    return bytes;
}

// One answer line for every request line, each written out before the next line is read.
int Batch_command(std::size_t max_line_bytes) {
    Line_reader lines(STDIN_FILENO, max_line_bytes);
    std::string line;
    for (Line_reader::Line got; (got = lines.Next(line)) != Line_reader::Line::End;) {
        if (got == Line_reader::Line::Too_long)
            Write_too_long_answer(std::cout, max_line_bytes);
        else if (line.find_first_not_of(" \t\r") == std::string::npos)
            continue;
        else
            Write_batch_answer(std::cout, line);
        std::cout << '\n';
        Check_output();
    }
    if (lines.read_error()) throw Io_error(std::string("cannot read the input: ") + std::strerror(lines.read_error()));
    return Exit_success;
}

int Run(const std::string& command, const std::vector<std::string>& words) {
    if (command == "methods" && words.empty()) return List_methods();
    if (command == "call") return Call_command(words);
    if (command == "batch") return Batch_command(Max_line_bytes(words));
    throw Usage_error("unknown command " + command);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> words(argv + 1, argv + argc);
    try {
        if (words.empty()) throw Usage_error("a command is needed");
        std::string command = words.front();
        words.erase(words.begin());
        const int status = Run(command, words);
        Check_output();
        return status;
    } catch (const Io_error& e) {
        std::cerr << "fendrel: " << e.what() << '\n';
        return Exit_io_failed;
    } catch (const Usage_error& e) {
        std::cerr << "fendrel: " << e.what() << '\n' << Usage;
    } catch (const Input_error& e) {
        std::cerr << "fendrel: " << e.what() << '\n';
    } catch (const std::exception& e) {
        std::cerr << "fendrel: " << e.what() << '\n';
    }
    return Exit_usage;
}
