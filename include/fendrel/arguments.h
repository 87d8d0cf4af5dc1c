// The arguments of the nine methods: one struct per method (KXNext_pay_date and
// KXPrevious_pay_date share one), one member per parameter in parameter order, as
// signatures.h lists them. A member left as it is holds the omitted-argument value. After
// a call the by-reference members hold what the method stored into them (defaults,
// normalised values), as an automation client's variables do; the by-value ones keep what
// was set.
#pragma once

#include "fendrel/signatures.h"
#include "fendrel/variant.h"

namespace fendrel {

#define FENDREL_MEMBER(name, type, passing, need) Variant name = Variant::Missing();
#define FENDREL_STRUCT(Struct, PARAMETERS) \
    struct Struct {                        \
        PARAMETERS(FENDREL_MEMBER)         \
    };
FENDREL_ARGUMENTS_STRUCTS(FENDREL_STRUCT)
#undef FENDREL_STRUCT
#undef FENDREL_MEMBER

}  // namespace fendrel
