// Entering the server in the registry and removing it again, machine-wide (what regsvr32
// does through the module's exports) or for the current user only (what the setup program
// does without administrator rights): the class served in-process by the server file with
// the apartment threading model, its programmatic identifier, and the type library through
// which the standard automation marshaller carries the interface.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace fendrel {

enum class Registration_scope { Machine, User };

// The keys written, under the classes root of the scope, as the registry shows them.
std::vector<std::wstring> Registered_keys(Registration_scope scope);

// E_ACCESSDENIED when the registry refuses the writes; SELFREG_E_CLASS or
// SELFREG_E_TYPELIB for other failures, after undoing what was written.
HRESULT Register_server(const std::wstring& server_path, Registration_scope scope);
HRESULT Unregister_server(Registration_scope scope);

}  // namespace fendrel
