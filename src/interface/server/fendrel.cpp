/*
 * Forwards the two day-count methods to FuncLib and ends the other calls with an automation error.
 * The forwarders pass their arguments on by reference in the same order and return the result
 * unchanged. The remaining methods go straight to one local helper that throws, so they read none
 * of their arguments and return no value.
 */
#include "interface/server/fendrel.h"

#include "daycount/daycount.h"

namespace {

// Methods whose computation is still to come fail clearly instead of answering.
[[noreturn]] void Not_implemented(const char* method) {
    constexpr int Action_not_supported = 445;
    // The std::string makes + join text, since two character pointers can't be added; Cashflow
    // gives "Cashflow is not implemented yet".
    throw Automation_error(Action_not_supported, std::string(method) + " is not implemented yet");
}

}  // namespace

Variant fendrel::Cashflow(Variant&, Variant, Variant&, Variant&, Variant, Variant, Variant&, Variant&, Variant&,
                          Variant&, Variant&, Variant&, Variant&, Variant&, Variant&, Variant&, Variant&, Variant&,
                          Variant&, Variant&, Variant&, Variant&, Variant&, Variant&, Variant&, Variant&, Variant&,
                          Variant&, Variant&) {
    // No return statement is needed after this call because the helper is [[noreturn]].
    Not_implemented("Cashflow");
}

Variant fendrel::KXNext_pay_date(Variant&, Variant&, Variant&, Variant&, Variant&, Variant&, Variant&) {
    Not_implemented("KXNext_pay_date");
}

Variant fendrel::KXPrevious_pay_date(Variant&, Variant&, Variant&, Variant&, Variant&, Variant&, Variant&) {
    Not_implemented("KXPrevious_pay_date");
}

Variant fendrel::KXDay_count_fraction(Variant& d2, Variant& d1, Variant& cal_con, Variant& ppd, Variant& npd,
                                      Variant& cpy) {
    // The end date goes first, as where the key-ratio engine passes the last payment date before
    // the settlement date.
    return FuncLib::Day_count_fraction(d2, d1, cal_con, ppd, npd, cpy);
}

Variant fendrel::KXAddmonth(Variant&, Variant&, Variant&, Variant&, Variant&, Variant&) {
    Not_implemented("KXAddmonth");
}

Variant fendrel::KXNumber_of_days(Variant& d2, Variant& d1, Variant& cal_con) {
    return FuncLib::Number_of_days(d2, d1, cal_con);
}

Variant fendrel::KXBusiness_day(Variant&, Variant&, Variant&, Variant&, Variant&, Variant&, Variant&) {
    Not_implemented("KXBusiness_day");
}

Variant fendrel::KXCf_keyratios(Variant&, Variant&, Variant&, Variant&, Variant&) {
    Not_implemented("KXCf_keyratios");
}

Variant fendrel::KXAdd_days(Variant&, Variant&, Variant&) { Not_implemented("KXAdd_days"); }
