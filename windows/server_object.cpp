// An instance of the class fendrel: the dual interface _fendrel, callable through its
// table of functions and late bound through IDispatch by name or dispatch id. Both
// ways end in the same call through the dispatch table.
#include <windows.h>
#include <ole2.h>

#include <atomic>
#include <new>
#include <string>
#include <string_view>

#include "conversion.h"
#include "fendrel/signatures.h"
#include "type_library.h"
#include "method_call.h"
#include "module.h"

namespace fendrel {

namespace {

const wchar_t Error_source[] = L"dremvale.fendrel";

// The arguments of a call through the table of functions, in the form the dispatch
// path receives them: references to the caller's variables, or values. A null
// pointer counts as an omitted argument.
VARIANT Ref(VARIANT* variable) {
    if (!variable) return Missing_argument();
    VARIANT reference;
    VariantInit(&reference);
    V_VT(&reference) = VT_BYREF | VT_VARIANT;
    V_VARIANTREF(&reference) = variable;
    return reference;
}

VARIANT Ref(DATE* variable) {
    if (!variable) return Missing_argument();
    VARIANT reference;
    VariantInit(&reference);
    V_VT(&reference) = VT_BYREF | VT_DATE;
    V_DATEREF(&reference) = variable;
    return reference;
}

VARIANT Ref(short* variable) {
    if (!variable) return Missing_argument();
    VARIANT reference;
    VariantInit(&reference);
    V_VT(&reference) = VT_BYREF | VT_I2;
    V_I2REF(&reference) = variable;
    return reference;
}

VARIANT Value(DATE date) {
    VARIANT value;
    VariantInit(&value);
    V_VT(&value) = VT_DATE;
    V_DATE(&value) = date;
    return value;
}

// The C type of a parameter of the interface by its type and passing, and the argument
// that the dispatch path receives for it.
#define FENDREL_C_TYPE_Variant_Reference VARIANT*
#define FENDREL_C_TYPE_Variant_Value VARIANT
#define FENDREL_C_TYPE_Date_Reference DATE*
#define FENDREL_C_TYPE_Date_Value DATE
#define FENDREL_C_TYPE_Int16_Reference short*
#define FENDREL_ARGUMENT_Variant_Reference(name) Ref(name)
#define FENDREL_ARGUMENT_Variant_Value(name) Ref(&name)
#define FENDREL_ARGUMENT_Date_Reference(name) Ref(name)
#define FENDREL_ARGUMENT_Date_Value(name) Value(name)
#define FENDREL_ARGUMENT_Int16_Reference(name) Ref(name)

// Method and parameter names are ASCII; any other character matches nothing.
std::string Ascii(const wchar_t* name) {
    std::string text;
    for (; name && *name; ++name) {
        if (*name > 0x7F) return {};
        text.push_back(static_cast<char>(*name));
    }
    return text;
}

DISPID Parameter_id(const Method_entry& method, const wchar_t* name) {
    const std::string text = Ascii(name);
    for (std::size_t i = 0; i < method.params.size(); ++i)
        if (Same_name(method.params[i].name, text)) return static_cast<DISPID>(i);
    return DISPID_UNKNOWN;
}

// Hands the failure to clients that ask for error details through IErrorInfo.
void Set_error_info(const Call_failure& failure) {
    ICreateErrorInfo* create = nullptr;
    if (FAILED(CreateErrorInfo(&create))) return;
    std::wstring description = Wide_from_utf8(failure.description);
    create->SetGUID(IID__fendrel);
    create->SetSource(const_cast<LPOLESTR>(Error_source));
    create->SetDescription(description.data());
    IErrorInfo* info = nullptr;
    if (SUCCEEDED(create->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&info)))) {
        SetErrorInfo(0, info);
        info->Release();
    }
    create->Release();
}

// The exception details of a failed IDispatch::Invoke: the status 0x800A0000 + N in
// scode (wCode stays 0) and the description.
void Fill_exception(EXCEPINFO& details, const Call_failure& failure) {
    details = EXCEPINFO{};
    details.bstrSource = SysAllocString(Error_source);
    details.bstrDescription = SysAllocString(Wide_from_utf8(failure.description).c_str());
    details.scode = Status_of(failure.number);
}

