// The help of the type library, made from the table of meanings: a help string for each
// method (what it does, what it returns, its parameters in order and what the codes of a
// code parameter mean), and the same as a document with every code table, for readers of
// the help file that a type library's one-line strings cannot hold.
#pragma once

#include <string>

#include "fendrel/meanings.h"

namespace fendrel {

std::string Method_help(const Method_meaning& method);

// The whole help: every method with its parameters one a line, then every code table.
std::string Help_document();

}  // namespace fendrel
