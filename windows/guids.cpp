// Defines the identifiers of the type library, the interface and the class, which
// the type library source fixes.
#include <windows.h>
#include <initguid.h>

#include "type_library.h"
