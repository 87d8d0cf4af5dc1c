// fendrel-setup: registers the fendrel.dll beside it for the current user (no
// administrator rights needed) or machine-wide (as regsvr32 does), or removes that
// registration, and says what it did.
//   fendrel-setup /user | /machine [/uninstall]
// Started without arguments, as by a double-click, it asks in a message box whether to
// register for the current user and shows the result in another box.
// Exit status 0 when done, when there was nothing to remove, or when the user declined;
// 1 when the registry refused (a message says why); 2 for a wrong command line, or no
// arguments where no box can be shown.
#include <windows.h>
#include <ole2.h>

#include <cstdio>
#include <cwchar>
#include <iterator>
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

const wchar_t Box_caption[] = L"fendrel setup";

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

// What a run did, in the words that tell the user, and its exit status.
struct Outcome {
    int status;
    std::wstring text;
};

// The server file is the one beside this program, of the same bitness.
std::wstring Server_path() {
    std::wstring path(32768, L'\0');
    path.resize(GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
    return path.substr(0, path.find_last_of(L"\\/") + 1) + L"fendrel.dll";
}

const wchar_t* Scope_name(Registration_scope scope) {
    return scope == Registration_scope::User ? L"for the current user" : L"for every user of this machine";
}

std::wstring Keys_listed(const wchar_t* what, Registration_scope scope) {
    std::wstring text = std::wstring(what) + L":\n";
    for (const std::wstring& key : Registered_keys(scope)) text += L"  " + key + L"\n";
    return text;
}

Outcome Failed(HRESULT status, Registration_scope scope, const std::wstring& doing) {
    const std::wstring what = doing + L" " + Scope_name(scope);
    if (status == E_ACCESSDENIED && scope == Registration_scope::Machine)
        return {Exit_failed, what +
                                 L" needs administrator rights: run it as an administrator, "
                                 L"or use /user to register it for the current user only\n"};
    wchar_t code[16];
    std::swprintf(code, std::size(code), L"0x%08lX", static_cast<unsigned long>(status));
    return {Exit_failed, what + L" failed (" + code + L")\n"};
}

bool Key_exists(HKEY root, const std::wstring& path) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
}

// Whether any key of the registration is in the scope's own classes. The machine's are
// read under HKLM, as HKCR is a view that merges the user's classes into them.
bool Is_registered(Registration_scope scope) {
    const bool machine = scope == Registration_scope::Machine;
    for (const std::wstring& shown : Registered_keys(scope)) {
        // Shown as HKCR\KEY or HKCU\Software\Classes\KEY.
        const std::wstring below_root = shown.substr(shown.find(L'\\') + 1);
        if (Key_exists(machine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER,
                       machine ? L"Software\\Classes\\" + below_root : below_root))
            return true;
    }
    return false;
}

Outcome Install(Registration_scope scope) {
    const std::wstring server = Server_path();
    if (GetFileAttributesW(server.c_str()) == INVALID_FILE_ATTRIBUTES)
        return {Exit_failed, server + L" not found: keep fendrel-setup.exe beside fendrel.dll\n"};
    HRESULT status = Register_server(server, scope);
    if (FAILED(status)) return Failed(status, scope, L"registering fendrel.dll");
    return {Exit_done, L"registered " + server + L" " + Scope_name(scope) + L" as dremvale.fendrel\n" +
                           Keys_listed(L"keys written", scope)};
}

Outcome Uninstall(Registration_scope scope) {
    if (!Is_registered(scope))
        return {Exit_done, std::wstring(L"fendrel was not registered ") +
                               (scope == Registration_scope::User ? L"for the current user" : L"for this machine") +
                               L": nothing to remove\n"};
    HRESULT status = Unregister_server(scope);
    if (FAILED(status)) return Failed(status, scope, L"removing the registration of fendrel.dll");
    return {Exit_done, std::wstring(L"removed the registration of dremvale.fendrel ") + Scope_name(scope) + L"\n" +
                           Keys_listed(L"keys removed", scope)};
}

// On the console, what was done goes to standard output and a failure to standard error.
int Printed(const Outcome& outcome) {
    if (outcome.status == Exit_done)
        std::wprintf(L"%ls", outcome.text.c_str());
    else
        std::fwprintf(stderr, L"fendrel-setup: %ls", outcome.text.c_str());
    return outcome.status;
}

std::wstring Question(const std::wstring& server) {
    return L"Install fendrel for the current user?\n\n"
           L"Yes registers\n    " +
           server +
           L"\n"
           L"for you alone, without administrator rights. Programs load it from this folder, so "
           L"keep the folder where it is: to move it, uninstall, move the folder, then install again.\n\n"
           L"No or Cancel changes nothing.\n\n"
           L"The other choices, in a command prompt in this folder:\n"
           L"    fendrel-setup.exe /machine\n"
           L"for every user of this machine, as an administrator;\n"
           L"    fendrel-setup.exe /user /uninstall    or    /machine /uninstall\n"
           L"to remove the registration again.";
}

// A console of its own means the program was started from the desktop, not from a
// prompt: it would stand empty behind the boxes.
void Hide_own_console() {
    DWORD processes[2];
    if (GetConsoleProcessList(processes, 2) == 1) FreeConsole();
}

// Asks in a box whether to install for the current user and shows the result in
// another. Where no box can be shown (a session without a desktop), the console gets the
// usage text instead.
int Install_when_asked() {
    Hide_own_console();
    const int answer = MessageBoxW(nullptr, Question(Server_path()).c_str(), Box_caption,
                                   MB_YESNOCANCEL | MB_ICONQUESTION | MB_SETFOREGROUND);
    if (answer == IDNO || answer == IDCANCEL) return Exit_done;
    if (answer != IDYES) {
        std::fwprintf(stderr, L"fendrel-setup: no message box could be shown to ask what to do\n%ls", Usage);
        return Exit_usage;
    }
    const Outcome outcome = Install(Registration_scope::User);
    MessageBoxW(nullptr, outcome.text.c_str(), Box_caption,
                outcome.status == Exit_done ? MB_ICONINFORMATION : MB_ICONERROR);
    return outcome.status;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const std::optional<Command> command = Command_of(argc, argv);
    if (!command && argc > 1) {
        std::fwprintf(stderr, L"%ls", Usage);
        return Exit_usage;
    }
    CoInitialize(nullptr);
    const int status = command ? Printed(command->uninstall ? Uninstall(command->scope) : Install(command->scope))
                               : Install_when_asked();
    CoUninitialize();
    return status;
}
