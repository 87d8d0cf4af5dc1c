// A compiled automation client of the registered server: the type library against
// the dispatch table, calls through the interface's table of functions and through
// IDispatch::Invoke by dispatch id with named arguments, error details, two
// instances, the class object, the module's exports and version resource, and
// unloading once everything is released.
#include <windows.h>
#include <initguid.h>

#include "type_library_check.h"

#include <functional>
#include <vector>

#include "conversion.h"

using namespace fendrel;

namespace {

// ---- The type library --------------------------------------------------------------

void Check_registered_type_library() {
    // Asks for version 1.0 through the registry, so this depends on the server being registered.
    // Without a library there is nothing to compare, and one failure is recorded.
    Com_ref<ITypeLib> library;
    if (FAILED(LoadRegTypeLib(LIBID_dremvale, 1, 0, 0x0409, reinterpret_cast<ITypeLib**>(library.out())))) {
        Check(false, "type library registered");
        return;
    }
    Check_type_library(library.get(), SYS_WIN64);
}

// ---- Calls through the table of functions -----------------------------------------

void Check_early_bound(_fendrel* server) {
    // The later date goes first. From 1 February to 1 March 2001 is 28 days, as 2001 is no leap
    // year, and the answer must be a 16-bit integer.
    Owned_variant d2, d1, code, result;
    d2.value = Date(2001, 3, 1);
    d1.value = Date(2001, 2, 1);
    code.value = I2(2);
    Check(server->KXNumber_of_days(&d2.value, &d1.value, &code.value, &result.value) == S_OK &&
              Is_i2(result.value, 28),
          "early bound KXNumber_of_days: " + Shown(result.value));

    // Three months give 0.25 under code 2, a value a float holds exactly, so equality is a fair
    // test. The three null pointers show that optional arguments may also be omitted that way,
    // besides passing Missing().
    Owned_variant april, january, fraction;
    april.value = Date(2001, 4, 1);
    january.value = Date(2001, 1, 1);
    Check(server->KXDay_count_fraction(&april.value, &january.value, &code.value, nullptr, nullptr, nullptr,
                                       &fraction.value) == S_OK &&
              Is_r4(fraction.value, 0.25f),
          "early bound KXDay_count_fraction: " + Shown(fraction.value));

    // Defaults land in the caller's variables: a Null end_of_m and omitted eom_con
    // and cal_con hold False, "same" and 0 afterwards.
    Owned_variant start, imm, end_of_m, eom_con, cal_con, moved;
    start.value = Date(1999, 1, 31);
    imm.value = Bool(false);
    end_of_m.value = Null();
    eom_con.value = Missing();
    cal_con.value = Missing();
    // This parameter is a pointer to a plain short, not to a variant like its neighbours.
    short months = 1;
    HRESULT status = server->KXAddmonth(&start.value, &months, &imm.value, &end_of_m.value, &eom_con.value,
                                        &cal_con.value, &moved.value);
    // With end_of_m taken as False the answer is 27 February. Check_named_arguments passes True
    // for the same start date and gets the 28th.
    Check(status == S_OK && Is_date(moved.value, 1999, 2, 27), "early bound KXAddmonth: " + Shown(moved.value));
    Check(Is_bool(end_of_m.value, false) && Is_text(eom_con.value, L"same") && Is_i2(cal_con.value, 0),
          "KXAddmonth stored its defaults into the caller's variables");

    Owned_variant btype, rate, cpy, table;
    btype.value = I2(1);
    rate.value = I2(5);
    cpy.value = I2(2);
    // Every omitted by-reference argument gets its own variable, since the server can store a
    // default in it, as KXAddmonth does above. A shared variable could carry one parameter's
    // default into another.
    std::vector<Owned_variant> rest(25);
    for (auto& v : rest) v.value = Missing();
    // The settlement date is passed by address but the second date by value, as the interface
    // declares them.
    DATE settlement = Serial(2001, 3, 1);
    status = server->Cashflow(&settlement, Serial(2005, 6, 15), &btype.value, &rate.value, Missing(), Missing(),
                              &rest[0].value, &rest[1].value, &cpy.value, &rest[2].value, &rest[3].value,
                              &rest[4].value, &rest[5].value, &rest[6].value, &rest[7].value, &rest[8].value,
                              &rest[9].value, &rest[10].value, &rest[11].value, &rest[12].value, &rest[13].value,
                              &rest[14].value, &rest[15].value, &rest[16].value, &rest[17].value, &rest[18].value,
                              &rest[19].value, &rest[20].value, &rest[21].value, &table.value);
    Check(status == S_OK && V_VT(&table.value) == (VT_ARRAY | VT_VARIANT), "early bound Cashflow gives an array");
    // V_ARRAY of any other type would read unrelated bits of the union as an array pointer, so the
    // cell checks stop here.
    if (V_VT(&table.value) != (VT_ARRAY | VT_VARIANT)) return;
    SAFEARRAY* cells = V_ARRAY(&table.value);
    LONG lower1 = 0, upper1 = 0, lower2 = 0, upper2 = 0;
    SafeArrayGetLBound(cells, 1, &lower1);
    SafeArrayGetUBound(cells, 1, &upper1);
    SafeArrayGetLBound(cells, 2, &lower2);
    SafeArrayGetUBound(cells, 2, &upper2);
    // Ten rows are the settlement date plus nine half-yearly dates: 15 June and 15 December of
    // 2001 to 2004, then 15 June 2005. The bounds start at 0 above, so a failed query cannot pass
    // as a lower bound of 1.
    Check(SafeArrayGetDim(cells) == 2 && lower1 == 1 && upper1 == 10 && lower2 == 1 && upper2 == 3,
          "Cashflow table of 10 rows and 3 columns, bounds from 1");
    Owned_variant first_date, first_redemption, last_redemption, last_date;
    Cell(cells, 1, 1, first_date);
    Cell(cells, 1, 2, first_redemption);
    Cell(cells, 10, 2, last_redemption);
    Cell(cells, 10, 1, last_date);
    // The first row is the settlement date with no redemption; the last is the final date with a
    // redemption of 100 as a double.
    Check(Is_date(first_date.value, 2001, 3, 1) && V_VT(&first_redemption.value) == VT_EMPTY &&
              Is_r8(last_redemption.value, 100) && Is_date(last_date.value, 2005, 6, 15),
          "Cashflow cells (1,1), (1,2), (10,1), (10,2)");
}

// A call through the interface returns the error code itself and leaves the details in the
// thread's error object. Invoke instead returns DISP_E_EXCEPTION and puts the code in EXCEPINFO,
// which Check_dispatch_failures covers.
void Check_early_bound_error(_fendrel* server) {
    Owned_variant d2, d1, code, result;
    d2.value = Text(L"no date");
    d1.value = Date(2001, 2, 1);
    code.value = I2(0);
    HRESULT status = server->KXNumber_of_days(&d2.value, &d1.value, &code.value, &result.value);
    Check(status == static_cast<HRESULT>(0x800A000D), "early bound failure returns 0x800A000D");
    Check(V_VT(&result.value) == VT_EMPTY, "a failed call gives no result");
    Com_ref<ISupportErrorInfo> support;
    server->QueryInterface(IID_ISupportErrorInfo, support.out());
    Check(support.get() && support->InterfaceSupportsErrorInfo(IID__fendrel) == S_OK, "ISupportErrorInfo");
    // GetErrorInfo hands over the current thread's error object and clears it, so it can be
    // fetched once, and only on the thread that made the failing call.
    Com_ref<IErrorInfo> info;
    Check(GetErrorInfo(0, reinterpret_cast<IErrorInfo**>(info.out())) == S_OK && info.get(), "error info is set");
    if (!info.get()) return;
    // Both strings belong to the caller after the getters return. They start as null, which Narrow
    // and SysFreeString both accept.
    BSTR description = nullptr, source = nullptr;
    info->GetDescription(&description);
    info->GetSource(&source);
    Check(Narrow(description) == "Type mismatch" && Narrow(source) == "dremvale.fendrel",
          "error info: " + Narrow(description) + " from " + Narrow(source));
    SysFreeString(description);
    SysFreeString(source);
}

// ---- Calls through IDispatch::Invoke -------------------------------------------------

struct Named {
    // Zero-based position of the parameter; end_of_m of KXAddmonth is 3, the same number
    // GetIDsOfNames returns for it.
    DISPID id;
    // A plain VARIANT copy that frees nothing. Whoever supplied a string or a reference keeps it
    // alive for the call.
    VARIANT value;
};

// Positional arguments in parameter order, named ones by parameter position.
HRESULT Invoke_by_id(IDispatch* server, DISPID member, const std::vector<VARIANT>& positional,
                     const std::vector<Named>& named, Owned_variant& result, EXCEPINFO& details) {
    // Invoke expects the named values first, matched one to one with their ids, and then the
    // positional values from last to first. Positional A, B, C with named 3 and 4 become [n3, n4,
    // C, B, A], with 5 arguments of which 2 are named. The copies are shallow and are not cleared
    // here, so ownership stays with the caller.
    std::vector<VARIANT> args;
    std::vector<DISPID> ids;
    for (const Named& n : named) {
        args.push_back(n.value);
        ids.push_back(n.id);
    }
    for (auto it = positional.rbegin(); it != positional.rend(); ++it) args.push_back(*it);
    DISPPARAMS params{args.data(), ids.data(), static_cast<UINT>(args.size()), static_cast<UINT>(ids.size())};
    // Wipes the pointers left by an earlier call without freeing them. A caller that reuses the
    // structure must therefore free its strings before calling again.
    details = EXCEPINFO{};
    return server->Invoke(member, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, &result.value, &details,
                          nullptr);
}

void Check_names(IDispatch* server) {
    // The first name is the method and the rest are its parameters, whose ids are zero-based
    // positions. The odd casing is deliberate input: lookup must ignore case.
    const wchar_t* names[] = {L"kxaddmonth", L"END_OF_M", L"Eom_Con"};
    DISPID ids[3] = {};
    HRESULT status = server->GetIDsOfNames(IID_NULL, const_cast<LPOLESTR*>(names), 3, LOCALE_USER_DEFAULT, ids);
    Check(status == S_OK && ids[0] == 0x60030004 && ids[1] == 3 && ids[2] == 4,
          "GetIDsOfNames: method and parameter names, any case");
    const wchar_t* unknown[] = {L"KXAddmonth", L"no_such_parameter"};
    status = server->GetIDsOfNames(IID_NULL, const_cast<LPOLESTR*>(unknown), 2, LOCALE_USER_DEFAULT, ids);
    // One unknown parameter fails the whole lookup even though the method name is valid, and its
    // slot receives DISPID_UNKNOWN.
    Check(status == DISP_E_UNKNOWNNAME && ids[1] == DISPID_UNKNOWN, "GetIDsOfNames: unknown parameter name");
}

void Check_named_arguments(IDispatch* server) {
    EXCEPINFO details{};
    Owned_variant end_of_m, eom, moved;
    end_of_m.value = Null();
    eom.value = Text(L"eom");
    // Mixes passing styles: end_of_m goes by reference so that the stored default can be observed,
    // while eom lends its string by value. Both variables stay owned here, and eom is used again
    // in the next call.
    HRESULT status = Invoke_by_id(server, 0x60030004, {Date(1999, 1, 31), I2(1), Bool(false)},
                                  {{3, Ref(end_of_m.value)}, {4, eom.value}, {5, I2(2)}}, moved, details);
    Check(status == S_OK && Is_date(moved.value, 1999, 2, 27), "named arguments: " + Shown(moved.value));
    Check(Is_bool(end_of_m.value, false), "a Null variable passed by reference holds False afterwards");

    Owned_variant again;
    // The ids now run downwards, so the server must match each value by id and not by place.
    // End_of_m is True this time, which moves the answer from the 27th to the 28th.
    status = Invoke_by_id(server, 0x60030004, {Date(1999, 1, 31), I2(1), Bool(false)},
                          {{5, I2(2)}, {4, eom.value}, {3, Bool(true)}}, again, details);
    Check(status == S_OK && Is_date(again.value, 1999, 2, 28), "named arguments in any order: " + Shown(again.value));

    Owned_variant days;
    // No positional arguments at all. Id 0 is the later date, so this is the same 28-day question
    // as in Check_early_bound.
    status = Invoke_by_id(server, 0x60030005, {}, {{2, I2(2)}, {1, Date(2001, 2, 1)}, {0, Date(2001, 3, 1)}}, days,
                          details);
    Check(status == S_OK && Is_i2(days.value, 28), "named arguments only: " + Shown(days.value));
}

void Check_dispatch_failures(IDispatch* server) {
    EXCEPINFO details{};
    Owned_variant result;
    Owned_variant text;
    text.value = Text(L"no date");
    HRESULT status = Invoke_by_id(server, 0x60030005, {text.value, Date(2001, 2, 1), I2(0)}, {}, result, details);
    // EXCEPINFO carries either wCode or scode, so wCode must be 0 when scode is filled. The
    // failing text is the same as in Check_early_bound_error, and so is the resulting code.
    Check(status == DISP_E_EXCEPTION && details.scode == static_cast<SCODE>(0x800A000D) && details.wCode == 0 &&
              Narrow(details.bstrDescription) == "Type mismatch",
          "a failure fills EXCEPINFO with 0x800A0000 + 13 and its description");
    SysFreeString(details.bstrSource);
    SysFreeString(details.bstrDescription);

    status = Invoke_by_id(server, 0x60030005, {Date(2001, 3, 1)}, {}, result, details);
    // 449 is 0x1C1, added to 0x800A0000. Leaving out a required argument is thus reported as an
    // exception by the method, not as a bad parameter count.
    Check(status == DISP_E_EXCEPTION && details.scode == static_cast<SCODE>(0x800A01C1),
          "an omitted required argument fails with 449");
    SysFreeString(details.bstrSource);
    SysFreeString(details.bstrDescription);

    // The next three calls are refused by the status alone, with no exception details expected, so
    // there are no strings to free.
    status = Invoke_by_id(server, 0x60030005, {I2(1), I2(2), I2(3), I2(4)}, {}, result, details);
    Check(status == DISP_E_BADPARAMCOUNT, "too many arguments");
    // KXNumber_of_days has parameters 0 to 2, so id 9 matches none of them.
    status = Invoke_by_id(server, 0x60030005, {I2(1)}, {{9, I2(2)}}, result, details);
    Check(status == DISP_E_PARAMNOTFOUND, "a named argument that is no parameter");
    // The ids in Dispatch_cases end at 0x60030008; this is the first one past them.
    status = Invoke_by_id(server, 0x60030009, {}, {}, result, details);
    Check(status == DISP_E_MEMBERNOTFOUND, "an unknown dispatch id");

    // An array cell that refers to itself fails the call; the client goes on.
    SAFEARRAYBOUND one{1, 0};
    Owned_variant cyclic;
    V_VT(&cyclic.value) = VT_ARRAY | VT_VARIANT;
    V_ARRAY(&cyclic.value) = SafeArrayCreate(VT_VARIANT, 1, &one);
    // Takes the cell's address inside the array's own storage, so that the stored reference points
    // back at the very cell holding it. Following such a chain without a limit would never end.
    // Destroying the array does end, because clearing a by-reference variant does not follow the
    // reference.
    auto* cell = static_cast<VARIANT*>(V_ARRAY(&cyclic.value)->pvData);
    *cell = Ref(*cell);
    status = Invoke_by_id(server, 0x60030008, {cyclic.value, I2(1), I2(0)}, {}, result, details);
    Check(status == DISP_E_EXCEPTION && details.scode == static_cast<SCODE>(0x800A000D),
          "an array cell that refers to itself fails with 13");
    SysFreeString(details.bstrSource);
    SysFreeString(details.bstrDescription);
}

// The nine methods by dispatch id, in slot order, each with arguments whose answer is
// known.
struct Dispatch_case {
    DISPID id;
    // Builds the arguments anew for each call, as every case runs once per instance.
    std::function<std::vector<VARIANT>()> arguments;
    // Shared by both calls of a case, so it should hold plain values and no references the server
    // could write to.
    std::vector<Named> named;
    // Tests type as well as value, through the Is_ functions or the array checks.
    std::function<bool(const VARIANT&)> expected;
};

// The returned cases borrow their input: one lambda holds cash_flows by reference, and the arrays
// are only wrapped. All three must outlive the vector, and the caller destroys the arrays.
std::vector<Dispatch_case> Dispatch_cases(const VARIANT& cash_flows, SAFEARRAY* request, SAFEARRAY* no_holidays) {
    // A non-owning wrapper: type and pointer are set by hand and it is never cleared, which would
    // destroy the caller's array.
    VARIANT request_row;
    V_VT(&request_row) = VT_ARRAY | VT_VARIANT;
    V_ARRAY(&request_row) = request;
    VARIANT holidays;
    V_VT(&holidays) = VT_ARRAY | VT_VARIANT;
    V_ARRAY(&holidays) = no_holidays;
    // Only the row count is tested; Check_early_bound looks at the cells of the same table.
    auto table_of_ten_rows = [](const VARIANT& v) {
        LONG upper = 0;
        return V_VT(&v) == (VT_ARRAY | VT_VARIANT) && SUCCEEDED(SafeArrayGetUBound(V_ARRAY(&v), 1, &upper)) &&
               upper == 10;
    };
    // Expects a one-dimensional array. The type and dimension are tested first because the element
    // reads take a single index.
    auto key_figures = [](const VARIANT& v) {
        if (V_VT(&v) != (VT_ARRAY | VT_VARIANT) || SafeArrayGetDim(V_ARRAY(&v)) != 1) return false;
        Owned_variant first, second;
        LONG one = 1, two = 2;
        SafeArrayGetElement(V_ARRAY(&v), &one, &first.value);
        SafeArrayGetElement(V_ARRAY(&v), &two, &second.value);
        return Is_r8(first.value, 12.5) && Is_r8(second.value, 80);
    };
    // Some answers can be worked by hand. Half-yearly dates counted from 15 June 2005 put 15
    // January 2001 between 15 December 2000 and 15 June 2001. Code 3 divides the 90 actual days
    // from 1 January to 1 April by 365. For the last case, 400 days under code 0 act as a 360-day
    // year, a 30-day month and 10 days, so 15 January 1999 leads to 25 February 2000.
    return {
        {0x60030000, [] { return std::vector<VARIANT>{Date(2001, 3, 1), Date(2005, 6, 15), I2(1), I2(5)}; },
         {{8, I2(2)}}, table_of_ten_rows},
        {0x60030001, [] { return std::vector<VARIANT>{Date(2001, 1, 15), Date(2005, 6, 15), I2(2), Bool(false)}; },
         {}, [](const VARIANT& v) { return Is_date(v, 2001, 6, 15); }},
        {0x60030002, [] { return std::vector<VARIANT>{Date(2001, 1, 15), Date(2005, 6, 15), I2(2), Bool(false)}; },
         {}, [](const VARIANT& v) { return Is_date(v, 2000, 12, 15); }},
        {0x60030003, [] { return std::vector<VARIANT>{Date(2001, 4, 1), Date(2001, 1, 1), I2(3)}; }, {},
         [](const VARIANT& v) { return Is_r4(v, 90.0f / 365.0f); }},
        {0x60030004, [] { return std::vector<VARIANT>{Date(1999, 1, 31), I2(1), Bool(false)}; }, {},
         [](const VARIANT& v) { return Is_date(v, 1999, 2, 27); }},
        {0x60030005, [] { return std::vector<VARIANT>{Date(2001, 3, 1), Date(2001, 2, 1), I2(2)}; }, {},
         [](const VARIANT& v) { return Is_i2(v, 28); }},
        {0x60030006,
         [holidays] {
             // 27 March 1999 is a Saturday, and with both holiday lists empty the expected answer
             // is the Friday before. The lambda copies the wrapper, not the array behind it.
             return std::vector<VARIANT>{Date(1999, 3, 27), Bool(true), I2(0), I2(0), I2(2), holidays, holidays};
         },
         {}, [](const VARIANT& v) { return Is_date(v, 1999, 3, 26); }},
        {0x60030007, [&cash_flows, request_row] { return std::vector<VARIANT>{cash_flows, I2(100), request_row}; },
         {{4, I2(2)}, {3, I2(0)}}, key_figures},
        {0x60030008, [] { return std::vector<VARIANT>{Date(1999, 1, 15), I2(400), I2(0)}; }, {},
         [](const VARIANT& v) { return Is_date(v, 2000, 2, 25); }},
    };
}

// Both instances answer every method, in alternating order, with the expected and
// identical results.
void Check_two_instances(IDispatch* a, IDispatch* b) {
    Owned_variant cash_flows;
    EXCEPINFO details{};
    // Runs first because the resulting table is the input of case 0x60030007. Both instances later
    // receive this one table, so a difference between them cannot come from the input.
    Invoke_by_id(a, 0x60030000, {Date(2001, 3, 1), Date(2005, 6, 15), I2(1), I2(5)}, {{8, I2(2)}}, cash_flows,
                 details);
    VARIANT request_cells[] = {I2(80), I2(7), Bool(false), I2(4), I2(7)};
    SAFEARRAY* request = Table(1, 5, request_cells);
    // Zero elements: a valid array that lists no holidays, as opposed to an omitted argument.
    SAFEARRAYBOUND empty{0, 0};
    SAFEARRAY* no_holidays = SafeArrayCreate(VT_VARIANT, 1, &empty);
    bool first_a = true;
    for (const Dispatch_case& c : Dispatch_cases(cash_flows.value, request, no_holidays)) {
        Owned_variant from_a, from_b;
        // The instance that answers first changes with every case: a then b, next b then a. State
        // shared between instances or left over from a call would then be more likely to show.
        IDispatch* one = first_a ? a : b;
        IDispatch* other = first_a ? b : a;
        // Results are filed by instance, not by call order, so from_a always holds what a
        // returned.
        HRESULT status_one = Invoke_by_id(one, c.id, c.arguments(), c.named, first_a ? from_a : from_b, details);
        HRESULT status_other = Invoke_by_id(other, c.id, c.arguments(), c.named, first_a ? from_b : from_a, details);
        char id[16];
        std::snprintf(id, sizeof id, "0x%08lX", static_cast<unsigned long>(c.id));
        Check(status_one == S_OK && status_other == S_OK && c.expected(from_a.value),
              std::string("dispatch id ") + id + ": " + Shown(from_a.value));
        // Only a's result is compared with the known answer above. This equality extends that
        // answer to b.
        Check(Same_value(From_variant(from_a.value), From_variant(from_b.value)),
              std::string("two instances agree on ") + id);
        first_a = !first_a;
    }
    // Safe only after the loop, because the cases wrap these arrays until the vector is gone.
    SafeArrayDestroy(request);
    SafeArrayDestroy(no_holidays);
}

// ---- Across apartments ----------------------------------------------------------------

// A client in the multithreaded apartment gets the apartment-threaded object through
// the standard automation marshaller, which reads the registered type library.
DWORD WINAPI Multithreaded_client(void*) {
    // Each thread must enter COM itself; the apartment chosen by main does not apply here.
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    {
        // The inner block ends before CoUninitialize, so the interface is released while COM is
        // still running on this thread.
        Com_ref<_fendrel> server;
        HRESULT status = CoCreateInstance(CLSID_fendrel, nullptr, CLSCTX_INPROC_SERVER, IID__fendrel, server.out());
        Check(status == S_OK, "created from the multithreaded apartment: " + std::to_string(static_cast<unsigned long>(status)));
        if (server.get()) {
            Owned_variant start, imm, end_of_m, eom_con, cal_con, moved;
            start.value = Date(1999, 1, 31);
            imm.value = Bool(false);
            end_of_m.value = Null();
            eom_con.value = Missing();
            cal_con.value = Missing();
            short months = 1;
            status = server->KXAddmonth(&start.value, &months, &imm.value, &end_of_m.value, &eom_con.value,
                                        &cal_con.value, &moved.value);
            // The default must travel back through the proxy: end_of_m belongs to this thread, yet
            // it has to read False after the call. That works only if the type library describes
            // the parameter as written back.
            Check(status == S_OK && Is_date(moved.value, 1999, 2, 27) && Is_bool(end_of_m.value, false),
                  "a marshalled call with write-back: " + Shown(moved.value) + ", " + Shown(end_of_m.value));
            Owned_variant text, d1, code, result;
            text.value = Text(L"no date");
            d1.value = Date(2001, 2, 1);
            code.value = I2(0);
            status = server->KXNumber_of_days(&text.value, &d1.value, &code.value, &result.value);
            // A failure HRESULT has to cross the apartment boundary unchanged, giving the same
            // code as the direct call in Check_early_bound_error.
            Check(status == static_cast<HRESULT>(0x800A000D), "a marshalled failure keeps its status");
        }
    }
    CoUninitialize();
    return 0;
}

void Check_marshalled() {
    HANDLE thread = CreateThread(nullptr, 0, Multithreaded_client, nullptr, 0, nullptr);
    // This thread is a single-threaded apartment, and COM delivers calls to objects living in one
    // as window messages. A plain wait on the thread handle would leave such calls hanging. The
    // result WAIT_OBJECT_0 + 1 means messages are waiting; the loop ends when the thread finishes
    // or one wait lasts 60 seconds.
    while (MsgWaitForMultipleObjects(1, &thread, FALSE, 60000, QS_ALLINPUT) == WAIT_OBJECT_0 + 1) {
        // The queue is emptied before waiting again, because the wait reacts to newly arrived
        // input and may ignore messages already seen.
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    }
    CloseHandle(thread);
}

// ---- The module ------------------------------------------------------------------------

using Can_unload = HRESULT(STDAPICALLTYPE*)();
using Get_class_object = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);

