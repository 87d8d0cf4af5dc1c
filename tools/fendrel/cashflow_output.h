// Output of a call's result as a table (the human form) or as CSV: the cash-flow table
// under its column names, the key figures each under its figure.
#pragma once

#include <string>
#include <vector>

#include "fendrel/dispatch.h"

namespace fendrel {

// result: what the call returned; args: the caller's variables after the call, in
// parameter order. Any other result prints as Format_result prints it.
std::string Format_table_result(const Method_entry& method, const Variant& result, const std::vector<Variant>& args);

// The cash-flow table as date,redemption,interest; key figures as figure,value with their
// labels; any other result under the header result. A header line first, then the rows.
std::string Format_csv_result(const Method_entry& method, const Variant& result, const std::vector<Variant>& args);

}  // namespace fendrel
