// Output of a call's result as a table (the human form) or as CSV: the cash-flow table
// under its column names, the key figures each under its figure.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "variant_text.h"
#include "fendrel/dispatch.h"

namespace fendrel {

// result: what the call returned; args: the caller's variables after the call, in
// parameter order. Any other result prints as Format_result prints it.
std::string Format_table_result(const Method_entry& method, const Variant& result, const std::vector<Variant>& args);

// The cash-flow table as date,redemption,interest; key figures as figure,value with their
// labels; any other result under the header result. A header line first, then the rows.
std::string Format_csv_result(const Method_entry& method, const Variant& result, const std::vector<Variant>& args);

// A zero as a person reads it, whatever its sign; the JSON form keeps the sign.
double Without_negative_zero(double x);

// A cell of the human output: in the literal syntax, a zero without its sign.
std::string Format_table_cell(const Variant& v);

// The columns of the cash-flow table, as its CSV forms name them.
inline const std::vector<std::string> Cashflow_columns = {"date", "redemption", "interest"};

// The cash-flow table's rows, each cell a CSV field; none when the result is no such table.
std::optional<Lines> Cashflow_csv_rows(const Method_entry& method, const Variant& result);

// A CSV field: in quotes when it holds a comma, a quote or a line break. Of a variant: a date
// in ISO form, a number in its shortest form, Empty as nothing, text as it stands, anything
// else in the literal syntax.
std::string Csv_quoted(std::string_view text);
std::string Csv_field(const Variant& v);

}  // namespace fendrel