// Reads the export directory from the loaded image. The module handle is the base address, and the
// offsets in the headers are relative to it once the file is mapped, so they are simply added.
std::vector<std::string> Exported_names(HMODULE module) {
    auto* base = reinterpret_cast<const BYTE*>(module);
    auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& directory = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    auto* exports = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + directory.VirtualAddress);
    auto* names = reinterpret_cast<const DWORD*>(base + exports->AddressOfNames);
    std::vector<std::string> result;
    for (DWORD i = 0; i < exports->NumberOfNames; ++i) result.emplace_back(reinterpret_cast<const char*>(base + names[i]));
    // An export by ordinal alone raises only the function count and would be absent from the
    // returned list, so the list by itself could not reveal it.
    Check(exports->NumberOfFunctions == exports->NumberOfNames, "every export has a name");
    return result;
}

// The path names the string block for language 0409 and code page 04B0, which is Unicode. A
// missing entry yields "(absent)", so that callers can tell it from one that is present but empty.
std::wstring Version_text(const std::vector<BYTE>& block, const wchar_t* name) {
    std::wstring path = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
    void* value = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(block.data(), path.c_str(), &value, &length)) return L"(absent)";
    return length ? std::wstring(static_cast<const wchar_t*>(value)) : std::wstring();
}

