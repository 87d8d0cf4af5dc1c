// Calendar convention codes, day counts and year fractions; coupon dates.
#pragma once

#include "fendrel/variant.h"
#include "variant/plain_values.h"

namespace fendrel {

namespace Common {
// Days from start_date to end_date under 30/360: the European rule when european
// is True, the US rule otherwise.
int16_t Days_30_360(const Civil_date& start, const Civil_date& end, bool european);
int16_t Days_30_360(double start_date, double end_date, bool european);
int16_t Days_30_360(double start_date, double end_date, const Variant& european);

// Day_count_fraction of two serial dates under a code whose fraction reads only the dates
// (Reads_only_dates), on plain numbers, as most calls come.
Variant Fraction_between_dates(double d2, double d1, int16_t cal_con);
// The same of two dates already split.
Variant Fraction_between_dates(const Split_date& d2, const Split_date& d1, int16_t cal_con);
}  // namespace Common

// Day_count_fraction reads a d2 below serial 1000 (1902-09-26) as a year fraction, so the
// cash-flow and key-ratio engines refuse such dates (invalid procedure call) instead of
// computing amounts from them.
constexpr double Earliest_engine_date = 1000;
void Refuse_early_date(const Variant& date, const std::string& what);

namespace FuncLib {
Variant Number_of_days(Variant& d2, Variant& d1, Variant& cal_con);
Variant Day_count_fraction(Variant& d2, Variant& d1, Variant& cal_con, Variant& ppd, Variant& npd, Variant& cpy);
}  // namespace FuncLib

namespace Common {
// The coupon date a period before next_pay_date, as Previous_pay_date takes it from the
// next one; for a caller that has just worked out the next one with the same arguments.
Variant Pay_date_before(const Variant& next_pay_date, Variant& cpy, Variant& is_imm, Variant& end_of_m,
                        Variant& eom_con, Variant& cal_con);
}  // namespace Common

namespace FuncLib {
Variant Next_pay_date(Variant& settlement, Variant& maturity_date, Variant& cpy, Variant& is_imm, Variant& end_of_m,
                      Variant& eom_con, Variant& cal_con);
Variant Previous_pay_date(Variant& settlement, Variant& maturity_date, Variant& cpy, Variant& is_imm,
                          Variant& end_of_m, Variant& eom_con, Variant& cal_con);
}  // namespace FuncLib

}  // namespace fendrel
