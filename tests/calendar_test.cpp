// Calendar arithmetic: months under the caps, end-of-month and IMM rules; days under a
// calendar convention; business days under weekend codes, conventions and holiday lists.
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>

#include "calendar/calendar.h"
#include "command_support.h"
#include "test_support.h"

using namespace fendrel;

namespace {

// The bounds 0 to -1 hold no element, yet the value is still an array. Business_day accepts it as
// a list without holidays, while an Empty or Null variant in the same place fails with 13.
Variant Empty_list() { return Variant::Array(Variant_array({{0, -1}})); }

// --- Min_value ----------------------------------------------------------------------

TEST(MinValue, SmallestOfXAndTheLimits) {
    // The first argument takes part in the comparison itself, so a limit above it changes nothing:
    // 15 against 27 stays 15.
    EXPECT_EQ(Common::Min_value(15, List_from_1({I2(27)})), 15);
    EXPECT_EQ(Common::Min_value(31, List_from_1({I2(30)})), 30);
    EXPECT_EQ(Common::Min_value(31, List_from_1({I2(30), Variant::R8(28.5), I2(29)})), 28.5);
    EXPECT_EQ(Common::Min_value(7, Empty_list()), 7);
    // Bounds of -2 to 0 with the smallest value in the last cell: a loop that assumed a lower
    // bound of 1, or stopped one short of the upper bound, would miss the 3.
    Variant_array shifted({{-2, 0}});
    shifted.at({-2}) = I2(12);
    shifted.at({-1}) = I2(15);
    shifted.at({0}) = I2(3);
    EXPECT_EQ(Common::Min_value(20, Variant::Array(shifted)), 3);
    // An element left Empty counts as 0.
    shifted.at({-1}) = Variant();
    EXPECT_EQ(Common::Min_value(20, Variant::Array(shifted)), 0);
}

// --- Addmonth -----------------------------------------------------------------------

struct Addmonth_case {
    Variant start;
    int16_t months;
    // Held as variants so that a case can leave an argument out with Missing or pass an unusual
    // kind, such as I2(1) for is_imm.
    Variant is_imm, end_of_m, eom_con, cal_con;
    std::string expected;
};

void Check_addmonth(const std::vector<Addmonth_case>& cases) {
    // Each case is copied because Addmonth stores defaults into the arguments it is given, and the
    // cases themselves are const.
    for (auto c : cases) {
        // Built before the call, so a failure message shows the inputs as they were given.
        const std::string inputs = Iso(c.start) + " " + std::to_string(c.months);
        Variant n = I2(c.months);
        Variant result = FuncLib::Addmonth(c.start, n, c.is_imm, c.end_of_m, c.eom_con, c.cal_con);
        EXPECT_EQ(result.kind(), Kind::Date) << inputs;
        EXPECT_EQ(Iso(result), c.expected) << inputs;
        // The result must be a whole serial number. The case that starts at 31 January 1999 plus
        // 0.75 shows that the time of day is dropped.
        EXPECT_EQ(result.r8(), std::trunc(result.r8())) << inputs;
    }
}

TEST(Addmonth, MonthCapsKeepTheDayAtMost27InFebruaryAnd30InShortMonths) {
    const Variant M = Variant::Missing(), same = Text(u"same");
    // The day is cut to the cap of the target month: 31 January plus one month gives day 27 in
    // February, even in the leap year 2000, and 31 March plus one gives 30 April. The cap holds
    // for zero months too, so 28 February plus 0 becomes 27 February. Negative counts borrow
    // years: January 1998 less 13 months is December 1996.
    Check_addmonth({
        {Date(1999, 1, 31), 1, False, M, M, M, "1999-02-27"},
        {Date(1999, 1, 28), 1, False, M, M, M, "1999-02-27"},
        {Date(2000, 1, 29), 1, False, M, M, M, "2000-02-27"},
        {Date(1999, 3, 31), 1, False, M, M, M, "1999-04-30"},
        {Date(1999, 2, 28), 0, False, M, M, M, "1999-02-27"},
        {Date(1999, 2, 28), 12, False, M, M, M, "2000-02-27"},
        {Date(2000, 2, 29), 0, False, M, M, M, "2000-02-27"},
        {Date(1999, 8, 31), 1, False, M, same, M, "1999-09-30"},
        {Date(1999, 1, 15), 1, False, M, M, M, "1999-02-15"},
        {Date(1999, 1, 31), -2, False, M, M, M, "1998-11-30"},
        {Date(1998, 1, 31), -13, False, M, M, M, "1996-12-31"},
        {Date(1998, 12, 31), -11, False, M, M, M, "1998-01-31"},
        {Date(1999, 11, 30), 3, False, M, M, M, "2000-02-27"},
        {Variant::Date(Make_date(1999, 1, 31) + 0.75), 1, False, M, M, M, "1999-02-27"},
    });
}

TEST(Addmonth, EndOfMonthRuleMovesToTheMonthEndOfTheConvention) {
    const Variant eom = Text(u"eom"), EOM = Text(u"EOM");
    // The month is added first and the date then moves on to the month end. 15 January plus two
    // months is 15 March, which becomes 31 March under code 2 but 30 March under code 0, where day
    // 30 already ends a month. The rule needs end_of_m set and eom_con equal to lower-case eom;
    // with EOM or a number the plain cap applies and 31 January gives 27 February.
    Check_addmonth({
        {Date(1999, 1, 31), 1, False, True, eom, I2(2), "1999-02-28"},
        {Date(2000, 1, 31), 1, False, True, eom, I2(2), "2000-02-29"},
        {Date(1999, 1, 15), 2, False, True, eom, I2(2), "1999-03-31"},
        {Date(1999, 1, 15), 2, False, True, eom, I2(0), "1999-03-30"},
        {Date(1999, 4, 30), 1, False, True, eom, I2(2), "1999-05-31"},
        {Date(1999, 1, 31), 1, False, True, eom, I2(0), "1999-02-28"},
        {Date(1999, 1, 31), 1, False, True, EOM, I2(2), "1999-02-27"},
        {Date(1999, 1, 31), 1, False, False, eom, I2(2), "1999-02-27"},
        {Date(1999, 1, 31), 1, False, True, I2(2), I2(2), "1999-02-27"},
        {Date(1999, 1, 15), 2, False, I2(1), eom, I2(2), "1999-03-31"},
        // IMM wins over the end-of-month rule.
        {Date(1998, 1, 2), 3, True, True, eom, I2(2), "1998-03-18"},
    });
}

TEST(Addmonth, ImmRuleGivesTheThirdWednesday) {
    const Variant M = Variant::Missing();
    // The result depends on which side of the third Wednesday the start lies. With 3 months, 2
    // March 1998 is before 18 March and gives that day, while 18 March itself moves on to 17 June.
    // The count is no plain month offset here: 6 months from 2 March also gives 18 March.
    Check_addmonth({
        {Date(1998, 1, 2), 3, True, M, M, M, "1998-03-18"},
        {Date(1998, 2, 2), 3, True, M, M, M, "1998-03-18"},
        {Date(1998, 3, 2), 3, True, M, M, M, "1998-03-18"},
        {Date(1998, 3, 18), 3, True, M, M, M, "1998-06-17"},
        {Date(1998, 3, 20), 3, True, M, M, M, "1998-06-17"},
        {Date(1998, 3, 20), -3, True, M, M, M, "1998-03-18"},
        {Date(1998, 3, 10), -3, True, M, M, M, "1997-12-17"},
        {Date(1998, 2, 10), -3, True, M, M, M, "1997-09-17"},
        {Date(1998, 2, 25), -3, True, M, M, M, "1997-09-17"},
        {Date(1998, 3, 2), 6, True, M, M, M, "1998-03-18"},
        {Date(1998, 12, 16), 3, True, M, M, M, "1999-03-17"},
        {Date(1998, 5, 1), 0, True, M, M, M, "1998-03-18"},
        {Date(1998, 3, 25), 0, True, M, M, M, "1998-03-18"},
        {Date(1998, 3, 18), 1, True, M, M, M, "1998-04-15"},
        {Date(1998, 3, 2), 3, I2(1), M, M, M, "1998-03-18"},
        // Null counts as not set: plain month arithmetic.
        {Date(1998, 3, 2), 3, Variant::Null(), M, M, M, "1998-06-02"},
    });
}

TEST(Addmonth, DefaultsAreStoredInPlaceBeforeAnyOtherWork) {
    for (const Variant& missing : {Variant::Missing(), Variant::Null()}) {
        // Fresh variables on every pass, since the call overwrites them; reusing them would test
        // the stored defaults of the first pass instead of Missing and Null.
        Variant start = Date(1999, 1, 31), n = I2(1), imm = False, end_of_m = missing, eom_con = missing,
                cal_con = missing;
        EXPECT_EQ(Iso(FuncLib::Addmonth(start, n, imm, end_of_m, eom_con, cal_con)), "1999-02-27");
        EXPECT_EQ(end_of_m.kind(), Kind::Bool);
        EXPECT_FALSE(end_of_m.boolean());
        ASSERT_EQ(eom_con.kind(), Kind::String);
        EXPECT_EQ(eom_con.text(), u"same");
        EXPECT_EQ(cal_con.kind(), Kind::I2);
        EXPECT_EQ(cal_con.i2(), 0);
    }
    // A failing call keeps the defaults it stored.
    Variant start = Variant::Null(), n = I2(1), imm = False, end_of_m = Variant::Null(), eom_con = Variant::Null(),
            cal_con = Variant::Missing();
    // The Null start gives 94, but only after the three defaults are written, so a caller sees
    // changed arguments even when the call fails.
    EXPECT_EQ(Error_of([&] { FuncLib::Addmonth(start, n, imm, end_of_m, eom_con, cal_con); }), 94);
    EXPECT_EQ(end_of_m.kind(), Kind::Bool);
    EXPECT_EQ(eom_con.kind(), Kind::String);
    EXPECT_EQ(cal_con.kind(), Kind::I2);
    // Values that are present stay as they are.
    Variant kept = I2(1), text = Text(u"EOM"), code = I2(3);
    // The start was Null for the failing call above and needs a real date again.
    start = Date(1999, 1, 31);
    FuncLib::Addmonth(start, n, imm, kept, text, code);
    // A present value keeps its kind as well: the 1 is used as a flag but is not rewritten as a
    // Bool.
    EXPECT_EQ(kept.kind(), Kind::I2);
    EXPECT_EQ(text.text(), u"EOM");
    EXPECT_EQ(code.i2(), 3);
}

TEST(Addmonth, Failures) {
    // The parameters are taken by value, so the calls below can pass temporaries and no call sees
    // what another one stored.
    auto call = [](Variant start, Variant n, Variant imm) {
        return Error_of([&] {
            Variant e = Variant::Missing(), o = Variant::Missing(), c = Variant::Missing();
            FuncLib::Addmonth(start, n, imm, e, o, c);
        });
    };
    EXPECT_EQ(call(Date(1999, 1, 31), I2(1), Variant::Missing()), 13);
    EXPECT_EQ(call(Text(u"no date"), I2(1), False), 13);
    // 32767 months from February 1999 end in the year 4729, well inside the range of dates, so the
    // calendar is not what stops the call. The month sum 2 + 32767 is 32769, which is too large
    // for a signed 16-bit integer.
    EXPECT_EQ(call(Date(1999, 2, 1), I2(32767), False), 6);
    EXPECT_EQ(call(Date(1999, 2, 1), I2(-32768), True), 6);
    // One month past December 9999 leaves the range of dates and gives the same error 6 as the
    // 16-bit overflows above.
    EXPECT_EQ(call(Date(9999, 12, 1), I2(1), False), 6);
    // Error_of gives 0 when the call goes through, so this line shows that the failures above come
    // from their inputs and not from the way the lambda calls.
    EXPECT_EQ(call(Date(1999, 2, 1), I2(1), False), 0);
    // The end-of-month rule is read left to right: an end_of_m that is no number fails
    // before Not of an is_imm too large for 32 bits overflows.
    Variant start = Date(1999, 1, 31), n = I2(1), imm = Variant::R8(1e10), end_of_m = Text(u"x"),
            eom_con = Text(u"eom"), cal_con = I2(0);
    EXPECT_EQ(Error_of([&] { FuncLib::Addmonth(start, n, imm, end_of_m, eom_con, cal_con); }), 13);
}

// --- Is_month_end and Month_end -------------------------------------------------------

TEST(IsMonthEnd, DependsOnHowTheConventionStepsOneDay) {
    struct Case {
        Variant d;
        // The two answers differ on day 30 of a 31-day month. One 30/360 step from 30 January
        // leads to 1 February, so 30 January ends its month there, and so does 31 January; in the
        // actual calendar only the 31st does.
        bool under_30_360, under_actual;
    } cases[] = {
        {Date(1999, 1, 30), true, false},  {Date(1999, 1, 31), true, true},   {Date(2000, 2, 28), false, false},
        {Date(2000, 2, 29), true, true},   {Date(1999, 2, 28), true, true},   {Date(1999, 12, 30), true, false},
        {Date(1999, 12, 31), true, true},  {Date(1999, 4, 30), true, true},   {Date(1999, 4, 29), false, false},
    };
    for (auto c : cases) {
        for (int code : {0, 1, 5, 6, 2, 3, 4}) {
            Variant cal_con = I2(static_cast<int16_t>(code));
            // Codes 2 to 4 step in actual days; the other codes in the loop step in the 30/360
            // calendar.
            const bool expected = code >= 2 && code <= 4 ? c.under_actual : c.under_30_360;
            Variant result = FuncLib::Is_month_end(c.d, cal_con);
            EXPECT_EQ(result.kind(), Kind::Bool);
            EXPECT_EQ(result.boolean(), expected) << Iso(c.d) << " code " << code;
        }
    }
}

TEST(MonthEnd, FirstMonthEndOnOrAfterTheDate) {
    // The search goes forward from the date and stops at the first day that counts as a month end.
    // Under code 0, 1 January stops at the 30th, but a start on the 31st is already a month end
    // and comes back unchanged.
    struct Case {
        Variant d;
        int16_t code;
        std::string expected;
    } cases[] = {
        {Date(1999, 1, 1), 0, "1999-01-30"},  {Date(1999, 1, 1), 2, "1999-01-31"},
        {Date(1999, 1, 31), 0, "1999-01-31"}, {Date(1999, 2, 3), 0, "1999-02-28"},
        {Date(2000, 2, 3), 2, "2000-02-29"},  {Date(1999, 12, 31), 3, "1999-12-31"},
    };
    for (auto c : cases) {
        Variant cal_con = I2(c.code);
        Variant result = FuncLib::Month_end(c.d, cal_con);
        EXPECT_EQ(result.kind(), Kind::Date);
        EXPECT_EQ(Iso(result), c.expected) << Iso(c.d) << " code " << c.code;
    }
}

// --- Add_days -----------------------------------------------------------------------

TEST(AddDays, ThirtyThreeSixtyStepping) {
    // The count is split into whole months of 30 days and a remainder, which the call leaves in n.
    // 400 is 13 * 30 + 10: 15 January 1999 moves to 15 February 2000, then to the 25th, and n
    // becomes 10. A negative count keeps its sign, so -45 leaves -15.
    struct Case {
        Variant d;
        // A double, because fractions are allowed: 15 January plus 0.5 lands on the 16th and
        // leaves 0.5.
        double n;
        // Day 31 counts as 30 when days are added, so 31 January less 1 is the 29th. A day 30 in
        // February runs over into March, which explains two odd rows: 31 January plus 30 gives 2
        // March 1999, and 1 March less 1 also gives 2 March, later than the start.
        std::string expected;
        double remainder;
    } cases[] = {
        {Date(1999, 1, 15), 400, "2000-02-25", 10},  {Date(1999, 1, 15), -400, "1997-12-05", -10},
        {Date(1999, 3, 15), -45, "1999-01-30", -15}, {Date(1999, 1, 30), 1, "1999-02-01", 1},
        {Date(1999, 1, 31), 1, "1999-02-01", 1},     {Date(1999, 1, 31), 0, "1999-01-31", 0},
        {Date(1999, 1, 31), 60, "1999-03-31", 0},    {Date(1999, 1, 31), 45, "1999-03-15", 15},
        {Date(1999, 1, 31), -1, "1999-01-29", -1},   {Date(1999, 12, 31), 30, "2000-01-31", 0},
        {Date(1999, 3, 31), 30, "1999-04-30", 0},    {Date(1999, 1, 31), 30, "1999-03-02", 0},
        {Date(1999, 3, 1), -1, "1999-03-02", -1},    {Date(2000, 2, 28), 1, "2000-02-29", 1},
        {Date(2000, 2, 29), 1, "2000-03-01", 1},     {Date(1999, 1, 15), 33119, "2091-01-14", 29},
        {Date(1999, 1, 15), 0.5, "1999-01-16", 0.5}, {Date(1999, 12, 15), 20, "2000-01-05", 20},
    };
    // Code 9 stands for codes outside the known range: they step in the 30/360 calendar like 0, 1,
    // 5 and 6.
    for (int code : {0, 1, 5, 6, 9}) {
        for (auto c : cases) {
            // Both are made anew for each case because the call replaces n with the remainder.
            Variant n = Variant::R8(c.n), cal_con = I2(static_cast<int16_t>(code));
            Variant result = FuncLib::Add_days(c.d, n, cal_con);
            const std::string inputs = Iso(c.d) + " + " + std::to_string(c.n) + " code " + std::to_string(code);
            EXPECT_EQ(result.kind(), Kind::Date) << inputs;
            EXPECT_EQ(Iso(result), c.expected) << inputs;
            EXPECT_EQ(To_double(n), c.remainder) << inputs;
        }
    }
    // Empty and Null codes step in the 30/360 calendar too.
    for (const Variant& code : {Variant(), Variant::Null()}) {
        Variant d = Date(1999, 1, 15), n = I2(400), cal_con = code;
        EXPECT_EQ(Iso(FuncLib::Add_days(d, n, cal_con)), "2000-02-25");
    }
}

TEST(AddDays, ActualSteppingLeavesTheCountAlone) {
    for (int code : {2, 3, 4}) {
        // In actual days, 365 lead to 15 January 2000 and the other 35 to 19 February, six days
        // before the 30/360 result for the same count.
        Variant d = Date(1999, 1, 15), n = I2(400), cal_con = I2(static_cast<int16_t>(code));
        Variant result = FuncLib::Add_days(d, n, cal_con);
        EXPECT_EQ(result.kind(), Kind::Date);
        EXPECT_EQ(Iso(result), "2000-02-19") << code;
        // No remainder is stored here, so code that reads n after the call must know which kind of
        // stepping took place.
        EXPECT_EQ(n.kind(), Kind::I2);
        EXPECT_EQ(n.i2(), 400);
    }
    // The code is matched by its value, not its kind: a double 2.0 selects actual stepping. The
    // 30/360 calendar would give 30 January for the same -45 days.
    Variant d = Date(1999, 3, 15), n = I2(-45), cal_con = Variant::R8(2.0);
    EXPECT_EQ(Iso(FuncLib::Add_days(d, n, cal_con)), "1999-01-29");
}

TEST(AddDays, TimeOfDaySurvivesOnlyActualStepping) {
    const double start = Make_date(1999, 1, 15) + 0.25;
    Variant d = Variant::Date(start), n = I2(1), actual = I2(2), thirty = I2(0);
    // Actual stepping adds to the serial number, so the quarter day stays; the 30/360 result below
    // is a whole date.
    EXPECT_EQ(FuncLib::Add_days(d, n, actual).r8(), start + 1);
    EXPECT_EQ(FuncLib::Add_days(d, n, thirty).r8(), Make_date(1999, 1, 16));
}

TEST(AddDays, SixteenBitLimitsAndFailures) {
    // 33120 days are 92 years of 360 days, and 92 * 360 is itself 33120, above the 16-bit limit of
    // 32767. 33119 days hold 91 whole years, and 91 * 360 = 32760 still fits, so this is the exact
    // edge in both directions.
    Variant d = Date(1999, 1, 15), n = Variant::I4(33120), cal_con = I2(0);
    EXPECT_EQ(Error_of([&] { FuncLib::Add_days(d, n, cal_con); }), 6);
    n = Variant::I4(-33120);
    EXPECT_EQ(Error_of([&] { FuncLib::Add_days(d, n, cal_con); }), 6);
    n = Variant::I4(33119);
    EXPECT_EQ(Error_of([&] { FuncLib::Add_days(d, n, cal_con); }), 0);

    // A start that is no date fails before the count is rewritten.
    Variant bad = Variant::Null();
    n = I2(400);
    EXPECT_EQ(Error_of([&] { FuncLib::Add_days(bad, n, cal_con); }), 94);
    EXPECT_EQ(n.i2(), 400);
    Variant null_count = Variant::Null();
    EXPECT_EQ(Error_of([&] { FuncLib::Add_days(d, null_count, cal_con); }), 94);
    Variant actual = I2(2), late = Date(9999, 12, 31), one = I2(1);
    EXPECT_EQ(Error_of([&] { FuncLib::Add_days(late, one, actual); }), 6);
}

// --- Business_day -------------------------------------------------------------------

Variant Adjust(Variant pay_date, int16_t bus_day_con, Variant f_hol = Empty_list(), Variant v_hol = Empty_list(),
               Variant sat_sun = I2(0), Variant b_day_adj = True, Variant cal_con = I2(0)) {
    // The parameters are copies, so whatever the call does to its arguments stays in here. The
    // convention is wrapped as I2; tests that need a Null, Empty or fractional code call
    // Business_day directly.
    Variant convention = I2(bus_day_con);
    return FuncLib::Business_day(pay_date, b_day_adj, sat_sun, cal_con, convention, f_hol, v_hol);
}

TEST(BusinessDay, EveryConventionOnWeekendsAtMonthAndYearEnds) {
    // Conventions 0 and 2 walk forward and back; 1 and 3 do the same but turn round when the walk
    // leaves the month; 4 takes the nearer day; 5 does so within the month. Saturday 1 May 1999
    // separates the last two: 30 April is one day away and 3 May two, so 4 gives 30 April while 5
    // stays in May.
    struct Case {
        Variant date;
        std::string expected[6];  // by bus_day_con 0 to 5
    } cases[] = {
        {Date(1999, 3, 27), {"1999-03-29", "1999-03-29", "1999-03-26", "1999-03-26", "1999-03-26", "1999-03-26"}},
        {Date(1999, 3, 28), {"1999-03-29", "1999-03-29", "1999-03-26", "1999-03-26", "1999-03-29", "1999-03-29"}},
        {Date(1999, 7, 31), {"1999-08-02", "1999-07-30", "1999-07-30", "1999-07-30", "1999-07-30", "1999-07-30"}},
        {Date(1999, 8, 1), {"1999-08-02", "1999-08-02", "1999-07-30", "1999-08-02", "1999-08-02", "1999-08-02"}},
        {Date(1999, 5, 1), {"1999-05-03", "1999-05-03", "1999-04-30", "1999-05-03", "1999-04-30", "1999-05-03"}},
        {Date(2000, 12, 30), {"2001-01-01", "2000-12-29", "2000-12-29", "2000-12-29", "2000-12-29", "2000-12-29"}},
        {Date(2000, 12, 31), {"2001-01-01", "2000-12-29", "2000-12-29", "2000-12-29", "2001-01-01", "2000-12-29"}},
        {Date(2000, 1, 1), {"2000-01-03", "2000-01-03", "1999-12-31", "2000-01-03", "1999-12-31", "2000-01-03"}},
        {Date(1999, 3, 24), {"1999-03-24", "1999-03-24", "1999-03-24", "1999-03-24", "1999-03-24", "1999-03-24"}},
        {Date(2000, 12, 29), {"2000-12-29", "2000-12-29", "2000-12-29", "2000-12-29", "2000-12-29", "2000-12-29"}},
    };
    for (auto c : cases) {
        for (int16_t con = 0; con <= 5; ++con) {
            Variant result = Adjust(c.date, con);
            EXPECT_EQ(result.kind(), Kind::Date);
            EXPECT_EQ(Iso(result), c.expected[con]) << Iso(c.date) << " convention " << con;
        }
    }
}

TEST(BusinessDay, OtherConventionCodesFollow) {
    for (const Variant& code : {I2(6), I2(-1), Variant::R8(0.4), Variant::Null(), Variant()}) {
        // 31 July 1999 is a Saturday on which conventions 1 to 5 all give 30 July, so 2 August can
        // only come from the following rule.
        Variant pay_date = Date(1999, 7, 31), adj = True, sat_sun = I2(0), cal_con = I2(0), con = code,
                f_hol = Empty_list(), v_hol = Empty_list();
        EXPECT_EQ(Iso(FuncLib::Business_day(pay_date, adj, sat_sun, cal_con, con, f_hol, v_hol)), "1999-08-02");
    }
}

TEST(BusinessDay, WeekendCodes) {
    // Code 0 closes Saturday and Sunday, 1 closes Sunday alone, 2 closes Saturday alone and 3
    // neither. Other codes, here 7 and -1, act like 0. The dates are a Saturday and the Sunday
    // after it.
    struct Case {
        int16_t sat_sun;
        Variant date;
        std::string following;
    } cases[] = {
        {1, Date(1999, 3, 27), "1999-03-27"}, {1, Date(1999, 3, 28), "1999-03-29"},
        {2, Date(1999, 3, 27), "1999-03-28"}, {2, Date(1999, 3, 28), "1999-03-28"},
        {3, Date(1999, 3, 27), "1999-03-27"}, {3, Date(1999, 3, 28), "1999-03-28"},
        {0, Date(1999, 3, 27), "1999-03-29"}, {7, Date(1999, 3, 27), "1999-03-29"},
        {-1, Date(1999, 3, 28), "1999-03-29"},
    };
    for (auto c : cases) {
        EXPECT_EQ(Iso(Adjust(c.date, 0, Empty_list(), Empty_list(), I2(c.sat_sun))), c.following)
            << Iso(c.date) << " sat_sun " << c.sat_sun;
    }
    // The open Saturday counts when walking back too: the walk from Sunday stops at the 27th
    // instead of going on to Friday.
    EXPECT_EQ(Iso(Adjust(Date(1999, 3, 28), 2, Empty_list(), Empty_list(), I2(1))), "1999-03-27");
    EXPECT_EQ(Iso(Adjust(Date(1999, 3, 27), 0, Empty_list(), Empty_list(), Variant::Null())), "1999-03-29");
}

TEST(BusinessDay, HolidayLists) {
    // The fixed list matches month and day in any year, so entries from 1990 close 25 and 26
    // December 2000. From Monday the 25th, the 27th is two days ahead and Friday the 22nd three
    // days back, so convention 4 goes forward. The 1985 entry closes New Year's Day 2001, which
    // pushes Saturday 30 December on to 2 January.
    const Variant christmas = List_from_1({Date(1990, 12, 25), Date(1990, 12, 26), Date(1985, 1, 1)});
    EXPECT_EQ(Iso(Adjust(Date(2000, 12, 25), 0, christmas)), "2000-12-27");
    EXPECT_EQ(Iso(Adjust(Date(2000, 12, 25), 2, christmas)), "2000-12-22");
    EXPECT_EQ(Iso(Adjust(Date(2000, 12, 25), 4, christmas)), "2000-12-27");
    EXPECT_EQ(Iso(Adjust(Date(2000, 12, 30), 0, christmas)), "2001-01-02");

    // The tie between Tuesday and Thursday goes to the following day.
    const Variant wednesday = List_from_1({Date(1999, 3, 24)});
    EXPECT_EQ(Iso(Adjust(Date(1999, 3, 24), 4, Empty_list(), wednesday)), "1999-03-25");
    EXPECT_EQ(Iso(Adjust(Date(1999, 3, 24), 2, Empty_list(), wednesday)), "1999-03-23");
    // The variable list matches the full date only.
    EXPECT_EQ(Iso(Adjust(Date(2000, 3, 24), 0, Empty_list(), wednesday)), "2000-03-24");

    // 0 and Empty stand for 30 December 1899: every 30 December in the fixed list.
    EXPECT_EQ(Iso(Adjust(Date(1999, 12, 30), 0, List_from_1({I2(0)}))), "1999-12-31");
    EXPECT_EQ(Iso(Adjust(Date(1999, 12, 30), 0, List_from_1({Variant()}))), "1999-12-31");
    // In the variable list the same two elements mean the single day in 1899, so 30 December 1999
    // stays open.
    EXPECT_EQ(Iso(Adjust(Date(1999, 12, 30), 0, Empty_list(), List_from_1({I2(0), Variant()}))), "1999-12-30");

    // Elements that the date services accept.
    EXPECT_EQ(Iso(Adjust(Date(2000, 12, 25), 0, List_from_1({Variant::R8(Make_date(1970, 12, 25))}))), "2000-12-26");
    EXPECT_EQ(Iso(Adjust(Date(2000, 12, 25), 0, List_from_1({Text(u"1970-12-25")}))), "2000-12-26");
    EXPECT_EQ(Iso(Adjust(Date(2000, 12, 25), 0, Empty_list(), List_from_1({Variant::R8(Make_date(2000, 12, 25))}))),
              "2000-12-26");
}

TEST(BusinessDay, HolidayListsOfAnyShape) {
    // A 2-D list with bounds of its own, holidays in the last cell and in the first.
    Variant_array table({{-1, 1}, {3, 4}});
    // Every cell gets a date far from the one under test, because a cell left Empty would count as
    // 30 December in a fixed list.
    for (Variant& cell : table.cells()) cell = Date(1980, 6, 6);
    table.at({-1, 3}) = Date(1980, 12, 25);
    table.at({1, 4}) = Date(1980, 12, 26);
    EXPECT_EQ(Iso(Adjust(Date(2000, 12, 25), 0, Variant::Array(table))), "2000-12-27");

    Variant_array cube({{1, 2}, {1, 2}, {0, 1}});
    for (Variant& cell : cube.cells()) cell = Date(2000, 6, 6);
    // The holiday sits in the very last cell, so it is found only if all three dimensions are
    // walked to their upper bounds.
    cube.at({2, 2, 1}) = Date(2000, 12, 25);
    EXPECT_EQ(Iso(Adjust(Date(2000, 12, 25), 0, Empty_list(), Variant::Array(cube))), "2000-12-26");

    // A collection, with elements that are objects taken as their default values.
    const Variant collection = Collection({Object_of(Date(1980, 12, 25)), Date(1980, 12, 26)});
    EXPECT_EQ(Iso(Adjust(Date(2000, 12, 25), 0, collection)), "2000-12-27");
    EXPECT_EQ(Iso(Adjust(Date(2000, 12, 25), 0, Empty_list(), Collection({Object_of(Date(2000, 12, 25))}))),
              "2000-12-26");
    // Objects are resolved inside arrays as well as inside collections.
    EXPECT_EQ(Iso(Adjust(Date(2000, 12, 25), 0, List_from_1({Object_of(Date(1999, 12, 25))}))), "2000-12-26");
    EXPECT_EQ(Iso(Adjust(Date(2000, 12, 25), 0, Collection({}))), "2000-12-25");
}

TEST(BusinessDay, ListsThatAreNoListsFailAtTheFirstLook) {
    // Empty is refused as a list although an Empty element is accepted as a date; a lone date is
    // not taken as a list of one.
    for (const Variant& list : {Date(2000, 12, 25), Variant(), Variant::Null()}) {
        EXPECT_EQ(Error_of([&] { Adjust(Date(2000, 12, 25), 0, list); }), 13);
        EXPECT_EQ(Error_of([&] { Adjust(Date(2000, 12, 25), 0, Empty_list(), list); }), 13);
    }
    // Null inside a list gives 94, whereas Null in place of the list gives 13 above.
    EXPECT_EQ(Error_of([&] { Adjust(Date(2000, 12, 25), 0, List_from_1({Variant::Null()})); }), 94);
    EXPECT_EQ(Error_of([&] { Adjust(Date(2000, 12, 25), 0, Empty_list(), List_from_1({Variant::Null()})); }), 94);
    EXPECT_EQ(Error_of([&] { Adjust(Date(2000, 12, 25), 0, List_from_1({Variant::Missing()})); }), 13);
}

TEST(BusinessDay, WithoutAdjustmentThePayDateComesBackAsItWas) {
    for (const Variant& flag : {False, I2(1), Variant()}) {
        // The text is no date and both lists are Null, which would fail if they were used; the
        // result shows that the flag is looked at first. The number 1 does not switch the
        // adjustment on, unlike is_imm in Addmonth, where 1 counts as set.
        Variant result = Adjust(Text(u"not a date"), 0, Variant::Null(), Variant::Null(), I2(0), flag);
        ASSERT_EQ(result.kind(), Kind::String);
        EXPECT_EQ(result.text(), u"not a date");
    }
    Variant saturday = Variant::R8(Make_date(1999, 3, 27));
    // An unadjusted value keeps its kind, here a plain number. A Null flag, in the next check,
    // does adjust.
    EXPECT_EQ(Adjust(saturday, 0, Empty_list(), Empty_list(), I2(0), False).kind(), Kind::R8);
    EXPECT_EQ(Iso(Adjust(saturday, 0, Empty_list(), Empty_list(), I2(0), Variant::Null())), "1999-03-29");
    // A business day comes back as a date.
    Variant wednesday = Adjust(Variant::R8(Make_date(1999, 3, 24)), 0);
    EXPECT_EQ(wednesday.kind(), Kind::Date);
    EXPECT_EQ(Error_of([&] { Adjust(Date(1999, 3, 27), 0, Empty_list(), Empty_list(), I2(0), Variant::Missing()); }),
              13);
}

TEST(BusinessDay, CalendarConventionPlaysNoPart) {
    // On 31 July 1999 convention 0 crosses into August and the other five stay in July, so an
    // effect of the code on the walk or on the month check would show.
    for (int16_t con = 0; con <= 5; ++con) {
        for (const Variant& code : {I2(0), I2(2), I2(5), Variant::Null()}) {
            EXPECT_EQ(Iso(Adjust(Date(1999, 7, 31), con, Empty_list(), Empty_list(), I2(0), True, code)),
                      Iso(Adjust(Date(1999, 7, 31), con)))
                << con;
        }
    }
}

TEST(BusinessDay, TimeOfDayIsKept) {
    const double saturday_noon = Make_date(1999, 3, 27) + 0.5;
    // The walk moves in whole days, so Saturday noon becomes Monday noon.
    EXPECT_EQ(Adjust(Variant::Date(saturday_noon), 0).r8(), saturday_noon + 2);
    // The fixed list and weekdays use the calendar day; the variable list the full value.
    const double christmas_noon = Make_date(2000, 12, 25) + 0.5;
    EXPECT_EQ(Adjust(Variant::Date(christmas_noon), 0, List_from_1({Date(1999, 12, 25)})).r8(), christmas_noon + 1);
    // The list holds midnight of 25 December and the pay date is noon, so the values differ and
    // the day stays open.
    EXPECT_EQ(Adjust(Variant::Date(christmas_noon), 0, Empty_list(), List_from_1({Date(2000, 12, 25)})).r8(),
              christmas_noon);
    EXPECT_EQ(Adjust(Variant::Date(christmas_noon), 0, Empty_list(), List_from_1({Variant::Date(christmas_noon)})).r8(),
              christmas_noon + 1);
}

// Every month and day of the year, as a fixed list.
Variant Every_day_of_the_year() {
    // The dates are taken from the leap year 2000 so that 29 February is covered. Without it, a
    // walk back from 14 June 2000 would stop on that Tuesday and the test below would find a
    // business day.
    Variant_array days({{1, 12}, {1, 31}});
    for (int m = 1; m <= 12; ++m) {
        for (int d = 1; d <= 31; ++d) days.at({m, d}) = Date(2000, m, d);
    }
    return Variant::Array(days);
}

// Consecutive dates from first, as a variable list.
Variant Run_of_days(const Variant& first, int count) {
    std::vector<Variant> days;
    // The run includes first itself: 400 days from 14 June 2000 end on 18 July 2001.
    for (int i = 0; i < count; ++i) days.push_back(Variant::Date(first.r8() + i));
    return List_from_1(days);
}

TEST(BusinessDay, WalksThatFindNoBusinessDayFailInsteadOfRunningOn) {
    for (int16_t con = 0; con <= 5; ++con) {
        // Caught by hand rather than through Error_of, because the message is checked as well as
        // the number.
        try {
            Adjust(Date(2000, 6, 14), con, Every_day_of_the_year());
            ADD_FAILURE() << "no failure under convention " << con;
        } catch (const Automation_error& e) {
            EXPECT_EQ(e.number(), 5) << con;
            EXPECT_NE(std::string(e.what()).find("no business day"), std::string::npos) << e.what();
        }
    }
    // Blocked in one direction only: the walks that go the other way still succeed.
    const Variant ahead = Run_of_days(Date(2000, 6, 14), 400);
    // Weekend code 3 leaves Saturdays and Sundays open, so the run of holidays is all that blocks
    // the way forward.
    EXPECT_EQ(Error_of([&] { Adjust(Date(2000, 6, 14), 0, Empty_list(), ahead, I2(3)); }), 5);
    EXPECT_EQ(Iso(Adjust(Date(2000, 6, 14), 2, Empty_list(), ahead, I2(3))), "2000-06-13");
    // The modified rule turns back at the blocked month and finds 13 June, so it succeeds where
    // plain following fails.
    EXPECT_EQ(Iso(Adjust(Date(2000, 6, 14), 1, Empty_list(), ahead, I2(3))), "2000-06-13");
    EXPECT_EQ(Iso(Adjust(Date(2000, 6, 14), 3, Empty_list(), ahead, I2(3))), "2000-06-13");
    // Convention 4 fails although 13 June is one day back: the blocked forward walk fails the call
    // before the nearer day can be chosen.
    EXPECT_EQ(Error_of([&] { Adjust(Date(2000, 6, 14), 4, Empty_list(), ahead, I2(3)); }), 5);
}

TEST(BusinessDay, LongButFiniteWalksStillArrive) {
    // A year of holidays in a row, weekends working.
    const Variant year = Run_of_days(Date(2000, 1, 1), 366);
    // This walk arrives after 366 steps, while the 400-day run above fails, so the limit on a walk
    // must stay at 366 steps or more.
    EXPECT_EQ(Iso(Adjust(Date(2000, 1, 1), 0, Empty_list(), year, I2(3))), "2001-01-01");
    EXPECT_EQ(Iso(Adjust(Date(2000, 12, 31), 2, Empty_list(), year, I2(3))), "1999-12-31");
    EXPECT_EQ(Iso(Adjust(Date(2000, 1, 1), 4, Empty_list(), year, I2(3))), "1999-12-31");
    // 1 January 2001 is one day ahead but in another month, so the walk turns back through the
    // whole of 2000. The day it finds lies in December of another year and is accepted: the month
    // is not checked again after the turn.
    EXPECT_EQ(Iso(Adjust(Date(2000, 12, 31), 1, Empty_list(), year, I2(3))), "1999-12-31");
}

// --- The fendrel command ------------------------------------------------------------

TEST(CalendarCli, MethodsAnswerThroughTheCommand) {
    // The arguments are the text a user would type, and the expected dates match those of the
    // direct calls. Rows with only three arguments for KXAddmonth show that the optional ones may
    // be left off.
    struct Case {
        std::vector<std::string> args;
        std::string result;
    } cases[] = {
        {{"KXAdd_days", "1999-01-15", "400", "0"}, "2000-02-25"},
        {{"KXAdd_days", "1999-01-15", "400", "2"}, "2000-02-19"},
        {{"KXBusiness_day", "1999-03-27", "true", "0", "0", "1", "[]", "[]"}, "1999-03-29"},
        {{"KXBusiness_day", "2000-12-25", "true", "0", "0", "4", "[2000-12-25, 2000-12-26]", "[]"}, "2000-12-27"},
        {{"KXBusiness_day", "2000-12-31", "null", "0", "0", "5", "[[1999-01-01]]", "[]"}, "2000-12-29"},
        {{"KXAddmonth", "1999-01-31", "1", "false"}, "1999-02-27"},
        {{"KXAddmonth", "1999-01-31", "1", "false", "true", "\"eom\"", "2"}, "1999-02-28"},
        {{"KXAddmonth", "1998-03-10", "-3", "true"}, "1997-12-17"},
    };
    for (const auto& c : cases) {
        const nlohmann::json reply = Json_call(c.args);
        // Stops the test when the reply holds an error, because reading an absent key from a const
        // json object is undefined.
        ASSERT_TRUE(reply.contains("result")) << c.args[0] << " " << reply.dump();
        EXPECT_EQ(reply["result"]["vt"], "Date") << reply.dump();
        EXPECT_EQ(reply["result"]["text"], c.result) << c.args[0] << " " << c.args[1];
    }
}

TEST(CalendarCli, StoredValuesShowInTheArguments) {
    nlohmann::json reply = Json_call({"KXAdd_days", "1999-01-15", "400", "0"});
    // The reply lists the arguments as they stand after the call, so the 400 shows as its
    // remainder of 10.
    EXPECT_EQ(reply["args"][1], (nlohmann::json{{"vt", "I2"}, {"value", 10}}));
    reply = Json_call({"KXAdd_days", "1999-01-15", "400", "2"});
    EXPECT_EQ(reply["args"][1], (nlohmann::json{{"vt", "I2"}, {"value", 400}}));

    reply = Json_call({"KXAddmonth", "1999-01-31", "1", "false", "null"});
    // The fourth argument was given as null and the last two were left out; all three appear in
    // the reply with their stored defaults.
    EXPECT_EQ(reply["args"][3], (nlohmann::json{{"vt", "Bool"}, {"value", false}}));
    EXPECT_EQ(reply["args"][4], (nlohmann::json{{"vt", "String"}, {"value", "same"}}));
    EXPECT_EQ(reply["args"][5], (nlohmann::json{{"vt", "I2"}, {"value", 0}}));
}

TEST(CalendarCli, AWalkWithoutBusinessDaysFailsTheCall) {
    std::string every_day;
    // Both ends are included, which gives the 366 days of the leap year, 29 February among them.
    for (double serial = Make_date(2000, 1, 1); serial <= Make_date(2000, 12, 31); ++serial) {
        // The first date opens the bracket and the later ones add a comma, so no separator is left
        // at the end.
        every_day += (every_day.empty() ? "[" : ", ") + Iso(Variant::Date(serial));
    }
    every_day += "]";
    const nlohmann::json reply = Json_call({"KXBusiness_day", "2000-06-14", "true", "0", "0", "0", every_day, "[]"});
    ASSERT_TRUE(reply.contains("error")) << reply.dump();
    // The command passes on the same error number that the direct call raises.
    EXPECT_EQ(reply["error"]["number"], 5);
}

}  // namespace
