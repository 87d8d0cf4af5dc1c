// The public class: nine methods that hand their arguments on to the computation
// functions and return their results unchanged. Each takes its arguments struct by
// reference: the by-reference members receive what the method stores into them.
#pragma once

#include "fendrel/arguments.h"
#include "fendrel/signatures.h"
#include "fendrel/variant.h"

namespace fendrel {

class fendrel {
public:
#define FENDREL_METHOD(name, dispid, Struct, PARAMETERS) Variant name(Struct& arguments);
    FENDREL_METHODS(FENDREL_METHOD)
#undef FENDREL_METHOD
};

}  // namespace fendrel
