// The command-line program's three translations of a variant: the literal syntax of
// arguments, the human output, and the JSON form.
#pragma once

#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

#include "interface/variants/variant.h"

// An argument or JSON value that does not describe a variant.
class Input_error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

Variant Parse_literal(const std::string& text);

// One value in the literal syntax; a 2-D array as an aligned table, one row a line.
std::string Format_literal(const Variant& v);
std::string Format_result(const Variant& v);
std::string Format_date(double serial);  // ISO form, or date:SERIAL when it has none
std::string Format_double(double x);     // shortest round trip, with a '.' or exponent

nlohmann::ordered_json To_json(const Variant& v);
Variant From_json(const nlohmann::json& j);
