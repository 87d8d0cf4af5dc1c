// Coupon dates: a settlement date placed on the grid that runs back from maturity in
// steps of 12 / cpy months. The whole periods to maturity come from a 30E/360 day
// count, and maturity moves back by them in one month step.
#include <cmath>

#include "calendar/calendar.h"
#include "daycount/daycount.h"

namespace fendrel {

namespace {

void Store_defaults(Variant& end_of_m, Variant& eom_con, Variant& cal_con) {
    Default_to(end_of_m, Variant::Bool(false));
    Default_to(eom_con, Common::Same_day_default());
    Default_to(cal_con, Variant::I2(0));
}

// Truncation toward zero that lets Null through.
Variant Truncated(const Variant& x) {
    if (x.Is_null()) return x;
    return Variant::R8(std::trunc(To_double(x)));
}

// The IMM date that month arithmetic gives for the first day of the candidate's month.
Variant Imm_date_of_month(const Variant& candidate, Variant& end_of_m, Variant& eom_con, Variant& cal_con) {
    Variant first = Variant::Date(Make_date(Year_of(candidate), Month_of(candidate), 1));
    Variant zero = Variant::I2(0);
    Variant imm = Variant::Bool(true);
    return FuncLib::Addmonth(first, zero, imm, end_of_m, eom_con, cal_con);
}

}  // namespace

namespace Common {

Variant Pay_date_before(const Variant& next_pay_date, Variant& cpy, Variant& is_imm, Variant& end_of_m,
                        Variant& eom_con, Variant& cal_con) {
    Variant next = Variant::Date(To_date(next_pay_date));
    Variant back = Variant::I2(To_int16(Variant::I2(-12) / cpy));
    return FuncLib::Addmonth(next, back, is_imm, end_of_m, eom_con, cal_con);
}

}  // namespace Common

namespace FuncLib {

Variant Next_pay_date(Variant& settlement, Variant& maturity_date, Variant& cpy, Variant& is_imm, Variant& end_of_m,
                      Variant& eom_con, Variant& cal_con) {
    Store_defaults(end_of_m, eom_con, cal_con);
    const double start = To_date(settlement), end = To_date(maturity_date);  // settlement converted first
    const int16_t n = Common::Days_30_360(start, end, true);
    const double months = n / 30.0;
    const Variant periods = Truncated((cpy * Variant::R8(months)) / Variant::I2(12));
    Variant back = Variant::I2(To_int16(-(periods * Variant::I2(12) / cpy)));
    Variant candidate = Addmonth(maturity_date, back, is_imm, end_of_m, eom_con, cal_con);
    if (Is_set(Eq(settlement, candidate))) {
        // Settlement on a coupon date: the next one is a period on from it.
        Variant step = Variant::I2(To_int16(Variant::I2(12) / cpy));
        candidate = Variant::Date(To_date(Addmonth(candidate, step, is_imm, end_of_m, eom_con, cal_con)));
    }
    if (Is_set_complement(is_imm)) candidate = Imm_date_of_month(candidate, end_of_m, eom_con, cal_con);
    return candidate;
}

Variant Previous_pay_date(Variant& settlement, Variant& maturity_date, Variant& cpy, Variant& is_imm,
                          Variant& end_of_m, Variant& eom_con, Variant& cal_con) {
    Store_defaults(end_of_m, eom_con, cal_con);
    const Variant next = Next_pay_date(settlement, maturity_date, cpy, is_imm, end_of_m, eom_con, cal_con);
    return Common::Pay_date_before(next, cpy, is_imm, end_of_m, eom_con, cal_con);
}

}  // namespace FuncLib

}  // namespace fendrel
