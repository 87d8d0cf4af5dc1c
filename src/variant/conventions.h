// The calendar convention a code names, read from a variant as the engine reads a code:
// compared by value with each code in turn (Empty is 0, a string is read as a number).
#pragma once

#include "fendrel/codes.h"
#include "fendrel/variant.h"

namespace fendrel {

// None for a code of no convention; fails as the comparison fails (an Error value).
const Day_count_convention* Day_count_convention_of(const Variant& cal_con);

}  // namespace fendrel
