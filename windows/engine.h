// The engine's headers for the platform code.
#pragma once

#include "fendrel/dispatch.h"
#include "fendrel/variant.h"
