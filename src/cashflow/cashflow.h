// The cash-flow engine: the dated schedule of a bond holding's cash flows, built from the
// arguments of the method Cashflow, or the key figures computed from it when a
// key-ratio request is given.
#pragma once

#include "fendrel/arguments.h"
#include "fendrel/variant.h"

namespace fendrel {

namespace FuncLib {
// The by-reference members are the caller's variables: defaults and normalised values are
// stored into them. maturity, prev_d and next_d are passed by value: they are left as the
// caller set them.
Variant Cashflow(Cashflow_arguments& arguments);
}  // namespace FuncLib

}  // namespace fendrel
