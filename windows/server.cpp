// The module's entry points: the class object of fendrel, the answer to whether the
// module may be unloaded, and its machine-wide registration.
#include <windows.h>
#include <ole2.h>

#include <atomic>

#include "type_library.h"
#include "module.h"
#include "platform_services.h"
#include "registration.h"

namespace fendrel {

namespace {

// Set by DllMain when the process loads the module. With null, GetModuleFileNameW would name the
// host's executable instead of this file.
HMODULE module_handle = nullptr;
// Atomic because objects may be created and released on different threads of the host.
std::atomic<long> instances{0};
std::atomic<long> locks{0};

// The one class object. It lives as long as the module, so references to it are not
// counted; only LockServer keeps the module loaded.
class Class_factory final : public IClassFactory {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID interface_id, void** object) override {
        if (!object) return E_POINTER;
        if (interface_id != IID_IUnknown && interface_id != IID_IClassFactory) {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        *object = static_cast<IClassFactory*>(this);
        return S_OK;
    }
    // Constant, nonzero counts: the object is static and is never deleted through Release.
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }

    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID interface_id, void** object) override {
        if (!object) return E_POINTER;
        *object = nullptr;
        // The server object can't be part of an outer object, so any controlling unknown is
        // refused.
        if (outer) return CLASS_E_NOAGGREGATION;
        return Create_server_object(interface_id, object);
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override {
        Count_lock(lock ? 1 : -1);
        return S_OK;
    }
};

Class_factory class_factory;

}  // namespace

std::wstring Module_path() {
    // The buffer holds the longest extended path, and the returned length, which excludes the
    // terminator, trims it. If the call fails the length is 0 and the path comes back empty.
    std::wstring path(32768, L'\0');
    DWORD length = GetModuleFileNameW(module_handle, path.data(), static_cast<DWORD>(path.size()));
    path.resize(length);
    return path;
}

void Count_instance(long change) { instances += change; }
void Count_lock(long change) { locks += change; }
// Either count alone keeps the module loaded: a live object without a lock, or a lock taken before
// any object exists.
bool Module_in_use() { return instances > 0 || locks > 0; }

}  // namespace fendrel

using namespace fendrel;

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        module_handle = instance;
        // Only process attach is handled here, so the per-thread notifications are switched off.
        DisableThreadLibraryCalls(instance);
        // Done at load, so the engine has its message and text conversion functions before the
        // first object is created.
        Install_platform_services();
    }
    return TRUE;
}

STDAPI DllGetClassObject(REFCLSID class_id, REFIID interface_id, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (class_id != CLSID_fendrel) return CLASS_E_CLASSNOTAVAILABLE;
    // The factory itself checks the interface asked for, and clears the pointer when it doesn't
    // offer it.
    return class_factory.QueryInterface(interface_id, object);
}

STDAPI DllCanUnloadNow() { return Module_in_use() ? S_FALSE : S_OK; }

// The module registers the path it was loaded from, so moving the file afterwards means
// registering it again.
STDAPI DllRegisterServer() { return Register_server(Module_path(), Registration_scope::Machine); }

STDAPI DllUnregisterServer() { return Unregister_server(Registration_scope::Machine); }