void Check_module(HMODULE module) {
    // This is a vector comparison, so order counts. The name table is sorted, as the loader
    // searches it by bisection, and the expected list must follow the same order.
    Check(Exported_names(module) == Server_exports, "the four exports and nothing else");

    wchar_t path[MAX_PATH];
    GetModuleFileNameW(module, path, MAX_PATH);
    DWORD handle = 0;
    // The size is 0 when the module has no version resource. The block is then empty, and the
    // check fails without trying to read it.
    std::vector<BYTE> block(GetFileVersionInfoSizeW(path, &handle));
    Check(!block.empty() && GetFileVersionInfoW(path, 0, static_cast<DWORD>(block.size()), block.data()),
          "version resource present");
    if (block.empty()) return;
    // Points into the block and is not freed separately. The path "\\" selects the fixed,
    // language-independent part.
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length);
    // Each pair of fields packs four 16-bit numbers: 0x00010000 is major 1, minor 0, and the zero
    // low half adds .0.0. The text entries below are separate data and read 1.00.
    Check(fixed && fixed->dwFileVersionMS == 0x00010000 && fixed->dwFileVersionLS == 0 &&
              fixed->dwProductVersionMS == 0x00010000 && fixed->dwProductVersionLS == 0,
          "file and product version 1.0.0.0");
    Check(Version_text(block, L"FileVersion") == L"1.00" && Version_text(block, L"ProductVersion") == L"1.00",
          "version texts 1.00");
    Check(Version_text(block, L"ProductName") == L"fendrel" && Version_text(block, L"InternalName") == L"fendrel" &&
              Version_text(block, L"OriginalFilename") == L"fendrel.dll",
          "product name, internal name and file name");
    // Passes only if the entry exists with no text; a missing one would come back as "(absent)".
    Check(Version_text(block, L"OLESelfRegister").empty(), "the empty OLESelfRegister entry");
}

