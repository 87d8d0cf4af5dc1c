/*
 * Converts values between the VARIANT family and the engine's Variant, and errors between HRESULTs
 * and automation error numbers. Going in, Converted peels off references and arrays while counting
 * depth, and From_scalar turns what remains into a Variant. Going out, To_variant fills an empty
 * VARIANT, and Write_back replaces a caller's variable through its by-reference VARIANT. Objects
 * travel inside a Dispatch_object that holds a COM reference, so a default value or elements can
 * be fetched later. Failures leave as exceptions, and small owning holders release what was half
 * built.
 */
#include "conversion.h"

#include <bit>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "com_ref.h"

namespace fendrel {

// Text_of and Allocated_string reinterpret characters in place, which needs both types to have the
// same width.
static_assert(sizeof(wchar_t) == sizeof(char16_t), "automation text is UTF-16");

namespace {

// A platform status that is no error number shows as its hexadecimal code.
std::string Description_of(int number) {
    // A failing HRESULT is negative as an int and takes the path below: 0x80004005 reads
    // "Automation error 0x80004005".
    if (number > 0) return Error_description(number);
    char text[40];
    std::snprintf(text, sizeof text, "Automation error 0x%08lX", static_cast<unsigned long>(number));
    return text;
}

[[noreturn]] void Fail_number(int number) { throw Automation_error(number, Description_of(number)); }

void Check(HRESULT status) {
    if (FAILED(status)) Fail_with_status(status);
}

std::u16string Text_of(BSTR text) {
    // A null BSTR counts as empty text. SysStringLen gives the stored length, so zero characters
    // inside the text survive.
    return text ? std::u16string(reinterpret_cast<const char16_t*>(text), SysStringLen(text)) : std::u16string();
}

// The caller owns the result and must free it or place it in a VARIANT that will.
BSTR Allocated_string(const std::u16string& text) {
    BSTR result = SysAllocStringLen(reinterpret_cast<const OLECHAR*>(text.data()), static_cast<UINT>(text.size()));
    if (!result) Fail_number(Error_number::Out_of_memory);
    return result;
}

// An object argument: its default value is the property with dispatch id 0, its
// elements come from the enumerator behind DISPID_NEWENUM. A null reference is the
// object Nothing.
class Dispatch_object final : public Variant_object {
public:
    explicit Dispatch_object(IDispatch* dispatch) : dispatch_(dispatch) {
        // Takes its own reference, since the VARIANT that supplied the pointer may be cleared
        // while this object lives on.
        if (dispatch_) dispatch_->AddRef();
    }
    ~Dispatch_object() override {
        if (dispatch_) dispatch_->Release();
    }
    Dispatch_object(const Dispatch_object&) = delete;
    Dispatch_object& operator=(const Dispatch_object&) = delete;

    IDispatch* dispatch() const { return dispatch_; }

    Variant Default_value() const override {
        Owned_variant value;
        Invoke_member(DISPID_VALUE, DISPATCH_PROPERTYGET, value);
        return From_variant(value.value);
    }

    std::vector<Variant> Elements() const override {
        Owned_variant enumerable;
        // Servers expose the enumerator either as a method or as a property, so both flags are
        // passed.
        Invoke_member(DISPID_NEWENUM, DISPATCH_METHOD | DISPATCH_PROPERTYGET, enumerable);
        Com_ref<IEnumVARIANT> enumerator = Enumerator_of(enumerable.value);
        std::vector<Variant> elements;
        for (;;) {
            // A new holder each round: Next overwrites its output without clearing it, so a reused
            // one would leak the previous element.
            Owned_variant element;
            ULONG fetched = 0;
            HRESULT status = enumerator->Next(1, &element.value, &fetched);
            Check(status);
            // Running out of elements gives S_FALSE, a success code that Check lets through, so
            // the end is detected here.
            if (status != S_OK || fetched == 0) return elements;
            elements.push_back(From_variant(element.value));
        }
    }

private:
    void Invoke_member(DISPID member, WORD flags, Owned_variant& result) const {
        // Asking Nothing for a value or for elements fails here instead of calling through a null
        // pointer.
        if (!dispatch_) Fail_number(Error_number::Object_not_set);
        DISPPARAMS no_arguments{};
        EXCEPINFO details{};
        HRESULT status =
            dispatch_->Invoke(member, IID_NULL, LOCALE_USER_DEFAULT, flags, &no_arguments, &result.value, &details, nullptr);
        // On DISP_E_EXCEPTION, details carries strings that Fail_with_status reads and frees.
        if (FAILED(status)) Fail_with_status(status, &details);
    }

