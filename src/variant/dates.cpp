// Serial dates: days since 30 December 1899, the whole part taken toward zero as the
// day, in the proleptic Gregorian calendar.
#include <cmath>
#include <cstdio>

#include "fendrel/variant.h"
#include "variant/plain_values.h"

namespace fendrel {

// Days from 1970-01-01 to y-m-d (Hinnant's days_from_civil).
static int64_t Days_from_civil(int64_t y, int32_t m, int32_t d) {
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;                                  // [0, 399]
    const int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;  // [0, 365]
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;          // [0, 146096]
    return era * 146097 + doe - 719468;
}

static Civil_date Civil_from_days(int64_t z) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;                                   // [0, 146096]
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;  // [0, 399]
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);           // [0, 365]
    const int64_t mp = (5 * doy + 2) / 153;                                 // [0, 11]
    const int32_t d = static_cast<int32_t>(doy - (153 * mp + 2) / 5 + 1);  // [1, 31]
    const int32_t m = static_cast<int32_t>(mp < 10 ? mp + 3 : mp - 9);     // [1, 12]
    return {static_cast<int32_t>(yoe + era * 400 + (m <= 2)), m, d};
}

// Serial 0 is 1899-12-30, which is day -25569 from 1970-01-01.
static constexpr int64_t Serial_epoch = -25569;

// Civil_from_days for the days of serial dates, in unsigned 32-bit steps without
// divisions (Neri and Schneider's Euclidean affine form): days are counted from a March
// 1st far enough back that every serial date's count is positive.
static Civil_date Civil_from_serial_day(int64_t serial_day) {
    constexpr uint32_t Shift_eras = 82;  // 82 * 400 years before 1970
    constexpr int64_t Shift_days = 719468 + 146097 * int64_t{Shift_eras};
    const auto n = static_cast<uint32_t>(serial_day + Serial_epoch + Shift_days);
    const uint32_t century_part = 4 * n + 3;
    const uint32_t century = century_part / 146097;
    const uint32_t day_of_century = century_part % 146097 / 4;
    const uint64_t year_part = uint64_t{2939745} * (4 * day_of_century + 3);
    const auto year_of_century = static_cast<uint32_t>(year_part >> 32);
    const uint32_t day_of_year = static_cast<uint32_t>(year_part) / 2939745 / 4;  // from March 1st
    const uint32_t month_part = 2141 * day_of_year + 197913;
    const uint32_t month = month_part >> 16, day = (month_part & 0xFFFF) / 2141 + 1;
    const bool january_or_february = day_of_year >= 306;
    const int64_t year = int64_t{100} * century + year_of_century - 400 * int64_t{Shift_eras} + january_or_february;
    return {static_cast<int32_t>(year), static_cast<int32_t>(january_or_february ? month - 12 : month),
            static_cast<int32_t>(day)};
}

int64_t Serial_from_civil(int64_t year, int32_t month, int32_t day) {
    return Days_from_civil(year, month, day) - Serial_epoch;
}

Civil_date Civil_from_serial(double serial) {
    const auto serial_day = static_cast<int64_t>(std::trunc(serial));
    constexpr auto First_day = static_cast<int64_t>(Min_serial_date), Last_day = static_cast<int64_t>(Max_serial_date);
    if (serial_day >= First_day && serial_day <= Last_day) return Civil_from_serial_day(serial_day);
    return Civil_from_days(serial_day + Serial_epoch);
}

Split_date Split(double serial) { return {serial, Civil_from_serial(Checked_date(serial))}; }

std::string Iso_date_text(double serial) {
    const Civil_date c = Civil_from_serial(serial);
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", c.year, c.month, c.day);
    return text;
}

int16_t Year_of(const Variant& d) { return static_cast<int16_t>(Civil_from_serial(To_date(d)).year); }
int16_t Month_of(const Variant& d) { return static_cast<int16_t>(Civil_from_serial(To_date(d)).month); }
int16_t Day_of(const Variant& d) { return static_cast<int16_t>(Civil_from_serial(To_date(d)).day); }

int16_t Weekday_of(const Variant& d) {
    const int64_t w = static_cast<int64_t>(std::trunc(To_date(d)));
    const int64_t mod7 = ((w % 7) + 7) % 7;  // toward minus infinity
    return static_cast<int16_t>((mod7 + 6) % 7 + 1);
}

// The year and month of month in year, the month brought into 1..12 by whole years.
static Civil_date First_of_month(int32_t year, int32_t month) {
    const int64_t months = static_cast<int64_t>(year) * 12 + (month - 1);
    const int64_t y = months >= 0 ? months / 12 : (months - 11) / 12;
    return {static_cast<int32_t>(y), static_cast<int32_t>(months - y * 12) + 1, 1};
}

// day - 1 days after the first of a month; an overflow outside the supported dates.
static double Serial_after(const Civil_date& first_of_month, int32_t day) {
    const auto serial = static_cast<double>(Serial_from_civil(first_of_month.year, first_of_month.month, 1) +
                                            (static_cast<int64_t>(day) - 1));
    if (serial < Min_serial_date || serial > Max_serial_date) Fail(Error_number::Overflow);
    return serial;
}

double Make_date(int32_t year, int32_t month, int32_t day) { return Serial_after(First_of_month(year, month), day); }

Split_date Make_split_date(int32_t year, int32_t month, int32_t day) {
    const Civil_date first = First_of_month(year, month);
    return {Serial_after(first, day), {first.year, first.month, day}};
}

bool Is_date(const Variant& v) {
    if (v.kind() == Kind::Date) return true;
    try {
        To_date(v);
        return true;
    } catch (const Automation_error&) {
        return false;
    }
}

}  // namespace fendrel