// Calls the module's entry points directly, without COM's activation in between. It needs every
// earlier instance released, since the first unload check expects S_OK.
void Check_class_object(HMODULE module) {
    auto can_unload = reinterpret_cast<Can_unload>(reinterpret_cast<void*>(GetProcAddress(module, "DllCanUnloadNow")));
    auto get_class_object =
        reinterpret_cast<Get_class_object>(reinterpret_cast<void*>(GetProcAddress(module, "DllGetClassObject")));
    Com_ref<IClassFactory> factory;
    Check(get_class_object(CLSID_fendrel, IID_IClassFactory, factory.out()) == S_OK, "class object of fendrel");
    void* other = nullptr;
    // An interface id serves as a well-formed identifier that is no class. The output pointer must
    // stay null on refusal.
    Check(get_class_object(IID__fendrel, IID_IClassFactory, &other) == CLASS_E_CLASSNOTAVAILABLE && !other,
          "any other class is refused with CLASS_E_CLASSNOTAVAILABLE");
    // The factory is still held here and during the later checks, so a reference to the class
    // object alone must not keep the module.
    Check(can_unload() == S_OK, "no instance, no lock: may unload");
    factory->LockServer(TRUE);
    Check(can_unload() == S_FALSE, "a lock keeps the module");
    factory->LockServer(FALSE);
    Check(can_unload() == S_OK, "lock released: may unload");
    Com_ref<IUnknown> aggregated;
    // The factory stands in as an outer object merely to be non-null. IID_IUnknown is requested
    // because aggregation permits no other interface, so the refusal cannot be blamed on the
    // requested id.
    Check(factory->CreateInstance(reinterpret_cast<IUnknown*>(factory.get()), IID_IUnknown, aggregated.out()) ==
              CLASS_E_NOAGGREGATION,
          "no aggregation");
    {
        // The block releases the instance before the last unload check, which tests that the count
        // drops back to zero.
        Com_ref<_fendrel> instance;
        factory->CreateInstance(nullptr, IID__fendrel, instance.out());
        Check(instance.get() && can_unload() == S_FALSE, "an instance keeps the module");
    }
    Check(can_unload() == S_OK, "instance released: may unload");
}

