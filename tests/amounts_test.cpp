// Period amounts: interest, redemption and prepayment of one period, step tables and
// the simple yearly table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "amounts/amounts.h"
#include "test_support.h"

using namespace fendrel;

namespace {

// --- Interest_amount --------------------------------------------------------------

struct Interest_case {
    // Printed with a failing check, as the cases share one loop.
    const char* what;
    // In the order of the call. The two arguments between cal_con and cpy are absent because the
    // loop passes them as missing in every case.
    Variant d2, d1, amount, rate, cal_con, cpy, eq_coup, comp;
    double expected;
};

// Runs each way of computing interest on plain figures and compares both the kind and the amount
// of the result.
TEST(InterestAmount, SimpleCompoundAndEqualCoupons) {
    const Variant missing = Variant::Missing();
    // An equal coupon is 100 * 5% / 2 = 2.5 and needs no dates, hence the Null ones. Simple
    // interest over half a year gives the same 2.5. With d1 missing, d2 is itself a length in
    // years: 1.05 squared less 1 gives 10.25 on 100. The last case has 90 days / 360 = 0.25 of a
    // year, so 50 * 4% * 0.25 = 0.5.
    const std::vector<Interest_case> cases = {
        {"equal coupon, any dates", Variant::Null(), Variant::Null(), I2(100), I2(5), I2(0), I2(2), Variant::Bool(true),
         missing, 2.5},
        {"equal coupon, 1 as the flag", Date(1999, 1, 15), Date(1999, 7, 15), I2(100), I2(5), I2(2), I2(2), I2(1),
         missing, 2.5},
        {"simple, half a 30E/360 year", Date(1999, 7, 15), Date(1999, 1, 15), I2(100), I2(5), I2(0), missing,
         Variant::Bool(false), I2(0), 2.5},
        {"simple, all defaults", Date(1999, 7, 15), Date(1999, 1, 15), I2(100), I2(5), I2(0), missing, missing,
         missing, 2.5},
        {"annual compounding over half a year", R8(0.5), missing, I2(100), I2(10), I2(0), missing, missing, I2(1),
         100.0 * (std::pow(1.1, 0.5) - 1.0)},
        {"semi-annual compounding over a year", R8(1), missing, I2(100), I2(10), I2(0), missing, missing, I2(2), 10.25},
        {"outstanding 50, quarter year act/360", Date(2001, 4, 1), Date(2001, 1, 1), R8(50), R8(4), I2(2), missing,
         missing, missing, 50.0 * 4.0 * static_cast<double>(0.25f) * 0.01},
    };
    for (const auto& c : cases) {
        // The function takes its arguments by reference and writes defaults into them, so each
        // case works on copies of the constant table.
        Variant d2 = c.d2, d1 = c.d1, amount = c.amount, rate = c.rate, cal_con = c.cal_con;
        Variant ppd = Variant::Missing(), npd = Variant::Missing(), cpy = c.cpy, eq_coup = c.eq_coup, comp = c.comp;
        Variant r = FuncLib::Interest_amount(d2, d1, amount, rate, cal_con, ppd, npd, cpy, eq_coup, comp);
        // The result is a double even where the amount and the rate are 16-bit integers.
        EXPECT_EQ(r.kind(), Kind::R8) << c.what;
        EXPECT_NEAR(To_double(r), c.expected, 1e-12) << c.what;
    }
    // Ties the formula used as an expectation above to a literal, so that a slip in the formula
    // itself would show.
    EXPECT_NEAR(100.0 * (std::pow(1.1, 0.5) - 1.0), 4.8808848170151, 1e-12);
}

// The result is ignored here; what counts is what the call leaves in its arguments. Missing and
// Null are mixed on purpose, since both must be replaced by the default.
TEST(InterestAmount, StoresItsDefaultsInPlace) {
    Variant d2 = Date(1999, 7, 15), d1 = Date(1999, 1, 15), amount = I2(100), rate = I2(5), cal_con = I2(0);
    Variant ppd = Variant::Missing(), npd = Variant::Null(), cpy = Variant::Missing(), eq_coup = Variant::Null(),
            comp = Variant::Missing();
    FuncLib::Interest_amount(d2, d1, amount, rate, cal_con, ppd, npd, cpy, eq_coup, comp);
    // These three default to a 16-bit 0, whether they came in as Missing or as Null.
    for (const Variant* v : {&ppd, &npd, &comp}) {
        EXPECT_EQ(v->kind(), Kind::I2);
        EXPECT_EQ(v->i2(), 0);
    }
    // The default for cpy is 1 and not 0, which as a divisor would fail as the next test shows.
    EXPECT_EQ(cpy.kind(), Kind::I2);
    EXPECT_EQ(cpy.i2(), 1);
    // The flag is stored as a Boolean, not as the 16-bit 0 given to the other arguments.
    EXPECT_EQ(eq_coup.kind(), Kind::Bool);
    EXPECT_FALSE(eq_coup.boolean());
}

// Each check uses its own set of the optional arguments, because a call may fill in defaults
// before it fails and would change the input of the next one.
TEST(InterestAmount, Failures) {
    Variant d2 = Date(2001, 4, 1), d1 = Date(2001, 1, 1), amount = I2(100), rate = I2(5);
    // cpy 0 with equal coupons divides by zero.
    Variant cal_con = I2(0), ppd = Variant::Missing(), npd = Variant::Missing(), cpy = I2(0), eq = Variant::Bool(true),
            comp = Variant::Missing();
    EXPECT_EQ(Error_of([&] { FuncLib::Interest_amount(d2, d1, amount, rate, cal_con, ppd, npd, cpy, eq, comp); }),
              Error_number::Division_by_zero);
    // Actual/actual with the default pay dates 0 has a zero coupon period.
    Variant cal_con4 = I2(4), ppd4 = Variant::Missing(), npd4 = Variant::Missing(), cpy4 = I2(2),
            eq4 = Variant::Missing(), comp4 = Variant::Missing();
    EXPECT_EQ(Error_of([&] {
                  FuncLib::Interest_amount(d2, d1, amount, rate, cal_con4, ppd4, npd4, cpy4, eq4, comp4);
              }),
              Error_number::Division_by_zero);
    // Compound interest reads the base of the power before its exponent: an omitted
    // rate fails before comp x f overflows.
    Variant d2c = R8(2), d1c = Variant::Missing(), rate_c = Variant::Missing(), cal_con_c = I2(0),
            ppd_c = Variant::Missing(), npd_c = Variant::Missing(), cpy_c = Variant::Missing(),
            eq_c = Variant::Missing(), comp_c = R8(1e308);
    // The exponent would be 1e308 * 2, beyond a double. The call thus holds two errors, and the
    // number that comes back tells which was met first.
    EXPECT_EQ(Error_of([&] {
                  FuncLib::Interest_amount(d2c, d1c, amount, rate_c, cal_con_c, ppd_c, npd_c, cpy_c, eq_c, comp_c);
              }),
              Error_number::Type_mismatch);
}

// --- Redemption_amount ------------------------------------------------------------

struct Redemption_case {
    // Names the case in the messages of all four checks in the loop.
    const char* what;
    int16_t btype, redemptions_left;
    Variant flow_date, red_price, rate, cpy, pre_pmt;
    double outstanding;
    // A date on which nothing is redeemed gives a 16-bit 0, a computed amount gives a double, and
    // the test tells the two apart.
    Kind kind;
    // The call returns the amount paid and also lowers the outstanding amount in place, so a case
    // states both.
    double expected, outstanding_after;
};

// Covers equal parts (type 2), annuity (type 3) and bullet (types 1 and 5), each on and off its
// redemption dates, with and without prepayments.
TEST(RedemptionAmount, ByBondType) {
    const Variant maturity = Date(2005, 6, 15), fst_red = Date(2002, 6, 15);
    // The first date lies between fst_red and maturity, the second before fst_red, where only a
    // prepayment can redeem anything.
    const Variant on = Date(2003, 6, 15), before = Date(2001, 6, 15), none = Variant::Missing();
    // Two rows share one date. The expected amounts hold the first row alone, 10% at a price of
    // 101; the second must not be added.
    const Variant prepay = Table_of({{on, I2(10), I2(101)}, {on, I2(50), I2(90)}});
    // The level payment on 100 at 6% with two coupons a year and two payments left, so 3% a
    // period: about 52.26. Less 3 of interest it redeems 49.26 and leaves 50.74, which is the
    // outstanding amount of the next annuity case.
    const double A = 3.0 / (1.0 - std::pow(1.03, -2.0));
    // Equal parts pay 100 / 4 = 25; a price of 102 raises the payment to 25.5, yet the outstanding
    // amount still falls by 25. With a prepayment the regular part goes first: 75 remains, 10% of
    // it is 7.5, paid at 101 as 7.575, so 32.575 is paid and 67.5 is left. Before fst_red the 10%
    // applies to the full 100 and pays 10.1. A bullet pays its price at maturity and leaves the
    // outstanding amount alone.
    const std::vector<Redemption_case> cases = {
        {"equal parts", 2, 4, on, I2(100), I2(5), I2(2), none, 100, Kind::R8, 25, 75},
        {"equal parts at 102", 2, 4, on, I2(102), I2(5), I2(2), none, 100, Kind::R8, 25.5, 75},
        {"equal parts on fst_red", 2, 4, fst_red, I2(100), I2(5), I2(2), none, 100, Kind::R8, 25, 75},
        {"equal parts before fst_red", 2, 4, before, I2(100), I2(5), I2(2), none, 100, Kind::I2, 0, 100},
        {"annuity, two left", 3, 2, on, I2(100), I2(6), I2(2), none, 100, Kind::R8, A - 3.0, 100.0 - (A - 3.0)},
        {"annuity, one left", 3, 1, on, I2(100), I2(6), I2(2), none, 50.738916256157, Kind::R8, 50.738916256157, 0},
        {"annuity before fst_red", 3, 2, before, I2(100), I2(6), I2(2), none, 100, Kind::I2, 0, 100},
        {"bullet on maturity", 1, 1, maturity, I2(100), I2(5), I2(2), none, 100, Kind::R8, 100, 100},
        {"bullet before maturity", 1, 1, on, I2(100), I2(5), I2(2), none, 100, Kind::I2, 0, 100},
        {"bond type 5 is a bullet", 5, 1, maturity, R8(101.5), I2(5), I2(2), none, 40, Kind::R8, 101.5, 40},
        {"nothing left, prepayment row ignored", 2, 0, on, I2(100), I2(5), I2(2), prepay, 100, Kind::I2, 0, 100},
        {"equal parts with prepayment", 2, 4, on, I2(100), I2(5), I2(2), prepay, 100, Kind::R8, 32.575, 67.5},
        {"prepayment before fst_red", 2, 4, before, I2(100), I2(5), I2(2), Table_of({{before, I2(10), I2(101)}}), 100,
         Kind::R8, 10.1, 90},
        {"prepayment on another date", 2, 4, on, I2(100), I2(5), I2(2), Table_of({{before, I2(10), I2(101)}}), 100,
         Kind::R8, 25, 75},
        {"bullet with prepayment", 1, 1, on, I2(100), I2(5), I2(2), prepay, 100, Kind::R8, 10.1, 90},
        {"not an array means no prepayment", 2, 4, on, I2(100), I2(5), I2(2), I2(10), 100, Kind::R8, 25, 75},
    };
    for (const auto& c : cases) {
        // Fresh copies for each case, since the call writes to the outstanding amount and may
        // write to cpy.
        Variant btype = I2(c.btype), left = I2(c.redemptions_left), flow_date = c.flow_date, mat_date = maturity;
        Variant red_price = c.red_price, rate = c.rate, first = fst_red, outstanding = R8(c.outstanding),
                cpy = c.cpy, pre_pmt = c.pre_pmt;
        Variant r = FuncLib::Redemption_amount(btype, left, flow_date, mat_date, red_price, rate, first, outstanding,
                                               cpy, pre_pmt);
        EXPECT_EQ(r.kind(), c.kind) << c.what;
        EXPECT_NEAR(To_double(r), c.expected, 1e-9) << c.what;
        // Read from the argument after the call, not from the result.
        EXPECT_NEAR(To_double(outstanding), c.outstanding_after, 1e-9) << c.what;
        // The count of redemptions left is only read; lowering it from one flow date to the next
        // is up to the caller.
        EXPECT_EQ(left.i2(), c.redemptions_left) << c.what;
    }
    // Fixes the annuity figures as literals, independent of the formula that the cases above are
    // built from.
    EXPECT_NEAR(A, 52.261083743842, 1e-9);
    EXPECT_NEAR(A - 3.0, 49.261083743842, 1e-9);
}

// Two side effects in one test: which bond type fills in cpy, and what a Null flow date does to
// the outstanding amount.
TEST(RedemptionAmount, AnnuityStoresMissingCpyAndNullDatesRedeemNothing) {
    Variant btype = I2(3), left = I2(1), flow_date = Date(2003, 6, 15), mat_date = Date(2005, 6, 15),
            red_price = I2(100), rate = I2(6), fst_red = Date(2002, 6, 15), outstanding = R8(100),
            cpy = Variant::Null(), pre_pmt = Variant::Missing();
    Variant r = FuncLib::Redemption_amount(btype, left, flow_date, mat_date, red_price, rate, fst_red, outstanding,
                                           cpy, pre_pmt);
    EXPECT_EQ(cpy.kind(), Kind::I2);
    EXPECT_EQ(cpy.i2(), 1);
    // With one payment left and cpy taken as 1, the payment is 6 / (1 - 1 / 1.06) = 106. Less 6 of
    // interest, that redeems the whole 100.
    EXPECT_NEAR(To_double(r), 100.0, 1e-9);

    // A second set of arguments, because the first call has already filled in cpy and reduced the
    // outstanding amount.
    Variant btype2 = I2(2), null_date = Variant::Null(), cpy2 = Variant::Null(), outstanding2 = R8(100);
    r = FuncLib::Redemption_amount(btype2, left, null_date, mat_date, red_price, rate, fst_red, outstanding2, cpy2,
                                   pre_pmt);
    // A Null flow date is no error: the result is the 16-bit 0 for nothing redeemed, and the
    // balance stays at 100.
    EXPECT_EQ(r.kind(), Kind::I2);
    EXPECT_EQ(To_double(outstanding2), 100.0);
    EXPECT_TRUE(cpy2.Is_null()) << "cpy is only defaulted for the annuity";
}

// Every case has four redemptions left and a flow date after fst_red, so the calculation is
// reached and the failure comes from the argument under test.
TEST(RedemptionAmount, Failures) {
    const Variant on = Date(2003, 6, 15);
    struct Failure {
        const char* what;
        int16_t btype;
        Variant rate, cpy, pre_pmt;
        // A list, because either of two errors is accepted for the zero rate.
        std::vector<int> errors;
    };
    // The table with two columns has a row for the flow date, so its third column, the price, is
    // asked for and is out of range.
    const std::vector<Failure> failures = {
        // 0 / 0: an arithmetic error.
        {"annuity with a zero rate", 3, I2(0), I2(2), Variant::Missing(),
         {Error_number::Division_by_zero, Error_number::Overflow}},
        {"annuity with cpy 0", 3, I2(6), I2(0), Variant::Missing(), {Error_number::Division_by_zero}},
        {"prepayment table of two columns", 2, I2(6), I2(2), Table_of({{on, I2(10)}}),
         {Error_number::Subscript_out_of_range}},
    };
    for (const auto& c : failures) {
        Variant btype = I2(c.btype), left = I2(4), flow_date = on, mat_date = Date(2005, 6, 15), red_price = I2(100),
                rate = c.rate, fst_red = Date(2002, 6, 15), outstanding = R8(100), cpy = c.cpy, pre_pmt = c.pre_pmt;
        int error = Error_of([&] {
            FuncLib::Redemption_amount(btype, left, flow_date, mat_date, red_price, rate, fst_red, outstanding, cpy,
                                       pre_pmt);
        });
        // Passes if the error is one of those listed; the message shows the number that came back.
        EXPECT_NE(std::find(c.errors.begin(), c.errors.end(), error), c.errors.end()) << c.what << ": " << error;
    }
    // A short table is only read when a row matches.
    Variant btype = I2(2), left = I2(4), flow_date = on, mat_date = Date(2005, 6, 15), red_price = I2(100),
            rate = I2(6), fst_red = Date(2002, 6, 15), outstanding = R8(100), cpy = I2(2),
            pre_pmt = Table_of({{Date(2004, 6, 15), I2(10)}});
    // The only row is dated 2004 and the flow 2003, so the absent price column is not touched and
    // the regular 100 / 4 remains.
    EXPECT_NEAR(To_double(FuncLib::Redemption_amount(btype, left, flow_date, mat_date, red_price, rate, fst_red,
                                                     outstanding, cpy, pre_pmt)),
                25.0, 1e-12);
}

// --- Schedule_value ---------------------------------------------------------------

struct Lookup_case {
    // Tells which key position failed, as the tables differ only slightly.
    const char* what;
    Variant sched, lookup_date;
    double expected;
};

// Pins down the edges of a step: a value holds from after its key up to and including the next
// key, the first key itself belongs to the first step, and anything earlier gives 0.
TEST(ScheduleValue, StepTableLookups) {
    // The keys are the serial dates of 1 January 1999 and 1 January 2000.
    const Variant dated = Table_of({{R8(36161), I2(5)}, {R8(36526), I2(6)}});
    // Here the keys are years counted from ref_date, so the value changes only after two years
    // have passed.
    const Variant fractions = Table_of({{I2(0), I2(5)}, {I2(2), I2(6)}});
    // Starts at 1 to show that the time before the first key gives 0 even on or after ref_date.
    const Variant from_one = Table_of({{I2(1), I2(5)}, {I2(2), I2(6)}});
    // The second key of the dated table still gives 5, and one day later gives 6. The fractions
    // behave alike: exactly 2 years gives 5 and 2.5 years gives 6. In the last case the table
    // starts at row 0, and the 9 stored there must not turn up.
    const std::vector<Lookup_case> cases = {
        {"dates: before the first key", dated, Date(1998, 6, 15), 0},
        {"dates: on the first key", dated, Date(1999, 1, 1), 5},
        {"dates: between the keys", dated, Date(1999, 6, 15), 5},
        {"dates: on the second key", dated, Date(2000, 1, 1), 5},
        {"dates: after the second key", dated, Date(2000, 1, 2), 6},
        {"fractions: on ref_date", fractions, Date(2000, 1, 1), 5},
        {"fractions: one year on", fractions, Date(2001, 1, 1), 5},
        {"fractions: two years on", fractions, Date(2002, 1, 1), 5},
        {"fractions: two and a half years on", fractions, Date(2002, 7, 1), 6},
        {"fractions: before ref_date", fractions, Date(1999, 7, 1), 0},
        {"fractions: first key 1, on ref_date", from_one, Date(2000, 1, 1), 0},
        {"fractions: first key 1, one year on", from_one, Date(2001, 1, 1), 5},
        {"rows below 1 are not read", Table_of({{I2(7), I2(9)}, {R8(36161), I2(5)}, {R8(36526), I2(6)}}, 0),
         Date(1999, 6, 15), 5},
    };
    for (const auto& c : cases) {
        // All cases share one ref_date, 1 January 2000, from which the fractional keys are
        // counted.
        Variant sched = c.sched, lookup = c.lookup_date, ref_date = Date(2000, 1, 1), cal_con = I2(0);
        Variant ppd = Variant::Missing(), npd = Variant::Missing(), cpy = Variant::Missing();
        Variant v = FuncLib::Schedule_value(sched, lookup, ref_date, cal_con, ppd, npd, cpy);
        EXPECT_EQ(v.kind(), Kind::R8) << c.what;
        // Compared exactly: the values are small whole numbers, which a double holds without
        // rounding.
        EXPECT_EQ(To_double(v), c.expected) << c.what;
    }
}

// Without a table there is nothing to look up, so the value comes back with its kind unchanged,
// unlike a table lookup, which gives a double.
TEST(ScheduleValue, SingleValuesComeBackAsTheyAre) {
    // 3.25 is exact in a 32-bit float, so the exact comparison below holds. The last entry is
    // Empty, which reads as 0.
    for (const Variant& single : {R8(5.5), I2(4), Variant::R4(3.25f), Variant()}) {
        Variant sched = single, lookup = Date(2000, 1, 1), ref_date = Date(1999, 1, 1), cal_con = I2(0);
        Variant ppd = Variant::Missing(), npd = Variant::Missing(), cpy = Variant::Missing();
        Variant v = FuncLib::Schedule_value(sched, lookup, ref_date, cal_con, ppd, npd, cpy);
        EXPECT_EQ(v.kind(), single.kind());
        EXPECT_EQ(To_double(v), To_double(single));
    }
}

TEST(ScheduleValue, ActualActualKeysUseThePeriodArguments) {
    // 90 days in a 181-day half-year period with two coupons a year: 90 / 362 of a year.
    Variant sched = Table_of({{I2(0), I2(5)}, {R8(0.2), I2(6)}, {R8(0.3), I2(7)}}), lookup = Date(2001, 4, 1),
            ref_date = Date(2001, 1, 1), cal_con = I2(4), ppd = Date(2001, 1, 1), npd = Date(2001, 7, 1), cpy = I2(2);
    // 90 / 362 is about 0.249, past the key 0.2 but short of 0.3, so the second row applies.
    EXPECT_EQ(To_double(FuncLib::Schedule_value(sched, lookup, ref_date, cal_con, ppd, npd, cpy)), 6.0);
}

// A table of the wrong shape must fail as a subscript error, not give 0 as a date before the first
// key does.
TEST(ScheduleValue, MalformedTablesFail) {
    // In turn: no second column to take the value from, rows that begin at 2 instead of 1, and one
    // dimension where two are needed.
    const std::vector<std::pair<const char*, Variant>> tables = {
        {"one column", Table_of({{R8(36161)}, {R8(36526)}})},
        {"no row 1", Table_of({{R8(36161), I2(5)}}, 2)},
        {"one dimension", Variant::Array(Variant_array({{1, 2}}))},
    };
    for (const auto& [what, table] : tables) {
        Variant sched = table, lookup = Date(2000, 1, 2), ref_date = Date(1999, 1, 1), cal_con = I2(0);
        Variant ppd = Variant::Missing(), npd = Variant::Missing(), cpy = Variant::Missing();
        EXPECT_EQ(Error_of([&] { FuncLib::Schedule_value(sched, lookup, ref_date, cal_con, ppd, npd, cpy); }),
                  Error_number::Subscript_out_of_range)
            << what;
    }
}

// --- Annual_schedule --------------------------------------------------------------

struct Yearly_row {
    // One expected row in column order. An Empty field means that the cell itself must be empty,
    // not 0.
    Variant date, redemption, interest;
};

// A failed ASSERT leaves only this helper, so the caller goes on with its next table. The shape is
// checked in full before a cell is read, because an index outside the bounds would throw.
void Expect_table(const Variant& result, const std::vector<Yearly_row>& rows, const char* what) {
    ASSERT_TRUE(result.Is_array()) << what;
    const Variant_array& table = result.array();
    ASSERT_EQ(table.rank(), 2) << what;
    ASSERT_EQ(table.bounds()[0].lower, 1) << what;
    ASSERT_EQ(table.bounds()[0].upper, static_cast<int32_t>(rows.size())) << what;
    ASSERT_EQ(table.bounds()[1].lower, 1) << what;
    ASSERT_EQ(table.bounds()[1].upper, 3) << what;
    for (int32_t r = 1; r <= static_cast<int32_t>(rows.size()); ++r) {
        // Table rows count from 1, the expected rows from 0.
        const Yearly_row& row = rows[static_cast<std::size_t>(r - 1)];
        int32_t c = 1;
        // The pointers follow the column order, and c moves along with them from 1 to 3.
        for (const Variant* expected : {&row.date, &row.redemption, &row.interest}) {
            const Variant& cell = table.at({r, c});
            EXPECT_EQ(cell.kind(), expected->kind()) << what << ": cell (" << r << ", " << c << ")";
            // An Empty cell is settled by the kind check; as a number it would read as 0 and could
            // not be told from a real zero.
            if (!expected->Is_empty()) {
                EXPECT_NEAR(To_double(cell), To_double(*expected), 1e-12) << what << ": cell (" << r << ", " << c << ")";
            }
            ++c;
        }
    }
}

// Checks whole tables: the first row is the start date, the later ones fall a year apart counting
// back from the end date, and the last one holds the redemption.
TEST(AnnualSchedule, YearlyTables) {
    // A default Variant is Empty and marks the cells that must stay blank.
    const Variant E;
    struct Case {
        const char* what;
        Variant start, end;
        std::vector<Yearly_row> rows;
    };
    // The first row takes back interest for the part of the year already gone: with 3.25 years, -6
    // * (1 - 0.25) = -4.5; with whole years it stays blank. Counting back from 29 February 2004
    // gives 1 March in 2001 to 2003. That start lies 1129 days before the end under 30E/360, so
    // its cell is about -5.18. A start given as a plain number keeps its kind. An end 400 days
    // before the start leaves one row, with -6 * 400 / 360.
    const std::vector<Case> cases = {
        {"3.25 years", Date(1998, 3, 15), Date(2001, 6, 15),
         {{Date(1998, 3, 15), E, R8(-4.5)},
          {Date(1998, 6, 15), E, R8(6)},
          {Date(1999, 6, 15), E, R8(6)},
          {Date(2000, 6, 15), E, R8(6)},
          {Date(2001, 6, 15), I2(100), R8(6)}}},
        {"3 whole years", Date(1998, 6, 15), Date(2001, 6, 15),
         {{Date(1998, 6, 15), E, E},
          {Date(1999, 6, 15), E, R8(6)},
          {Date(2000, 6, 15), E, R8(6)},
          {Date(2001, 6, 15), I2(100), R8(6)}}},
        {"0 days under 30E/360", Date(1999, 1, 30), Date(1999, 1, 31), {{Date(1999, 1, 30), I2(100), E}}},
        {"29 February in a year without one", Date(2001, 1, 10), Date(2004, 2, 29),
         {{Date(2001, 1, 10), E, R8(-6.0 * (1.0 - (1129.0 / 360.0 - 3.0)))},
          {Date(2001, 3, 1), E, R8(6)},
          {Date(2002, 3, 1), E, R8(6)},
          {Date(2003, 3, 1), E, R8(6)},
          {Date(2004, 2, 29), I2(100), R8(6)}}},
        {"start date kept as it came", R8(36000.0), Date(1999, 7, 24),
         {{R8(36000.0), E, E}, {Date(1999, 7, 24), I2(100), R8(6)}}},
        {"end a little over a year before start", Date(2001, 6, 15), Date(2000, 5, 5),
         {{Date(2001, 6, 15), I2(100), R8(-6.0 * (1.0 + 40.0 / 360.0))}}},
    };
    for (const auto& c : cases) {
        Variant start = c.start, end = c.end, rate = I2(6), face_val = I2(100);
        // With a face value of 100 and a rate of 6, each full year carries 6 of interest.
        Expect_table(FuncLib::Annual_schedule(start, end, rate, face_val), c.rows, c.what);
    }
}

// Equal dates give a plain 16-bit 0 and no table. Different dates that are 0 days apart under
// 30E/360 do give a table of one row, as the test above shows.
TEST(AnnualSchedule, EqualDatesGiveZeroAndTwoWholeYearsBackFail) {
    Variant start = Date(2005, 6, 15), end = Date(2005, 6, 15), rate = I2(6), face_val = I2(100);
    Variant r = FuncLib::Annual_schedule(start, end, rate, face_val);
    EXPECT_EQ(r.kind(), Kind::I2);
    EXPECT_EQ(r.i2(), 0);

    // An end exactly one or two years before the start fails, whereas the 400 days back in the
    // yearly tables still give one row.
    for (const Variant& before : {Date(2004, 6, 15), Date(2003, 6, 15)}) {
        Variant later = Date(2005, 6, 15), earlier = before;
        EXPECT_EQ(Error_of([&] { FuncLib::Annual_schedule(later, earlier, rate, face_val); }),
                  Error_number::Subscript_out_of_range);
    }
}

// Both dates are unusable in each case but fail with different errors, so the error number reveals
// which was converted first.
TEST(AnnualSchedule, StartDateIsConvertedBeforeEndDate) {
    // The two cases swap Null and Missing. With only one of them, a fixed error number could pass
    // by chance.
    const struct {
        Variant start, end;
        int error;
    } cases[] = {
        {Variant::Null(), Variant::Missing(), Error_number::Invalid_use_of_null},
        {Variant::Missing(), Variant::Null(), Error_number::Type_mismatch},
    };
    for (const auto& c : cases) {
        Variant start = c.start, end = c.end, rate = I2(6), face_val = I2(100);
        // The kinds are printed as numbers, since these cases carry no names.
        EXPECT_EQ(Error_of([&] { FuncLib::Annual_schedule(start, end, rate, face_val); }), c.error)
            << "start kind " << static_cast<int>(c.start.kind()) << ", end kind " << static_cast<int>(c.end.kind());
    }
}

}  // namespace
