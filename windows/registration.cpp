/*
 * Registers the server with COM in two parts: the class and ProgID keys, which are written value
 * by value, and the type library, which goes mainly through oleaut32. Register_server opens the
 * scope's root through Classes_root, writes the class keys, then the library, and on a failure
 * removes what either part may have left. Unregister_server takes both parts away. The helpers
 * build key paths relative to the root, so the same code serves both scopes; only the oleaut32
 * calls differ between them.
 */
#include "registration.h"

#include <ole2.h>
#include <olectl.h>

#include "type_library.h"

// The per-user type library registration of oleaut32 (from Windows Vista SP1 on), which
// MinGW-w64's headers do not declare; its import library has it.
extern "C" {
WINOLEAUTAPI RegisterTypeLibForUser(ITypeLib* library, OLECHAR* path, OLECHAR* help_folder);
WINOLEAUTAPI UnRegisterTypeLibForUser(REFGUID library_id, WORD major, WORD minor, LCID locale, SYSKIND platform);
}

namespace fendrel {

namespace {

const wchar_t Prog_id[] = L"dremvale.fendrel";
const wchar_t Class_name[] = L"fendrel";
// The pointer size of this build selects the platform entry: a 64-bit build uses SYS_WIN64 and the
// subkey win64, a 32-bit one SYS_WIN32 and win32. Platform_key must agree with this constant.
const SYSKIND Platform_kind = sizeof(void*) == 8 ? SYS_WIN64 : SYS_WIN32;
const LCID Library_locale = 0x0409;
const wchar_t* const Platform_key = sizeof(void*) == 8 ? L"win64" : L"win32";

std::wstring Text_of(const GUID& id) {
    // The braced text of a GUID has 38 characters, 39 with the terminator, so 40 is enough and the
    // call's result needs no check.
    wchar_t text[40];
    StringFromGUID2(id, text, 40);
    return text;
}

std::wstring Class_key() { return L"CLSID\\" + Text_of(CLSID_fendrel); }
std::wstring Library_key() { return L"TypeLib\\" + Text_of(LIBID_dremvale); }
std::wstring Interface_key() { return L"Interface\\" + Text_of(IID__fendrel); }

// The automation marshaller looks the library up under the neutral locale, so the
// library file is entered there too, beside its own locale 0x0409.
std::wstring Neutral_locale_key() { return Library_key() + L"\\1.0\\0"; }

// The root of the classes of a scope: the merged view that regsvr32 writes to, or the
// user's own classes, which need no administrator rights.
class Classes_root {
public:
    explicit Classes_root(Registration_scope scope) {
        // The machine scope keeps the member defaults: the predefined HKEY_CLASSES_ROOT, a
        // successful status and nothing to close.
        if (scope == Registration_scope::Machine) return;
        status_ = RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Classes", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                  &key_, nullptr);
        // Only a key opened here is closed again by the destructor. Callers must check status()
        // before they use key().
        owned_ = status_ == ERROR_SUCCESS;
    }
    ~Classes_root() {
        if (owned_) RegCloseKey(key_);
    }
    // A copy would close the same handle a second time.
    Classes_root(const Classes_root&) = delete;
    Classes_root& operator=(const Classes_root&) = delete;

    HKEY key() const { return key_; }
    LONG status() const { return status_; }

private:
    HKEY key_ = HKEY_CLASSES_ROOT;
    LONG status_ = ERROR_SUCCESS;
    bool owned_ = false;
};

// Sets one value (the default one when name is null) of a key under the root.
LONG Set_value(HKEY root, const std::wstring& key, const wchar_t* name, const std::wstring& value) {
    HKEY handle = nullptr;
    LONG status = RegCreateKeyExW(root, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &handle, nullptr);
    if (status != ERROR_SUCCESS) return status;
    // REG_SZ data is sized in bytes and includes the terminator: "1.0" gives (3 + 1) * 2 = 8.
    auto bytes = static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t));
    status = RegSetValueExW(handle, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()), bytes);
    RegCloseKey(handle);
    return status;
}

struct Value_entry {
    std::wstring key;
    // Null stands for the key's default value, as Set_value passes it on.
    const wchar_t* name;
    std::wstring value;
};

std::vector<Value_entry> Class_values(const std::wstring& path) {
    const std::wstring key = Class_key();
    return {{key, nullptr, Class_name},
            {key + L"\\InprocServer32", nullptr, path},
            {key + L"\\InprocServer32", L"ThreadingModel", L"Apartment"},
            {key + L"\\ProgID", nullptr, Prog_id},
            {key + L"\\TypeLib", nullptr, Text_of(LIBID_dremvale)},
            {key + L"\\Version", nullptr, L"1.0"},
            {Prog_id, nullptr, Class_name},
            {std::wstring(Prog_id) + L"\\CLSID", nullptr, Text_of(CLSID_fendrel)}};
}

