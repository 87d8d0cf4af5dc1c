// Entering the server in the system registry and removing it again: the class served
// in-process by this file with the apartment threading model, its programmatic
// identifier, and the type library through which the standard automation marshaller
// carries the interface.
#include <windows.h>
#include <ole2.h>
#include <olectl.h>

#include <string>

#include "type_library.h"
#include "module.h"

namespace fendrel {

namespace {

const wchar_t Prog_id[] = L"dremvale.fendrel";
const wchar_t Class_name[] = L"fendrel";
const SYSKIND Platform_kind = sizeof(void*) == 8 ? SYS_WIN64 : SYS_WIN32;
const LCID Library_locale = 0x0409;
const wchar_t* const Platform_key = sizeof(void*) == 8 ? L"win64" : L"win32";

std::wstring Text_of(const GUID& id) {
    wchar_t text[40];
    StringFromGUID2(id, text, 40);
    return text;
}

std::wstring Class_key() { return L"CLSID\\" + Text_of(CLSID_fendrel); }

// Sets one value (the default one when name is null) of a key under the classes root.
bool Set_value(const std::wstring& key, const wchar_t* name, const std::wstring& value) {
    HKEY handle = nullptr;
    if (RegCreateKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &handle, nullptr) !=
        ERROR_SUCCESS)
        return false;
    auto bytes = static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t));
    LONG status = RegSetValueExW(handle, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()), bytes);
    RegCloseKey(handle);
    return status == ERROR_SUCCESS;
}

bool Register_class(const std::wstring& path) {
    const std::wstring key = Class_key();
    return Set_value(key, nullptr, Class_name) && Set_value(key + L"\\InprocServer32", nullptr, path) &&
           Set_value(key + L"\\InprocServer32", L"ThreadingModel", L"Apartment") &&
           Set_value(key + L"\\ProgID", nullptr, Prog_id) &&
           Set_value(key + L"\\TypeLib", nullptr, Text_of(LIBID_dremvale)) &&
           Set_value(key + L"\\Version", nullptr, L"1.0") && Set_value(Prog_id, nullptr, Class_name) &&
           Set_value(std::wstring(Prog_id) + L"\\CLSID", nullptr, Text_of(CLSID_fendrel));
}

bool Delete_tree(const std::wstring& key) {
    LONG status = RegDeleteTreeW(HKEY_CLASSES_ROOT, key.c_str());
    return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND;
}

bool Unregister_class() {
    bool class_removed = Delete_tree(Class_key());
    return Delete_tree(Prog_id) && class_removed;
}

// The automation marshaller looks the library up under the neutral locale, so the
// library file is entered there too, beside its own locale 0x0409.
std::wstring Neutral_locale_key() { return L"TypeLib\\" + Text_of(LIBID_dremvale) + L"\\1.0\\0"; }

HRESULT Register_type_library(const std::wstring& path) {
    ITypeLib* library = nullptr;
    HRESULT status = LoadTypeLibEx(path.c_str(), REGKIND_NONE, &library);
    if (FAILED(status)) return status;
    std::wstring file = path;
    status = RegisterTypeLib(library, file.data(), nullptr);
    library->Release();
    if (SUCCEEDED(status) && !Set_value(Neutral_locale_key() + L"\\" + Platform_key, nullptr, path))
        status = SELFREG_E_TYPELIB;
    return status;
}

HRESULT Unregister_type_library() {
    if (!Delete_tree(Neutral_locale_key())) return SELFREG_E_TYPELIB;
    HRESULT status = UnRegisterTypeLib(LIBID_dremvale, 1, 0, Library_locale, Platform_kind);
    return status == TYPE_E_REGISTRYACCESS ? S_OK : status;
}

}  // namespace

}  // namespace fendrel

using namespace fendrel;

STDAPI DllRegisterServer() {
    const std::wstring path = Module_path();
    if (!Register_class(path)) {
        Unregister_class();
        return SELFREG_E_CLASS;
    }
    if (FAILED(Register_type_library(path))) {
        Unregister_class();
        Unregister_type_library();
        return SELFREG_E_TYPELIB;
    }
    return S_OK;
}

STDAPI DllUnregisterServer() {
    bool class_removed = Unregister_class();
    HRESULT library_status = Unregister_type_library();
    if (!class_removed) return SELFREG_E_CLASS;
    return FAILED(library_status) ? SELFREG_E_TYPELIB : S_OK;
}
