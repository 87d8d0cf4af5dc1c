#include "daycount/daycount.h"

namespace fendrel {

namespace {

// Actual days d2 - d1 as a 16-bit count, halves to even.
int16_t Actual_days(const Variant& d2, const Variant& d1) { return To_int16(d2 - d1); }

// 30/360 days from d1 to d2, d1 converted first as the steps read.
int16_t Days_30_360_from(const Variant& d1, const Variant& d2, bool european) {
    const double start = To_date(d1);
    const double end = To_date(d2);
    return Common::Days_30_360(start, end, european);
}

Variant Single_fraction(int32_t days, double basis) {
    return Variant::R4(static_cast<float>(static_cast<double>(days) / basis));
}

// Day_count_fraction of two serial dates under a code other than 4 and 5, the 30/360
// days from d1 to d2 counted by days_30_360(european).
template <typename Days_30_360_of>
Variant Fraction_of(double d2, double d1, int16_t cal_con, const Days_30_360_of& days_30_360) {
    if (d2 < 1000) return Variant::Date(d2);
    switch (cal_con) {
    case 0:
    case 1: return Single_fraction(days_30_360(cal_con == 0), 360);
    case 2: return Single_fraction(To_int16(Finite(d2 - d1)), 360);
    case 3: return Single_fraction(To_int16(Finite(d2 - d1)), 365);
    case 6: return Single_fraction(To_int16(days_30_360(true) + 1.0), 360);
    default: return Variant();
    }
}

}  // namespace

namespace Common {

Variant Fraction_between_dates(double d2, double d1, int16_t cal_con) {
    return Fraction_of(d2, d1, cal_con, [&](bool european) { return Days_30_360(d1, d2, european); });
}

Variant Fraction_between_dates(const Split_date& d2, const Split_date& d1, int16_t cal_con) {
    return Fraction_of(d2.serial, d1.serial, cal_con,
                       [&](bool european) { return Days_30_360(d1.civil, d2.civil, european); });
}

int16_t Days_30_360(double start_date, double end_date, bool european) {
    const Civil_date start = Civil_from_serial(Checked_date(start_date));
    const Civil_date end = Civil_from_serial(Checked_date(end_date));
    return Days_30_360(start, end, european);
}

int16_t Days_30_360(const Civil_date& start, const Civil_date& end, bool european) {
    int64_t d1 = start.day, m1 = start.month, y1 = start.year;
    int64_t d2 = end.day, m2 = end.month, y2 = end.year;
    if (european) {
        // 30E/360, the Eurobond basis.
        if (d1 == 31) d1 = 30;
        if (d2 == 31) d2 = 30;
    } else {
        // 30/360 bond basis; a 31st after a day below 30 counts as the 1st of the next month.
        if (d1 == 31) d1 = 30;
        if (d2 == 31) {
            if (d1 < 30) {
                d2 = 1;
                if (++m2 == 13) {
                    m2 = 1;
                    ++y2;
                }
            } else {
                d2 = 30;
            }
        }
    }
    return To_int16(static_cast<double>(360 * (y2 - y1) + 30 * (m2 - m1) + (d2 - d1)));
}

int16_t Days_30_360(double start_date, double end_date, const Variant& european) {
    return Days_30_360(start_date, end_date, Is_equal(european, -1));
}

}  // namespace Common

void Refuse_early_date(const Variant& date, const std::string& what) {
    // An Empty cell is no date: a grid row without a payment, which adds nothing.
    if (date.kind() == Kind::Date && date.r8() >= Earliest_engine_date) return;
    if (date.Is_empty() || !Is_set(Lt(date, Variant::R8(Earliest_engine_date)))) return;
    throw Automation_error(Error_number::Invalid_procedure_call,
                           "Invalid procedure call or argument: " + what + " " + Iso_date_text(To_date(date)) +
                               " is before " + Iso_date_text(Earliest_engine_date) + ", the earliest date supported");
}

namespace FuncLib {

Variant Number_of_days(Variant& d2, Variant& d1, Variant& cal_con) {
    if (Is_equal(cal_con, 2) || Is_equal(cal_con, 3) || Is_equal(cal_con, 4)) return Variant::I2(Actual_days(d2, d1));
    return Variant::I2(Days_30_360_from(d1, d2, Is_equal(cal_con, 0)));
}

Variant Day_count_fraction(Variant& d2, Variant& d1, Variant& cal_con, Variant& ppd, Variant& npd, Variant& cpy) {
    if (d2.kind() == Kind::Date && d1.kind() == Kind::Date && cal_con.kind() == Kind::I2 && cal_con.i2() != 4 &&
        cal_con.i2() != 5)
        return Common::Fraction_between_dates(d2.r8(), d1.r8(), cal_con.i2());
    // Below 1000 the value is already a year fraction.
    if (Is_set(Lt(d2, Variant::I2(1000)))) return d2;
    if (Is_equal(cal_con, 0) || Is_equal(cal_con, 1)) {
        return Single_fraction(Days_30_360_from(d1, d2, Is_equal(cal_con, 0)), 360);
    }
    if (Is_equal(cal_con, 2)) return Single_fraction(Actual_days(d2, d1), 360);
    if (Is_equal(cal_con, 3)) return Single_fraction(Actual_days(d2, d1), 365);
    if (Is_equal(cal_con, 4) || Is_equal(cal_con, 5)) {
        if (ppd.Is_missing()) Show_message("previous pay date missing");
        if (npd.Is_missing()) Show_message("next pay date missing");
        if (cpy.Is_missing()) Show_message("coupons per year missing");
        Variant n = Variant::I2(Actual_days(d2, d1));
        return n / ((npd - ppd) * cpy);
    }
    if (Is_equal(cal_con, 6)) {
        Variant n = Variant::I2(Days_30_360_from(d1, d2, true)) + Variant::I2(1);
        return Single_fraction(To_int16(n), 360);
    }
    return Variant();
}

}  // namespace FuncLib

}  // namespace fendrel
