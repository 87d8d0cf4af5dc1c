// The engine's headers for the platform code.
#pragma once

#include "interface/server/dispatch.h"
#include "interface/variants/variant.h"
