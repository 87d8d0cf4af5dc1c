// typelib_help: writes the help of the type library from the table of meanings, as
//   typelib_help idl FILE      the help strings of the methods as macros for the IDL compiler
//   typelib_help text FILE     the help document
//   typelib_help errors FILE   the error numbers with their descriptions, one a line
// It runs where the server is built, so it is built for that machine, not for Windows.
#include <fstream>
#include <iostream>
#include <string>

#include "fendrel/variant.h"
#include "help_text.h"

using namespace fendrel;

namespace {

// A C string literal: quotes and backslashes escaped.
std::string Literal(const std::string& text) {
    std::string literal = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') literal += '\\';
        literal += c;
    }
    return literal + "\"";
}

std::string Idl_macros() {
    std::string text = "/* Made by typelib_help from the table of meanings. */\n";
    for (const Method_meaning& method : Method_meanings())
        text += "#define HELP_" + std::string(method.name) + " " + Literal(Method_help(method)) + "\n";
    return text;
}

std::string Error_numbers() {
    std::string text;
    for (const Error_text& error : Error_texts) {
        const std::string number = std::to_string(error.number);
        text += std::string(6 - number.size(), ' ') + number + "  " + error.description + "\n";
    }
    return text;
}

std::string Output(const std::string& what) {
    if (what == "idl") return Idl_macros();
    if (what == "text") return Help_document();
    return Error_numbers();
}

}  // namespace

int main(int argc, char** argv) {
    const std::string what = argc == 3 ? argv[1] : "";
    if (what != "idl" && what != "text" && what != "errors") {
        std::cerr << "usage: typelib_help idl|text|errors FILE\n";
        return 2;
    }
    std::ofstream out(argv[2], std::ios::binary);
    out << Output(what);
    return out.flush() ? 0 : 1;
}
