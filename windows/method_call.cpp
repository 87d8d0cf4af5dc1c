/*
 * Runs an engine method for an automation caller. Arrange_dispatch_arguments puts IDispatch
 * arguments into parameter order, and Run_method passes them to Call, which converts them, invokes
 * the method and writes changes back. Exceptions become a Call_failure and an HRESULT.
 */
#include "method_call.h"

#include <new>

#include "conversion.h"

namespace fendrel {

namespace {

void Write_back_changed(const Method_entry& method, const std::vector<VARIANT>& args,
                        const std::vector<Variant>& received, const std::vector<Variant>& values) {
    // Indexes params by argument, so args must not be longer than the parameter list.
    for (std::size_t i = 0; i < args.size(); ++i)
        if (!method.params[i].by_value && (V_VT(&args[i]) & VT_BYREF) && !Same_value(received[i], values[i]))
            Write_back(values[i], args[i]);
}

void Call(fendrel& engine, const Method_entry& method, const std::vector<VARIANT>& args, VARIANT* result) {
    std::vector<Variant> values;
    for (const VARIANT& arg : args) values.push_back(From_variant(arg));
    // The snapshot shows afterwards which values the method changed.
    const std::vector<Variant> received = values;
    Variant answer;
    try {
        answer = Invoke(engine, method, values);
    } catch (...) {
        // Changes made before the failure still reach the caller.
        Write_back_changed(method, args, received, values);
        throw;
    }
    Write_back_changed(method, args, received, values);
    if (result) To_variant(answer, *result);
}

}  // namespace

// The automation convention for an omitted optional argument.
VARIANT Missing_argument() {
    VARIANT missing;
    VariantInit(&missing);
    V_VT(&missing) = VT_ERROR;
    V_ERROR(&missing) = DISP_E_PARAMNOTFOUND;
    return missing;
}

HRESULT Arrange_dispatch_arguments(const Method_entry& method, const DISPPARAMS& params, std::vector<VARIANT>& args,
                                   UINT* argument_error) {
    const std::size_t count = method.params.size();
    if (params.cArgs > count || params.cNamedArgs > params.cArgs) return DISP_E_BADPARAMCOUNT;
    args.assign(count, Missing_argument());
    std::vector<bool> given(count, false);
    const UINT positional = params.cArgs - params.cNamedArgs;
    for (UINT k = 0; k < positional; ++k) {
        // rgvarg is reversed, with named arguments first: for three arguments, one of them named,
        // the positional ones are rgvarg[2] and rgvarg[1]. The copies are shallow and still belong
        // to the caller.
        args[k] = params.rgvarg[params.cArgs - 1 - k];
        given[k] = true;
    }
    for (UINT j = 0; j < params.cNamedArgs; ++j) {
        const DISPID id = params.rgdispidNamedArgs[j];
        // Also rejects a name whose parameter already has a value.
        if (id < 0 || static_cast<std::size_t>(id) >= count || given[id]) {
            if (argument_error) *argument_error = j;
            return DISP_E_PARAMNOTFOUND;
        }
        args[id] = params.rgvarg[j];
        given[id] = true;
    }
    return S_OK;
}

// failure is set only when the call fails.
HRESULT Run_method(fendrel& engine, const Method_entry& method, const std::vector<VARIANT>& args, VARIANT* result,
                   Call_failure& failure) noexcept {
    try {
        Call(engine, method, args, result);
        return S_OK;
    } catch (const Automation_error& error) {
        failure = {error.number(), error.what()};
    } catch (const std::bad_alloc&) {
        failure = {Error_number::Out_of_memory, Error_description(Error_number::Out_of_memory)};
    } catch (const std::exception& error) {
        failure = {Error_number::Internal_error, error.what()};
    }
    return Status_of(failure.number);
}

}  // namespace fendrel
