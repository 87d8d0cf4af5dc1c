// The guard of the fast paths. Each fast path takes arguments of certain kinds (a Date, a
// 16-bit code, a Boolean false, a table of doubles) and repeats the general path's
// arithmetic on plain numbers. A call answered as given and again with its arguments
// widened to kinds that every method reads alike, but that no fast path takes, must get
// the same answer to the bit: result, error, messages and the caller's variables.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "fendrel/dispatch.h"

namespace fendrel {

// Ways to pass a value that the engine reads as the value itself.
enum class Widening {
    Flag_as_integer,   // a Boolean as the 16-bit integer it holds (True is -1)
    Short_as_long,     // a 16-bit integer as a 32-bit one
    As_object,         // an object whose default value is the value
    Cells_as_objects,  // an array whose dates and doubles are such objects
};
inline constexpr Widening Widenings[] = {Widening::Flag_as_integer, Widening::Short_as_long, Widening::As_object,
                                         Widening::Cells_as_objects};

// Argument `index` of the method widened that way, or nothing when the widening does not
// apply to it. Integers are widened only where the parameter is a code or a flag (as the
// table of meanings says), which the engine only compares or tests; elsewhere arithmetic
// would keep the wider kind. Only numbers, dates,
// flags and the tables that the engine reads through an object (the cash-flow array, the
// request, the rate tables) are made objects; never a holiday list, which enumerates an
// object's elements rather than read its default value.
std::optional<Variant> Widened(const Variant& value, Widening widening, const Method_entry& method, std::size_t index);

// A call's whole answer.
struct Answer {
    std::optional<Variant> result;
    int error_number = 0;
    std::string error_description;
    std::vector<std::string> messages;
    std::vector<Variant> args;  // the caller's variables after the call
};

Answer Answer_of(const Method_entry& method, std::vector<Variant> args);

// What differs between the answers to a call as given and as widened, or empty when they
// agree. A result, a cell of it or a caller's variable after the call agrees when a client
// reads the same from both, or when each is the same argument of its call (handed back,
// put into a cell, left as passed, or copied into another argument as its default).
std::string Disagreement(const std::vector<Variant>& given_args, const Answer& given,
                         const std::vector<Variant>& widened_args, const Answer& widened);

// A variant written out whole, every payload exact: for reports.
std::string Described(const Variant& v);

}  // namespace fendrel
