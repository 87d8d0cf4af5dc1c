// Where the server's messages go, read from their effect: the environment variable
// FENDREL_MESSAGES, else the registry value Messages under the user's and then the
// machine's Software\dremvale\fendrel, names the route ("box", "debugger" or "none", in
// any case); the box is the default, and without an interactive desktop the debugger
// output takes its place. Usage: message_check FENDREL.DLL
#include <windows.h>
#include <initguid.h>

#include "server_file.h"

#include <optional>

using namespace fendrel;

namespace {

const wchar_t Settings_key[] = L"Software\\dremvale\\fendrel";

void Set_route(HKEY root, const std::optional<std::wstring>& route) {
    if (!route) {
        RegDeleteKeyValueW(root, Settings_key, L"Messages");
        return;
    }
    RegSetKeyValueW(root, Settings_key, L"Messages", REG_SZ, route->c_str(),
                    static_cast<DWORD>((route->size() + 1) * sizeof(wchar_t)));
}

// A call that shows one message: an actual/actual year fraction without the coupons
// per year (it then fails, which does not matter here).
std::vector<std::string> Messages_of_a_call(IDispatch* server) {
    VARIANT args[] = {Missing(), Date(2001, 7, 1), Date(2001, 1, 1), I2(4), Date(2001, 1, 1), Date(2001, 4, 1)};
    DISPPARAMS params{args, nullptr, 6, 0};
    Owned_variant result;
    EXCEPINFO details{};
    std::vector<std::string> messages;
    debug_output = &messages;
    server->Invoke(0x60030003, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, &result.value, &details,
                   nullptr);
    debug_output = nullptr;
    SysFreeString(details.bstrSource);
    SysFreeString(details.bstrDescription);
    return messages;
}

struct Route_case {
    bool interactive;         // the process's window station is visible, else one of a service
    const wchar_t* variable;  // null: not set
    std::optional<std::wstring> user_value, machine_value;
    bool to_debugger;  // else shown in a box (which returns at once without a display) or dropped
};

std::string Setting(const wchar_t* value) { return value ? Narrow(value) : std::string("(none)"); }

std::string Described(const Route_case& c) {
    std::string text = c.interactive ? "interactive" : "no desktop";
    text += ", variable " + Setting(c.variable);
    text += ", user value " + Setting(c.user_value ? c.user_value->c_str() : nullptr);
    text += ", machine value " + Setting(c.machine_value ? c.machine_value->c_str() : nullptr);
    return text;
}

void Check_routes(IDispatch* server) {
    const Route_case cases[] = {
        {true, nullptr, std::nullopt, std::nullopt, false},
        {true, L"box", std::nullopt, std::nullopt, false},
        {true, L"debugger", std::nullopt, std::nullopt, true},
        {true, L"Debugger", std::nullopt, std::nullopt, true},
        {true, L"none", std::nullopt, std::nullopt, false},
        {true, L"NONE", L"debugger", L"debugger", false},
        {true, L"no such route", L"debugger", std::nullopt, true},
        {true, nullptr, L"debugger", std::nullopt, true},
        {true, nullptr, L"none", L"debugger", false},
        {true, nullptr, std::nullopt, L"debugger", true},
        {true, nullptr, L"box", L"debugger", false},
        {false, nullptr, std::nullopt, std::nullopt, true},
        {false, L"box", std::nullopt, std::nullopt, true},
        {false, nullptr, L"box", std::nullopt, true},
        {false, L"none", std::nullopt, std::nullopt, false},
        {false, nullptr, std::nullopt, L"none", false},
    };
    const HWINSTA interactive_station = GetProcessWindowStation();
    const HWINSTA hidden_station = CreateWindowStationW(L"fendrel-unattended", 0, WINSTA_ALL_ACCESS, nullptr);
    Check(hidden_station != nullptr, "a window station without a desktop");
    for (const Route_case& c : cases) {
        SetProcessWindowStation(c.interactive ? interactive_station : hidden_station);
        SetEnvironmentVariableW(L"FENDREL_MESSAGES", c.variable);
        Set_route(HKEY_CURRENT_USER, c.user_value);
        Set_route(HKEY_LOCAL_MACHINE, c.machine_value);
        const std::vector<std::string> messages = Messages_of_a_call(server);
        const std::vector<std::string> expected =
            c.to_debugger ? std::vector<std::string>{"coupons per year missing"} : std::vector<std::string>{};
        Check(messages == expected,
              Described(c) + ": " + std::to_string(messages.size()) + " messages in the debugger output");
    }
    SetProcessWindowStation(interactive_station);
    CloseWindowStation(hidden_station);
    Set_route(HKEY_CURRENT_USER, std::nullopt);
    Set_route(HKEY_LOCAL_MACHINE, std::nullopt);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) {
        std::printf("usage: message_check FENDREL.DLL\n");
        return 2;
    }
    AddVectoredExceptionHandler(1, Catch_debug_output);
    CoInitialize(nullptr);
    {
        Com_ref<IDispatch> server = Server_from(argv[1]);
        Check(server.get() != nullptr, "the server loaded from its file");
        if (server.get()) Check_routes(server.get());
    }
    CoUninitialize();
    return Report();
}