void Run() {
    Check_registered_type_library();
    CLSID from_prog_id{};
    Check(CLSIDFromProgID(L"dremvale.fendrel", &from_prog_id) == S_OK && from_prog_id == CLSID_fendrel,
          "programmatic identifier dremvale.fendrel");
    // Declared outside the block because the module checks at the end use it after both instances
    // are gone.
    HMODULE module = nullptr;
    {
        Com_ref<_fendrel> a, b;
        Check(CoCreateInstance(CLSID_fendrel, nullptr, CLSCTX_INPROC_SERVER, IID__fendrel, a.out()) == S_OK &&
                  CoCreateInstance(CLSID_fendrel, nullptr, CLSCTX_INPROC_SERVER, IID__fendrel, b.out()) == S_OK,
              "two instances created");
        if (!a.get() || !b.get()) return;
        // Finds the module by name, which works only once an instance has loaded it. Pinning keeps
        // it mapped until the process ends, so the handle and any function addresses stay valid
        // after the instances are released.
        GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_PIN, L"fendrel.dll", &module);
        auto can_unload =
            reinterpret_cast<Can_unload>(reinterpret_cast<void*>(GetProcAddress(module, "DllCanUnloadNow")));
        Check(can_unload() == S_FALSE, "live instances keep the module");
        Check_early_bound(a.get());
        Check_early_bound_error(b.get());
        Check_names(a.get());
        Check_named_arguments(b.get());
        Check_dispatch_failures(a.get());
        Check_two_instances(a.get(), b.get());
    }
    // Placed after the block so that a and b are released first. The worker thread also releases
    // its own object before Check_class_object expects a module that may unload.
    Check_marshalled();
    Check_class_object(module);
    Check_module(module);
}

}  // namespace

int main() {
    // Puts this thread into a single-threaded apartment, which Check_marshalled relies on. The
    // work sits in Run so that its local interface references are gone before CoUninitialize.
    CoInitialize(nullptr);
    Run();
    CoUninitialize();
    return Report();
}
