// The bookkeeping of the server module: where it was loaded from, and the instances
// and class-object locks that keep it loaded.
#pragma once

#include <windows.h>

#include <string>

namespace fendrel {

std::wstring Module_path();

void Count_instance(long change);
void Count_lock(long change);
bool Module_in_use();

// Creates an instance of the class fendrel and hands out the interface asked for.
HRESULT Create_server_object(REFIID interface_id, void** object);

}  // namespace fendrel
