// One call of a method of the class, as the automation client made it: the client's
// VARIANTs, one per parameter in parameter order, each by reference or by value.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include <string>
#include <vector>

#include "engine.h"

namespace fendrel {

struct Call_failure {
    int number = 0;
    std::string description;
};

// The value of an omitted optional argument.
VARIANT Missing_argument();

// Puts the arguments of an IDispatch::Invoke call into parameter order: positional
// ones (which the caller lists last to first) from the first parameter on, named
// ones (dispatch id = parameter position) in their places, Missing_argument for the
// rest.
HRESULT Arrange_dispatch_arguments(const Method_entry& method, const DISPPARAMS& params, std::vector<VARIANT>& args,
                                   UINT* argument_error);

// Converts the arguments, calls the method through the dispatch table, writes the
// by-reference arguments that the call changed back into the client's variables
// (also when the call fails) and stores the result into result, when there is one.
// A failure returns 0x800A0000 + its error number and describes it in failure.
HRESULT Run_method(fendrel& engine, const Method_entry& method, const std::vector<VARIANT>& args, VARIANT* result,
                   Call_failure& failure) noexcept;

}  // namespace fendrel
