// Values that change in steps over time, and the simple yearly cash-flow table.
#include <cmath>

#include "amounts/amounts.h"
#include "daycount/daycount.h"

namespace fendrel {

namespace {

const Variant Percent = Variant::R8(0.01);

// Keys below 1000 are year fractions from ref_date; from 1000 on they are serial dates.
double Lookup_key(const Variant& first_key, Variant& lookup_date, Variant& ref_date, Variant& cal_con, Variant& ppd,
                  Variant& npd, Variant& cpy) {
    if (Is_set(Lt(first_key, Variant::I2(1000))))
        return To_double(FuncLib::Day_count_fraction(lookup_date, ref_date, cal_con, ppd, npd, cpy));
    return To_double(lookup_date);
}

// The value of the last row whose key lies below key; the first row also holds at its
// own key, and before it the value is 0.
double Step_value(const Variant& sched, double key) {
    const Variant_array& table = sched.array();
    const Variant key_value = Variant::R8(key);
    double v = 0.0;
    const int16_t upper = Upper_bound(sched, 1);
    if (Is_set(Eq(key_value, table.at({1, 1})))) v = To_double(table.at({1, 2}));
    for (int32_t i = 1; i <= upper; ++i) {
        if (Is_set(Le(key_value, table.at({i, 1})))) break;
        v = To_double(table.at({i, 2}));
    }
    return v;
}

// The broken first year: interest from the yearly date before start_date up to it.
Variant Broken_year_interest(const Variant& rate, double e, int16_t f, const Variant& face_val) {
    return ((-rate * (Variant::I2(1) - Variant::R8(e - f))) * face_val) * Percent;
}

void Fill_yearly_rows(Variant_array& table, int16_t h, const Variant& start_date, const Variant& end_date,
                      const Variant& rate, const Variant& face_val) {
    int32_t y = Year_of(start_date);
    const int16_t mo = Month_of(end_date), dy = Day_of(end_date);
    if (Is_set(Ge(start_date, Variant::Date(Make_date(y, mo, dy))))) y = y + 1;
    for (int32_t o = 2; o <= h; ++o) {
        table.at({o, 1}) = Variant::Date(Make_date(y, mo, dy));
        table.at({o, 3}) = (rate * face_val) * Percent;
        y = y + 1;
    }
}

}  // namespace

namespace FuncLib {

Variant Schedule_value(Variant& sched, Variant& lookup_date, Variant& ref_date, Variant& cal_con, Variant& ppd,
                       Variant& npd, Variant& cpy) {
    const Variant copy = sched;
    if (!copy.Is_array()) return copy;
    const double key = Lookup_key(copy.array().at({1, 1}), lookup_date, ref_date, cal_con, ppd, npd, cpy);
    return Variant::R8(Step_value(copy, key));
}

Variant Annual_schedule(Variant& start_date, Variant& end_date, Variant& rate, Variant& face_val) {
    if (Is_set(Eq(end_date, start_date))) return Variant::I2(0);
    const double start = To_date(start_date), end = To_date(end_date);  // start_date converted first
    const int16_t days = Common::Days_30_360(start, end, true);
    const double e = days / 360.0;
    const int16_t f = static_cast<int16_t>(std::trunc(e));
    const bool whole = f == e;
    const int16_t h = static_cast<int16_t>(whole ? f + 1 : f + 2);
    Variant_array table = Make_table(h, 3);
    table.at({1, 1}) = start_date;
    if (!whole) table.at({1, 3}) = Broken_year_interest(rate, e, f, face_val);
    Fill_yearly_rows(table, h, start_date, end_date, rate, face_val);
    table.at({h, 2}) = face_val;
    return Variant::Array(std::move(table));
}

}  // namespace FuncLib

}  // namespace fendrel
