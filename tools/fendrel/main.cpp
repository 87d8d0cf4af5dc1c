// fendrel: late-bound calls of the class's methods from the shell.
//   fendrel methods | fendrel call [--json] METHOD ARG... | fendrel batch
#include <iostream>
#include <sstream>

#include "calls.h"
#include "cashflow_output.h"

namespace {

constexpr int Exit_success = 0;
constexpr int Exit_call_failed = 1;
constexpr int Exit_usage = 2;

const char* Usage =
    "usage: fendrel methods\n"
    "       fendrel call [--json] METHOD ARG...   (ARG: a literal, or name=literal)\n"
    "       fendrel batch                         (JSON requests on standard input, one a line)\n";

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
        std::cout << Response(outcome).dump() << '\n';
    } else if (outcome.result) {
        std::cout << (method.name == "Cashflow" ? Format_cashflow_result(*outcome.result, outcome.args)
                                                : Format_result(*outcome.result));
    } else {
        std::cerr << "error " << outcome.error->number() << ": " << outcome.error->what() << '\n';
    }
    return outcome.result ? Exit_success : Exit_call_failed;
}

int Batch_command() {
    std::string line;
    while (std::getline(std::cin, line)) {
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        std::cout << Batch_answer(line) << std::endl;
    }
    return Exit_success;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> words(argv + 1, argv + argc);
    try {
        if (words.empty()) throw Usage_error("a command is needed");
        std::string command = words.front();
        words.erase(words.begin());
        if (command == "methods" && words.empty()) return List_methods();
        if (command == "call") return Call_command(words);
        if (command == "batch" && words.empty()) return Batch_command();
        throw Usage_error("unknown command " + command);
    } catch (const Usage_error& e) {
        std::cerr << "fendrel: " << e.what() << '\n' << Usage;
    } catch (const Input_error& e) {
        std::cerr << "fendrel: " << e.what() << '\n';
    } catch (const std::exception& e) {
        std::cerr << "fendrel: " << e.what() << '\n';
    }
    return Exit_usage;
}
