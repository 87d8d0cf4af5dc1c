// The platform's automation values (VARIANT, SAFEARRAY, BSTR, IDispatch) turned into
// the engine's Variant and back.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include <string>

#include "engine.h"

namespace fendrel {

// The value of an automation value, following a reference. An object stays an
// object, to be resolved by the engine through its default member or enumerated as a
// collection; kinds the engine does not know become the nearest kind it knows. A chain
// of references, or of arrays in arrays, deeper than 64 fails with a type mismatch.
Variant From_variant(const VARIANT& value);

// Stores value into out, which must hold nothing (VT_EMPTY); out then owns it.
void To_variant(const Variant& value, VARIANT& out);

// Stores value into the caller's variable that a by-reference VARIANT points to,
// keeping the variable's own type when it has one.
void Write_back(const Variant& value, const VARIANT& reference);

// Same kind and same payload, cell by cell for arrays.
bool Same_value(const Variant& a, const Variant& b);

// The automation error number for a failing status; numbers up to 0xFFFF travel as
// 0x800A0000 + N, any other status travels as itself.
int Error_number_of(HRESULT status);
HRESULT Status_of(int error_number);

// Fails with the error that a failing status (and the exception details that came
// with it, when there are any) stands for.
[[noreturn]] void Fail_with_status(HRESULT status, EXCEPINFO* details = nullptr);

std::wstring Wide(const std::u16string& text);
std::wstring Wide_from_utf8(const std::string& text);

}  // namespace fendrel
