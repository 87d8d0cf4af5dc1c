#include "daycount/daycount.h"

#include "variant/conventions.h"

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

// The year fraction under a convention that reads only the two dates. The front end
// counts the days: on plain dates, or on variants as their arithmetic takes them.
template <typename Day_counter>
Variant Date_only_fraction(const Day_count_convention& convention, const Day_counter& count) {
    if (convention.fraction_days == Day_steps::Actual) return Single_fraction(count.Actual(), convention.year_basis);
    const int16_t days = count.Thirty_360(convention.fraction_days == Day_steps::Thirty_european);
    if (convention.extra_days == 0) return Single_fraction(days, convention.year_basis);
    return Single_fraction(To_int16(days + static_cast<double>(convention.extra_days)), convention.year_basis);
}

// Days between two plain serial dates; the 30/360 days from d1 to d2 by days_30_360.
template <typename Days_30_360_of>
struct Plain_days {
    double d2, d1;
    const Days_30_360_of& days_30_360;
    int16_t Actual() const { return To_int16(Finite(d2 - d1)); }
    int16_t Thirty_360(bool european) const { return days_30_360(european); }
};

// Days between two dates as variants, as the general path reads them.
struct Variant_days {
    const Variant &d2, &d1;
    int16_t Actual() const { return Actual_days(d2, d1); }
    int16_t Thirty_360(bool european) const { return Days_30_360_from(d1, d2, european); }
};

// Day_count_fraction of two serial dates under a code whose fraction reads only the dates.
template <typename Days_30_360_of>
Variant Fraction_of(double d2, double d1, int16_t cal_con, const Days_30_360_of& days_30_360) {
    if (d2 < 1000) return Variant::Date(d2);
    const Day_count_convention* convention = Day_count_convention_of(cal_con);
    if (!convention) return Variant();
    return Date_only_fraction(*convention, Plain_days<Days_30_360_of>{d2, d1, days_30_360});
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
    const Day_count_convention* convention = Day_count_convention_of(cal_con);
    const Day_steps steps = convention ? convention->counted_days : Day_steps::Thirty_us;
    if (steps == Day_steps::Actual) return Variant::I2(Actual_days(d2, d1));
    return Variant::I2(Days_30_360_from(d1, d2, steps == Day_steps::Thirty_european));
}

Variant Day_count_fraction(Variant& d2, Variant& d1, Variant& cal_con, Variant& ppd, Variant& npd, Variant& cpy) {
    if (d2.kind() == Kind::Date && d1.kind() == Kind::Date && cal_con.kind() == Kind::I2 &&
        Reads_only_dates(cal_con.i2()))
        return Common::Fraction_between_dates(d2.r8(), d1.r8(), cal_con.i2());
    // Below 1000 the value is already a year fraction.
    if (Is_set(Lt(d2, Variant::I2(1000)))) return d2;
    const Day_count_convention* convention = Day_count_convention_of(cal_con);
    if (!convention) return Variant();
    if (!convention->reads_coupon_period) return Date_only_fraction(*convention, Variant_days{d2, d1});
    if (ppd.Is_missing()) Show_message("previous pay date missing");
    if (npd.Is_missing()) Show_message("next pay date missing");
    if (cpy.Is_missing()) Show_message("coupons per year missing");
    Variant n = Variant::I2(Actual_days(d2, d1));
    return n / ((npd - ppd) * cpy);
}

}  // namespace FuncLib

}  // namespace fendrel
