// Adding days under a calendar convention: actual days where the convention counts them,
// otherwise inside a calendar of twelve 30-day months.
#include "calendar/calendar.h"
#include "variant/conventions.h"

#include <cmath>

namespace fendrel {

namespace {

bool Steps_actual_days(const Variant& cal_con) {
    const Day_count_convention* convention = Day_count_convention_of(cal_con);
    return convention && convention->counted_days == Day_steps::Actual;
}

// Whole units of size in n, truncated toward zero; n keeps the remainder.
int16_t Take_whole_units(Variant& n, int16_t size) {
    const int16_t units = To_int16(std::trunc(To_double(n / Variant::I2(size))));
    n = n - Variant::I2(To_int16(static_cast<double>(size) * units));
    return units;
}

bool Has_31_days(int16_t month) {
    return month == 1 || month == 3 || month == 5 || month == 7 || month == 8 || month == 10 || month == 12;
}

Variant Add_days_30_360(const Variant& d, Variant& n) {
    const int16_t y = Year_of(d), m = Month_of(d);
    int16_t t = Day_of(d);
    const bool start_is_31st = t == 31;
    if (start_is_31st) t = 30;

    int16_t years = Take_whole_units(n, 360);
    int16_t months = Take_whole_units(n, 30);

    int16_t s = To_int16(Variant::I2(t) + n);
    if (s > 30) {
        ++months;
        s = static_cast<int16_t>(s - 30);
    } else if (s < 1) {
        --months;
        s = static_cast<int16_t>(s + 30);
    }

    int16_t mm = static_cast<int16_t>(m + months);
    if (mm > 12) {
        ++years;
        mm = static_cast<int16_t>(mm - 12);
    } else if (mm < 1) {
        --years;
        mm = static_cast<int16_t>(mm + 12);
    }

    if (start_is_31st && s == 30 && Has_31_days(mm)) s = 31;
    return Variant::Date(Make_date(y + years, mm, s));
}

}  // namespace

namespace FuncLib {

Variant Add_days(Variant& d, Variant& n, Variant& cal_con) {
    if (Steps_actual_days(cal_con)) return d + n;
    return Add_days_30_360(d, n);
}

}  // namespace FuncLib

}  // namespace fendrel
