// The type library's declarations: its interface, its identifiers and its class. The
// class is named fendrel in the type library, as the engine's namespace is named in C++:
// here its C++ declaration is called fendrel_coclass, so that the two names do not clash.
#pragma once

#define fendrel fendrel_coclass
#include "dremvale_h.h"
#undef fendrel
