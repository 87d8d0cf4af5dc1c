#include "platform_services.h"

#include <windows.h>
#include <oleauto.h>

#include <cmath>
#include <optional>
#include <string>

#include "conversion.h"

namespace fendrel {

namespace {

// A modal box with the server's name as its caption, one OK button and no icon.
void Show_message_box(const std::string& text) {
    std::wstring message = Wide_from_utf8(text);
    MessageBoxW(nullptr, message.c_str(), L"fendrel", MB_OK | MB_TASKMODAL);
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
    services.show_message = Show_message_box;
    services.text_to_number = Number_from_text;
    services.text_to_date = Date_from_text;
}

}  // namespace fendrel
