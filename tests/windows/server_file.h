// The server loaded from its file without registration, and its messages caught from
// the debugger output, for the test programs that call it so.
#pragma once

#include "check.h"

#include <string>
#include <vector>

#include "type_library.h"

namespace fendrel {

using Get_class_object = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);

// An instance of the class from the server file at path; none when it cannot be made.
inline Com_ref<IDispatch> Server_from(const wchar_t* path) {
    Com_ref<IDispatch> server;
    HMODULE module = LoadLibraryW(path);
    if (!module) return server;
    auto get_class_object =
        reinterpret_cast<Get_class_object>(reinterpret_cast<void*>(GetProcAddress(module, "DllGetClassObject")));
    Com_ref<IClassFactory> factory;
    if (get_class_object && SUCCEEDED(get_class_object(CLSID_fendrel, IID_IClassFactory, factory.out())))
        factory->CreateInstance(nullptr, IID_IDispatch, server.out());
    return server;
}

// The texts written to the debugger output while Catch_debug_output is installed; none
// are kept while this is null.
inline std::vector<std::string>* debug_output = nullptr;

// The debugger output arrives as an exception that carries the text's length with its
// terminating null, then the text: UTF-16, or in the system's code page.
inline LONG CALLBACK Catch_debug_output(EXCEPTION_POINTERS* exception) {
    const EXCEPTION_RECORD& record = *exception->ExceptionRecord;
    const bool wide = record.ExceptionCode == DBG_PRINTEXCEPTION_WIDE_C;
    if ((!wide && record.ExceptionCode != DBG_PRINTEXCEPTION_C) || record.NumberParameters < 2)
        return EXCEPTION_CONTINUE_SEARCH;
    const std::size_t length = static_cast<std::size_t>(record.ExceptionInformation[0]);
    const auto* text = reinterpret_cast<const void*>(record.ExceptionInformation[1]);
    if (debug_output && text && length > 0)
        debug_output->push_back(wide ? To_utf8(std::u16string(static_cast<const char16_t*>(text), length - 1))
                                     : std::string(static_cast<const char*>(text), length - 1));
    return EXCEPTION_CONTINUE_EXECUTION;
}

}  // namespace fendrel
