// fendrel-setup: registers the fendrel.dll beside it for the current user (no
// administrator rights needed) or machine-wide (as regsvr32 does), or removes that
// registration, and says what it did.
//   fendrel-setup /user | /machine [/uninstall]
// Exit status 0 when done, 1 when the registry refused (a message says why), 2 for a
// wrong command line.
#include <windows.h>
#include <ole2.h>

#include <cstdio>
#include <cwchar>
#include <optional>
#include <string>

#include "registration.h"

using namespace fendrel;

namespace {

constexpr int Exit_done = 0;
constexpr int Exit_failed = 1;
constexpr int Exit_usage = 2;

const wchar_t Usage[] =
    L"usage: fendrel-setup /user | /machine [/uninstall]\n"
    L"  /user       register fendrel.dll for the current user (no administrator rights needed)\n"
    L"  /machine    register fendrel.dll for every user of this machine (needs administrator rights)\n"
    L"  /uninstall  remove that registration\n";

struct Command {
    Registration_scope scope;
    bool uninstall;
};

std::optional<Command> Command_of(int argc, wchar_t** argv) {
    std::optional<Registration_scope> scope;
    bool uninstall = false;
    for (int k = 1; k < argc; ++k) {
        const wchar_t* word = argv[k];
        if ((word[0] == L'/' || word[0] == L'-') && _wcsicmp(word + 1, L"user") == 0 && !scope)
            scope = Registration_scope::User;
        else if ((word[0] == L'/' || word[0] == L'-') && _wcsicmp(word + 1, L"machine") == 0 && !scope)
            scope = Registration_scope::Machine;
        else if ((word[0] == L'/' || word[0] == L'-') && _wcsicmp(word + 1, L"uninstall") == 0 && !uninstall)
            uninstall = true;
        else
            return std::nullopt;
    }
    if (!scope) return std::nullopt;
    return Command{*scope, uninstall};
}

// The server file is the one beside this program, of the same bitness.
std::wstring Server_path() {
    std::wstring path(32768, L'\0');
    path.resize(GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
    return path.substr(0, path.find_last_of(L"\\/") + 1) + L"fendrel.dll";
}

const wchar_t* Scope_name(Registration_scope scope) {
    return scope == Registration_scope::User ? L"for the current user" : L"for every user of this machine";
}

void Report_keys(const wchar_t* what, Registration_scope scope) {
    std::wprintf(L"%ls:\n", what);
    for (const std::wstring& key : Registered_keys(scope)) std::wprintf(L"  %ls\n", key.c_str());
}

int Failed(HRESULT status, Registration_scope scope, const wchar_t* doing) {
    if (status == E_ACCESSDENIED && scope == Registration_scope::Machine)
        std::fwprintf(stderr,
                      L"fendrel-setup: %ls %ls needs administrator rights: run it as an administrator, "
                      L"or use /user to register it for the current user only\n",
                      doing, Scope_name(scope));
    else
        std::fwprintf(stderr, L"fendrel-setup: %ls %ls failed (0x%08lX)\n", doing, Scope_name(scope),
                      static_cast<unsigned long>(status));
    return Exit_failed;
}

int Install(Registration_scope scope) {
    const std::wstring server = Server_path();
    if (GetFileAttributesW(server.c_str()) == INVALID_FILE_ATTRIBUTES) {
        std::fwprintf(stderr, L"fendrel-setup: %ls not found: keep fendrel-setup.exe beside fendrel.dll\n",
                      server.c_str());
        return Exit_failed;
    }
    HRESULT status = Register_server(server, scope);
    if (FAILED(status)) return Failed(status, scope, L"registering fendrel.dll");
    std::wprintf(L"registered %ls %ls as dremvale.fendrel\n", server.c_str(), Scope_name(scope));
    Report_keys(L"keys written", scope);
    return Exit_done;
}

int Uninstall(Registration_scope scope) {
    HRESULT status = Unregister_server(scope);
    if (FAILED(status)) return Failed(status, scope, L"removing the registration of fendrel.dll");
    std::wprintf(L"removed the registration of dremvale.fendrel %ls\n", Scope_name(scope));
    Report_keys(L"keys removed", scope);
    return Exit_done;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const std::optional<Command> command = Command_of(argc, argv);
    if (!command) {
        std::fwprintf(stderr, L"%ls", Usage);
        return Exit_usage;
    }
    CoInitialize(nullptr);
    const int status = command->uninstall ? Uninstall(command->scope) : Install(command->scope);
    CoUninitialize();
    return status;
}
