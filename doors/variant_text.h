// The three translations of a variant that the doors share: the literal syntax of
// arguments, the human output, and the JSON form.
#pragma once

#include <cmath>
#include <functional>
#include <optional>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "fendrel/dispatch.h"
#include "fendrel/variant.h"
#include "json_writer.h"

namespace fendrel {

// An argument or JSON value that does not describe a variant.
class Input_error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reading the input or writing the output failed.
class Io_error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What a bare word that names a code stands for, where the literal is read for a parameter
// that takes codes: the code of that label, or none. index: where the word stands in the
// literal's lists, each counted from 0 (empty at the top). It may throw an Input_error that
// says what the word should be.
using Word_meaning =
    std::function<std::optional<Variant>(const std::string& word, const std::vector<std::size_t>& index)>;

Variant Parse_literal(const std::string& text, const Word_meaning& labels = {});

// A list of values as the literal syntax makes it an array: 1-D with lower bound 0, or,
// when every item is a 1-D array, a table of those rows with both lower bounds 1.
Variant Array_of_items(const std::vector<Variant>& items);

// Whether the day exists: a month of 1 to 12, a day within it, a year of 100 to 9999.
bool Is_calendar_day(int32_t year, int32_t month, int32_t day);

// One value in the literal syntax; a 2-D array as an aligned table, one row a line.
std::string Format_literal(const Variant& v);
std::string Format_result(const Variant& v);
std::string Format_date(double serial);  // ISO form, or date:SERIAL when it has none
std::string Format_double(double x);     // shortest round trip, with a '.' or exponent

// Lines of columns parted by two spaces: the first left_columns columns left-aligned, the
// others right-aligned; no spaces at the ends of lines.
using Lines = std::vector<std::vector<std::string>>;
std::string Aligned(const Lines& lines, std::size_t left_columns);

// Names or labels parted by commas, spaces around each dropped, empty ones left out:
// "yield_annual, macaulay_duration", "TARGET,UK".
std::vector<std::string> Parted_by_commas(std::string_view text);

// Puts the cells of one row into row `row` (from 0) of a table whose lower bounds are 1.
void Set_table_row(Variant_array& table, std::size_t row, const std::vector<Variant>& cells);

void Write_json(Json_writer& out, const Variant& v);
// Reads a variant from its JSON form, freeing the JSON as it goes.
Variant From_json(nlohmann::json&& j);

// One line of JSON text; text that is no UTF-8 or no JSON, or nests more than max_depth
// lists and objects, fails with an Input_error that says where.
nlohmann::json Parse_json_line(const std::string& line, std::size_t max_depth);

// A value of a numeric kind: not a date, flag or text, which the engine would also read as a number.
inline bool Is_number(const Variant& v) {
    return v.kind() == Kind::I2 || v.kind() == Kind::I4 || v.kind() == Kind::R4 || v.kind() == Kind::R8;
}

// A double that rounds to a finite single: below the midpoint between the largest single
// and 2^128.
inline bool Fits_single(double x) { return std::fabs(x) < 0x1.ffffffp127; }

}  // namespace fendrel
