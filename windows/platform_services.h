// The engine's platform services on this platform: the message box and the
// conversion of text under the user's locale.
#pragma once

namespace fendrel {

void Install_platform_services();

}  // namespace fendrel
