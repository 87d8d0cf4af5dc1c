// typelib_help: writes the help of the type library from the table of meanings, and its
// methods from the dispatch table, as
//   typelib_help idl FILE      the help strings of the methods as macros for the IDL compiler
//   typelib_help methods FILE  the methods of the interface, in IDL, in slot order
//   typelib_help text FILE     the help document
//   typelib_help errors FILE   the error numbers with their descriptions, one a line
//   typelib_help holidays DIR  each named calendar's closed weekdays as DIR/NAME.csv
// It runs where the server is built, so it is built for that machine, not for Windows.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

#include "fendrel/dispatch.h"
#include "fendrel/holidays.h"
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

// A parameter as the interface declares it: by reference a pointer to the caller's
// variable, by value the value; optional ones may be left out.
std::string Idl_parameter(const Parameter& p) {
    const char* type = p.type == Param_type::Date ? "DATE" : p.type == Param_type::Int16 ? "short" : "VARIANT";
    std::string attributes = p.by_value ? "in" : "in, out";
    if (p.optional) attributes += ", optional";
    return "[" + attributes + "] " + type + (p.by_value ? " " : "* ") + std::string(p.name);
}

std::string Idl_methods() {
    std::string text = "/* Made by typelib_help from the dispatch table. */\n";
    for (const Method_entry& method : Method_table()) {
        char dispid[16];
        std::snprintf(dispid, sizeof dispid, "0x%08X", static_cast<unsigned>(method.dispid));
        const std::string name(method.name);
        text += "[id(" + std::string(dispid) + "), helpstring(HELP_" + name + ")]\nHRESULT " + name + "(";
        for (const Parameter& p : method.params) text += Idl_parameter(p) + ", ";
        text += "[out, retval] VARIANT* result);\n";
    }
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
    if (what == "methods") return Idl_methods();
    if (what == "text") return Help_document();
    return Error_numbers();
}

// The holidays the release lists for spreadsheets: those of bonds from 2000 to 2099.
constexpr int32_t First_listed_year = 2000, Last_listed_year = 2099;

// A sheet's holiday range for each calendar: a header line, then one date a line.
bool Write_holiday_lists(const std::string& folder) {
    const auto first = static_cast<int32_t>(Make_date(First_listed_year, 1, 1));
    const auto last = static_cast<int32_t>(Make_date(Last_listed_year, 12, 31));
    for (const Calendar_meaning& calendar : Calendar_meanings()) {
        std::ofstream out(folder + "/" + std::string(calendar.name) + ".csv", std::ios::binary);
        out << "date\n";
        for (const int32_t day : Weekday_holidays(*calendar.calendar, first, last)) out << Iso_date_text(day) << '\n';
        if (!out.flush()) return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string what = argc == 3 ? argv[1] : "";
    if (what == "holidays") return Write_holiday_lists(argv[2]) ? 0 : 1;
    if (what != "idl" && what != "methods" && what != "text" && what != "errors") {
        std::cerr << "usage: typelib_help idl|methods|text|errors FILE, or typelib_help holidays DIR\n";
        return 2;
    }
    std::ofstream out(argv[2], std::ios::binary);
    out << Output(what);
    return out.flush() ? 0 : 1;
}
