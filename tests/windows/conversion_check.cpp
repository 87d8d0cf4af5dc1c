// The conversion between the platform's automation values and the engine's Variant,
// checked directly: every kind, arrays of any rank with their bounds, objects with a
// default value, collections, by-reference write-back, error numbers, and the text
// conversions under the user's locale.
#include "check.h"

#include <cwchar>
#include <functional>
#include <vector>

#include "conversion.h"
#include "platform_services.h"

using namespace fendrel;

namespace {

// Runs the action and turns a thrown Automation_error into its number, so that a test compares one
// integer. 0 means that nothing was thrown. An exception of another type passes through to the
// caller.
template <class Action>
int Error_of(Action action) {
    try {
        action();
    } catch (const Automation_error& error) {
        return error.number();
    }
    return 0;
}

// ---- Scalars ---------------------------------------------------------------------------

struct Scalar_case {
    const char* name;
    // A function rather than a stored VARIANT, so that each run gets a fresh value that its
    // Owned_variant can take over.
    std::function<VARIANT()> input;
    std::function<bool(const Variant&)> expected;
    VARTYPE back;  // kind after the way back
};

// The type tag is set before fill runs, and fill writes only the union member. That member must be
// the one belonging to the tag, since nothing here compares the two.
VARIANT Typed(VARTYPE type, std::function<void(VARIANT&)> fill) {
    VARIANT v;
    VariantInit(&v);
    V_VT(&v) = type;
    fill(v);
    return v;
}

// The expected kind can differ from the input's, which is why each case states the kind after the
// way back. UI1 200 and I1 -5 become I2; UI2 40000 becomes I4, as it exceeds the 16-bit maximum of
// 32767; I8 and CY become R8. A CY counts ten-thousandths, so 12345 reads as 1.2345. True is
// stored as -1, and 1 March 2001 is day 36951.
std::vector<Scalar_case> Scalar_cases() {
    return {
        {"Empty", [] { return Typed(VT_EMPTY, [](VARIANT&) {}); }, [](const Variant& v) { return v.Is_empty(); },
         VT_EMPTY},
        {"Null", Null, [](const Variant& v) { return v.Is_null(); }, VT_NULL},
        {"I2", [] { return I2(-7); }, [](const Variant& v) { return v.kind() == Kind::I2 && v.i2() == -7; }, VT_I2},
        {"I4", [] { return I4(70000); }, [](const Variant& v) { return v.kind() == Kind::I4 && v.i4() == 70000; },
         VT_I4},
        {"R4", [] { return Typed(VT_R4, [](VARIANT& v) { V_R4(&v) = 0.1f; }); },
         [](const Variant& v) { return v.kind() == Kind::R4 && v.r4() == 0.1f; }, VT_R4},
        {"R8", [] { return R8(0.1); }, [](const Variant& v) { return v.kind() == Kind::R8 && v.r8() == 0.1; }, VT_R8},
        {"Date", [] { return Date(2001, 3, 1); },
         [](const Variant& v) { return v.kind() == Kind::Date && v.r8() == 36951; }, VT_DATE},
        {"Bool", [] { return Bool(true); }, [](const Variant& v) { return v.kind() == Kind::Bool && v.i2() == -1; },
         VT_BOOL},
        {"Error", Missing, [](const Variant& v) { return v.Is_error() && v.error_code() == DISP_E_PARAMNOTFOUND; },
         VT_ERROR},
        {"UI1", [] { return Typed(VT_UI1, [](VARIANT& v) { V_UI1(&v) = 200; }); },
         [](const Variant& v) { return v.kind() == Kind::I2 && v.i2() == 200; }, VT_I2},
        {"I1", [] { return Typed(VT_I1, [](VARIANT& v) { V_I1(&v) = -5; }); },
         [](const Variant& v) { return v.kind() == Kind::I2 && v.i2() == -5; }, VT_I2},
        {"UI2", [] { return Typed(VT_UI2, [](VARIANT& v) { V_UI2(&v) = 40000; }); },
         [](const Variant& v) { return v.kind() == Kind::I4 && v.i4() == 40000; }, VT_I4},
        {"I8", [] { return Typed(VT_I8, [](VARIANT& v) { V_I8(&v) = 5000000000LL; }); },
         [](const Variant& v) { return v.kind() == Kind::R8 && v.r8() == 5e9; }, VT_R8},
        {"CY", [] { return Typed(VT_CY, [](VARIANT& v) { V_CY(&v).int64 = 12345; }); },
         [](const Variant& v) { return v.kind() == Kind::R8 && v.r8() == 1.2345; }, VT_R8},
        {"BYREF I2",
         [] {
             // Static because the VARIANT carries only the address of the cell, and the lambda has
             // returned by the time the conversion reads through it.
             static short cell = 12;
             return Typed(VT_BYREF | VT_I2, [](VARIANT& v) { V_I2REF(&v) = &cell; });
         },
         [](const Variant& v) { return v.kind() == Kind::I2 && v.i2() == 12; }, VT_I2},
        {"BYREF VARIANT",
         [] {
             // Static for the same reason: Ref keeps the address of this variable, not its value.
             static VARIANT cell = R8(2.5);
             return Ref(cell);
         },
         [](const Variant& v) { return v.kind() == Kind::R8 && v.r8() == 2.5; }, VT_R8},
    };
}

void Check_scalars() {
    for (const Scalar_case& c : Scalar_cases()) {
        Owned_variant input, back;
        input.value = c.input();
        Variant value = From_variant(input.value);
        Check(c.expected(value), std::string("from ") + c.name);
        To_variant(value, back.value);
        Check(V_VT(&back.value) == c.back, std::string("back from ") + c.name + ": " + Shown(back.value));
    }
    Owned_variant text, back;
    // Thirteen characters without the terminator: eight up to the euro sign, the embedded NUL, and
    // four for "tail". A conversion that measured the text by its terminator would deliver only
    // eight.
    const wchar_t characters[] = L"Z\u00fcrich \u20ac\0tail";
    V_VT(&text.value) = VT_BSTR;
    // The length is given explicitly because SysAllocString would stop copying at the embedded
    // NUL.
    V_BSTR(&text.value) = SysAllocStringLen(characters, 13);
    Variant value = From_variant(text.value);
    Check(value.Is_string() && value.text() == std::u16string(u"Z\u00fcrich \u20ac\0tail", 13), "text with a NUL");
    To_variant(value, back.value);
    // The length comes from the BSTR's own prefix, and wmemcmp compares past the NUL, where a
    // string comparison would stop and miss a lost tail.
    Check(V_VT(&back.value) == VT_BSTR && SysStringLen(V_BSTR(&back.value)) == 13 &&
              std::wmemcmp(V_BSTR(&back.value), characters, 13) == 0,
          "text round trip");
    Owned_variant unknown;
    // Only the tag is set and no record is attached, so the conversion has to refuse the value by
    // its kind alone.
    V_VT(&unknown.value) = VT_RECORD;
    Check(Error_of([&] { From_variant(unknown.value); }) == Error_number::Type_mismatch, "a record is a mismatch");
}

// ---- Arrays ----------------------------------------------------------------------------

LONG Code_of(LONG i, LONG j, LONG k) { return (i + 2) * 100 + j * 10 + (k - 5); }

// Each cell holds a number computed from its own indexes, from 0 at (-2, 0, 5) to 320 at (1, 2,
// 5). The twelve numbers all differ, so swapped dimensions or a wrong cell order show up as a
// wrong value and not just as wrong bounds.
void Check_three_dimensions() {
    // Each pair is the element count and then the lower bound: {4, -2} runs from -2 to 1, {3, 0}
    // from 0 to 2, and {1, 5} holds the single index 5. The negative and the non-zero lower bounds
    // catch code that assumes arrays start at 0.
    SAFEARRAYBOUND bounds[3] = {{4, -2}, {3, 0}, {1, 5}};
    Owned_variant input, back;
    V_VT(&input.value) = VT_ARRAY | VT_VARIANT;
    V_ARRAY(&input.value) = SafeArrayCreate(VT_VARIANT, 3, bounds);
    for (LONG i = -2; i <= 1; ++i)
        for (LONG j = 0; j <= 2; ++j) {
            // The indexes stand in the same order as the bounds above, the first dimension first.
            LONG index[3] = {i, j, 5};
            VARIANT cell = I4(Code_of(i, j, 5));
            SafeArrayPutElement(V_ARRAY(&input.value), index, &cell);
        }
    Variant value = From_variant(input.value);
    const Variant_array& array = value.array();
    Check(array.rank() == 3 && array.bounds()[0].lower == -2 && array.bounds()[0].upper == 1 &&
              array.bounds()[1].lower == 0 && array.bounds()[1].upper == 2 && array.bounds()[2].lower == 5 &&
              array.bounds()[2].upper == 5,
          "3-D bounds arrive");
    for (LONG i = -2; i <= 1; ++i)
        for (LONG j = 0; j <= 2; ++j) {
            const Variant& cell = array.at({i, j, 5});
            Check(cell.kind() == Kind::I4 && cell.i4() == Code_of(i, j, 5),
                  "3-D cell " + std::to_string(i) + "," + std::to_string(j));
        }
    To_variant(value, back.value);
    SAFEARRAY* out = V_ARRAY(&back.value);
    LONG lower = 0, upper = 0;
    // SafeArrayGetLBound and SafeArrayGetUBound count dimensions from 1, so 1 is the dimension
    // running from -2 to 1.
    SafeArrayGetLBound(out, 1, &lower);
    SafeArrayGetUBound(out, 1, &upper);
    Check(V_VT(&back.value) == (VT_ARRAY | VT_VARIANT) && SafeArrayGetDim(out) == 3 && lower == -2 && upper == 1,
          "3-D bounds go back");
    for (LONG i = -2; i <= 1; ++i)
        for (LONG j = 0; j <= 2; ++j) {
            LONG index[3] = {i, j, 5};
            // A new variant for each cell, because SafeArrayGetElement writes a copy of the cell
            // that the receiver then owns.
            Owned_variant cell;
            SafeArrayGetElement(out, index, &cell.value);
            Check(V_VT(&cell.value) == VT_I4 && V_I4(&cell.value) == Code_of(i, j, 5), "3-D cell goes back");
        }
}

// Arrays whose cells are bare integers or texts rather than VARIANTs, so the element kind has to
// come from the array's type. Both arrays have three cells with the bounds 3 to 5.
void Check_typed_arrays() {
    SAFEARRAYBOUND bounds{3, 3};
    Owned_variant numbers;
    V_VT(&numbers.value) = VT_ARRAY | VT_I4;
    V_ARRAY(&numbers.value) = SafeArrayCreate(VT_I4, 1, &bounds);
    for (LONG i = 3; i <= 5; ++i) {
        LONG n = i * i;
        // The loop variable itself serves as the index vector of this one-dimensional array. The
        // cells become 9, 16 and 25, so index 5 must read 25.
        SafeArrayPutElement(V_ARRAY(&numbers.value), &i, &n);
    }
    Variant value = From_variant(numbers.value);
    Check(value.array().bounds()[0].lower == 3 && value.array().at({5}).kind() == Kind::I4 &&
              value.array().at({5}).i4() == 25,
          "an array of 32-bit integers");

    Owned_variant texts;
    V_VT(&texts.value) = VT_ARRAY | VT_BSTR;
    V_ARRAY(&texts.value) = SafeArrayCreate(VT_BSTR, 1, &bounds);
    LONG four = 4;
    BSTR eom = SysAllocString(L"eom");
    // The array stores its own copy of the text, so eom is freed straight afterwards. Cells 3 and
    // 5 are never filled and stay null BSTRs, which must arrive as empty strings, not as Empty.
    SafeArrayPutElement(V_ARRAY(&texts.value), &four, eom);
    SysFreeString(eom);
    Variant words = From_variant(texts.value);
    Check(words.array().at({4}).Is_string() && words.array().at({4}).text() == u"eom" &&
              words.array().at({3}).Is_string() && words.array().at({3}).text().empty(),
          "an array of texts");

    Owned_variant by_reference;
    V_VT(&by_reference.value) = VT_BYREF | VT_ARRAY | VT_I4;
    // The VARIANT points at the array pointer held inside numbers, so numbers must stay alive and
    // unchanged while by_reference is used.
    V_ARRAYREF(&by_reference.value) = &V_ARRAY(&numbers.value);
    Check(Same_value(From_variant(by_reference.value), value), "an array by reference");
}

// Two kinds of emptiness must stay apart: an array variable without any SAFEARRAY, which has rank
// 0 and no bounds to ask for, and an array with one dimension of no elements, which has rank 1 and
// real bounds.
void Check_empty_arrays() {
    Owned_variant unsized, back;
    V_VT(&unsized.value) = VT_ARRAY | VT_VARIANT;
    V_ARRAY(&unsized.value) = nullptr;
    Variant value = From_variant(unsized.value);
    Check(value.Is_array() && value.array().rank() == 0, "an array never sized has no dimensions");
    Check(Error_of([&] { Upper_bound(value); }) == Error_number::Subscript_out_of_range, "and no bounds");
    To_variant(value, back.value);
    Check(V_VT(&back.value) == (VT_ARRAY | VT_VARIANT) && V_ARRAY(&back.value) == nullptr, "and goes back so");

    // No elements from lower bound 0, so the upper bound is 0 + 0 - 1 = -1.
    SAFEARRAYBOUND none{0, 0};
    Owned_variant empty;
    V_VT(&empty.value) = VT_ARRAY | VT_VARIANT;
    V_ARRAY(&empty.value) = SafeArrayCreate(VT_VARIANT, 1, &none);
    Variant nothing = From_variant(empty.value);
    Check(nothing.array().rank() == 1 && nothing.array().cells().empty() && Upper_bound(nothing) == -1,
          "an empty array: bounds 0 to -1");
}

// ---- Nesting ---------------------------------------------------------------------------

// Variables that refer to one another, each to the next: `links` of them, the last
// holding 1.5 or, when `cycle` is set, referring back to the first.
struct Reference_chain {
    // The references hold the addresses of these elements, so the vector must not be resized once
    // it is linked, and a copy of the chain would still refer to the elements of the original.
    std::vector<VARIANT> variables;
    // Needs at least one link, as back() and front() require an element. With links 1 the loop
    // does not run and front and back are the same variable, so a cycle of 1 is a variable that
    // refers to itself. With links 3 it runs 0 to 1 to 2 and back to 0.
    Reference_chain(std::size_t links, bool cycle) : variables(links) {
        for (std::size_t k = 0; k + 1 < links; ++k) variables[k] = Ref(variables[k + 1]);
        variables.back() = cycle ? Ref(variables.front()) : R8(1.5);
    }
};

// Arrays of one cell each, nested `levels` deep around 1.5: each array takes the one
// inside it over as its cell, and all are destroyed with the outermost.
VARIANT Nested_arrays(int levels) {
    // With 0 levels the result is the plain 1.5. Otherwise the caller owns the outermost array and
    // has to clear it, which the tests do by storing it in an Owned_variant.
    VARIANT value = R8(1.5);
    for (int k = 0; k < levels; ++k) {
        SAFEARRAYBOUND one{1, 0};
        SAFEARRAY* array = SafeArrayCreate(VT_VARIANT, 1, &one);
        *static_cast<VARIANT*>(array->pvData) = value;
        // The previous value now belongs to the new array's cell, so it is overwritten here
        // without being cleared; clearing it would destroy the inner array while the cell still
        // points to it.
        V_VT(&value) = VT_ARRAY | VT_VARIANT;
        V_ARRAY(&value) = array;
    }
    return value;
}

// An array whose one cell refers to itself.
struct Self_referring_cell {
    Owned_variant array;
    // The cell ends up by reference, and clearing a by-reference VARIANT does not follow the
    // pointer, so destroying the array does not run into the cycle.
    Self_referring_cell() {
        SAFEARRAYBOUND one{1, 0};
        V_VT(&array.value) = VT_ARRAY | VT_VARIANT;
        V_ARRAY(&array.value) = SafeArrayCreate(VT_VARIANT, 1, &one);
        auto* cell = static_cast<VARIANT*>(V_ARRAY(&array.value)->pvData);
        *cell = Ref(*cell);
    }
};

// A chain of references or of arrays fails with a type mismatch beyond 64 levels, and the
// caller's thread goes on; one of ordinary depth is read through.
void Check_nesting() {
    // An error of 0 means the conversion must succeed, matching what Error_of returns when nothing
    // is thrown.
    struct Case {
        const char* name;
        std::function<Variant()> convert;
        int error;
    };
    // The depths lie well to either side of the limit: 10 must pass, 1000 and 100000 must fail.
    // The cycles have no end at all, so only a count of levels can stop them. Each lambda builds
    // its data and converts it in one scope, because the references die with the chain.
    const Case cases[] = {
        {"a chain of 10 references", [] { Reference_chain c(10, false); return From_variant(Ref(c.variables[0])); }, 0},
        {"a chain of 100000 references",
         [] { Reference_chain c(100000, false); return From_variant(Ref(c.variables[0])); }, Error_number::Type_mismatch},
        {"a reference to itself",
         [] { Reference_chain c(1, true); return From_variant(c.variables[0]); }, Error_number::Type_mismatch},
        {"a cycle of 3 references",
         [] { Reference_chain c(3, true); return From_variant(c.variables[0]); }, Error_number::Type_mismatch},
        {"arrays nested 10 deep", [] { Owned_variant a; a.value = Nested_arrays(10); return From_variant(a.value); }, 0},
        {"arrays nested 1000 deep",
         [] { Owned_variant a; a.value = Nested_arrays(1000); return From_variant(a.value); },
         Error_number::Type_mismatch},
        {"an array cell that refers to itself",
         [] { Self_referring_cell s; return From_variant(s.array.value); }, Error_number::Type_mismatch},
    };
    // The converted value is dropped; only whether and how the conversion failed is compared.
    for (const Case& c : cases) Check(Error_of(c.convert) == c.error, c.name);
}

// ---- Objects ---------------------------------------------------------------------------

// An object whose default member answers a value, or fails as a script object does.
class Value_object final : public IDispatch {
public:
    // Takes its own copy of the value, so the object does not depend on the caller's variant
    // staying alive.
    explicit Value_object(const VARIANT& value, bool failing = false) : failing_(failing) {
        VariantCopy(&value_.value, const_cast<VARIANT*>(&value));
    }
    // Answers for IUnknown and IDispatch only. A refusal also nulls the caller's pointer, as COM
    // requires, and a success hands out a counted reference.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
        if (id != IID_IUnknown && id != IID_IDispatch) {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        *object = this;
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    // The count is kept in a local because the object, and the member with it, may be gone after
    // the delete.
    ULONG STDMETHODCALLTYPE Release() override {
        ULONG left = --references_;
        if (left == 0) delete this;
        return left;
    }
    // No type information is offered, so a caller can reach the value only through Invoke.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
        *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    // No member has a name here; the value is reached by the fixed DISPID_VALUE.
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
        return DISP_E_UNKNOWNNAME;
    }
    // Only a property read of DISPID_VALUE is answered. Any other member, the enumerator
    // DISPID_NEWENUM included, is reported as not found. The flag is tested as a bit because
    // callers may combine it with DISPATCH_METHOD.
    HRESULT STDMETHODCALLTYPE Invoke(DISPID member, REFIID, LCID, WORD flags, DISPPARAMS*, VARIANT* result,
                                     EXCEPINFO* details, UINT*) override {
        if (member != DISPID_VALUE || !(flags & DISPATCH_PROPERTYGET)) return DISP_E_MEMBERNOTFOUND;
        if (!failing_) return VariantCopy(result, &value_.value);
        // The low word of the code is 0x0B, error number 11. DISP_E_EXCEPTION tells the caller to
        // look in the details, and the caller has to free the description.
        details->scode = static_cast<SCODE>(0x800A000B);
        details->bstrDescription = SysAllocString(L"no value today");
        return DISP_E_EXCEPTION;
    }

private:
    Owned_variant value_;
    bool failing_;
    // Starts at 1 for the creator. The count is a plain integer, so an object must stay on one
    // thread.
    ULONG references_ = 1;
};

// Takes over the caller's reference without adding one, so clearing the VARIANT releases it. A
// null pointer gives the object value Nothing.
VARIANT Object(IDispatch* object) {
    VARIANT v;
    VariantInit(&v);
    V_VT(&v) = VT_DISPATCH;
    V_DISPATCH(&v) = object;
    return v;
}

void Check_default_values() {
    VARIANT cells[] = {R8(98.5), I2(7), Bool(false), I2(7)};
    Owned_variant table;
    V_VT(&table.value) = VT_ARRAY | VT_VARIANT;
    V_ARRAY(&table.value) = Table(1, 4, cells);
    Owned_variant holder;
    // The new object starts with one reference, which holder takes over, so nothing else here has
    // to release it.
    holder.value = Object(new Value_object(table.value));
    Variant value = From_variant(holder.value);
    Check(value.Is_object(), "an object stays an object until it is resolved");
    // Resolve replaces the variable's content in place: the object before the call, the table from
    // its default member after it.
    Resolve(value);
    Check(value.Is_array() && value.array().rank() == 2 && value.array().at({1, 1}).r8() == 98.5,
          "resolved through its default member");

    Owned_variant back;
    Variant object = From_variant(holder.value);
    To_variant(object, back.value);
    Check(V_VT(&back.value) == VT_DISPATCH && V_DISPATCH(&back.value) == V_DISPATCH(&holder.value),
          "an object goes back as itself");
    Check(Error_of([&] { object.object().Elements(); }) == 438, "an object without an enumerator is no collection");

    Owned_variant failing;
    failing.value = Object(new Value_object(table.value, true));
    Variant broken = From_variant(failing.value);
    // Stays empty if Resolve does not throw, so a missing exception fails the comparison below as
    // well.
    std::string description;
    try {
        Resolve(broken);
    } catch (const Automation_error& error) {
        description = std::to_string(error.number()) + " " + error.what();
    }
    Check(description == "11 no value today", "the object's own error number and description: " + description);

    Owned_variant nothing;
    nothing.value = Object(nullptr);
    // Converting a null object pointer succeeds; only asking it for a value fails.
    Variant empty_object = From_variant(nothing.value);
    Check(Error_of([&] { Resolve(empty_object); }) == 91, "the object Nothing has no value");
}

// Calls a method by name and discards its result and error details, leaving only the status. The
// arguments are not cleared, so they must be values that own nothing, as the dates and integers
// passed here are, or stay the caller's to free.
HRESULT Call(IDispatch* object, const wchar_t* name, std::vector<VARIANT> args) {
    DISPID id = 0;
    LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
    HRESULT status = object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
    if (FAILED(status)) return status;
    // DISPPARAMS wants the last argument first, so {key, item} is passed as {item, key}.
    std::vector<VARIANT> reversed(args.rbegin(), args.rend());
    DISPPARAMS params{reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
    return object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr);
}

void Check_collection() {
    CLSID dictionary_class{};
    Com_ref<IDispatch> dictionary;
    // A missing dictionary class counts as a failed check instead of skipping the test unnoticed.
    if (FAILED(CLSIDFromProgID(L"Scripting.Dictionary", &dictionary_class)) ||
        FAILED(CoCreateInstance(dictionary_class, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, dictionary.out()))) {
        Check(false, "Scripting.Dictionary available");
        return;
    }
    Call(dictionary.get(), L"Add", {Date(2000, 12, 25), I2(1)});
    Call(dictionary.get(), L"Add", {Date(2000, 12, 26), I2(2)});
    Owned_variant holder;
    holder.value = Object(dictionary.get());
    // Object adds no reference of its own, so this one is for holder, while dictionary keeps the
    // reference it was created with.
    dictionary->AddRef();
    // A Scripting.Dictionary enumerates its keys, not its items, so the two dates are expected and
    // not 1 and 2.
    std::vector<Variant> keys = From_variant(holder.value).object().Elements();
    Check(keys.size() == 2 && keys[0].kind() == Kind::Date && keys[0].r8() == Serial(2000, 12, 25) &&
              keys[1].r8() == Serial(2000, 12, 26),
          "a collection enumerates its elements in order");
}

// ---- Writing back ----------------------------------------------------------------------

void Check_write_back() {
    // Starts as Null so that the False written into it cannot be mistaken for the initial content.
    VARIANT variable = Null();
    Write_back(Variant::Bool(false), Ref(variable));
    Check(Is_bool(variable, false), "into a variant variable");

    short number = 1;
    VARIANT to_number;
    V_VT(&to_number) = VT_BYREF | VT_I2;
    V_I2REF(&to_number) = &number;
    // 2.5 lies halfway between 2 and 3 and goes to the even 2; rounding halves up would give 3.
    Write_back(Variant::R8(2.5), to_number);
    Check(number == 2, "into a 16-bit variable, rounded half to even");
    Check(Error_of([&] { Write_back(Variant::String(u"abc"), to_number); }) == Error_number::Type_mismatch &&
              number == 2,
          "a value the variable's type cannot take fails and leaves it");

    BSTR text = SysAllocString(L"old");
    VARIANT to_text;
    V_VT(&to_text) = VT_BYREF | VT_BSTR;
    // The write goes through the address of text and may replace the string, so text is read again
    // afterwards and what it then holds is freed.
    V_BSTRREF(&to_text) = &text;
    Write_back(Variant::I2(5), to_text);
    Check(std::wstring(text) == L"5", "into a text variable");
    SysFreeString(text);

    SAFEARRAY* array = nullptr;
    VARIANT to_array;
    V_VT(&to_array) = VT_BYREF | VT_ARRAY | VT_VARIANT;
    // The variable starts without an array, so the write has to create one. The test owns the
    // variable and destroys the array at the end.
    V_ARRAYREF(&to_array) = &array;
    Write_back(Variant::Array(Make_table(2, 3)), to_array);
    LONG upper = 0;
    // Dimension 2 holds the columns, which count from 1, so three columns end at 3.
    Check(array && SafeArrayGetUBound(array, 2, &upper) == S_OK && upper == 3, "into an array variable");
    SafeArrayDestroy(array);
}

// Equality covers the kind as well as the number: 36951 as a double and as a date differ, and so
// do Null and False. The replay of recorded values would be meaningless under a looser comparison.
void Check_same_value() {
    Variant_array a = Make_table(2, 2);
    a.at({1, 1}) = Variant::R8(1.5);
    Variant_array b = a;
    Check(Same_value(Variant::Array(a), Variant::Array(b)), "equal tables");
    // Changes only the copy. A cell left as Make_table made it must differ from one holding a
    // stored 16-bit 0.
    b.at({2, 2}) = Variant::I2(0);
    Check(!Same_value(Variant::Array(a), Variant::Array(b)), "a changed cell");
    Check(!Same_value(Variant::R8(36951), Variant::Date(36951)), "a date is not a double");
    Check(!Same_value(Variant::Null(), Variant::Bool(false)), "a stored default");
}

// The two directions are not inverses for every status: DISP_E_TYPEMISMATCH becomes 13, but 13
// goes out as 0x800A000D. A status without a number of its own, such as E_FAIL, is kept as its
// integer value and survives both ways.
void Check_error_numbers() {
    Check(Error_number_of(static_cast<HRESULT>(0x800A0006)) == 6, "0x800A0006 is error 6");
    Check(Error_number_of(DISP_E_TYPEMISMATCH) == 13 && Error_number_of(DISP_E_OVERFLOW) == 6 &&
              Error_number_of(DISP_E_DIVBYZERO) == 11 && Error_number_of(DISP_E_BADINDEX) == 9,
          "platform statuses map to error numbers");
    Check(Error_number_of(E_FAIL) == static_cast<int>(E_FAIL), "other statuses travel as themselves");
    // 13 is 0x0D and 449 is 0x1C1, each added to 0x800A0000.
    Check(Status_of(13) == static_cast<HRESULT>(0x800A000D) && Status_of(449) == static_cast<HRESULT>(0x800A01C1) &&
              Status_of(static_cast<int>(E_FAIL)) == E_FAIL,
          "error numbers travel as 0x800A0000 + N");
}

// The expectations hold only under an English (United States) user locale: the comma groups
// digits, so "1,5" reads as 15, and the month comes first, so 3/1/2001 is 1 March. Text that
// cannot be read gives an empty result, not an exception.
void Check_text_services() {
    Install_platform_services();
    auto number = Platform().text_to_number;
    auto date = Platform().text_to_date;
    Check(number(u"1.5") == 1.5 && number(u"1,5") == 15 && !number(u"abc"), "numbers under the English locale");
    Check(date(u"2001-03-01") == Serial(2001, 3, 1) && date(u"3/1/2001") == Serial(2001, 3, 1) && !date(u"abc"),
          "dates under the English locale");
}

}  // namespace

// COM is started first because the dictionary test creates an object. Each test keeps its objects
// in its own scope, so they are released before CoUninitialize. The result of Report becomes the
// exit code.
int main() {
    CoInitialize(nullptr);
    Check_scalars();
    Check_three_dimensions();
    Check_typed_arrays();
    Check_empty_arrays();
    Check_nesting();
    Check_default_values();
    Check_collection();
    Check_write_back();
    Check_same_value();
    Check_error_numbers();
    Check_text_services();
    CoUninitialize();
    return Report();
}