// Stops at the first value that can't be written and leaves the earlier ones in place;
// Register_server does the undoing.
LONG Register_class(HKEY root, const std::wstring& path) {
    for (const Value_entry& entry : Class_values(path)) {
        LONG status = Set_value(root, entry.key, entry.name, entry.value);
        if (status != ERROR_SUCCESS) return status;
    }
    return ERROR_SUCCESS;
}

// A key that is already absent counts as deleted, so undoing a half-finished registration or
// removing twice succeeds.
bool Delete_tree(HKEY root, const std::wstring& key) {
    LONG status = RegDeleteTreeW(root, key.c_str());
    return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND;
}

bool Unregister_class(HKEY root) {
    bool class_removed = Delete_tree(root, Class_key());
    // Delete_tree stands before && so that the ProgID key is deleted even when removing the class
    // key failed.
    return Delete_tree(root, Prog_id) && class_removed;
}

HRESULT Register_type_library(HKEY root, const std::wstring& path, Registration_scope scope) {
    ITypeLib* library = nullptr;
    // REGKIND_NONE only loads the library from the server file, without registering it, so the
    // scope alone decides where the entries go.
    HRESULT status = LoadTypeLibEx(path.c_str(), REGKIND_NONE, &library);
    if (FAILED(status)) return status;
    // The registration functions take a non-const path, hence the writable copy.
    std::wstring file = path;
    status = scope == Registration_scope::Machine ? RegisterTypeLib(library, file.data(), nullptr)
                                                  : RegisterTypeLibForUser(library, file.data(), nullptr);
    library->Release();
    // Runs only after the platform's registration succeeded, and adds the server path under
    // TypeLib\{id}\1.0\0\win64, or win32 in a 32-bit build.
    if (SUCCEEDED(status) && Set_value(root, Neutral_locale_key() + L"\\" + Platform_key, nullptr, path) != ERROR_SUCCESS)
        status = SELFREG_E_TYPELIB;
    return status;
}

// The library's identifier is this server's alone, so its key goes as a whole, with
// whatever the platform's unregistration leaves of it.
HRESULT Unregister_type_library(HKEY root, Registration_scope scope) {
    if (!Delete_tree(root, Neutral_locale_key())) return SELFREG_E_TYPELIB;
    HRESULT status = scope == Registration_scope::Machine
                         ? UnRegisterTypeLib(LIBID_dremvale, 1, 0, Library_locale, Platform_kind)
                         : UnRegisterTypeLibForUser(LIBID_dremvale, 1, 0, Library_locale, Platform_kind);
    // The whole key is deleted before the status of the platform's call is looked at, so leftovers
    // go even when that call failed.
    if (!Delete_tree(root, Library_key())) return SELFREG_E_TYPELIB;
    // What was never registered, or is already gone, needs no removing.
    if (status == TYPE_E_REGISTRYACCESS || status == TYPE_E_LIBNOTREGISTERED) return S_OK;
    return status;
}

}  // namespace

// The paths are for display, with the root spelled out, but come from the same key functions that
// the writing code uses. The setup program also cuts them at the first backslash to probe the
// registry, so the root's name must stay one component followed by a backslash. The Interface key
// isn't among Class_values; it comes from registering the type library.
std::vector<std::wstring> Registered_keys(Registration_scope scope) {
    const std::wstring root = scope == Registration_scope::Machine ? L"HKCR\\" : L"HKCU\\Software\\Classes\\";
    return {root + Class_key(), root + Prog_id, root + Library_key(), root + Interface_key()};
}

HRESULT Register_server(const std::wstring& server_path, Registration_scope scope) {
    const Classes_root root(scope);
    if (root.status() == ERROR_ACCESS_DENIED) return E_ACCESSDENIED;
    if (root.status() != ERROR_SUCCESS) return SELFREG_E_CLASS;
    LONG class_status = Register_class(root.key(), server_path);
    if (class_status != ERROR_SUCCESS) {
        // The result of the undoing is ignored, so the caller learns the error that stopped the
        // registration.
        Unregister_class(root.key());
        return class_status == ERROR_ACCESS_DENIED ? E_ACCESSDENIED : SELFREG_E_CLASS;
    }
    HRESULT library_status = Register_type_library(root.key(), server_path, scope);
    if (FAILED(library_status)) {
        Unregister_class(root.key());
        Unregister_type_library(root.key(), scope);
        // Refused registry access becomes E_ACCESSDENIED, the status for which the setup program
        // advises running as an administrator.
        return library_status == TYPE_E_REGISTRYACCESS ? E_ACCESSDENIED : SELFREG_E_TYPELIB;
    }
    return S_OK;
}

HRESULT Unregister_server(Registration_scope scope) {
    const Classes_root root(scope);
    if (root.status() != ERROR_SUCCESS) return SELFREG_E_CLASS;
    // Both removals are attempted whatever the first one gives; if both fail, the class error is
    // the one reported.
    bool class_removed = Unregister_class(root.key());
    HRESULT library_status = Unregister_type_library(root.key(), scope);
    if (!class_removed) return SELFREG_E_CLASS;
    return FAILED(library_status) ? SELFREG_E_TYPELIB : S_OK;
}

}  // namespace fendrel