class Server_object final : public _fendrel, public ISupportErrorInfo {
public:
    Server_object() { Count_instance(1); }
    ~Server_object() { Count_instance(-1); }
    Server_object(const Server_object&) = delete;
    Server_object& operator=(const Server_object&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID interface_id, void** object) override {
        if (!object) return E_POINTER;
        if (interface_id == IID_IUnknown || interface_id == IID_IDispatch || interface_id == IID__fendrel) {
            *object = static_cast<_fendrel*>(this);
        } else if (interface_id == IID_ISupportErrorInfo) {
            *object = static_cast<ISupportErrorInfo*>(this);
        } else {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override {
        ULONG left = --references_;
        if (left == 0) delete this;
        return left;
    }

    HRESULT STDMETHODCALLTYPE InterfaceSupportsErrorInfo(REFIID interface_id) override {
        return interface_id == IID__fendrel ? S_OK : S_FALSE;
    }

    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
        if (!count) return E_POINTER;
        *count = 1;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID, ITypeInfo** info) override {
        if (!info) return E_POINTER;
        *info = nullptr;
        if (index != 0) return DISP_E_BADINDEX;
        ITypeLib* library = nullptr;
        HRESULT status = LoadTypeLibEx(Module_path().c_str(), REGKIND_NONE, &library);
        if (FAILED(status)) return status;
        status = library->GetTypeInfoOfGuid(IID__fendrel, info);
        library->Release();
        return status;
    }

    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID interface_id, LPOLESTR* names, UINT count, LCID,
                                            DISPID* ids) override {
        if (interface_id != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
        if (!names || !ids || count == 0) return E_INVALIDARG;
        const Method_entry* method = Find_method(Ascii(names[0]));
        ids[0] = method ? method->dispid : DISPID_UNKNOWN;
        bool all_known = method != nullptr;
        for (UINT k = 1; k < count; ++k) {
            ids[k] = method ? Parameter_id(*method, names[k]) : DISPID_UNKNOWN;
            all_known = all_known && ids[k] != DISPID_UNKNOWN;
        }
        return all_known ? S_OK : DISP_E_UNKNOWNNAME;
    }

    HRESULT STDMETHODCALLTYPE Invoke(DISPID member, REFIID interface_id, LCID, WORD flags, DISPPARAMS* params,
                                     VARIANT* result, EXCEPINFO* details, UINT* argument_error) override {
        if (interface_id != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
        const Method_entry* method = Find_method(static_cast<int32_t>(member));
        if (!method || !(flags & (DISPATCH_METHOD | DISPATCH_PROPERTYGET))) return DISP_E_MEMBERNOTFOUND;
        if (!params) return E_INVALIDARG;
        std::vector<VARIANT> args;
        HRESULT status = Arrange_dispatch_arguments(*method, *params, args, argument_error);
        if (FAILED(status)) return status;
        if (result) VariantInit(result);
        Call_failure failure;
        status = Run_method(engine_, *method, args, result, failure);
        if (SUCCEEDED(status)) return status;
        Set_error_info(failure);
        if (!details) return status;
        Fill_exception(*details, failure);
        return DISP_E_EXCEPTION;
    }

    // The interface's own methods, one for each of the list of signatures: each parameter
    // in the C type the type library declares, passed on as the dispatch path receives it.
#define FENDREL_DECLARED(name, type, passing, need) FENDREL_C_TYPE_##type##_##passing name,
#define FENDREL_PASSED(name, type, passing, need) FENDREL_ARGUMENT_##type##_##passing(name),
#define FENDREL_METHOD(name, dispid, Struct, PARAMETERS)                                   \
    HRESULT STDMETHODCALLTYPE name(PARAMETERS(FENDREL_DECLARED) VARIANT* result) override { \
        return Early_call(dispid, {PARAMETERS(FENDREL_PASSED)}, result);                    \
    }
    FENDREL_METHODS(FENDREL_METHOD)
#undef FENDREL_METHOD
#undef FENDREL_PASSED
#undef FENDREL_DECLARED

private:
    HRESULT Early_call(int32_t dispid, const std::vector<VARIANT>& args, VARIANT* result) {
        if (!result) return E_POINTER;
        VariantInit(result);
        Call_failure failure;
        HRESULT status = Run_method(engine_, *Find_method(dispid), args, result, failure);
        if (FAILED(status)) Set_error_info(failure);
        return status;
    }

    std::atomic<ULONG> references_{0};
    fendrel engine_;
};

}  // namespace

HRESULT Create_server_object(REFIID interface_id, void** object) {
    auto* instance = new (std::nothrow) Server_object;
    if (!instance) return E_OUTOFMEMORY;
    instance->AddRef();
    HRESULT status = instance->QueryInterface(interface_id, object);
    instance->Release();
    return status;
}

}  // namespace fendrel
