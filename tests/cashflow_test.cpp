// The cash-flow engine: arguments and defaults, the payment schedule, the period amounts
// and the three forms of the cash-flow array, through FuncLib::Cashflow and the class.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "cashflow/cashflow.h"
#include "command_support.h"
#include "fendrel/fendrel.h"
#include "test_support.h"

using namespace fendrel;

namespace {

// The arguments of one call, every optional one left out unless a test sets it.
struct Call : Cashflow_arguments {
    // The engine receives the Call itself and writes the defaults it chose into the fields, which
    // is how the tests inspect them after the run. A Call that has run no longer counts as one
    // with arguments left out, so tests that need fresh arguments build or copy another one.
    Variant Run() { return FuncLib::Cashflow(*this); }
    // The bullet test bond: 5 % with half-yearly coupons on 15 June and 15 December, maturity
    // 15 June 2005.
    static Call Bullet(Variant settlement) {
        Call c;
        c.settlement = settlement;
        c.maturity = Date(2005, 6, 15);
        c.btype = I2(1);
        c.fst_rate = I2(5);
        c.cpy = I2(2);
        return c;
    }
};

// Reading the table.
struct Table {
    Variant v;
    explicit Table(Variant result) : v(std::move(result)) {}
    int rows() const { return v.array().bounds()[0].upper; }
    const Variant& at(int r, int c) const { return v.array().at({r, c}); }
    // Date cells are read by their stored number, which works for both the Date and the R8 kind.
    // The two amounts go through To_double instead, because such a cell may also be Empty, as in
    // the settlement row, or an I2, as after an ex-redemption.
    double date(int r) const { return at(r, 1).r8(); }
    double redemption(int r) const { return To_double(at(r, 2)); }
    double interest(int r) const { return To_double(at(r, 3)); }
};

// --- The regular form ------------------------------------------------------------

TEST(Cashflow, BulletBetweenCouponDates) {
    Call c = Call::Bullet(Date(2001, 3, 1));
    Table t(c.Run());
    ASSERT_EQ(t.v.kind(), Kind::Array);
    ASSERT_EQ(t.v.array().rank(), 2);
    EXPECT_EQ(t.v.array().bounds()[0].lower, 1);
    EXPECT_EQ(t.v.array().bounds()[1].lower, 1);
    EXPECT_EQ(t.v.array().bounds()[1].upper, 3);
    // Nine coupon dates from 15 June 2001 to 15 June 2005, plus the settlement row in front.
    ASSERT_EQ(t.rows(), 10);
    EXPECT_EQ(t.at(1, 1).kind(), Kind::Date);
    EXPECT_EQ(t.date(1), Make_date(2001, 3, 1));
    EXPECT_EQ(t.at(1, 2).kind(), Kind::Empty);
    EXPECT_EQ(t.at(1, 3).kind(), Kind::R8);
    // 76 days of 30E/360 accrued since 15 December 2000.
    EXPECT_NEAR(t.interest(1), -5.0 * 76 / 360, 1e-6);
    for (int r = 2; r <= 10; ++r) {
        const int months = 6 * (r - 2);
        // Make_date carries months beyond 12 into the year: row 10 asks for month 6 + 48 = 54 of
        // 2001, which is June 2005.
        EXPECT_EQ(Iso(t.date(r)), Iso(Make_date(2001, 6 + months, 15))) << "row " << r;
        EXPECT_EQ(t.at(r, 1).kind(), Kind::Date) << "row " << r;
        EXPECT_EQ(t.at(r, 2).kind(), Kind::R8) << "row " << r;
        EXPECT_EQ(t.at(r, 3).kind(), Kind::R8) << "row " << r;
        EXPECT_DOUBLE_EQ(t.redemption(r), r == 10 ? 100.0 : 0.0) << "row " << r;
        EXPECT_DOUBLE_EQ(t.interest(r), 2.5) << "row " << r;
    }
}

TEST(Cashflow, RedemptionIsRedPriceTimesNominal) {
    Call c = Call::Bullet(Date(2001, 3, 1));
    c.red_price = I2(102);
    c.face_val = I2(1000);
    Table t(c.Run());
    // 102 per 100 of a nominal of 1000 gives 1020, while the coupon stays on the nominal: 1000 at
    // 5 % for half a year is 25. The row before the last repays nothing.
    EXPECT_DOUBLE_EQ(t.redemption(10), 1020.0);
    EXPECT_DOUBLE_EQ(t.interest(2), 25.0);
    EXPECT_DOUBLE_EQ(t.redemption(9), 0.0);
}

TEST(Cashflow, StoresTheDefaultsOfTheMainEngine) {
    Call c = Call::Bullet(Date(2001, 3, 1));
    c.Run();
    struct Stored {
        const char* name;
        // A reference to the field inside c, so the loop below looks at what Run stored there. The
        // expected values that depend on the bond are sub_rates from fst_rate, sp from cpy,
        // fst_red from the first payment date and last_red from maturity.
        const Variant& value;
        Variant expected;
    } cases[] = {
        {"btype", c.btype, I2(1)}, {"sub_rates", c.sub_rates, I2(5)},
        {"n_marg", c.n_marg, I2(0)}, {"red_price", c.red_price, I2(100)},
        {"cal_conv", c.cal_conv, I2(0)}, {"xd_date", c.xd_date, I2(0)},
        {"x_red", c.x_red, I2(0)}, {"is_imm", c.is_imm, Bool(false)},
        {"cal_acc_only", c.cal_acc_only, Bool(true)}, {"drate", c.drate, I2(0)},
        {"face_val", c.face_val, I2(100)}, {"fst_red", c.fst_red, Date(2001, 6, 15)},
        {"last_red", c.last_red, Date(2005, 6, 15)}, {"b_day_adj", c.b_day_adj, Bool(false)},
        {"sat_sun", c.sat_sun, I2(0)}, {"bus_day_con", c.bus_day_con, I2(0)},
        {"Adj_pmts", c.Adj_pmts, Bool(false)}, {"eq_coup", c.eq_coup, Bool(false)},
        {"eom_con", c.eom_con, Text(u"same")}, {"sp", c.sp, I2(2)},
    };
    for (const auto& s : cases) {
        // The kind is compared apart from the value, because Eq alone would accept an equal number
        // of another kind, such as an R8 100 where an I2 100 is stored.
        EXPECT_EQ(s.value.kind(), s.expected.kind()) << s.name;
        EXPECT_TRUE(Is_set(Eq(s.value, s.expected))) << s.name;
    }
    // Both holiday lists are stored as a zero-based array with the single element 0. In f_hol that
    // stored 0 stands for no holiday, unlike a 0 that the client passes, as
    // LeftOutFixedHolidaysMeanNone shows.
    for (const Variant* list : {&c.f_hol, &c.v_hol}) {
        ASSERT_TRUE(list->Is_array());
        ASSERT_EQ(list->array().rank(), 1);
        EXPECT_EQ(list->array().bounds()[0].lower, 0);
        EXPECT_EQ(list->array().bounds()[0].upper, 0);
        EXPECT_EQ(list->array().at({0}).kind(), Kind::I2);
        EXPECT_EQ(list->array().at({0}).i2(), 0);
    }
    EXPECT_TRUE(c.pre_pmt.Is_error()) << "pre_pmt is passed on as it arrives";
}

TEST(Cashflow, NullArgumentsTakeTheDefaultsToo) {
    Call c = Call::Bullet(Date(2001, 3, 1));
    // Null counts as left out here: it is replaced by the default and does not spread through the
    // amounts.
    c.red_price = Variant::Null();
    c.eom_con = Variant::Null();
    c.Run();
    EXPECT_EQ(c.red_price.kind(), Kind::I2);
    EXPECT_EQ(c.red_price.i2(), 100);
    EXPECT_EQ(To_utf8(c.eom_con.text()), "same");
}

TEST(Cashflow, SettlementOnACouponDateAccruesNothing) {
    Call c = Call::Bullet(Date(2001, 6, 15));
    Table t(c.Run());
    // The coupon of 15 June 2001 falls on settlement and is not in the table. Eight payments from
    // 15 December 2001 to 15 June 2005 remain, plus the settlement row.
    ASSERT_EQ(t.rows(), 9);
    EXPECT_EQ(t.interest(1), 0.0);
    EXPECT_EQ(Iso(t.date(2)), "2001-12-15");
    EXPECT_DOUBLE_EQ(t.interest(2), 2.5);
}

TEST(Cashflow, CpyZeroBecomesOneAndSpCopiesCpy) {
    Call c = Call::Bullet(Date(2001, 3, 1));
    c.cpy = I2(0);
    Table t(c.Run());
    EXPECT_EQ(c.cpy.kind(), Kind::I2);
    EXPECT_EQ(c.cpy.i2(), 1);
    EXPECT_EQ(c.sp.kind(), Kind::I2);
    // sp is copied after cpy has been corrected from 0 to 1, so the grid follows the yearly
    // coupons. A copy of the original 0 would be refused, as the case "sp zero" further down
    // shows.
    EXPECT_EQ(c.sp.i2(), 1);
    ASSERT_EQ(t.rows(), 6);
    EXPECT_EQ(Iso(t.date(2)), "2001-06-15");
    EXPECT_DOUBLE_EQ(t.interest(2), 5.0);

    Call d = Call::Bullet(Date(2001, 3, 1));
    d.cpy = R8(2.0);
    d.Run();
    // The default of sp is a copy of the Variant and keeps its kind: an R8 cpy gives an R8 sp and
    // not an I2.
    EXPECT_EQ(d.sp.kind(), Kind::R8);
    EXPECT_EQ(d.sp.r8(), 2.0);
}

TEST(Cashflow, CalAccOnlyDefaultsByBondType) {
    struct Case {
        int16_t btype;
        // Among these types 5 alone gets False, so its coupons follow the calendar digit as well
        // as its accrued interest. Type 7 shows that the default is True for a number other than
        // 1, 2 and 3 too.
        bool expected;
    } cases[] = {{1, true}, {2, true}, {3, true}, {5, false}, {7, true}};
    for (const auto& k : cases) {
        Call c = Call::Bullet(Date(2001, 3, 1));
        c.btype = I2(k.btype);
        c.Run();
        EXPECT_EQ(c.cal_acc_only.kind(), Kind::Bool) << "btype " << k.btype;
        EXPECT_EQ(c.cal_acc_only.boolean(), k.expected) << "btype " << k.btype;
    }
}

TEST(Cashflow, AdjPmtsFollowsBusinessDayAdjustment) {
    Call c = Call::Bullet(Date(2001, 3, 1));
    c.b_day_adj = Bool(true);
    c.Run();
    EXPECT_EQ(c.Adj_pmts.kind(), Kind::Bool);
    EXPECT_TRUE(c.Adj_pmts.boolean());

    Call one = Call::Bullet(Date(2001, 3, 1));
    one.b_day_adj = I2(1);
    one.Run();
    // The default comes from a bitwise And with True, which has all bits set. The 1 therefore
    // passes through unchanged, while a stored True would count as -1 and fail this comparison.
    EXPECT_TRUE(Is_set(Eq(one.Adj_pmts, I2(1)))) << "1 And True is 1";
}

// b_day_adj and is_imm given as False roll a bullet's rows on numbers; given as 0 the rows
// take the general steps. The tables are the same, cell for cell and kind for kind.
TEST(Cashflow, PlainDatesGiveTheTableOfTheGeneralSteps) {
    for (const bool adjusted_periods : {false, true})
        for (const int16_t cal_conv : {int16_t{0}, int16_t{1}, int16_t{2}, int16_t{3}, int16_t{6}}) {
            std::vector<Variant> tables;
            for (const bool plain_dates : {true, false}) {
                Call c = Call::Bullet(Date(2001, 3, 1));
                // A maturity on the 31st makes the half-yearly steps land in February, so both
                // ways of rolling the dates have to shorten the day and find the 31st of August
                // again.
                c.maturity = Date(2031, 8, 31);
                c.cal_conv = I2(cal_conv);
                // The margin separates the first period at 5 % from the later ones at 5.25 %, so a
                // path that took the wrong rate for a row would show up in the amounts.
                c.n_marg = R8(0.25);
                c.Adj_pmts = Bool(adjusted_periods);
                c.b_day_adj = plain_dates ? Bool(false) : I2(0);
                c.is_imm = plain_dates ? Bool(false) : I2(0);
                tables.push_back(c.Run());
            }
            const std::vector<Variant>& plain = tables[0].array().cells();
            const std::vector<Variant>& general = tables[1].array().cells();
            ASSERT_EQ(plain.size(), general.size());
            for (std::size_t i = 0; i < plain.size(); ++i) {
                EXPECT_EQ(plain[i].kind(), general[i].kind()) << "cell " << i << ", cal_conv " << cal_conv;
                // The comparison is exact on purpose: both paths have to do the same arithmetic in
                // the same precision, and a tolerance would hide a difference in the last digits.
                EXPECT_EQ(To_double(plain[i]), To_double(general[i])) << "cell " << i << ", cal_conv " << cal_conv;
            }
        }
}

TEST(Cashflow, RedemptionDatesAreStoredBack) {
    Call c = Call::Bullet(Date(2001, 3, 1));
    c.fst_red = Variant::Null();
    // A last_red of 0 counts as not given, just like the Null in fst_red. Both are replaced by
    // dates of the schedule: the first payment date and maturity.
    c.last_red = I2(0);
    c.Run();
    EXPECT_EQ(c.fst_red.kind(), Kind::Date);
    EXPECT_EQ(Iso(c.fst_red.r8()), "2001-06-15");
    EXPECT_EQ(c.last_red.kind(), Kind::Date);
    EXPECT_EQ(Iso(c.last_red.r8()), "2005-06-15");
}

TEST(Cashflow, NominalOfZeroMakesEveryAmountZero) {
    Call c = Call::Bullet(Date(2001, 3, 1));
    // A nominal of 0 is a value of its own and is not replaced by the default of 100. The schedule
    // is still built in full, and only the amounts vanish.
    c.face_val = I2(0);
    Table t(c.Run());
    ASSERT_EQ(t.rows(), 10);
    EXPECT_EQ(t.interest(1), 0.0);
    for (int r = 2; r <= 10; ++r) {
        EXPECT_EQ(Iso(t.date(r)), Iso(Make_date(2001, 6 + 6 * (r - 2), 15)));
        EXPECT_EQ(t.redemption(r), 0.0);
        EXPECT_EQ(t.interest(r), 0.0);
    }
}

// --- Calendar digit, compounding digit, margins, equal coupons --------------------

TEST(Cashflow, CalendarDigitGovernsTheAccruedInterestOnly) {
    // cal_conv 3: actual/365 accrual over 76 actual days; the coupons under 30E/360.
    Call c = Call::Bullet(Date(2001, 3, 1));
    c.cal_conv = I2(3);
    Table t(c.Run());
    // The actual days and the 30E/360 days both come to 76 here, so the divisor alone tells the
    // two bases apart: 5 × 76 / 365 is about 1.0411, against 1.0556 over 360.
    EXPECT_NEAR(t.interest(1), -5.0 * 76 / 365, 1e-6);
    for (int r = 2; r <= t.rows(); ++r) EXPECT_EQ(t.interest(r), 2.5) << "row " << r;

    // With cal_acc_only False the coupons follow the digit too: 182 actual days to 15 June.
    Call all = Call::Bullet(Date(2001, 3, 1));
    all.cal_conv = I2(3);
    all.cal_acc_only = Bool(false);
    Table u(all.Run());
    // 15 December 2000 to 15 June 2001 is 182 actual days, which gives about 2.4932 in place of
    // the even 2.5.
    EXPECT_NEAR(u.interest(2), 5.0 * 182 / 365, 1e-6);
}

TEST(Cashflow, CompoundingDigitCompoundsTheAccruedInterest) {
    struct Case {
        Variant settlement;
        double accrued;
    } cases[] = {
        {Date(2001, 12, 15), 3.0},                  // half a year at 6 %, compounded twice a year
        {Date(2001, 9, 15), 1.4889156509221957},    // a quarter of a year
    };
    for (const auto& k : cases) {
        Call c;
        c.settlement = k.settlement;
        c.maturity = Date(2005, 6, 15);
        c.btype = I2(1);
        c.fst_rate = I2(6);
        // The tens digit 2 compounds twice a year and the units digit 0 keeps 30E/360. Half a year
        // gives 100 × (1.03 - 1) = 3, and a quarter gives 100 × (√1.03 - 1), about 1.4889. With
        // cpy left out the coupons are yearly, so accrual starts on 15 June 2001.
        c.cal_conv = I2(20);
        Table t(c.Run());
        EXPECT_NEAR(t.interest(1), -k.accrued, 1e-9) << Iso(k.settlement.r8());
        EXPECT_DOUBLE_EQ(t.interest(2), 6.0) << "coupons are never compounded";
    }
}

TEST(Cashflow, CombinedCodeTwelveIsActual360CompoundedYearly) {
    Call c = Call::Bullet(Date(2001, 3, 1));
    c.cal_conv = I2(12);
    Table t(c.Run());
    // The year fraction has to be rounded to single precision here as well. That rounding can
    // shift it by up to about 7e-9, and the result by about five times as much, which is more than
    // the tolerance of 1e-9.
    const double f = static_cast<float>(76.0 / 360.0);
    EXPECT_NEAR(t.interest(1), -100.0 * (std::pow(1.05, f) - 1.0), 1e-9);
}

TEST(Cashflow, MarginIsAddedToEveryLaterPeriod) {
    Call c = Call::Bullet(Date(2001, 3, 1));
    c.sub_rates = I2(4);
    c.n_marg = I2(1);
    Table t(c.Run());
    // The later rate is 4 + 1 = 5 %, equal to fst_rate in the first period, so all the coupons
    // come to 2.5.
    for (int r = 2; r <= t.rows(); ++r) EXPECT_DOUBLE_EQ(t.interest(r), 2.5) << "row " << r;

    Call same = Call::Bullet(Date(2001, 3, 1));
    same.n_marg = I2(1);
    Table u(same.Run());
    EXPECT_DOUBLE_EQ(u.interest(2), 2.5) << "the first period uses fst_rate alone";
    for (int r = 3; r <= u.rows(); ++r) EXPECT_DOUBLE_EQ(u.interest(r), 3.0) << "row " << r;
    // The margin is added while the coupons are calculated and is not written into sub_rates: the
    // field still holds 5 although the later periods pay 6 %.
    EXPECT_EQ(same.sub_rates.i2(), 5) << "sub_rates defaults to a copy of fst_rate";
}

TEST(Cashflow, RateTablesAreReadPerPeriod) {
    // The later rate steps up to 6 % for payments after 1 January 2003.
    Call c = Call::Bullet(Date(2001, 3, 1));
    // The rate is looked up by payment date and not by the start of the period. The period from 15
    // December 2002 to 15 June 2003 begins before the step, yet it pays 6 % because its payment
    // comes after 1 January 2003.
    c.sub_rates = Table_of({{Date(2001, 1, 1), I2(5)}, {Date(2003, 1, 1), I2(6)}});
    Table t(c.Run());
    for (int r = 2; r <= t.rows(); ++r)
        EXPECT_DOUBLE_EQ(t.interest(r), t.date(r) > Make_date(2003, 1, 1) ? 3.0 : 2.5) << "row " << r;
}

TEST(Cashflow, EqualCouponsIgnoreTheLengthOfThePeriod) {
    Call c = Call::Bullet(Date(2001, 3, 1));
    c.cal_conv = I2(3);
    c.cal_acc_only = Bool(false);
    // Each coupon is then the yearly rate divided by cpy, 5 / 2 = 2.5. Without this flag the first
    // one would be 5 × 182 / 365, as in the calendar digit test.
    c.eq_coup = Bool(true);
    Table t(c.Run());
    EXPECT_NEAR(t.interest(1), -5.0 * 76 / 365, 1e-6) << "accrued interest still follows the digit";
    for (int r = 2; r <= t.rows(); ++r) EXPECT_DOUBLE_EQ(t.interest(r), 2.5) << "row " << r;
}

// --- Ex-dividend and ex-redemption ------------------------------------------------

TEST(Cashflow, ExDividendByDaysBeforeTheCoupon) {
    struct Case {
        Variant settlement;
        int16_t xd_date;
        // The bond trades ex-dividend when the coupon date is at most xd_date days away. For the
        // coupon of 15 June and 7 days, settlement on 8 June is exactly on the limit and counts,
        // while 7 June is 8 days away and does not. From 15 June the next coupon is 183 days off,
        // within 200, but a coupon date as settlement overrides the rule.
        bool ex;
    } cases[] = {
        {Date(2001, 6, 10), 7, true},
        {Date(2001, 6, 8), 7, true},
        {Date(2001, 6, 7), 7, false},
        // Settlement on a coupon date never trades ex-dividend, however many days xd_date gives.
        {Date(2001, 6, 15), 200, false},
    };
    for (const auto& k : cases) {
        Call c = Call::Bullet(k.settlement);
        c.cal_conv = I2(2);
        c.xd_date = I2(k.xd_date);
        Table t(c.Run());
        const std::string what = Iso(k.settlement.r8()) + ", xd_date " + std::to_string(k.xd_date);
        if (k.ex) {
            // Ex-dividend, the buyer does not get the coming coupon, so its interest cell is 0.
            // The first row turns positive: it now holds the interest from settlement to the
            // coupon date, which the buyer is owed.
            EXPECT_GT(t.interest(1), 0.0) << what;
            EXPECT_EQ(t.interest(2), 0.0) << what;
        } else {
            // Not strictly below zero, because the case that settles on a coupon date accrues 0.
            EXPECT_LE(t.interest(1), 0.0) << what;
            EXPECT_DOUBLE_EQ(t.interest(2), 2.5) << what;
        }
    }
    // Five actual days back from the coupon date.
    Call c = Call::Bullet(Date(2001, 6, 10));
    c.cal_conv = I2(2);
    c.xd_date = I2(7);
    EXPECT_NEAR(Table(c.Run()).interest(1), 5.0 * 5 / 360, 1e-7);
}

TEST(Cashflow, ExDividendByDate) {
    struct Case {
        Variant xd_date;
        bool ex;
    } cases[] = {{Date(2001, 6, 10), true}, {Date(2001, 6, 11), false}, {Date(2000, 12, 15), false}};
    for (const auto& k : cases) {
        Call c = Call::Bullet(Date(2001, 6, 10));
        c.xd_date = k.xd_date;
        Table t(c.Run());
        EXPECT_EQ(t.interest(1) > 0, k.ex) << Iso(k.xd_date.r8());
        EXPECT_EQ(t.interest(2) == 0, k.ex) << Iso(k.xd_date.r8());
    }
}

// Equal instalments over four payment rows: 15 December 2003 to 15 June 2005.
Call Instalments() {
    Call c;
    c.settlement = Date(2003, 7, 1);
    c.maturity = Date(2005, 6, 15);
    c.btype = I2(2);
    c.fst_rate = I2(6);
    c.cpy = I2(2);
    return c;
}

TEST(Cashflow, EqualInstalmentsRepayAQuarterEach) {
    Call c = Instalments();
    Table t(c.Run());
    ASSERT_EQ(t.rows(), 5);
    // Interest is 3 % per half-year on what is still outstanding: 100, 75, 50 and 25 give 3, 2.25,
    // 1.5 and 0.75.
    const double interest[] = {3.0, 2.25, 1.5, 0.75};
    for (int r = 2; r <= 5; ++r) {
        EXPECT_DOUBLE_EQ(t.redemption(r), 25.0) << "row " << r;
        EXPECT_DOUBLE_EQ(t.interest(r), interest[r - 2]) << "row " << r;
    }
}

TEST(Cashflow, AnnuityPaysALevelAmount) {
    Call c = Instalments();
    c.btype = I2(3);
    Table t(c.Run());
    ASSERT_EQ(t.rows(), 5);
    // About 26.90 per payment. The first one splits into 3.00 of interest and 23.90 of redemption,
    // and the redemption share grows as the outstanding amount falls.
    const double level = 3.0 / (1.0 - std::pow(1.03, -4));  // 6 % a year over four half-years
    double repaid = 0;
    for (int r = 2; r <= 5; ++r) {
        EXPECT_NEAR(t.redemption(r) + t.interest(r), level, 1e-9) << "row " << r;
        repaid += t.redemption(r);
    }
    EXPECT_NEAR(repaid, 100.0, 1e-9);
}

TEST(Cashflow, ExRedemptionLeavesTheFirstRedemptionToTheSeller) {
    Call c = Instalments();
    // The date lies in the current period, which began on 15 June 2003, and before settlement on 1
    // July, so the redemption of 15 December 2003 is not the buyer's.
    c.x_red = Date(2003, 6, 20);
    Table t(c.Run());
    ASSERT_EQ(t.rows(), 5);
    EXPECT_EQ(t.at(2, 2).kind(), Kind::I2);
    EXPECT_EQ(t.at(2, 2).i2(), 0);
    EXPECT_DOUBLE_EQ(t.interest(2), 3.0);
    // The outstanding amount stays 100 after the row without redemption and is then repaid in
    // three parts of 33.33, not four. Interest runs on 100, 66.67 and 33.33, which gives 3, 2 and
    // 1.
    const double interest[] = {3.0, 2.0, 1.0};
    for (int r = 3; r <= 5; ++r) {
        EXPECT_NEAR(t.redemption(r), 100.0 / 3, 1e-9) << "row " << r;
        EXPECT_NEAR(t.interest(r), interest[r - 3], 1e-9) << "row " << r;
    }
    // An x_red before the current period does not apply.
    Call before = Instalments();
    before.x_red = Date(2003, 6, 1);
    EXPECT_DOUBLE_EQ(Table(before.Run()).redemption(2), 25.0);
}

TEST(Cashflow, PrepaymentLowersTheOutstanding) {
    Call c = Call::Bullet(Date(2001, 3, 1));
    c.pre_pmt = Table_of({{Date(2003, 6, 15), I2(10), I2(101)}});
    Table t(c.Run());
    ASSERT_EQ(t.rows(), 10);
    EXPECT_NEAR(t.redemption(6), 10.1, 1e-9) << "10 % of 100 prepaid at 101 on 15 June 2003";
    EXPECT_DOUBLE_EQ(t.interest(6), 2.5);
    // The prepayment takes effect from the following period: row 6 still pays interest on 100, row
    // 7 pays 5 % for half a year on 90, and the last row repays those 90.
    EXPECT_NEAR(t.interest(7), 2.25, 1e-9);
    EXPECT_NEAR(t.redemption(10), 90.0, 1e-9);
}

// --- Reference dates ---------------------------------------------------------------

std::vector<double> Dates_of(const Table& t) {
    std::vector<double> dates;
    // Row 1 is included, so a comparison of two such lists covers the settlement date and the
    // number of rows as well as the payment dates.
    for (int r = 1; r <= t.rows(); ++r) dates.push_back(To_double(t.at(r, 1)));
    return dates;
}

TEST(Cashflow, ClientReferenceDatesAtOrAfterSettlementAreIgnored) {
    Table regular(Call::Bullet(Date(2001, 3, 1)).Run());
    // A next_d counts if it lies after settlement, and a prev_d if it lies before. The first case
    // goes further: its prev_d of 1 January 2001 would be usable alone, but the next_d that has
    // already passed discards it too. Otherwise the accrual would cover 60 days and not 76.
    struct Case {
        const char* what;
        Variant prev_d, next_d;
    } cases[] = {
        {"next_d before settlement, with prev_d", Date(2001, 1, 1), Date(2001, 2, 1)},
        {"next_d on settlement", Variant::Missing(), Date(2001, 3, 1)},
        {"prev_d after settlement", Date(2001, 3, 5), Variant::Missing()},
        {"prev_d on settlement", Date(2001, 3, 1), Variant::Missing()},
    };
    for (const auto& k : cases) {
        Call c = Call::Bullet(Date(2001, 3, 1));
        c.prev_d = k.prev_d;
        c.next_d = k.next_d;
        Table t(c.Run());
        EXPECT_EQ(Dates_of(t), Dates_of(regular)) << k.what;
        EXPECT_EQ(t.interest(1), regular.interest(1)) << k.what;
    }
}

TEST(Cashflow, ClientNextDateLaterThanTheRegularOneWins) {
    Call c = Call::Bullet(Date(2001, 3, 1));
    // The client's date replaces 15 June 2001 as the first payment. The June coupon disappears
    // from the table, and the first period grows to 360 days under 30E/360.
    c.next_d = Date(2001, 12, 15);
    Table t(c.Run());
    ASSERT_EQ(t.rows(), 9);
    EXPECT_EQ(Iso(t.date(2)), "2001-12-15");
    EXPECT_EQ(Iso(t.date(9)), "2005-06-15");
    EXPECT_DOUBLE_EQ(t.interest(2), 5.0) << "a whole year from 15 December 2000";
}

TEST(Cashflow, ClientNextDateEarlierThanTheRegularOneStillSizesTheGrid) {
    Call c = Call::Bullet(Date(2001, 3, 1));
    // The regular date of 15 June stays the first payment date, yet the number of rows is worked
    // out from the client's date. The table is therefore one row longer than the 10 rows of the
    // regular bond.
    c.next_d = Date(2001, 3, 15);
    Table t(c.Run());
    EXPECT_EQ(Iso(t.date(2)), "2001-06-15");
    // (4 years and 3 months) × 2 + 1 = 9.5, rounded to the even 10 grid rows.
    EXPECT_EQ(t.rows(), 11);
}

TEST(Cashflow, ClientPreviousDateStartsTheAccrual) {
    Call c = Call::Bullet(Date(2001, 3, 1));
    c.prev_d = Date(2001, 1, 15);
    Table t(c.Run());
    EXPECT_NEAR(t.interest(1), -5.0 * 46 / 360, 1e-6);
    // The first coupon covers the shortened period too: 15 January to 15 June is 150 days under
    // 30E/360, about 2.0833 and not 2.5.
    EXPECT_NEAR(t.interest(2), 5.0 * 150 / 360, 1e-6);
}

// --- Month ends, IMM dates, business days -----------------------------------------

TEST(Cashflow, EndOfMonthRuleKeepsMonthEnds) {
    Call c;
    c.settlement = Date(2001, 5, 1);
    // Half-yearly steps from 31 March pass through September, which has 30 days. A roll that kept
    // the day of the preceding date would then give 30 March, so the loop insists on the 31st.
    c.maturity = Date(2005, 3, 31);
    c.btype = I2(1);
    c.fst_rate = I2(5);
    c.cpy = I2(2);
    c.cal_conv = I2(2);
    c.eom_con = Text(u"eom");
    Table t(c.Run());
    ASSERT_EQ(t.rows(), 9);
    for (int r = 2; r <= t.rows(); ++r) {
        const Civil_date d = Civil_from_serial(t.date(r));
        EXPECT_TRUE((d.month == 9 && d.day == 30) || (d.month == 3 && d.day == 31)) << Iso(t.date(r));
    }
    EXPECT_EQ(Iso(t.date(9)), "2005-03-31");
}

TEST(Cashflow, ImmMovesMaturityAndTheCouponDates) {
    Call c;
    c.settlement = Date(2004, 1, 10);
    c.maturity = Date(2005, 6, 1);
    c.btype = I2(1);
    c.fst_rate = I2(4);
    c.cpy = I2(4);
    c.is_imm = Bool(true);
    Table t(c.Run());
    // last_red takes the moved maturity and not the 1 June that was passed in, so it matches the
    // date of the last row.
    EXPECT_EQ(Iso(c.last_red.r8()), "2005-06-15") << "the third Wednesday of June 2005";
    EXPECT_EQ(Iso(t.date(t.rows())), "2005-06-15");
    EXPECT_DOUBLE_EQ(t.redemption(t.rows()), 100.0);
    for (int r = 2; r <= t.rows(); ++r) {
        const Civil_date d = Civil_from_serial(t.date(r));
        EXPECT_EQ(d.month % 3, 0) << Iso(t.date(r));
        // Weekdays count from Sunday as 1, so 4 is Wednesday. Together with a day from 15 to 21
        // this identifies the third Wednesday of the month.
        EXPECT_EQ(Weekday_of(Variant::Date(t.date(r))), 4) << Iso(t.date(r));
        EXPECT_TRUE(d.day >= 15 && d.day <= 21) << Iso(t.date(r));
    }
}

// Coupons on 15 September 2001 (Saturday), 15 March 2002, 15 September 2002 (Sunday)
// and 15 March 2003 (Saturday).
Call Weekend_bond() {
    Call c;
    c.settlement = Date(2001, 8, 1);
    c.maturity = Date(2003, 3, 15);
    c.btype = I2(1);
    c.fst_rate = I2(5);
    c.cpy = I2(2);
    c.cal_conv = I2(2);
    // With actual/360 applied to the coupons as well, a day by which a period boundary moves
    // changes the amount by 5 / 360. That lets the tests below read the period boundaries from the
    // interest column.
    c.cal_acc_only = Bool(false);
    c.b_day_adj = Bool(true);
    return c;
}

TEST(Cashflow, PaymentDatesMoveToBusinessDays) {
    Call c = Weekend_bond();
    Table t(c.Run());
    ASSERT_EQ(t.rows(), 5);
    // Saturday 15 September 2001 and Saturday 15 March 2003 move two days ahead to Monday, and
    // Sunday 15 September 2002 moves one. The date of the final row, which carries the redemption,
    // moves as well.
    const char* expected[] = {"2001-09-17", "2002-03-15", "2002-09-16", "2003-03-17"};
    for (int r = 2; r <= 5; ++r) {
        EXPECT_EQ(Iso(t.date(r)), expected[r - 2]) << "row " << r;
        EXPECT_EQ(t.at(r, 1).kind(), Kind::Date);
    }
    // Adj_pmts follows b_day_adj: the periods run between adjusted dates.
    EXPECT_NEAR(t.interest(2), 5.0 * 186 / 360, 1e-6);  // 15 March 2001 to 17 September 2001
    EXPECT_NEAR(t.interest(3), 5.0 * 179 / 360, 1e-6);  // to 15 March 2002
    EXPECT_NEAR(t.interest(5), 5.0 * 182 / 360, 1e-6);  // 16 September 2002 to 17 March 2003
}

TEST(Cashflow, UnadjustedPeriodsRunToTheWeekendDates) {
    Call c = Weekend_bond();
    // Payment dates and period boundaries are separate. The first payment still moves to Monday 17
    // September, but its period ends on Saturday the 15th after 184 days, and the next one runs
    // 181 days from there.
    c.Adj_pmts = Bool(false);
    Table t(c.Run());
    EXPECT_EQ(Iso(t.date(2)), "2001-09-17");
    EXPECT_NEAR(t.interest(2), 5.0 * 184 / 360, 1e-6);  // 15 March 2001 to Saturday 15 September
    EXPECT_NEAR(t.interest(3), 5.0 * 181 / 360, 1e-6);
}

TEST(Cashflow, SinglePaymentRowKeepsItsUnadjustedDate) {
    Call c = Weekend_bond();
    // Just the payment of 15 March 2003 is left. This Saturday moves to the 17th in
    // PaymentDatesMoveToBusinessDays but stays in place here, although b_day_adj is True in both.
    c.settlement = Date(2003, 1, 10);
    Table t(c.Run());
    ASSERT_EQ(t.rows(), 2);
    EXPECT_EQ(Iso(t.date(2)), "2003-03-15");
    EXPECT_DOUBLE_EQ(t.redemption(2), 100.0);
}

TEST(Cashflow, SinglePaymentRowFromNextDateKeepsItsKind) {
    Call c = Call::Bullet(Date(2004, 11, 1));
    // The regular next date is 15 December 2004, so the later next_d wins and falls on maturity.
    // The one payment row then takes its date cell from this argument, which is why its kind is R8
    // and not Date.
    c.next_d = R8(Make_date(2005, 6, 15));
    Table t(c.Run());
    ASSERT_EQ(t.rows(), 2);
    EXPECT_EQ(t.at(2, 1).kind(), Kind::R8);
    EXPECT_EQ(t.at(2, 1).r8(), Make_date(2005, 6, 15));
    EXPECT_DOUBLE_EQ(t.redemption(2), 100.0);
}

// 30 December 2002, 2003 and 2004 are Monday, Tuesday and Thursday.
Call Year_end_bond() {
    Call c;
    c.settlement = Date(2002, 6, 1);
    c.maturity = Date(2004, 12, 30);
    c.btype = I2(1);
    c.fst_rate = I2(5);
    c.b_day_adj = Bool(true);
    return c;
}

TEST(Cashflow, LeftOutFixedHolidaysMeanNone) {
    Call c = Year_end_bond();
    Table t(c.Run());
    ASSERT_EQ(t.rows(), 4);
    for (int r = 2; r <= 4; ++r) EXPECT_EQ(Iso(t.date(r)), Iso(Make_date(2000 + r, 12, 30))) << "row " << r;
    // Whether holidays apply is decided by the argument as it was passed and not by the stored
    // list, since the list stored for a left-out argument also holds a 0.
    ASSERT_TRUE(c.f_hol.Is_array()) << "the default is still stored";
    EXPECT_EQ(c.f_hol.array().at({0}).i2(), 0);

    // A client who names 0 as a holiday gets 30 December as a holiday.
    Call named = Year_end_bond();
    // Serial day 0 is 30 December 1899, and a fixed holiday repeats by day and month. A 0 in the
    // list thus closes 30 December in each of the three years and pushes the payments to the 31st.
    named.f_hol = List_from_0({I2(0)});
    Table u(named.Run());
    for (int r = 2; r <= 4; ++r) EXPECT_EQ(Iso(u.date(r)), Iso(Make_date(2000 + r, 12, 31))) << "row " << r;
}

// --- Grid rows finer than the coupons -----------------------------------------------

TEST(Cashflow, SpTwiceCpyLeavesEveryOtherRowEmpty) {
    struct Case {
        Variant settlement;
        int rows;
        int first_payment_row;
    } cases[] = {
        {Date(2001, 3, 1), 19, 3},  // the next quarterly date, 15 March, comes before the coupon
        {Date(2001, 4, 1), 18, 2},  // the next quarterly date is the coupon date
    };
    for (const auto& k : cases) {
        Call c = Call::Bullet(k.settlement);
        // A quarterly grid under half-yearly coupons. From 15 March 2001 to 15 June 2005 there are
        // 18 grid dates, which with the settlement row make 19. Settling on 1 April drops the
        // March date and leaves 18 rows.
        c.sp = I2(4);
        Table t(c.Run());
        const std::string what = Iso(k.settlement.r8());
        ASSERT_EQ(t.rows(), k.rows) << what;
        int coupon = 0;
        for (int r = 2; r <= t.rows(); ++r) {
            const bool payment = (r - k.first_payment_row) % 2 == 0 && r >= k.first_payment_row;
            for (int col = 1; col <= 3; ++col)
                EXPECT_EQ(t.at(r, col).kind() == Kind::Empty, !payment) << what << " row " << r << " col " << col;
            if (!payment) continue;
            // coupon advances once per payment row, since the test macro evaluates its argument a
            // single time. The check after the loop needs the final count: the finer grid must not
            // change the number of coupons, which stays 9.
            EXPECT_EQ(Iso(t.date(r)), Iso(Make_date(2001, 6 + 6 * coupon++, 15))) << what << " row " << r;
            EXPECT_DOUBLE_EQ(t.interest(r), 2.5) << what << " row " << r;
        }
        EXPECT_EQ(coupon, 9) << what;
        EXPECT_DOUBLE_EQ(t.redemption(t.rows()), 100.0) << what;
    }
}

TEST(Cashflow, OneCouponLeftOnAFinerGridIsTheSinglePaymentRow) {
    struct Case {
        Variant settlement;
        // From 1 January 2005 the grid dates are 15 March and 15 June, so an Empty row precedes
        // the payment. From 1 April the June date alone is left.
        int rows;
    } cases[] = {{Date(2005, 1, 1), 3}, {Date(2005, 4, 1), 2}};
    for (const auto& k : cases) {
        Call c = Call::Bullet(k.settlement);
        c.sp = I2(4);
        Table t(c.Run());
        const std::string what = Iso(k.settlement.r8());
        ASSERT_EQ(t.rows(), k.rows) << what;
        EXPECT_EQ(Iso(t.date(k.rows)), "2005-06-15") << what;
        EXPECT_DOUBLE_EQ(t.redemption(k.rows), 100.0) << what;
        EXPECT_DOUBLE_EQ(t.interest(k.rows), 2.5) << what;
        if (k.rows == 3) {
            EXPECT_EQ(t.at(2, 1).kind(), Kind::Empty) << what;
        }
    }
}

TEST(Cashflow, RefusesGridsTheRowsCannotFollow) {
    // sp has to be a positive multiple of cpy, otherwise some coupon dates would miss the grid.
    // Unlike a cpy of 0, which becomes 1, an sp of 0 is not corrected. With cpy 24 the period is
    // 12 / 24 of a month, which leaves no whole month to step by.
    struct Case {
        const char* what;
        Variant cpy, sp;
    } cases[] = {
        {"sp half of cpy", I2(2), I2(1)},
        {"sp zero", I2(2), I2(0)},
        {"sp negative", I2(2), I2(-2)},
        {"sp empty", I2(2), Variant()},
        {"cpy negative", I2(-2), Variant::Missing()},
        {"sp not a multiple of cpy", I2(2), I2(3)},
        {"sp below cpy", I2(4), I2(3)},
        {"a coupon period of 0 months", I2(24), Variant::Missing()},
    };
    for (const auto& k : cases) {
        Call c = Call::Bullet(Date(2001, 3, 1));
        c.cpy = k.cpy;
        c.sp = k.sp;
        EXPECT_EQ(Error_of([&] { c.Run(); }), 5) << k.what;
    }
    // The same refusal when no payment is left.
    Call late = Call::Bullet(Date(2006, 3, 1));
    late.sp = I2(1);
    EXPECT_EQ(Error_of([&] { late.Run(); }), 5);
}

// --- The degenerate array and the annual table -----------------------------------

void Expect_degenerate(const Variant& result, const std::string& what) {
    ASSERT_TRUE(result.Is_array()) << what;
    const auto& bounds = result.array().bounds();
    ASSERT_EQ(bounds.size(), 2u) << what;
    EXPECT_EQ(bounds[0].lower, 1) << what;
    EXPECT_EQ(bounds[0].upper, 1) << what;
    EXPECT_EQ(bounds[1].lower, 1) << what;
    EXPECT_EQ(bounds[1].upper, 3) << what;
    EXPECT_EQ(result.array().at({1, 1}).kind(), Kind::I2) << what;
    EXPECT_EQ(result.array().at({1, 1}).i2(), 0) << what;
    EXPECT_EQ(result.array().at({1, 2}).kind(), Kind::Empty) << what;
    EXPECT_EQ(result.array().at({1, 3}).kind(), Kind::Empty) << what;
}

TEST(Cashflow, NoPaymentAfterSettlementGivesTheDegenerateArray) {
    // No payment date after settlement is left in these cases. In the last one settlement itself
    // is before maturity, but the client's next coupon date of 1 July 2005 is later than the
    // maturity of 15 June.
    struct Case {
        const char* what;
        Variant settlement, maturity, next_d;
    } cases[] = {
        {"maturity on settlement", Date(2005, 6, 15), Date(2005, 6, 15), Variant::Missing()},
        {"maturity a day before settlement", Date(2005, 6, 16), Date(2005, 6, 15), Variant::Missing()},
        {"maturity forty years before settlement", Date(2045, 3, 1), Date(2005, 6, 15), Variant::Missing()},
        {"maturity before the client's next coupon date", Date(2005, 3, 1), Date(2005, 6, 15), Date(2005, 7, 1)},
    };
    for (const auto& k : cases) {
        Call c = Call::Bullet(k.settlement);
        c.maturity = k.maturity;
        c.next_d = k.next_d;
        Expect_degenerate(c.Run(), k.what);
    }
}

TEST(Cashflow, OnlySettlementAndMaturityAfterMaturityStoresBondTypeOne) {
    Call c;
    c.settlement = Date(2005, 7, 1);
    c.maturity = Date(2005, 6, 15);
    // The Null counts as left out. A bond past its maturity takes the degenerate form and has 1
    // stored as its type, whereas an explicit 0 stays 0 in the annual table test.
    c.btype = Variant::Null();
    Expect_degenerate(c.Run(), "after maturity");
    EXPECT_EQ(c.btype.kind(), Kind::I2);
    EXPECT_EQ(c.btype.i2(), 1);
}

TEST(Cashflow, BondTypeZeroGivesTheAnnualTable) {
    Call c;
    c.settlement = Date(1998, 3, 15);
    c.maturity = Date(2001, 6, 15);
    c.btype = I2(0);
    c.fst_rate = I2(6);
    Table t(c.Run());
    ASSERT_EQ(t.rows(), 5);
    EXPECT_EQ(Iso(t.date(1)), "1998-03-15");
    // Accrual runs from 15 June 1997, the anniversary of maturity before settlement: 270 of 360
    // days at 6 % make 4.5.
    EXPECT_NEAR(t.interest(1), -4.5, 1e-9);
    for (int r = 2; r <= 5; ++r) {
        EXPECT_EQ(Iso(t.date(r)), Iso(Make_date(1996 + r, 6, 15))) << "row " << r;
        EXPECT_DOUBLE_EQ(t.interest(r), 6.0) << "row " << r;
        if (r < 5) {
            EXPECT_EQ(t.at(r, 2).kind(), Kind::Empty) << "row " << r;
        }
    }
    EXPECT_EQ(t.at(5, 2).kind(), Kind::I2) << "face_val itself, the 16-bit 100";
    EXPECT_EQ(t.at(5, 2).i2(), 100);
    // Arguments that the annual path does not read stay exactly as passed.
    for (const Variant* v : {&c.cpy, &c.red_price, &c.sp, &c.cal_acc_only, &c.f_hol})
        EXPECT_TRUE(v->Is_error());
    EXPECT_EQ(c.btype.i2(), 0);
    EXPECT_EQ(c.cal_conv.i2(), 0);
    EXPECT_EQ(c.face_val.i2(), 100);
}

TEST(Cashflow, SettlementAndMaturityAloneGiveAnAnnualTableWithoutCoupon) {
    Call c;
    c.settlement = Date(1998, 6, 15);
    c.maturity = Date(2001, 6, 15);
    Table t(c.Run());
    ASSERT_EQ(t.rows(), 4);
    // The cell is left Empty and not set to 0, unlike the regular form, where settlement on a
    // coupon date gives a numeric 0.
    EXPECT_EQ(t.at(1, 3).kind(), Kind::Empty) << "a whole number of years accrues nothing";
    for (int r = 2; r <= 4; ++r) EXPECT_EQ(t.interest(r), 0.0) << "row " << r;
    EXPECT_EQ(c.fst_rate.i2(), 0);
}

// --- The class and the command line ----------------------------------------------

TEST(Cashflow, TheClassForwardsToTheEngine) {
    Call c = Call::Bullet(Date(2001, 3, 1));
    ::fendrel::fendrel object;
    Variant result = object.Cashflow(c);
    EXPECT_EQ(Table(result).rows(), 10);
    // The defaults reach the caller's own arguments through the class as well, because sp was left
    // out of the call and holds a copy of cpy afterwards.
    EXPECT_EQ(c.sp.i2(), 2);
}

// Standard output and standard error of `fendrel call Cashflow`, as a reader of the
// terminal sees them.
std::string Cashflow_command(const std::vector<std::string>& arguments) {
    std::vector<std::string> args = {"call", "Cashflow"};
    args.insert(args.end(), arguments.begin(), arguments.end());
    const Outcome run = Fendrel(args);
    return run.out + run.err;
}

TEST(CashflowCommand, PrintsTheTableWithIsoDates) {
    const std::string out = Cashflow_command(Bond_arguments({"btype=1"}));
    EXPECT_NE(out.find("date"), std::string::npos) << out;
    EXPECT_NE(out.find("redemption"), std::string::npos) << out;
    EXPECT_NE(out.find("interest"), std::string::npos) << out;
    EXPECT_NE(out.find("2001-06-15"), std::string::npos) << out;
    // rfind picks the last mention of maturity, so the search for 100.0 starts in the final row.
    // If the date is not printed at all, substr throws and the test fails.
    const std::string last_row = out.substr(out.rfind("2005-06-15"));
    EXPECT_NE(last_row.find("100.0"), std::string::npos) << out;
}

TEST(CashflowCommand, LabelsTheKeyFigures) {
    // The return types start in the fourth cell, so 0, 1, 9, 10 and 14 ask for five figures, and
    // the output has to carry a label for all of them.
    const std::string out = Cashflow_command(Bond_arguments({"btype=1", "drate=[[98.5, 7, false, 0, 1, 9, 10, 14]]"}));
    for (const char* label : {"yield to maturity, annual compounding", "yield to maturity, semi-annual compounding",
                              "Macaulay duration", "modified duration, annual compounding",
                              "convexity, annual compounding"})
        EXPECT_NE(out.find(label), std::string::npos) << label << "\n" << out;
}

TEST(CashflowCommand, LabelsReadTextCellsAsTheEngineDoes) {
    // The engine compares the bond type with 5 and the marker with 99 by value, and reads
    // every return type with To_double, so text cells count as their numbers.
    struct Case {
        std::vector<std::string> arguments;
        const char* label;
    } cases[] = {
        {{"btype=\"5\"", "drate=[[98.5, 7, false, 4.0, 4.5, 7, 8]]"}, "dirty price"},
        {{"btype=1", "drate=[[98.5, 7, false, \"9\", 7]]"}, "Macaulay duration"},
        {{"btype=1", "drate=[[5, 0, \"2003-01-01\", \"99\"]]"}, "horizon value"},
    };
    for (const auto& k : cases) {
        const std::string out = Cashflow_command(Bond_arguments(k.arguments));
        EXPECT_NE(out.find(k.label), std::string::npos) << Shell_words(k.arguments) << "\n" << out;
    }
}

// --- Key-ratio requests ----------------------------------------------------------

TEST(Cashflow, RequestGivesTheKeyFiguresOfTheTable) {
    // A 10 % coupon under calendar code 0 meets every assumption of the public key-ratio
    // method, so both give the same figures.
    Call c = Call::Bullet(Date(2001, 3, 1));
    c.fst_rate = I2(10);
    Variant request = Request({R8(98.5), I2(7), Bool(false), I2(0), I2(1), I2(9), I2(10), I2(14), I2(8)});
    // The copy is made before c receives its request. It yields the plain table for the direct
    // call and keeps the defaults stored by that run out of c, so the second run starts from the
    // same arguments.
    Call plain = c;
    Variant table = plain.Run();
    c.drate = request;
    Variant figures = c.Run();
    ASSERT_TRUE(figures.Is_array());
    ASSERT_EQ(figures.array().rank(), 1);
    Cf_keyratios_arguments direct_call{table, I2(100), request, I2(0), I2(2)};
    Variant direct = ::fendrel::fendrel().KXCf_keyratios(direct_call);
    ASSERT_TRUE(direct.Is_array());
    ASSERT_EQ(figures.array().cells().size(), direct.array().cells().size());
    for (std::size_t i = 0; i < direct.array().cells().size(); ++i)
        EXPECT_NEAR(To_double(figures.array().cells()[i]), To_double(direct.array().cells()[i]), 1e-9) << i;
    // Return type 8 is the sixth one requested and therefore sits at index 5. The 76 accrued days
    // at 10 % add about 2.11 to the clean price of 98.5.
    EXPECT_NEAR(To_double(figures.array().cells()[5]), 98.5 + 10.0 * 76 / 360, 1e-6) << "dirty price";
}

TEST(Cashflow, BondTypeFiveReadsTheRequestInMarginMode) {
    // In margin mode cells 4 and 5 are the reference rates and the return types start in
    // cell 6: here the clean and the dirty price.
    Call c = Call::Bullet(Date(2001, 3, 1));
    c.btype = I2(5);
    c.drate = Request({R8(98.5), I2(7), Bool(false), R8(4.0), R8(4.5), I2(7), I2(8)});
    Variant figures = c.Run();
    ASSERT_TRUE(figures.Is_array());
    // Two results for two return types. If 4.0 and 4.5 were read as return types as well, there
    // would be four.
    ASSERT_EQ(figures.array().cells().size(), 2u);
    EXPECT_EQ(To_double(figures.array().cells()[0]), 98.5);
    EXPECT_NEAR(To_double(figures.array().cells()[1]), 98.5 + 5.0 * 76 / 360, 1e-6);
}

TEST(Cashflow, RequestOnTheDegenerateArray) {
    Call c = Call::Bullet(Date(2005, 7, 1));
    c.drate = Request({R8(98.5), I2(7), Bool(false), I2(7), I2(8), I2(4)});
    // With a request the key figures replace the one-row array, even though the bond matured on 15
    // June 2005, before settlement.
    Variant figures = c.Run();
    ASSERT_TRUE(figures.Is_array());
    EXPECT_EQ(To_double(figures.array().cells()[0]), 98.5);
    EXPECT_EQ(To_double(figures.array().cells()[1]), 98.5) << "an Empty (1,3) accrues nothing";
    EXPECT_EQ(To_double(figures.array().cells()[2]), 0.0) << "no rate was looked up: the coupon is 0";
}

TEST(Cashflow, AnnualPathAnswersARequestWithItsKeyFigures) {
    Call c;
    c.settlement = Date(1998, 6, 15);
    c.maturity = Date(2001, 6, 15);
    c.btype = I2(0);
    c.fst_rate = I2(6);
    // Settlement falls on an anniversary of maturity, so nothing is accrued and the clean price of
    // 100 is the full price. That is what makes the yield equal the 6 % coupon.
    c.drate = Request({R8(100.0), I2(7), Bool(false), I2(0), I2(7)});
    Variant figures = c.Run();
    ASSERT_TRUE(figures.Is_array());
    ASSERT_EQ(figures.array().cells().size(), 2u);
    EXPECT_NEAR(To_double(figures.array().cells()[0]), 6.0, 1e-6) << "a par bond yields its coupon";
    EXPECT_EQ(To_double(figures.array().cells()[1]), 100.0);
}

}  // namespace
