// The type library checked against the dispatch table and the table of meanings: the
// library's name, version, platform and help string, the creatable class, the hidden dual
// interface and each method's name, dispatch id, slot, parameters and help string. Shared by the client of the registered server and by
// the check of a server file of either bitness.
#pragma once

#include "check.h"

#include <vector>

#include "help_text.h"
#include "type_library.h"

namespace fendrel {

// The exports every server file has, and nothing else, in the order of the export table.
inline const std::vector<std::string> Server_exports = {"DllCanUnloadNow", "DllGetClassObject", "DllRegisterServer",
                                                        "DllUnregisterServer"};

// A by-reference parameter is described as VT_PTR with the real type one level down, so a date
// passed by reference is VT_PTR to VT_DATE. The tag is tested first because lptdesc is meaningful
// only for a pointer type.
inline bool Has_type(const ELEMDESC& element, VARTYPE type, bool by_reference) {
    const TYPEDESC& t = element.tdesc;
    if (!by_reference) return t.vt == type;
    return t.vt == VT_PTR && t.lptdesc->vt == type;
}

// Compares one function description with its entry in the dispatch table. The description has one
// parameter more than the entry, the return value in last place: a method with 3 parameters must
// have cParams 4. On any other count the function returns early, since the indices below would no
// longer match the description's array.
inline void Check_parameters(ITypeInfo* info, const FUNCDESC& function, const Method_entry& method) {
    const std::string where = std::string(method.name) + " ";
    Check(function.cParams == static_cast<SHORT>(method.params.size() + 1), where + "parameter count");
    if (function.cParams != static_cast<SHORT>(method.params.size() + 1)) return;
    // GetNames puts the method's own name first and the parameters' names after it, so there is
    // room for both the method and the return value: 5 places for 3 parameters. Places it leaves
    // unfilled stay null, which SysFreeString accepts.
    std::vector<BSTR> names(method.params.size() + 2);
    UINT count = 0;
    info->GetNames(function.memid, names.data(), static_cast<UINT>(names.size()), &count);
    for (std::size_t i = 0; i < method.params.size(); ++i) {
        const Parameter& p = method.params[i];
        const ELEMDESC& element = function.lprgelemdescParam[i];
        const std::string what = where + std::string(p.name) + " ";
        // Parameter i has its name at i + 1, behind the method's. The test against count comes
        // first, so a name that was not delivered fails the check instead of being compared.
        Check(i + 1 < count && Narrow(names[i + 1]) == p.name, what + "name");
        // Only dates and 16-bit integers have a type of their own in the library; every other
        // parameter type of the table must appear as a VARIANT.
        VARTYPE type = p.type == Param_type::Date ? VT_DATE : p.type == Param_type::Int16 ? VT_I2 : VT_VARIANT;
        Check(Has_type(element, type, !p.by_value), what + "type and passing");
        bool optional = (element.paramdesc.wParamFlags & PARAMFLAG_FOPT) != 0;
        Check(optional == p.optional, what + "optional flag");
    }
    // The element after the declared parameters is the result: a pointer to a VARIANT, flagged as
    // the return value.
    const ELEMDESC& last = function.lprgelemdescParam[method.params.size()];
    Check(Has_type(last, VT_VARIANT, true) && (last.paramdesc.wParamFlags & PARAMFLAG_FRETVAL), where + "retval");
    for (BSTR name : names) SysFreeString(name);
}

// Walks the dispatch table by position and expects function number slot of the library to be the
// same method, so the order of the table matters as much as its contents. The nine functions
// exclude the inherited ones, three of IUnknown and four of IDispatch. Those seven still take up
// the start of the function table, so slot 0 lies at offset 56 for a 64-bit reader and at 28 for a
// 32-bit one.
inline void Check_methods(ITypeInfo* vtable_info) {
    TYPEATTR* attributes = nullptr;
    vtable_info->GetTypeAttr(&attributes);
    Check(attributes->typekind == TKIND_INTERFACE && attributes->cFuncs == 9, "_fendrel has nine methods");
    vtable_info->ReleaseTypeAttr(attributes);
    for (UINT slot = 0; slot < Method_table().size(); ++slot) {
        const Method_entry& method = Method_table()[slot];
        FUNCDESC* function = nullptr;
        if (FAILED(vtable_info->GetFuncDesc(slot, &function))) {
            Check(false, "function description of slot " + std::to_string(slot));
            // There is no description to read or release here; the remaining slots are still
            // checked.
            continue;
        }
        BSTR name = nullptr, help = nullptr;
        vtable_info->GetDocumentation(function->memid, &name, &help, nullptr, nullptr);
        Check(Narrow(name) == method.name, "slot " + std::to_string(slot) + " is " + std::string(method.name));
        const Method_meaning* meaning = Find_method_meaning(method.name);
        // The meaning is tested before it is dereferenced, so a method missing from the table of
        // meanings fails this check and the loop goes on.
        Check(meaning && Narrow(help) == Method_help(*meaning),
              std::string(method.name) + " help string from the table of meanings: " + Narrow(help));
        SysFreeString(help);
        Check(function->memid == method.dispid, std::string(method.name) + " dispatch id");
        // The reader gives slot offsets in its own pointer size, whatever the library was made for.
        Check(function->oVft == static_cast<SHORT>((7 + slot) * sizeof(void*)), std::string(method.name) + " slot");
        Check_parameters(vtable_info, *function, method);
        SysFreeString(name);
        vtable_info->ReleaseFuncDesc(function);
    }
}

// platform: SYS_WIN64 or SYS_WIN32, the bitness the library was made for.
inline void Check_type_library(ITypeLib* library, SYSKIND platform) {
    // The attribute structures here and below belong to the object that hands them out. Each goes
    // back through the release call of that same object, and only after its last field has been
    // read.
    TLIBATTR* attributes = nullptr;
    library->GetLibAttr(&attributes);
    Check(attributes->lcid == 0x0409 && attributes->wMajorVerNum == 1 && attributes->wMinorVerNum == 0,
          "type library version 1.0, locale 0x0409");
    Check(attributes->syskind == platform, "type library platform " + std::to_string(attributes->syskind));
    library->ReleaseTLibAttr(attributes);
    BSTR name = nullptr, help = nullptr;
    // Index -1 asks for the documentation of the library itself instead of one of its types.
    library->GetDocumentation(-1, &name, &help, nullptr, nullptr);
    Check(Narrow(name) == "dremvale", "type library name");
    Check(SysStringLen(help) > 0, "type library help string");
    SysFreeString(name);
    SysFreeString(help);
    // A type that cannot be found leaves type_help null. SysStringLen gives 0 for null, so a
    // missing type and an empty help string fail the same check.
    for (const GUID* type : {&CLSID_fendrel, &IID__fendrel}) {
        Com_ref<ITypeInfo> info;
        BSTR type_help = nullptr;
        if (SUCCEEDED(library->GetTypeInfoOfGuid(*type, reinterpret_cast<ITypeInfo**>(info.out()))))
            info->GetDocumentation(MEMBERID_NIL, nullptr, &type_help, nullptr, nullptr);
        Check(SysStringLen(type_help) > 0, *type == CLSID_fendrel ? "class help string" : "interface help string");
        SysFreeString(type_help);
    }

    Com_ref<ITypeInfo> class_info;
    library->GetTypeInfoOfGuid(CLSID_fendrel, reinterpret_cast<ITypeInfo**>(class_info.out()));
    TYPEATTR* class_attributes = nullptr;
    class_info->GetTypeAttr(&class_attributes);
    Check(class_attributes->typekind == TKIND_COCLASS && (class_attributes->wTypeFlags & TYPEFLAG_FCANCREATE) &&
              class_attributes->cImplTypes == 1,
          "fendrel is a creatable class with one interface");
    class_info->ReleaseTypeAttr(class_attributes);

    // For a dual interface the lookup by GUID yields its dispatch view, hence TKIND_DISPATCH here.
    // The view as a table of functions is a separate type description, fetched further down.
    Com_ref<ITypeInfo> dispatch_info;
    library->GetTypeInfoOfGuid(IID__fendrel, reinterpret_cast<ITypeInfo**>(dispatch_info.out()));
    TYPEATTR* interface_attributes = nullptr;
    dispatch_info->GetTypeAttr(&interface_attributes);
    const WORD flags = TYPEFLAG_FHIDDEN | TYPEFLAG_FDUAL | TYPEFLAG_FNONEXTENSIBLE | TYPEFLAG_FDISPATCHABLE;
    // Comparing the masked value with the whole mask demands all four flags; a plain test for
    // nonzero would pass with just one of them.
    Check(interface_attributes->typekind == TKIND_DISPATCH && (interface_attributes->wTypeFlags & flags) == flags,
          "_fendrel is hidden, dual and non-extensible");
    dispatch_info->ReleaseTypeAttr(interface_attributes);

    HREFTYPE vtable_reference = 0;
    Com_ref<ITypeInfo> vtable_info;
    // Implemented type -1 is the way from the dispatch half of a dual interface to its function
    // table half. The call gives only a reference, which GetRefTypeInfo then turns into a type
    // description.
    dispatch_info->GetRefTypeOfImplType(static_cast<UINT>(-1), &vtable_reference);
    dispatch_info->GetRefTypeInfo(vtable_reference, reinterpret_cast<ITypeInfo**>(vtable_info.out()));
    TYPEATTR* vtable_attributes = nullptr;
    vtable_info->GetTypeAttr(&vtable_attributes);
    // Both halves of a dual interface carry the same GUID, so this also shows that the reference
    // led to the right interface.
    Check((vtable_attributes->wTypeFlags & TYPEFLAG_FOLEAUTOMATION) && vtable_attributes->guid == IID__fendrel,
          "its table of functions is automation-compatible");
    vtable_info->ReleaseTypeAttr(vtable_attributes);
    // Check_methods needs this half: it expects TKIND_INTERFACE and the result as a last parameter
    // marked as the return value.
    Check_methods(vtable_info.get());
}

}  // namespace fendrel