    static Com_ref<IEnumVARIANT> Enumerator_of(const VARIANT& value) {
        // Borrowed from value; only the enumerator interface queried from it is owned.
        IUnknown* unknown = V_VT(&value) == VT_UNKNOWN ? V_UNKNOWN(&value)
                            : V_VT(&value) == VT_DISPATCH ? V_DISPATCH(&value)
                                                          : nullptr;
        Com_ref<IEnumVARIANT> enumerator;
        if (!unknown || FAILED(unknown->QueryInterface(IID_IEnumVARIANT, enumerator.out())))
            Fail_number(Error_number::Member_not_supported);
        return enumerator;
    }

    IDispatch* dispatch_;
};

Variant Object_of(IDispatch* dispatch) { return Variant::Object(std::make_shared<Dispatch_object>(dispatch)); }

Variant Object_of_unknown(IUnknown* unknown) {
    if (!unknown) return Object_of(nullptr);
    // Drops the reference that QueryInterface adds; the Dispatch_object takes one for itself.
    Com_ref<IDispatch> dispatch;
    if (FAILED(unknown->QueryInterface(IID_IDispatch, dispatch.out()))) Fail(Error_number::Type_mismatch);
    return Object_of(dispatch.get());
}

double Double_of(const VARIANT& value) {
    // A separate target keeps the caller's value in its own type; the const_cast only satisfies
    // the signature.
    Owned_variant number;
    Check(VariantChangeType(&number.value, const_cast<VARIANT*>(&value), 0, VT_R8));
    return V_R8(&number.value);
}

// Integers of other widths take the narrowest kind that holds them.
Variant Integer_of(const VARIANT& value) {
    // The upper bound is exclusive because 2^63 does not fit an int64_t: a VT_UI8 of 2^63 comes
    // back as R8.
    const double x = Double_of(value);
    // Below 2^63 in size the double holds the whole number exactly.
    if (x >= -0x1p63 && x < 0x1p63) return Narrowest_integer(static_cast<int64_t>(x));
    return Variant::R8(x);
}

Variant From_scalar(const VARIANT& value) {
    switch (V_VT(&value)) {
    case VT_EMPTY: return {};
    case VT_NULL: return Variant::Null();
    case VT_I2: return Variant::I2(V_I2(&value));
    case VT_I4: return Variant::I4(V_I4(&value));
    case VT_R4: return Variant::R4(V_R4(&value));
    case VT_R8: return Variant::R8(V_R8(&value));
    case VT_DATE: return Variant::Date(V_DATE(&value));
    case VT_BOOL: return Variant::Bool(V_BOOL(&value) != VARIANT_FALSE);
    case VT_ERROR: return Variant::Error(V_ERROR(&value));
    case VT_BSTR: return Variant::String(Text_of(V_BSTR(&value)));
    case VT_DISPATCH: return Object_of(V_DISPATCH(&value));
    case VT_UNKNOWN: return Object_of_unknown(V_UNKNOWN(&value));
    case VT_I1:
    case VT_UI1:
    case VT_UI2:
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
    case VT_I8:
    case VT_UI8: return Integer_of(value);
    case VT_CY:
    case VT_DECIMAL: return Variant::R8(Double_of(value));
    default: Fail(Error_number::Type_mismatch);
    }
}

// Keeps a SAFEARRAY's data locked while its cells are read or written.
class Array_access {
public:
    // When locking fails the constructor throws and the destructor does not run, so an unlock is
    // paired with a lock that was taken.
    explicit Array_access(SAFEARRAY* array) : array_(array) { Check(SafeArrayAccessData(array_, &data_)); }
    ~Array_access() { SafeArrayUnaccessData(array_); }
    Array_access(const Array_access&) = delete;
    Array_access& operator=(const Array_access&) = delete;
    BYTE* data() const { return static_cast<BYTE*>(data_); }

private:
    SAFEARRAY* array_;
    void* data_ = nullptr;
};

std::vector<Array_bound> Bounds_of(SAFEARRAY* array) {
    std::vector<Array_bound> bounds;
    // SAFEARRAY dimensions count from 1, which is the leftmost index.
    for (UINT dimension = 1; dimension <= SafeArrayGetDim(array); ++dimension) {
        LONG lower = 0, upper = 0;
        Check(SafeArrayGetLBound(array, dimension, &lower));
        Check(SafeArrayGetUBound(array, dimension, &upper));
        bounds.push_back({lower, upper});
    }
    return bounds;
}

// References that lead to references and arrays nested in arrays end at this depth: a
// cell that refers to itself, or to a cell that refers back, would otherwise recurse until
// the stack of the host's thread runs out.
constexpr int Max_nesting = 64;

Variant Converted(const VARIANT& value, int depth);
Variant From_reference(const VARIANT& reference, int depth);

// A VARIANT cell is read as it stands. Any other cell is bare data, so a by-reference VARIANT is
// laid over it: a VT_I4 cell becomes VT_I4 | VT_BYREF and is read like a caller's variable. That
// VARIANT owns nothing and needs no clearing.
Variant Element_of(BYTE* cell, VARTYPE type, int depth) {
    if (type == VT_VARIANT) return Converted(*reinterpret_cast<VARIANT*>(cell), depth);
    VARIANT reference;
    VariantInit(&reference);
    V_VT(&reference) = static_cast<VARTYPE>(type | VT_BYREF);
    V_BYREF(&reference) = cell;
    return From_reference(reference, depth);
}

// Both layouts keep the cells with the first index running fastest, so the cells
// correspond one to one in storage order. An array that was never sized has no
// dimensions.
Variant From_safearray(SAFEARRAY* array, int depth) {
    if (!array) return Variant::Array(Variant_array());
    Variant_array result(Bounds_of(array));
    VARTYPE type = VT_EMPTY;
    Check(SafeArrayGetVartype(array, &type));
    Array_access access(array);
    for (std::size_t k = 0; k < result.cells().size(); ++k)
        result.cells()[k] = Element_of(access.data() + k * array->cbElements, type, depth);
    return Variant::Array(std::move(result));
}

// A VARIANT or an array behind the reference may lead further, so the depth goes along. Anything
// else is copied by VariantCopyInd without its reference, so that From_scalar sees the bare type.
Variant From_reference(const VARIANT& reference, int depth) {
    if (V_VT(&reference) == (VT_BYREF | VT_VARIANT)) return Converted(*V_VARIANTREF(&reference), depth);
    if (V_VT(&reference) & VT_ARRAY) return From_safearray(*V_ARRAYREF(&reference), depth);
    Owned_variant value;
    Check(VariantCopyInd(&value.value, const_cast<VARIANT*>(&reference)));
    return From_scalar(value.value);
}

// Destroys the array unless release() took it, so an exception while its cells are being filled
// does not leak it.
struct Array_owner {
    SAFEARRAY* array;
    ~Array_owner() {
        if (array) SafeArrayDestroy(array);
    }
    SAFEARRAY* release() { return std::exchange(array, nullptr); }
};

SAFEARRAY* To_safearray(const Variant_array& array) {
    // The null pointer is how automation represents a dynamic array that was never sized.
    if (array.rank() == 0) return nullptr;
    std::vector<SAFEARRAYBOUND> bounds;
    // SAFEARRAYBOUND wants a count and a lower bound, not two ends: 1 to 3 becomes {3, 1}.
    for (const Array_bound& b : array.bounds()) bounds.push_back({static_cast<ULONG>(b.count()), b.lower});
    Array_owner result{SafeArrayCreate(VT_VARIANT, static_cast<UINT>(bounds.size()), bounds.data())};
    if (!result.array) Fail_number(Error_number::Out_of_memory);
    {
        // The inner block drops the lock before the array is handed out or, after an exception,
        // destroyed, as SafeArrayDestroy refuses a locked array. New cells are zeroed, which makes
        // them VT_EMPTY as To_variant requires.
        Array_access access(result.array);
        auto* cells = reinterpret_cast<VARIANT*>(access.data());
        for (std::size_t k = 0; k < array.cells().size(); ++k) To_variant(array.cells()[k], cells[k]);
    }
    return result.release();
}

// Only a Dispatch_object has an IDispatch to give; another kind of object is a type mismatch. The
// caller receives a reference of its own, or null for Nothing.
IDispatch* Dispatch_of(const Variant& value) {
    auto* object = dynamic_cast<const Dispatch_object*>(&value.object());
    if (!object) Fail(Error_number::Type_mismatch);
    if (object->dispatch()) object->dispatch()->AddRef();
    return object->dispatch();
}

// The new value is complete before the old one is cleared, so a failed conversion leaves target as
// it was. The final assignment moves ownership and copies no payload.
void Replace_variant(VARIANT& target, const Variant& value) {
    Owned_variant fresh;
    To_variant(value, fresh.value);
    Check(VariantClear(&target));
    target = fresh.release();
}

void Replace_array(SAFEARRAY*& target, VARTYPE element_type, const Variant& value) {
    // To_safearray makes arrays of VARIANT cells only, so a variable with another element type
    // cannot take one.
    if (element_type != VT_VARIANT || !value.Is_array()) Fail(Error_number::Type_mismatch);
    Array_owner fresh{To_safearray(value.array())};
    // Fails while the old array is locked; target then keeps it and fresh is destroyed.
    Check(SafeArrayDestroy(target));
    target = fresh.release();
}

// Payload bytes of the types that own nothing and can be copied raw; 0 marks the rest.
std::size_t Plain_size(VARTYPE type) {
    switch (type) {
    case VT_I1:
    case VT_UI1: return 1;
    case VT_I2:
    case VT_UI2:
    case VT_BOOL: return 2;
    case VT_I4:
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
    case VT_R4:
    case VT_ERROR: return 4;
    case VT_I8:
    case VT_UI8:
    case VT_R8:
    case VT_DATE:
    case VT_CY: return 8;
    default: return 0;
    }
}

// A typed variable keeps its type: the value is converted to it first.
void Store_typed(const VARIANT& reference, VARTYPE type, const Variant& value) {
    Owned_variant fresh, converted;
    To_variant(value, fresh.value);
    // Can fail, as with letters for a number variable, and does so before the caller's variable is
    // touched.
    Check(VariantChangeTypeEx(&converted.value, &fresh.value, LOCALE_USER_DEFAULT, 0, type));
    if (type == VT_BSTR) {
        // The variable owned its old string, which has to be freed before the pointer is replaced;
        // the object case below releases for the same reason.
        SysFreeString(*V_BSTRREF(&reference));
        *V_BSTRREF(&reference) = V_BSTR(&converted.value);
    } else if (type == VT_DISPATCH) {
        if (*V_DISPATCHREF(&reference)) (*V_DISPATCHREF(&reference))->Release();
        *V_DISPATCHREF(&reference) = V_DISPATCH(&converted.value);
    } else {
        std::size_t size = Plain_size(type);
        if (size == 0) Fail(Error_number::Type_mismatch);
        // The payload members of a VARIANT share one address, so V_UI1 finds it for each of these
        // types. The size keeps the copy inside the variable: 2 bytes for VT_BOOL, 8 for VT_DATE.
        std::memcpy(V_BYREF(&reference), &V_UI1(&converted.value), size);
    }
    // The variable owns the payload now; otherwise the holder's destructor would free the string
    // or release the object just stored.
    converted.release();
}

Variant Converted(const VARIANT& value, int depth) {
    // From_variant starts at 0 and each reference or array adds one: a VARIANT reached through 64
    // references still converts, one reached through 65 fails.
    if (depth > Max_nesting) Fail(Error_number::Type_mismatch);
    if (V_VT(&value) & VT_BYREF) return From_reference(value, depth + 1);
    if (V_VT(&value) & VT_ARRAY) return From_safearray(V_ARRAY(&value), depth + 1);
    return From_scalar(value);
}

}  // namespace

Variant From_variant(const VARIANT& value) { return Converted(value, 0); }

// Payloads are stored before the type. If building a string, an object or an array throws, out is
// still VT_EMPTY and clearing it touches no unset pointer.
void To_variant(const Variant& value, VARIANT& out) {
    switch (value.kind()) {
    case Kind::Empty: V_VT(&out) = VT_EMPTY; return;
    case Kind::Null: V_VT(&out) = VT_NULL; return;
    case Kind::I2: V_I2(&out) = value.i2(); V_VT(&out) = VT_I2; return;
    case Kind::I4: V_I4(&out) = value.i4(); V_VT(&out) = VT_I4; return;
    case Kind::R4: V_R4(&out) = value.r4(); V_VT(&out) = VT_R4; return;
    case Kind::R8: V_R8(&out) = value.r8(); V_VT(&out) = VT_R8; return;
    case Kind::Date: V_DATE(&out) = value.r8(); V_VT(&out) = VT_DATE; return;
    case Kind::Bool: V_BOOL(&out) = value.i2(); V_VT(&out) = VT_BOOL; return;
    case Kind::Error: V_ERROR(&out) = value.error_code(); V_VT(&out) = VT_ERROR; return;
    case Kind::String: V_BSTR(&out) = Allocated_string(value.text()); V_VT(&out) = VT_BSTR; return;
    case Kind::Object: V_DISPATCH(&out) = Dispatch_of(value); V_VT(&out) = VT_DISPATCH; return;
    case Kind::Array: V_ARRAY(&out) = To_safearray(value.array()); V_VT(&out) = VT_ARRAY | VT_VARIANT; return;
    }
}

void Write_back(const Variant& value, const VARIANT& reference) {
    // VT_BYREF | VT_ARRAY | VT_VARIANT becomes VT_ARRAY | VT_VARIANT here, and the mask below then
    // yields the element type VT_VARIANT.
    VARTYPE type = static_cast<VARTYPE>(V_VT(&reference) & ~VT_BYREF);
    if (type == VT_VARIANT)
        Replace_variant(*V_VARIANTREF(&reference), value);
    else if (type & VT_ARRAY)
        Replace_array(*V_ARRAYREF(&reference), static_cast<VARTYPE>(type & VT_TYPEMASK), value);
    else
        Store_typed(reference, type, value);
}

bool Same_value(const Variant& a, const Variant& b) {
    if (a.kind() != b.kind()) return false;
    switch (a.kind()) {
    case Kind::Empty:
    case Kind::Null: return true;
    case Kind::I2:
    case Kind::Bool: return a.i2() == b.i2();
    case Kind::I4:
    case Kind::Error: return a.i4() == b.i4();
    // Compares bits, not numbers: a NaN equals an identical NaN and so does not count as changed,
    // while 0.0 and -0.0 differ.
    case Kind::R4: return std::bit_cast<uint32_t>(a.r4()) == std::bit_cast<uint32_t>(b.r4());
    case Kind::R8:
    case Kind::Date: return std::bit_cast<uint64_t>(a.r8()) == std::bit_cast<uint64_t>(b.r8());
    case Kind::String: return a.text() == b.text();
    // Asks for the same object, without consulting default values.
    case Kind::Object: return a.object_pointer() == b.object_pointer();
    case Kind::Array: break;
    }
    const Variant_array& x = a.array();
    const Variant_array& y = b.array();
    // Bounds matter as well as counts: 1 to 3 and 0 to 2 both hold three cells but differ. Equal
    // cell counts also keep the last loop within both arrays.
    if (x.rank() != y.rank() || x.cells().size() != y.cells().size()) return false;
    for (int d = 0; d < x.rank(); ++d)
        if (x.bounds()[d].lower != y.bounds()[d].lower || x.bounds()[d].upper != y.bounds()[d].upper) return false;
    for (std::size_t k = 0; k < x.cells().size(); ++k)
        if (!Same_value(x.cells()[k], y.cells()[k])) return false;
    return true;
}

int Error_number_of(HRESULT status) {
    // 0x800A000D has this facility and code 13, so it gives 13; Status_of(13) builds the same
    // status again.
    if (HRESULT_FACILITY(status) == FACILITY_CONTROL) return HRESULT_CODE(status);
    switch (status) {
    case DISP_E_OVERFLOW: return Error_number::Overflow;
    case DISP_E_BADINDEX: return Error_number::Subscript_out_of_range;
    case DISP_E_DIVBYZERO: return Error_number::Division_by_zero;
    case DISP_E_TYPEMISMATCH: return Error_number::Type_mismatch;
    case DISP_E_PARAMNOTOPTIONAL: return Error_number::Argument_not_optional;
    case E_OUTOFMEMORY: return Error_number::Out_of_memory;
    case DISP_E_ARRAYISLOCKED: return Error_number::Array_locked;
    case E_NOINTERFACE:
    case DISP_E_MEMBERNOTFOUND:
    case DISP_E_UNKNOWNNAME: return Error_number::Member_not_supported;
    case DISP_E_BADPARAMCOUNT: return Error_number::Wrong_argument_count;
    // A failing status stays negative, and by that sign Status_of and Description_of tell it from
    // an error number.
    default: return static_cast<int>(status);
    }
}

HRESULT Status_of(int error_number) {
    if (error_number > 0 && error_number <= 0xFFFF)
        return MAKE_HRESULT(SEVERITY_ERROR, FACILITY_CONTROL, static_cast<unsigned>(error_number));
    return static_cast<HRESULT>(error_number);
}

void Fail_with_status(HRESULT status, EXCEPINFO* details) {
    if (status != DISP_E_EXCEPTION || !details) Fail_number(Error_number_of(status));
    // A server may put off filling the record until asked, so this runs before the fields are
    // read.
    if (details->pfnDeferredFillIn) details->pfnDeferredFillIn(details);
    // scode comes first, then wCode: a wCode of 13 becomes 0x800A000D and ends as error 13. With
    // neither set, E_FAIL stands in.
    HRESULT inner = details->scode ? details->scode : details->wCode ? Status_of(details->wCode) : E_FAIL;
    // Copied before the strings are freed, which is the duty of whoever receives an EXCEPINFO.
    std::string description = To_utf8(Text_of(details->bstrDescription));
    SysFreeString(details->bstrSource);
    SysFreeString(details->bstrDescription);
    SysFreeString(details->bstrHelpFile);
    int number = Error_number_of(inner);
    throw Automation_error(number, description.empty() ? Description_of(number) : description);
}

// Copies code units one for one, so surrogate pairs stay intact.
std::wstring Wide(const std::u16string& text) { return std::wstring(text.begin(), text.end()); }

std::wstring Wide_from_utf8(const std::string& text) { return Wide(To_utf16(text)); }

}  // namespace fendrel
