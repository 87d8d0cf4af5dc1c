// Checks and VARIANT builders shared by the Windows client test programs. Each
// program counts its failed checks, prints "failures: N" and exits with N.
#pragma once

#include "engine.h"

#include <windows.h>
#include <oleauto.h>

#include <cstdio>
#include <string>

#include "com_ref.h"

namespace fendrel {

// One counter for the whole program, because the variable is inline even if several source files
// include this header. It only grows.
inline int failures = 0;

inline void Check(bool ok, const std::string& what) {
    if (ok) return;
    ++failures;
    std::printf("FAIL %s\n", what.c_str());
}

inline int Report() {
    std::printf("failures: %d\n", failures);
    std::fflush(stdout);
    return failures;
}

// ASCII text of a wide string, for messages.
inline std::string Narrow(const wchar_t* text) {
    // A null pointer gives an empty string, so an unset BSTR can be passed straight in. Each
    // character is cut to its low byte.
    std::string out;
    for (; text && *text; ++text) out.push_back(static_cast<char>(*text));
    return out;
}

inline std::string Shown(const VARIANT& v) {
    Owned_variant text;
    std::string value = "?";
    // The fixed locale 0x0409 keeps the text independent of the user's settings. A value with no
    // text form, such as an array or Null, fails the conversion and shows as "?" beside its type
    // number.
    if (SUCCEEDED(VariantChangeTypeEx(&text.value, const_cast<VARIANT*>(&v), 0x0409, VARIANT_ALPHABOOL, VT_BSTR)))
        value = To_utf8(std::u16string(reinterpret_cast<const char16_t*>(V_BSTR(&text.value)),
                                       SysStringLen(V_BSTR(&text.value))));
    return "vt " + std::to_string(V_VT(&v)) + " value " + value;
}

// Days since 30 December 1899, at midnight because the time fields stay zero: 1 March 2001 gives
// 36951.
inline double Serial(int year, int month, int day) {
    SYSTEMTIME time{};
    time.wYear = static_cast<WORD>(year);
    time.wMonth = static_cast<WORD>(month);
    time.wDay = static_cast<WORD>(day);
    double serial = 0;
    SystemTimeToVariantTime(&time, &serial);
    return serial;
}

inline VARIANT I2(short value) {
    VARIANT v;
    VariantInit(&v);
    V_VT(&v) = VT_I2;
    V_I2(&v) = value;
    return v;
}

inline VARIANT I4(long value) {
    VARIANT v;
    VariantInit(&v);
    V_VT(&v) = VT_I4;
    V_I4(&v) = value;
    return v;
}

inline VARIANT R8(double value) {
    VARIANT v;
    VariantInit(&v);
    V_VT(&v) = VT_R8;
    V_R8(&v) = value;
    return v;
}

inline VARIANT Date(int year, int month, int day) {
    VARIANT v;
    VariantInit(&v);
    V_VT(&v) = VT_DATE;
    V_DATE(&v) = Serial(year, month, day);
    return v;
}

inline VARIANT Bool(bool value) {
    VARIANT v;
    VariantInit(&v);
    V_VT(&v) = VT_BOOL;
    // VARIANT_TRUE is -1, not 1, and Is_bool compares with exactly these two values.
    V_BOOL(&v) = value ? VARIANT_TRUE : VARIANT_FALSE;
    return v;
}

inline VARIANT Null() {
    VARIANT v;
    VariantInit(&v);
    V_VT(&v) = VT_NULL;
    return v;
}

inline VARIANT Missing() {
    VARIANT v;
    VariantInit(&v);
    V_VT(&v) = VT_ERROR;
    // DISP_E_PARAMNOTFOUND, the automation convention for an optional argument left out. It
    // differs from both Null and an empty variant.
    V_ERROR(&v) = static_cast<SCODE>(0x80020004);
    return v;
}

// A BSTR the caller must free (an Owned_variant does that).
inline VARIANT Text(const wchar_t* text) {
    VARIANT v;
    VariantInit(&v);
    V_VT(&v) = VT_BSTR;
    V_BSTR(&v) = SysAllocString(text);
    return v;
}

// Borrows the variable, which must outlive the result. Clearing the result leaves the variable
// alone.
inline VARIANT Ref(VARIANT& variable) {
    VARIANT v;
    VariantInit(&v);
    V_VT(&v) = VT_BYREF | VT_VARIANT;
    V_VARIANTREF(&v) = &variable;
    return v;
}

// Exact comparison works because whole days have no fraction. The type must match too, so a plain
// number equal to the serial is no date.
inline bool Is_date(const VARIANT& v, int year, int month, int day) {
    return V_VT(&v) == VT_DATE && V_DATE(&v) == Serial(year, month, day);
}

inline bool Is_i2(const VARIANT& v, short value) { return V_VT(&v) == VT_I2 && V_I2(&v) == value; }
inline bool Is_r4(const VARIANT& v, float value) { return V_VT(&v) == VT_R4 && V_R4(&v) == value; }
inline bool Is_r8(const VARIANT& v, double value) { return V_VT(&v) == VT_R8 && V_R8(&v) == value; }
inline bool Is_bool(const VARIANT& v, bool value) {
    return V_VT(&v) == VT_BOOL && V_BOOL(&v) == (value ? VARIANT_TRUE : VARIANT_FALSE);
}
// Compares the full BSTR length, so an embedded zero character makes the texts differ.
inline bool Is_text(const VARIANT& v, const wchar_t* text) {
    return V_VT(&v) == VT_BSTR && std::wstring(V_BSTR(&v), SysStringLen(V_BSTR(&v))) == text;
}

// A two-dimensional array of variants with both lower bounds 1, filled row by row.
inline SAFEARRAY* Table(LONG rows, LONG columns, const VARIANT* cells) {
    // Each bound is an element count followed by a lower bound.
    SAFEARRAYBOUND bounds[2] = {{static_cast<ULONG>(rows), 1}, {static_cast<ULONG>(columns), 1}};
    SAFEARRAY* table = SafeArrayCreate(VT_VARIANT, 2, bounds);
    for (LONG r = 1; r <= rows; ++r)
        for (LONG c = 1; c <= columns; ++c) {
            LONG index[2] = {r, c};
            // SafeArrayPutElement copies the variant, so the caller keeps its cells and must
            // destroy the table separately. With 3 columns, cell (2, 1) comes from cells[3].
            SafeArrayPutElement(table, index, const_cast<VARIANT*>(&cells[(r - 1) * columns + (c - 1)]));
        }
    return table;
}

// The cell (r, c) of a two-dimensional array, copied.
inline void Cell(SAFEARRAY* table, LONG r, LONG c, Owned_variant& out) {
    LONG index[2] = {r, c};
    SafeArrayGetElement(table, index, &out.value);
}

}  // namespace fendrel
