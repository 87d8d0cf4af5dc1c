// The engine's platform services on this platform: the message sink (a modal box, the
// debugger output or nothing, as the host's setting says) and the conversion of text
// under the user's locale.
#pragma once

namespace fendrel {

void Install_platform_services();

}  // namespace fendrel
