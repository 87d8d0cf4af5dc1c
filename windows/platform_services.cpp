#include "platform_services.h"

#include <windows.h>
#include <oleauto.h>

#include <cmath>
#include <cwchar>
#include <iterator>
#include <optional>
#include <string>

#include "conversion.h"

namespace fendrel {

namespace {

// Where messages go. The modal box is what an interactive user sees; a host that runs
// unattended (a scheduled task, a service, a web server) routes them to the debugger
// output or drops them, so that no box can block its calls.
enum class Message_route { Box, Debugger, None };

const wchar_t Message_route_variable[] = L"FENDREL_MESSAGES";
const wchar_t Settings_key[] = L"Software\\dremvale\\fendrel";
const wchar_t Message_route_value[] = L"Messages";

std::optional<Message_route> Route_named(const std::wstring& name) {
    if (_wcsicmp(name.c_str(), L"box") == 0) return Message_route::Box;
    if (_wcsicmp(name.c_str(), L"debugger") == 0) return Message_route::Debugger;
    if (_wcsicmp(name.c_str(), L"none") == 0) return Message_route::None;
    return std::nullopt;
}

std::wstring Environment_setting() {
    wchar_t value[32] = {};
    const DWORD capacity = static_cast<DWORD>(std::size(value));
    DWORD length = GetEnvironmentVariableW(Message_route_variable, value, capacity);
    return length > 0 && length < capacity ? value : L"";
}

std::wstring Registry_setting(HKEY root) {
    wchar_t value[32] = {};
    DWORD bytes = sizeof value;
    LONG status = RegGetValueW(root, Settings_key, Message_route_value, RRF_RT_REG_SZ, nullptr, value, &bytes);
    return status == ERROR_SUCCESS ? value : L"";
}

// The environment first, then the user's registry value, then the machine's; a value
// that names no route counts as none given. Read at each message, so a change applies at once.
Message_route Configured_route() {
    for (const std::wstring& setting :
         {Environment_setting(), Registry_setting(HKEY_CURRENT_USER), Registry_setting(HKEY_LOCAL_MACHINE)})
        if (std::optional<Message_route> route = Route_named(setting)) return *route;
    return Message_route::Box;
}

// A process of a service or of a task that runs without a logged-on user has a window
// station that is not visible: a box there could never be answered.
bool Has_interactive_desktop() {
    USEROBJECTFLAGS flags{};
    HWINSTA station = GetProcessWindowStation();
    return station && GetUserObjectInformationW(station, UOI_FLAGS, &flags, sizeof flags, nullptr) &&
           (flags.dwFlags & WSF_VISIBLE);
}

// A modal box with the server's name as its caption, one OK button and no icon, or the
// debugger output, or nothing.
void Show_platform_message(const std::string& text) {
    Message_route route = Configured_route();
    if (route == Message_route::Box && !Has_interactive_desktop()) route = Message_route::Debugger;
    const std::wstring message = Wide_from_utf8(text);
    if (route == Message_route::Box) MessageBoxW(nullptr, message.c_str(), L"fendrel", MB_OK | MB_TASKMODAL);
    if (route == Message_route::Debugger) OutputDebugStringW(message.c_str());
}

std::optional<double> Number_from_text(const std::u16string& text) {
    std::wstring wide = Wide(text);
    double number = 0;
    HRESULT status = VarR8FromStr(wide.data(), LOCALE_USER_DEFAULT, 0, &number);
    if (status == DISP_E_OVERFLOW) return HUGE_VAL;
    if (FAILED(status)) return std::nullopt;
    return number;
}

std::optional<double> Date_from_text(const std::u16string& text) {
    std::wstring wide = Wide(text);
    DATE date = 0;
    if (FAILED(VarDateFromStr(wide.data(), LOCALE_USER_DEFAULT, 0, &date))) return std::nullopt;
    return date;
}

}  // namespace

void Install_platform_services() {
    Platform_services& services = Platform();
    services.show_message = Show_platform_message;
    services.text_to_number = Number_from_text;
    services.text_to_date = Date_from_text;
}

}  // namespace fendrel
