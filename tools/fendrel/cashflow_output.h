// Human output of a Cashflow call: the cash-flow table under its column names, or the key
// figures, each labelled with the meaning of its return type.
#pragma once

#include <string>
#include <vector>

#include "fendrel/variant.h"

namespace fendrel {

// result: what the call returned; args: the caller's variables after the call, in
// parameter order (the request row and the bond type decide the labels). Any other
// result prints as Format_result prints it.
std::string Format_cashflow_result(const Variant& result, const std::vector<Variant>& args);

}  // namespace fendrel
