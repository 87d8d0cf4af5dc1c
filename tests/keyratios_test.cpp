// Key ratios: the request dispatch, the yield solver with its risk figures, money-market
// yield and discount margin, the horizon value, and the public method end to end.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <nlohmann/json.hpp>

#include "command_support.h"
#include "keyratios/key_figures.h"
#include "keyratios/keyratios.h"
#include "test_support.h"

using namespace fendrel;

namespace {

// The quarterly test bond: 2 on 1 April 2001, 102 on 1 July 2001.
Variant Quarterly_bond() {
    // The second argument is minus the accrued interest, so 0 makes the clean and the dirty price
    // coincide. A negative value there, such as -1.25, makes the dirty price 1.25 higher than the
    // clean one.
    return Cash_flows(Date(2001, 1, 1), 0, {{Date(2001, 4, 1), R8(0), R8(2)}, {Date(2001, 7, 1), R8(100), R8(2)}});
}

// The elements of a one-dimensional result from lower bound 1, each a double.
std::vector<double> Elements(const Variant& result) {
    // EXPECT instead of ASSERT because ASSERT can only be used in functions returning void. The
    // early return that follows keeps array() from being called on a result that is not an array.
    EXPECT_TRUE(result.Is_array());
    if (!result.Is_array()) return {};
    const Variant_array& a = result.array();
    EXPECT_EQ(a.rank(), 1);
    EXPECT_EQ(a.bounds()[0].lower, 1);
    for (const Variant& cell : a.cells()) EXPECT_EQ(cell.kind(), Kind::R8);
    return Numbers(result);
}

// Failure text only: std::to_string prints six decimals, so values that differ further down look
// the same here although the exact comparisons tell them apart.
std::string Show(const std::vector<double>& values) {
    std::string s;
    for (double v : values) s += std::to_string(v) + " ";
    return s;
}

// Fixture for tests that may trigger a message: it swaps the platform's message hook for one that
// records the texts, so a test can check which messages were shown or that none was.
class Keyratios : public testing::Test {
protected:
    void SetUp() override {
        // The old hook must be saved before it is replaced. The new one captures this, so it must
        // not outlive the fixture; TearDown puts the old one back.
        saved_ = Platform().show_message;
        Platform().show_message = [this](const std::string& text) { messages.push_back(text); };
    }
    void TearDown() override { Platform().show_message = saved_; }

    std::vector<std::string> messages;

private:
    std::function<void(const std::string&)> saved_;
};

// The engine as Cashflow calls it, with the test bond's settings.
struct Engine_call {
    // pmt_array and drate come first because the tests use aggregate initialisation,
    // Engine_call{pmt_array, drate}, and leave the other members at their defaults. Reordering the
    // members would silently change what those braces set.
    Variant pmt_array;
    Variant drate;
    Variant cal_con = I2(0);
    Variant coupon = R8(5);
    Variant cpy = I2(1);
    Variant prev_pay = Date(2001, 1, 1);
    Variant next_pay = Date(2002, 1, 1);
    // Missing lets the engine choose its defaults, True for cal_acc_only and False for
    // margin_mode. It writes them back into these members, which is why a test can inspect them
    // after Run.
    Variant cal_acc_only = Variant::Missing();
    Variant margin_mode = Variant::Missing();
    Variant red_price = I2(100);

    Variant Run() {
        return FuncLib::Calc_keyratios(pmt_array, red_price, drate, cal_con, coupon, cpy, prev_pay, next_pay,
                                       cal_acc_only, margin_mode);
    }
};

// Takes its arguments by value and works on a temporary Engine_call, so nothing the engine stores
// in its arguments reaches the caller. Tests that look at the stored arguments build an
// Engine_call of their own.
Variant Calc(Variant pmt_array, Variant drate) { return Engine_call{pmt_array, drate}.Run(); }

// ---- Yield solver ------------------------------------------------------------------

struct Solve_call {
    // The defaults describe a solve in yield mode: annual compounding code 0, a yield of 5 and
    // conventions 0. Each test changes just the members it is about.
    Variant pmt_array = Two_year_bond();
    Variant results;
    Variant driving_type = I2(0);
    Variant c = I2(0);
    Variant value = R8(5);
    Variant coupon = R8(5);
    Variant cal_con = I2(0);
    Variant disc = I2(0);
    Variant prev_pay = Date(2001, 1, 1);
    Variant next_pay = Date(2002, 1, 1);
    Variant cpy = I2(1);
    Variant simple = Variant::Bool(false);

    // Slots 0 to 27 start as the double 0, so a slot that still reads 0 after Run shows that the
    // solve did not write a figure there.
    Solve_call() {
        Variant_array slots({{0, 27}});
        for (Variant& slot : slots.cells()) slot = R8(0);
        results = Variant::Array(std::move(slots));
    }
    // A solve of its own, as the first of a call.
    Variant Run() {
        // The flow record is new for each Run while results belongs to the object. Two runs on one
        // Solve_call therefore share their slots but not their record.
        Key_figures::Flow_record record;
        return Key_figures::Solve_yield(results, driving_type, c, value, coupon, pmt_array, cal_con, disc, prev_pay,
                                        next_pay, cpy, simple, record);
    }
    double Slot(int32_t k) const { return To_double(results.array().at({k})); }
};

TEST(SolveYield, AnnualYieldModeFigures) {
    Solve_call s;
    Variant result = s.Run();
    // A solve that succeeds returns the 16-bit integer 0; one whose flows are worth nothing
    // returns Empty, as ZeroPresentValueWritesNothing checks. The kind therefore matters as much
    // as the value.
    EXPECT_EQ(result.kind(), Kind::I2);
    EXPECT_EQ(result.i2(), 0);
    // By hand: the flows are worth 5 / 1.05 = 4.7619 and 105 / 1.1025 = 95.2381, together 100.
    // Duration is (1 x 4.7619 + 2 x 95.2381) / 100 = 1.95238, divided by 1.05 it is 1.85941.
    // Convexity is (2 x 4.7619 + 6 x 95.2381) / 1.1025 / 100 = 5.26941.
    const struct {
        int32_t slot;
        double value;
    } expected[] = {{0, 5},
                    {7, 100},
                    {8, 100},
                    {9, 1.9523809524},
                    {10, 1.8594104308},
                    {11, 1.8594104308},
                    {14, 5.2694093510},
                    {15, 0.0263470468}};
    for (const auto& e : expected) EXPECT_NEAR(s.Slot(e.slot), e.value, 5e-11) << "slot " << e.slot;
    // Code 0 fills the annual slots only. The semi-annual yield in slot 1 and its risk figures in
    // 12, 13, 16 and 17 must stay untouched.
    for (int32_t k : {1, 2, 12, 13, 16, 17}) EXPECT_EQ(s.Slot(k), 0) << "slot " << k;
}

TEST(SolveYield, SemiAnnualYieldModeFigures) {
    Solve_call s;
    s.driving_type = I2(1);
    s.c = I2(1);
    s.Run();
    // At 2.5 % per half-year the flows are worth 5 / 1.025^2 = 4.75907 and 105 / 1.025^4 =
    // 95.12482, together 99.88389. The risk figures move up by two slots per compounding code: 10
    // becomes 12 and 14 becomes 16.
    const struct {
        int32_t slot;
        double value;
    } expected[] = {{1, 5}, {8, 99.8838896849}, {9, 1.9523539582}, {12, 1.9047355690}, {16, 4.6003463213}};
    for (const auto& e : expected) EXPECT_NEAR(s.Slot(e.slot), e.value, 5e-11) << "slot " << e.slot;
    // Slot 13 is the modified duration scaled by the dirty price over 100, and slot 17 the
    // convexity times the dirty price times 0.00005. In the annual test the dirty price is 100, so
    // slots 10 and 11 cannot show this scaling.
    EXPECT_NEAR(s.Slot(13), 1.9047355690 * 99.8838896849 / 100, 1e-10);
    EXPECT_NEAR(s.Slot(17), 4.6003463213 * 99.8838896849 * 0.00005, 1e-10);
    EXPECT_EQ(s.Slot(0), 0);
}

TEST(SolveYield, PriceModeStartsFromTheCurrentYield) {
    // Clean price 100 with coupon 5: the starting yield 5 already prices the flows.
    Solve_call s;
    s.driving_type = I2(7);
    s.value = R8(100);
    s.Run();
    // Compared exactly: the price is already met, so no Newton step may move the starting yield,
    // not even in its last bits.
    EXPECT_EQ(s.Slot(0), 5);
    EXPECT_EQ(s.Slot(7), 100);
    EXPECT_NEAR(s.Slot(9), 1.9523809524, 5e-11);
}

TEST(SolveYield, PriceModeFindsTheYieldOfAPrice) {
    // Driving type 7 takes a clean price, any other price-mode type a dirty one.
    for (int driving_type : {7, 8}) {
        Solve_call s;
        s.pmt_array = Two_year_bond(-1.25);
        s.driving_type = I2(static_cast<int16_t>(driving_type));
        s.c = I2(1);
        // Both inputs describe the same price: with accrued interest 1.25, clean 98.5 is dirty
        // 99.75. Either way the solver must fill both price slots with the same pair.
        s.value = R8(driving_type == 7 ? 98.5 : 99.75);
        s.Run();
        EXPECT_DOUBLE_EQ(s.Slot(7), 98.5) << driving_type;
        EXPECT_DOUBLE_EQ(s.Slot(8), 99.75) << driving_type;
        // The yield found prices the flows back to the dirty price.
        Solve_call check;
        check.pmt_array = Two_year_bond(-1.25);
        check.driving_type = I2(1);
        check.c = I2(1);
        check.value = R8(s.Slot(1));
        check.Run();
        // The tolerance matches the solver's own stopping limit of 0.00001 on the price; a tighter
        // one could fail on a yield that was solved correctly.
        EXPECT_NEAR(check.Slot(8), 99.75, 1e-5) << driving_type;
    }
}

TEST(SolveYield, WithoutAccruedInterestTheBrokenPeriodCountsUnderTheDiscountingConvention) {
    // Settlement 15 January 2001: 30E/360 gives 346 days to the first payment, actual/365 351.
    auto price = [](double A, int16_t cal_con) {
        Solve_call s;
        s.pmt_array = Cash_flows(Date(2001, 1, 15), A, {{Date(2002, 1, 1), R8(100), R8(5)}});
        s.cal_con = I2(cal_con);
        s.Run();
        return s.Slot(8);
    };
    // The cast to float copies the engine's single-precision year fraction. Raising 1.05 to the
    // double 346.0 / 360 instead would shift the price by far more than the 1e-12 allowed.
    const double thirty = 105 / std::pow(1.05, static_cast<double>(static_cast<float>(346.0 / 360)));
    const double actual = 105 / std::pow(1.05, static_cast<double>(static_cast<float>(351.0 / 365)));
    // With A = 0 convention 3 gives way to discounting convention 0 and the 346 days count. The
    // smallest accrued interest, here 0.1, is enough to bring back convention 3 and its 351 days.
    EXPECT_NEAR(price(0, 3), thirty, 1e-12);
    EXPECT_NEAR(price(-0.1, 3), actual, 1e-12);
    EXPECT_NEAR(price(-0.1, 0), thirty, 1e-12);
}

TEST(SolveYield, ReplacesTheCalendarCodeInPlaceWhenNothingHasAccrued) {
    Solve_call s;
    s.cal_con = I2(3);
    s.disc = I2(0);
    s.Run();
    // The solver writes the discounting convention into the caller's cal_con when A is 0, so a
    // caller that reuses the variable sees 0 instead of 3. With accrued interest, as in the second
    // solve, the 3 survives.
    EXPECT_EQ(s.cal_con.i2(), 0);
    Solve_call t;
    t.pmt_array = Two_year_bond(-1.25);
    t.cal_con = I2(3);
    t.Run();
    EXPECT_EQ(t.cal_con.i2(), 3);
}

TEST(SolveYield, SimpleOrCompoundedBrokenPeriod) {
    // One day before the first payment date: r = 1/360 of a period (30E/360, 31 December counts as 30).
    const double r = static_cast<float>(1.0 / 360);
    for (bool simple : {true, false}) {
        Solve_call s;
        s.pmt_array = Cash_flows(Date(2001, 12, 31), -4.99, {{Date(2002, 1, 1), R8(100), R8(5)}});
        s.simple = Variant::Bool(simple);
        s.Run();
        // The simple form divides by 1 + 5r / 100 = 1.00013889, the compounded one by 1.05^r =
        // 1.00013554. The prices differ by about 0.00035, far above the tolerance, so a mixed-up
        // flag is noticed.
        const double expected = simple ? 105 / (1 + 5 * r / 100) : 105 / std::pow(1.05, r);
        EXPECT_NEAR(s.Slot(8), expected, 1e-12) << "simple " << simple;
    }
}

TEST(SolveYield, EmptyPaymentRowsAddNothing) {
    // One gap lies between the payments and one after the last of them. The second checks that the
    // final payment is found even though the array's last row is Empty.
    Solve_call with_gaps, plain;
    with_gaps.pmt_array = Cash_flows(Date(2001, 1, 1), 0,
                                     {{Date(2002, 1, 1), R8(0), R8(5)},
                                      {Variant(), Variant(), Variant()},
                                      {Date(2003, 1, 1), R8(100), R8(5)},
                                      {Variant(), Variant(), Variant()}});
    with_gaps.Run();
    plain.Run();
    // Exact equality over all 28 slots: an Empty row may not even add a rounding step, for example
    // by splitting a period in two.
    for (int32_t k = 0; k < 28; ++k) EXPECT_EQ(with_gaps.Slot(k), plain.Slot(k)) << "slot " << k;
}

// A bond paying 3 twice a year from settlement on 1 January 2001, 100 on 1 January of
// final_year. Plain cells are dates and doubles; the others serial numbers and 16-bit flows.
Variant Semi_annual_bond(bool plain_cells, int final_year) {
    // Make_date yields the bare serial number, so the general variant has the same day as a double
    // instead of a Date.
    const auto date = [&](int y, int m) { return plain_cells ? Date(y, m, 1) : R8(Make_date(y, m, 1)); };
    const auto flow = [&](int16_t x) { return plain_cells ? R8(x) : I2(x); };
    return Cash_flows(Date(2001, 1, 1), -1.25,
                      {{date(2001, 7), flow(0), flow(3)},
                       {date(2002, 1), flow(0), flow(3)},
                       {date(final_year, 1), flow(100), flow(3)}});
}

// Plain cells are solved on numbers directly, other cells take the general steps: the
// figures are the same, and so is the failure of a day count beyond 16 bits (a final
// payment 33,000 actual days after the first; 30/360 counts fewer).
TEST(SolveYield, CellsOfOtherKindsGiveTheSameFigures) {
    // From 1 July 2001 to 1 January 2092 there are 33,056 actual days, above the 16-bit limit of
    // 32,767, whereas 30/360 counts 90.5 x 360 = 32,580 and still fits. The year 2003 is the
    // ordinary case that must succeed.
    for (const int final_year : {2003, 2092})
        for (const int16_t code : {int16_t{0}, int16_t{1}, int16_t{2}, int16_t{3}, int16_t{6}})
            for (const int16_t driving_type : {int16_t{0}, int16_t{7}}) {
                // Both arrays are indexed by the bool plain_cells: element 1 belongs to the plain
                // cells and element 0 to the others.
                std::vector<double> slots[2];
                int errors[2];
                for (const bool plain_cells : {true, false}) {
                    Solve_call s;
                    s.pmt_array = Semi_annual_bond(plain_cells, final_year);
                    s.cal_con = I2(code);
                    s.disc = I2(code);
                    s.driving_type = I2(driving_type);
                    // 5 is a yield for driving type 0, 98 a clean price for type 7, so both the
                    // direct pricing and the iteration are compared.
                    s.value = R8(driving_type == 0 ? 5 : 98);
                    errors[plain_cells] = Error_of([&] { s.Run(); });
                    // The slots are read after a failure too, so the two paths must also agree on
                    // what they had stored when the error was raised.
                    for (int32_t k = 0; k < 28; ++k) slots[plain_cells].push_back(s.Slot(k));
                }
                const std::string what = "final year " + std::to_string(final_year) + ", code " +
                                         std::to_string(code) + ", driving type " + std::to_string(driving_type);
                EXPECT_EQ(errors[true], errors[false]) << what;
                // The conditional applies to the whole && expression: error 6, overflow, is
                // expected for the distant payment under codes 2 and 3, which count actual days,
                // and 0, no error, in the other cases.
                EXPECT_EQ(errors[true], final_year == 2092 && (code == 2 || code == 3) ? 6 : 0) << what;
                EXPECT_EQ(slots[true], slots[false]) << what;
            }
}

TEST(SolveYield, ZeroPresentValueWritesNothing) {
    Solve_call s;
    // Zero redemption and interest make the present value 0, by which duration and convexity would
    // have to be divided. The solver returns Empty before it stores anything, even the yield it
    // was given.
    s.pmt_array = Cash_flows(Date(2001, 1, 1), 0, {{Date(2002, 1, 1), R8(0), R8(0)}});
    EXPECT_TRUE(s.Run().Is_empty());
    for (int32_t k = 0; k < 28; ++k) EXPECT_EQ(s.Slot(k), 0) << "slot " << k;
}

TEST(SolveYield, FailuresOfTheSolver) {
    const struct {
        const char* what;
        // Each case changes a fresh Solve_call. Code c stands for c + 1 periods a year, as codes
        // 0, 1 and 2 do elsewhere in these tests, so code -1 means none and ends in a division by
        // zero, error 11.
        std::function<void(Solve_call&)> change;
        int error;
    } cases[] = {
        {"single row", [](Solve_call& s) { s.pmt_array = Cash_flows(Date(2001, 1, 1), 0, {}); }, 9},
        {"code -1", [](Solve_call& s) { s.c = I2(-1); }, 11},
        {"code -2", [](Solve_call& s) { s.c = I2(-2); }, 9},
        {"price mode, price change 0",
         [](Solve_call& s) {
             s.driving_type = I2(7);
             // The flow is worth 100 at yield 0, so a target of 50 forces a Newton step. A payment
             // on the settlement date has no time to discount, its price does not react to the
             // yield, and the step divides by that change of 0.
             s.value = R8(50);
             s.coupon = R8(0);  // starting yield 0 ...
             s.pmt_array = Cash_flows(Date(2001, 1, 1), 0, {{Date(2001, 1, 1), R8(100), R8(0)}});  // ... no time
         },
         11},
    };
    for (const auto& c : cases) {
        Solve_call s;
        c.change(s);
        EXPECT_EQ(Error_of([&] { s.Run(); }), c.error) << c.what;
    }
}

TEST(SolveYield, DurationSlotHoldsTheMostRecentRun) {
    Solve_call s;
    s.Run();
    // The second run uses the same results array. Slot 9 is common to both compoundings and is
    // overwritten, while slot 10 belongs to the annual one and keeps its figure.
    s.c = I2(1);
    s.driving_type = I2(1);
    s.Run();
    EXPECT_NEAR(s.Slot(9), 1.9523539582, 5e-11);
    EXPECT_NEAR(s.Slot(10), 1.8594104308, 5e-11);
}

// One flow's share of the three sums, read from the figures of a table whose only flow is
// on its last row: the dirty price is S0, the duration S1 / (h S0), the convexity
// S2 / (h^2 (1 + y / h)^2 S0).
TEST(SolveYield, AFlowAddsToTheThreeSums) {
    // The second flow of the two-year bond at 5 %: one broken period of 1, one whole period.
    Solve_call s;
    // The first row pays nothing but still has a date, so it ends the broken period. That leaves
    // one broken and one whole period, t = 2, for the only flow.
    s.pmt_array = Cash_flows(Date(2001, 1, 1), 0, {{Date(2002, 1, 1), R8(0), R8(0)}, {Date(2003, 1, 1), R8(100), R8(5)}});
    s.Run();
    const double v = 105 / 1.05 / 1.05;
    EXPECT_NEAR(s.Slot(8), v, 1e-12);
    EXPECT_NEAR(s.Slot(9), 2, 1e-12);
    // The convexity sum weighs a flow by t (t + 1), here 2 x 3 = 6, and the division by (1 + y /
    // h)^2 = 1.05^2 leaves 5.4422.
    EXPECT_NEAR(s.Slot(14), 6 / (1.05 * 1.05), 1e-12);
}

TEST(SolveYield, SpansInPeriodsAreDoubles) {
    // Compounding code 2 makes three periods a year: the single-precision year fractions are
    // widened before they are multiplied, so 3 x g keeps the bits a single product would lose.
    Solve_call s;
    s.c = I2(2);
    // A yield of 6 over three periods a year is 2 % per period, the 1.02 below.
    s.value = R8(6);
    s.prev_pay = Date(2001, 12, 31);
    s.next_pay = Date(2002, 1, 1);
    s.pmt_array =
        Cash_flows(Date(2001, 12, 31), 0, {{Date(2002, 1, 1), R8(0), R8(0)}, {Date(2005, 1, 2), R8(100), R8(0)}});
    s.Run();
    // 30E/360 counts 3 x 360 + 1 = 1081 days between the payments and 1 day before the first. The
    // casts keep the order that matters: round the fraction to float, widen it, then multiply by
    // 3.
    const double G = static_cast<double>(static_cast<float>(1081.0 / 360)) * 3;
    const double F = static_cast<double>(static_cast<float>(1.0 / 360)) * 3;
    // Two divisions, one per span, instead of one power of G + F, following the way the flow is
    // discounted from payment to payment and then to settlement.
    const double v = 100 / std::pow(1.02, G) / std::pow(1.02, F);
    EXPECT_NEAR(s.Slot(8), v, 1e-12);
    EXPECT_NEAR(s.Slot(9), (F + G) / 3, 1e-12);
}

// ---- Request dispatch ----------------------------------------------------------------

TEST_F(Keyratios, FiguresOfTheAnnualYield) {
    // A request starts with the driving value, its type and the simple-period flag; the return
    // types begin at the fourth cell. Ten cells therefore give seven results, in the order asked.
    auto values = Elements(
        Calc(Two_year_bond(), Request({R8(5), I2(0), I2(0), I2(7), I2(8), I2(9), I2(10), I2(11), I2(14), I2(15)})));
    const double expected[] = {100, 100, 1.9523809524, 1.8594104308, 1.8594104308, 5.2694093510, 0.0263470468};
    ASSERT_EQ(values.size(), 7u);
    for (std::size_t i = 0; i < 7; ++i) EXPECT_NEAR(values[i], expected[i], 5e-11) << i;
}

TEST_F(Keyratios, FiguresOfTheSemiAnnualYield) {
    auto values = Elements(Calc(Two_year_bond(), Request({R8(5), I2(1), I2(0), I2(8), I2(9), I2(12), I2(16)})));
    const double expected[] = {99.8838896849, 1.9523539582, 1.9047355690, 4.6003463213};
    ASSERT_EQ(values.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(values[i], expected[i], 5e-11) << i;
}

TEST_F(Keyratios, PriceDrivingTypes) {
    // A = -1.25: accrued interest 1.25.
    const struct {
        int16_t driving_type;
        double v;
        double clean, dirty;
    } cases[] = {{7, 98.5, 98.5, 99.75}, {8, 99.75, 98.5, 99.75}};
    for (const auto& c : cases) {
        auto values = Elements(Calc(Two_year_bond(-1.25), Request({R8(c.v), I2(c.driving_type), I2(0), I2(7), I2(8)})));
        ASSERT_EQ(values.size(), 2u);
        EXPECT_DOUBLE_EQ(values[0], c.clean) << c.driving_type;
        EXPECT_DOUBLE_EQ(values[1], c.dirty) << c.driving_type;
    }
}

TEST_F(Keyratios, YieldsOfAPriceReproduceThePrice) {
    auto values = Elements(Calc(Two_year_bond(-1.25), Request({R8(98.5), I2(7), I2(0), I2(0), I2(1)})));
    ASSERT_EQ(values.size(), 2u);
    // The loop index serves twice: values[c] is the yield for compounding c, and c is also the
    // driving type that feeds it back. Both yields must lead to the dirty price 98.5 + 1.25.
    for (int c : {0, 1}) {
        auto back =
            Elements(Calc(Two_year_bond(-1.25), Request({R8(values[c]), I2(static_cast<int16_t>(c)), I2(0), I2(8)})));
        EXPECT_NEAR(back[0], 99.75, 1e-5) << "code " << c;
    }
}

TEST_F(Keyratios, SimpleAndCurrentYields) {
    // T = 2 years; coupon 5, redemption 100, clean price 98.5, accrued 1.25.
    const double P = 98.5, dirty = 99.75;
    auto values = Elements(Calc(Two_year_bond(-1.25), Request({R8(P), I2(7), I2(0), I2(3), I2(4), I2(5)})));
    ASSERT_EQ(values.size(), 3u);
    // Simple yield: 5 / 98.5 + 1.5 / 197 = 0.0583756, or 5.83756 %. The redemption gain of 1.5 is
    // spread over two years and related to the clean price.
    EXPECT_DOUBLE_EQ(values[0], (5 / P + (100 - P) / (2 * P)) * 100);
    EXPECT_DOUBLE_EQ(values[1], 5 * 100 / P);
    // Type 5 relates the coupon to the dirty price, 500 / 99.75 = 5.01253, where type 4 uses the
    // clean one, 500 / 98.5 = 5.07614.
    EXPECT_DOUBLE_EQ(values[2], 5 * 100 / dirty);
    // Each yield as the driving value gives the price back.
    const struct {
        int16_t driving_type;
        double v;
    } drivers[] = {{3, values[0]}, {4, values[1]}, {5, values[2]}};
    for (const auto& d : drivers) {
        auto back = Elements(Calc(Two_year_bond(-1.25), Request({R8(d.v), I2(d.driving_type), I2(0), I2(7)})));
        // These three yields convert to a price and back by formula, without iteration, hence the
        // tight tolerance compared with the tests that go through the solver.
        EXPECT_NEAR(back[0], P, 1e-12) << d.driving_type;
    }
}

TEST_F(Keyratios, MoneyMarketDrivingAndReturnType) {
    Engine_call e{Quarterly_bond(), Request({R8(4), I2(2), I2(0), I2(7), I2(2)})};
    // The money-market yield needs the true payment frequency, because later flows are discounted
    // by a factor per coupon period. The default of 1 would treat the quarter as a year.
    e.cpy = I2(4);
    auto values = Elements(e.Run());
    ASSERT_EQ(values.size(), 2u);
    EXPECT_NEAR(values[0], 101.970892, 5e-7);
    // Asking for the type that drives the request hands back the driving value itself, so exact
    // equality holds.
    EXPECT_EQ(values[1], 4);
    Engine_call back{Quarterly_bond(), Request({R8(values[0]), I2(7), I2(0), I2(2)})};
    back.cpy = I2(4);
    EXPECT_NEAR(Elements(back.Run())[0], 4, 1e-6);
}

TEST_F(Keyratios, MarginModeReadsTwoReferenceRates) {
    // In margin mode cells four and five are the two reference rates, both 4, and the return types
    // start at the sixth cell. The request thus asks for types 7 and 2, with 0.5 as the driving
    // margin.
    Engine_call e{Quarterly_bond(), Request({R8(0.5), I2(2), I2(0), I2(4), I2(4), I2(7), I2(2)})};
    e.cpy = I2(4);
    e.margin_mode = Variant::Bool(true);
    auto values = Elements(e.Run());
    ASSERT_EQ(values.size(), 2u);
    EXPECT_NEAR(values[0], 101.704726, 5e-7);
    EXPECT_EQ(values[1], 0.5);
    Engine_call back{Quarterly_bond(), Request({R8(values[0]), I2(7), I2(0), I2(4), I2(4), I2(2)})};
    back.cpy = I2(4);
    back.margin_mode = Variant::Bool(true);
    EXPECT_NEAR(Elements(back.Run())[0], 0.5, 1e-6);
    // A margin_mode of 1 shifts the return types but, under the complement test, keeps the
    // money-market yield.
    Engine_call one{Quarterly_bond(), Request({R8(4), I2(2), I2(0), I2(4), I2(4), I2(7)})};
    one.cpy = I2(4);
    // The bitwise complement of 1 is -2, which still counts as true, while the complement of True,
    // -1, is 0. Only the latter therefore switches to the discount margin.
    one.margin_mode = I2(1);
    EXPECT_NEAR(Elements(one.Run())[0], 101.970892, 5e-7);
}

TEST_F(Keyratios, ReturnTypesAnsweredFromTheirSlots) {
    // The second request of the same figure, the Empty cell (return type 0), the unused
    // slots and a fractional type that rounds to the clean price's slot.
    auto values = Elements(Calc(
        Two_year_bond(), Request({R8(100), I2(7), I2(0), I2(1), I2(1), Variant(), I2(18), I2(27), R8(7.4), R8(1.4)})));
    ASSERT_EQ(values.size(), 7u) << Show(values);
    // Clean price 100 is an annual yield of 5, and the semi-annual equivalent is 2 x (sqrt(1.05) -
    // 1) = 4.939 %. The second request must then be identical to the last bit, since it reads the
    // slot the first one filled.
    EXPECT_NEAR(values[0], 200 * (std::sqrt(1.05) - 1), 1e-6);
    EXPECT_EQ(values[1], values[0]);
    EXPECT_NEAR(values[2], 5, 1e-9);
    EXPECT_EQ(values[3], 0);
    EXPECT_EQ(values[4], 0);
    EXPECT_EQ(values[5], 100);
    EXPECT_EQ(values[6], values[0]);  // 1.4 reads slot 1, computed by the first request
}

TEST_F(Keyratios, DrivingYieldFollowedByTheOtherCompounding) {
    auto values = Elements(Calc(Two_year_bond(), Request({R8(5), I2(0), I2(0), I2(0), I2(1)})));
    ASSERT_EQ(values.size(), 2u);
    // The driving yield comes back as given. The semi-annual yield after it has to be solved from
    // the price that yield implies, which is why it gets a tolerance.
    EXPECT_EQ(values[0], 5);
    EXPECT_NEAR(values[1], 200 * (std::sqrt(1.05) - 1), 1e-6);
}

TEST_F(Keyratios, RiskFiguresFromThePrice) {
    // Clean price 100 is the annual yield 5: the figures of that yield.
    auto values =
        Elements(Calc(Two_year_bond(), Request({R8(100), I2(7), I2(0), I2(9), I2(10), I2(11), I2(14), I2(15)})));
    const double expected[] = {1.9523809524, 1.8594104308, 1.8594104308, 5.2694093510, 0.0263470468};
    ASSERT_EQ(values.size(), 5u);
    for (std::size_t i = 0; i < 5; ++i) EXPECT_NEAR(values[i], expected[i], 5e-11) << i;
    // The semi-annual yield 5 gives the dirty price 99.8838896849 and its figures.
    auto semi = Elements(Calc(Two_year_bond(), Request({R8(99.8838896849), I2(7), I2(0), I2(1), I2(12), I2(16)})));
    ASSERT_EQ(semi.size(), 3u);
    // Newton stops once the price is within 0.00001, before the last step.
    EXPECT_NEAR(semi[0], 5, 1e-6);
    EXPECT_NEAR(semi[1], 1.9047355690, 1e-7);
    EXPECT_NEAR(semi[2], 4.6003463213, 1e-7);
}

TEST_F(Keyratios, DurationSlotHoldsTheMostRecentRun) {
    // With a simple broken period the two compoundings give different durations: 9 (annual
    // run), 12 (semi-annual run, which rewrites slot 9), then 9 read from its slot.
    Variant bond =
        Cash_flows(Date(2001, 4, 1), -1.25, {{Date(2002, 1, 1), R8(0), R8(5)}, {Date(2003, 1, 1), R8(100), R8(5)}});
    // The third cell, 1, turns on the simple broken period, here 270 / 360 = 0.75 of a year. With
    // compounded discounting the effect would be much harder to provoke.
    auto values = Elements(Calc(bond, Request({R8(98.5), I2(7), I2(1), I2(9), I2(12), I2(9)})));
    auto semi_first = Elements(Calc(bond, Request({R8(98.5), I2(7), I2(1), I2(12), I2(9)})));
    ASSERT_EQ(values.size(), 3u);
    // The repeated 9 is not solved again; it reads whatever the semi-annual run left. The order of
    // the return types therefore changes the answer, and semi_first confirms the source of the
    // value.
    EXPECT_NE(values[0], values[2]);
    EXPECT_EQ(values[2], semi_first[1]);
}

TEST_F(Keyratios, HorizonRequestGivesOneNumber) {
    // A 99 in the fourth cell turns the third into a horizon date. By 1 January 2003 the first 5
    // has grown to 5.25 at annual compounding, or 5.253125 at semi-annual, plus the final 105.
    // Before the first payment the answer is the integer 0, and return types after the marker are
    // ignored.
    const struct {
        Variant drate;
        Kind kind;
        double value;
    } cases[] = {
        {Request({R8(5), I2(0), Date(2003, 1, 1), I2(99)}), Kind::R8, 110.25},
        {Request({R8(5), I2(1), Date(2003, 1, 1), I2(99), I2(7), I2(8)}), Kind::R8, 110.253125},
        {Request({R8(5), I2(0), Date(2001, 12, 31), R8(99)}), Kind::I2, 0},
        {Request({R8(5), I2(0), Date(2002, 7, 1), I2(99)}), Kind::R8, 5 * std::sqrt(1.05)},
    };
    for (const auto& c : cases) {
        Variant result = Calc(Two_year_bond(), c.drate);
        EXPECT_EQ(result.kind(), c.kind) << c.value;
        EXPECT_NEAR(To_double(result), c.value, 1e-12);
    }
    // In margin mode too the marker comes first: a four-cell row has no reference rates to read.
    Engine_call margin{Two_year_bond(), Request({R8(5), I2(0), Date(2003, 1, 1), I2(99)})};
    margin.margin_mode = Variant::Bool(true);
    EXPECT_NEAR(To_double(margin.Run()), 110.25, 1e-12);
    EXPECT_TRUE(messages.empty());
}

TEST_F(Keyratios, TypeSixShowsItsMessageAndGivesEmpty) {
    EXPECT_TRUE(Calc(Two_year_bond(), Request({R8(5), I2(6), I2(0), I2(7)})).Is_empty());
    // A 6 among the return types discards the whole answer, including the 7 and 8 that precede it
    // and could have been computed.
    EXPECT_TRUE(Calc(Two_year_bond(), Request({R8(5), I2(0), I2(0), I2(7), I2(8), I2(6), I2(9)})).Is_empty());
    EXPECT_EQ(messages, (std::vector<std::string>{"Driving type 6 not implemented", "Returntype 6 not implemented"}));
}

TEST_F(Keyratios, DrivingTypeNineOrMoreGivesEmptyWithoutMessage) {
    for (int driving_type : {9, 10, 300}) {
        // The row is otherwise well formed, so the Empty result comes from the driving type alone.
        // Unlike type 6, these types leave no message behind.
        const Variant drate = Request({R8(5), I2(static_cast<int16_t>(driving_type)), I2(0), I2(7)});
        EXPECT_TRUE(Calc(Two_year_bond(), drate).Is_empty()) << driving_type;
    }
    EXPECT_TRUE(messages.empty());
}

TEST_F(Keyratios, FailuresOfTheRequest) {
    const struct {
        const char* what;
        Variant drate;
        // 9 is a subscript out of range, 11 a division by zero, 94 an invalid use of Null, 6 an
        // overflow and 13 a type mismatch. A return type is rounded before the range check, so
        // 27.5 becomes 28 and fails, while the 7.4 of an earlier test is accepted.
        int error;
    } cases[] = {
        {"three cells, driving type 6", Request({R8(5), I2(6), I2(0)}), 9},
        {"return type 28", Request({R8(5), I2(7), I2(0), I2(28)}), 9},
        {"return type -1", Request({R8(5), I2(7), I2(0), I2(-1)}), 9},
        {"return type 27.5", Request({R8(5), I2(7), I2(0), R8(27.5)}), 9},
        {"return type far beyond the slots", Request({R8(5), I2(7), I2(0), R8(1e10)}), 9},
        {"return type far below the slots", Request({R8(5), I2(7), I2(0), R8(-1e10)}), 9},
        {"driving value 0 under type 4", Request({R8(0), I2(4), I2(0), I2(7)}), 11},
        {"price 0 under return type 4", Request({R8(0), I2(7), I2(0), I2(4)}), 11},
        {"Null simple-period flag", Request({R8(100), I2(7), Variant::Null(), I2(7)}), 94},
        {"driving type beyond 16 bits", Request({R8(100), R8(40000), I2(0), I2(7)}), 6},
        {"not an array", R8(5), 13},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Error_of([&] { Calc(Two_year_bond(), c.drate); }), c.error) << c.what;
    }
    // The three-cell row with driving type 6 matters here: it fails for its missing fourth cell
    // before the message about type 6 could be shown.
    EXPECT_TRUE(messages.empty());
    // Margin mode needs a return-type cell beyond the two reference rates.
    Engine_call e{Quarterly_bond(), Request({R8(98), I2(7), I2(0), I2(4), I2(4)})};
    e.margin_mode = Variant::Bool(true);
    EXPECT_EQ(Error_of([&] { e.Run(); }), 9);
}

TEST_F(Keyratios, CalendarConventionAndDiscounting) {
    // A = 0: the whole span runs under the discounting convention, 0 unless cal_acc_only is False.
    const double f365 = static_cast<float>(365.0 / 360);
    const double dirty_actual = 5 / std::pow(1.05, f365) + 105 / std::pow(1.05, 2 * f365);
    for (bool cal_acc_only : {true, false}) {
        Engine_call e{Two_year_bond(), Request({R8(5), I2(0), I2(0), I2(8)})};
        e.cal_con = I2(2);
        e.cal_acc_only = Variant::Bool(cal_acc_only);
        // When cal_acc_only is True, convention 2 is limited to the accrual and discounting runs
        // on 30E/360, where the two whole years give exactly 100. False extends actual/360 to the
        // discounting.
        EXPECT_NEAR(Elements(e.Run())[0], cal_acc_only ? 100 : dirty_actual, 1e-12) << cal_acc_only;
    }
    // The stored default of cal_acc_only.
    Engine_call e{Two_year_bond(), Request({R8(5), I2(0), I2(0), I2(8)})};
    // Null is treated like an omitted argument: the engine stores True in its place. margin_mode,
    // left Missing, becomes False in the same call.
    e.cal_acc_only = Variant::Null();
    e.Run();
    EXPECT_EQ(e.cal_acc_only.kind(), Kind::Bool);
    EXPECT_TRUE(e.cal_acc_only.boolean());
    EXPECT_EQ(e.margin_mode.kind(), Kind::Bool);
    EXPECT_FALSE(e.margin_mode.boolean());
}

TEST_F(Keyratios, YearFractionToMaturityUsesTheCouponPeriod) {
    // Code 4: 730 actual days over cpy x (next_pay - prev_pay) = 365 gives T = 2.
    Engine_call e{Two_year_bond(), Request({R8(5), I2(3), I2(0), I2(7)})};
    e.cal_con = I2(4);
    e.coupon = R8(10);
    // Type 3 inverts the simple yield: redemption 100 plus two coupons of 10, over 1 + 2 x 0.05,
    // is 109.0909.
    EXPECT_NEAR(Elements(e.Run())[0], 120 / 1.1, 1e-12);
}

// ---- Public front end -----------------------------------------------------------------

Variant Cf(Variant pmt_array, Variant drate, Variant cal_con = Variant::Missing(), Variant cpy = Variant::Missing()) {
    // The arguments are copies, so the defaults stored by the front end are lost here.
    // FrontEndStoresItsDefaults calls the method directly to see them.
    Variant red_price = I2(100);
    return FuncLib::Cf_keyratios(pmt_array, red_price, drate, cal_con, cpy);
}

TEST_F(Keyratios, FrontEndUsesACouponOfTen) {
    const double A = -1.25;
    // Without a coupon argument the front end assumes 10, so clean price 80 has a current yield of
    // 1000 / 80 = 12.5. Type 5 divides by 80 + 1.25 instead, and a current yield of 8 leads back
    // to 1000 / 8 = 125.
    EXPECT_EQ(Elements(Cf(Two_year_bond(A), Request({R8(80), I2(7), I2(0), I2(4)})))[0], 12.5);
    EXPECT_DOUBLE_EQ(Elements(Cf(Two_year_bond(A), Request({R8(80), I2(7), I2(0), I2(5)})))[0], 10 * 100 / (80 - A));
    EXPECT_DOUBLE_EQ(Elements(Cf(Two_year_bond(A), Request({R8(8), I2(4), I2(0), I2(7)})))[0], 125);
}

TEST_F(Keyratios, FrontEndStoresItsDefaults) {
    Variant pmt_array = Two_year_bond(), red_price = I2(100), drate = Request({R8(5), I2(0), I2(0), I2(7)});
    // One Null and one Missing, so that both ways of leaving an argument out are seen to be
    // replaced in the caller's variable.
    Variant cal_con = Variant::Null(), cpy = Variant::Missing();
    FuncLib::Cf_keyratios(pmt_array, red_price, drate, cal_con, cpy);
    EXPECT_EQ(cal_con.kind(), Kind::I2);
    EXPECT_EQ(cal_con.i2(), 0);
    EXPECT_EQ(cpy.kind(), Kind::I2);
    EXPECT_EQ(cpy.i2(), 1);
}

TEST_F(Keyratios, FrontEndFindsThePreviousCouponDate) {
    // Code 4 divides by the coupon period before the first payment: settlement 15 March 2001,
    // first payment 1 July 2001 and cpy 2 give the period from 1 January 2001, 181 days.
    Variant bond =
        Cash_flows(Date(2001, 3, 15), -1, {{Date(2001, 7, 1), R8(0), R8(2.5)}, {Date(2002, 7, 1), R8(100), R8(2.5)}});
    auto values = Elements(Cf(bond, Request({R8(5), I2(3), I2(0), I2(7)}), I2(4), I2(2)));
    // 473 actual days over 2 x 181 give T = 1.30663. The expected price is then (100 + 13.0663) /
    // 1.0653315, about 106.13, again with the front end's coupon of 10.
    const double days = Make_date(2002, 7, 1) - Make_date(2001, 3, 15);
    const double T = days / (2 * 181);
    EXPECT_NEAR(values[0], (100 + T * 10) / (1 + T * 0.05), 1e-12);
}

TEST_F(Keyratios, FrontEndFailsOnTheDegenerateArray) {
    Variant_array one_row = Make_table(1, 3);
    one_row.at({1, 1}) = I2(0);
    Variant degenerate = Variant::Array(std::move(one_row));
    // The front end needs a first payment row and fails with a subscript error, even before a
    // driving type could matter. The horizon request below succeeds because it merely adds up
    // flows, and there are none.
    EXPECT_EQ(Error_of([&] { Cf(degenerate, Request({R8(5), I2(0), I2(0), I2(7)})); }), 9);
    // Inside the engine a horizon request on it is 0.
    Variant result = Calc(degenerate, Request({R8(5), I2(0), Date(2003, 1, 1), I2(99)}));
    EXPECT_EQ(result.kind(), Kind::I2);
    EXPECT_EQ(result.i2(), 0);
}

// ---- Money-market yield and discount margin --------------------------------------------

struct Market_call {
    Variant pmt_array = Quarterly_bond();
    // Mode 2 takes a rate or margin and returns a dirty price. Mode 7 takes a clean price, any
    // other mode a dirty one, and both of these return the rate.
    Variant mode = I2(2);
    Variant value = R8(4);
    Variant coupon = R8(8);
    Variant cpy = I2(4);
    Variant basis = I2(360);
    Variant ref1 = R8(4), ref2 = R8(4);

    // Both methods pass the members by name, so a mode or value changed in a test applies to
    // whichever is called next. coupon is used by the yield alone, ref1 and ref2 by the margin
    // alone.
    double Yield() { return To_double(FuncLib::Money_market_yield(mode, value, pmt_array, coupon, cpy, basis)); }
    double Margin() { return To_double(FuncLib::Discount_margin(mode, value, pmt_array, ref1, ref2, cpy, basis)); }
};

TEST(MoneyMarket, PricesOfAYieldAndAMargin) {
    Market_call m;
    // The rate of 4 % on a 360-day basis is scaled to a 365.25-day year and its fourth root taken,
    // r = 0.009995 per quarter. The first period is simple interest instead: 90 days at 4 % over
    // 360 is the 1.01 below.
    const double r = std::pow(1 + 0.04 * 365.25 / 360, 0.25) - 1;
    EXPECT_NEAR(m.Yield(), 2 / 1.01 + 102 / (1.01 * (1 + r)), 1e-12);
    EXPECT_NEAR(m.Yield(), 101.970892, 5e-7);
    Market_call single;
    single.pmt_array = Cash_flows(Date(2001, 1, 1), 0, {{Date(2001, 4, 1), R8(100), R8(2)}});
    EXPECT_NEAR(single.Yield(), 102 / 1.01, 1e-12);
    Market_call margin;
    margin.value = R8(0.5);
    // Reference rate plus margin is 4.5 %. The first 90 days give 1 + 0.045 x 90 / 360 = 1.01125,
    // and the later quarter 1 + 0.045 x 365.25 / 360 / 4 = 1.0114140625, without the root that the
    // yield uses.
    EXPECT_NEAR(margin.Margin(), 2 / 1.01125 + 102 / (1.0114140625 * 1.01125), 1e-12);
    EXPECT_NEAR(margin.Margin(), 101.704726, 5e-7);
}

TEST(MoneyMarket, PriceModeReturnsTheRate) {
    // The clean price from mode 2 gives back the rate; any other mode takes a dirty price.
    for (double A : {0.0, -0.75}) {
        Market_call m;
        m.pmt_array =
            Cash_flows(Date(2001, 1, 1), A, {{Date(2001, 4, 1), R8(0), R8(2)}, {Date(2001, 7, 1), R8(100), R8(2)}});
        // Both dirty prices have to be taken while mode is still 2; after the switch to 7 the same
        // calls would solve for a rate.
        const double dirty_yield = m.Yield();
        m.value = R8(0.5);
        const double dirty_margin = m.Margin();
        m.mode = I2(7);
        // A is minus the accrued interest, so adding it turns the dirty price into the clean one
        // that mode 7 expects. In mode 3 the dirty price goes in unchanged.
        m.value = R8(dirty_yield + A);
        EXPECT_NEAR(m.Yield(), 4, 1e-6) << A;
        m.value = R8(dirty_margin + A);
        EXPECT_NEAR(m.Margin(), 0.5, 1e-6) << A;
        m.mode = I2(3);
        m.value = R8(dirty_yield);
        EXPECT_NEAR(m.Yield(), 4, 1e-6) << A;
    }
}

TEST(MoneyMarket, LeavesTheCallersArrayUnchanged) {
    Market_call m;
    const Variant before = m.pmt_array;
    m.Yield();
    // Column 1 holds the settlement date and the two payment dates. The kind is checked as well as
    // the value, since a date turned into a plain number would still compare equal as a double.
    for (int32_t k = 1; k <= 3; ++k) {
        EXPECT_EQ(m.pmt_array.array().at({k, 1}).kind(), Kind::Date);
        EXPECT_EQ(m.pmt_array.array().at({k, 1}).r8(), before.array().at({k, 1}).r8());
    }
}

TEST(MoneyMarket, FirstPaymentOnSettlement) {
    // days = 0: the first flow counts in full, the later one through the period factor alone.
    Market_call m;
    m.pmt_array =
        Cash_flows(Date(2001, 1, 1), 0, {{Date(2001, 1, 1), R8(0), R8(2)}, {Date(2001, 4, 1), R8(100), R8(2)}});
    const double r = std::pow(1 + 0.04 * 365.25 / 360, 0.25) - 1;
    // The 90 days to the second payment are not counted: it is discounted by one whole coupon
    // period, 1 + r, because the first payment falls on settlement.
    EXPECT_NEAR(m.Yield(), 2 + 102 / (1 + r), 1e-12);
    m.value = R8(0.5);
    EXPECT_NEAR(m.Margin(), 2 + 102 / 1.0114140625, 1e-12);
}

TEST(MoneyMarket, Failures) {
    const struct {
        const char* what;
        std::function<void(Market_call&)> change;
        int error;
    } cases[] = {
        {"single row", [](Market_call& m) { m.pmt_array = Cash_flows(Date(2001, 1, 1), 0, {}); }, 9},
        {"cpy 0", [](Market_call& m) { m.cpy = I2(0); }, 11},
        {"no flows in mode 7",
         [](Market_call& m) {
             m.mode = I2(7);
             m.value = R8(100);
             // With all flows 0 the price is 0 at any rate, so a target of 100 is never met and
             // the step towards it divides by a price change of 0.
             m.pmt_array = Cash_flows(Date(2001, 1, 1), 0, {{Date(2001, 4, 1), R8(0), R8(0)}});
         },
         11},
    };
    for (const auto& c : cases) {
        // The change is applied to two separate objects, so the yield and the margin each meet the
        // faulty input fresh and must raise the same error.
        Market_call y, d;
        c.change(y);
        c.change(d);
        EXPECT_EQ(Error_of([&] { y.Yield(); }), c.error) << c.what;
        EXPECT_EQ(Error_of([&] { d.Margin(); }), c.error) << c.what;
    }
}

TEST_F(Keyratios, ObjectArgumentsAreReadThroughTheirDefaultValue) {
    Variant pmt_array = Object_of(Two_year_bond());
    Variant drate = Object_of(Request({R8(5), I2(0), I2(0), I2(8)}));
    Variant red_price = I2(100), cal_con = I2(0), cpy = I2(1);
    EXPECT_NEAR(Elements(FuncLib::Cf_keyratios(pmt_array, red_price, drate, cal_con, cpy))[0], 100, 1e-12);
    // The front end replaces the object in the caller's variables by the array it resolved to, so
    // later reads see the array.
    EXPECT_TRUE(pmt_array.Is_array());
    EXPECT_TRUE(drate.Is_array());
    // The money-market yield resolves only its own copy.
    Market_call m;
    m.pmt_array = Object_of(Quarterly_bond());
    EXPECT_NEAR(m.Yield(), 101.970892, 5e-7);
    EXPECT_TRUE(m.pmt_array.Is_object());
}

// ---- Horizon value -----------------------------------------------------------------------

TEST(HorizonValue, FlowsUpToTheHorizonReinvested) {
    // The last case puts the horizon on a payment date: that payment counts, in full, since no
    // time is left to reinvest it, whatever the rate type. For 1 July 2002 half a year at 5 %
    // gives 5 x sqrt(1.05) = 5.1235.
    const struct {
        Variant horizon;
        int16_t rate_type;
        Kind kind;
        double value;
    } cases[] = {
        {Date(2003, 1, 1), 0, Kind::R8, 5 * 1.05 + 105},
        {Date(2003, 1, 1), 1, Kind::R8, 5 * 1.050625 + 105},
        {Date(2001, 12, 31), 0, Kind::I2, 0},
        {Date(2002, 7, 1), 0, Kind::R8, 5 * std::sqrt(1.05)},
        {Date(2002, 1, 1), 2, Kind::R8, 5},
    };
    for (const auto& c : cases) {
        // Horizon_value takes its arguments by reference, so each case gets variables of its own
        // and the table of cases stays as written.
        Variant horizon = c.horizon, rate = R8(5), rate_type = I2(c.rate_type), pmt_array = Two_year_bond();
        Variant result = FuncLib::Horizon_value(horizon, rate, rate_type, pmt_array);
        EXPECT_EQ(result.kind(), c.kind) << c.horizon.r8() << " type " << c.rate_type;
        EXPECT_NEAR(To_double(result), c.value, 1e-12) << c.horizon.r8() << " type " << c.rate_type;
    }
}

// ---- Cash-flow arrays with grid rows that carry no payment -------------------------------

// Semi-annual payments on a quarterly grid: row 2 and every other row below it are Empty.
Variant Gridded_bond() {
    // A row of three Empty cells, date included. It differs from a payment of 0, whose date would
    // still divide the time into periods.
    const Payment_row none{Variant(), Variant(), Variant()};
    return Cash_flows(Date(2001, 2, 10), -0.25,
                      {none,
                       {Date(2001, 7, 1), R8(0), R8(2.5)},
                       none,
                       {Date(2002, 1, 1), R8(0), R8(2.5)},
                       none,
                       {Date(2002, 7, 1), R8(100), R8(2.5)}});
}

Variant Payments_only() {
    // The same settlement, accrued interest and payments as Gridded_bond without its Empty rows.
    // The two must be changed together, because the tests below compare their results bit for bit.
    return Cash_flows(
        Date(2001, 2, 10), -0.25,
        {{Date(2001, 7, 1), R8(0), R8(2.5)}, {Date(2002, 1, 1), R8(0), R8(2.5)}, {Date(2002, 7, 1), R8(100), R8(2.5)}});
}

TEST_F(Keyratios, GridRowsWithoutPaymentAreLeftOut) {
    // Between them the requests reach the yield solver from a price and from a yield, the
    // money-market yield, the simple yield to maturity and the horizon value, so each of these
    // paths has to skip the Empty rows.
    const std::vector<Variant> requests = {
        Request({R8(98.5), I2(7), I2(0), I2(0), I2(1), I2(2), I2(3), I2(4), I2(5), I2(8), I2(9), I2(10), I2(11), I2(12),
                 I2(13), I2(14), I2(15), I2(16), I2(17)}),
        Request({R8(4.5), I2(0), I2(1), I2(7), I2(9)}),
        Request({R8(4.5), I2(2), I2(0), I2(7)}),
        Request({R8(4.5), I2(3), I2(0), I2(7)}),
        Request({R8(4.5), I2(0), Date(2002, 3, 1), I2(99)}),
    };
    for (std::size_t i = 0; i < requests.size(); ++i) {
        for (int code : {0, 3, 4}) {
            Engine_call gridded{Gridded_bond(), requests[i]}, plain{Payments_only(), requests[i]};
            gridded.cpy = plain.cpy = I2(2);
            gridded.cal_con = plain.cal_con = I2(static_cast<int16_t>(code));
            // Code 4 measures time against the coupon period, so both calls get the same dates
            // around it, 181 days apart. The other two codes in the loop run with them as well.
            gridded.prev_pay = plain.prev_pay = Date(2001, 1, 1);
            gridded.next_pay = plain.next_pay = Date(2001, 7, 1);
            Variant a = gridded.Run(), b = plain.Run();
            // The horizon request answers with a single number and the others with arrays, so the
            // comparison depends on the kind of result.
            if (b.Is_array()) {
                EXPECT_EQ(Elements(a), Elements(b)) << "request " << i << " code " << code;
            } else {
                EXPECT_EQ(To_double(a), To_double(b)) << "request " << i << " code " << code;
            }
        }
    }
}

TEST_F(Keyratios, GridRowsWithoutPaymentInMarginModeAndThroughTheFrontEnd) {
    Engine_call gridded{Gridded_bond(), Request({R8(98.5), I2(7), I2(0), I2(4), I2(4), I2(2)})};
    Engine_call plain{Payments_only(), gridded.drate};
    gridded.margin_mode = plain.margin_mode = Variant::Bool(true);
    gridded.cpy = plain.cpy = I2(2);
    EXPECT_EQ(Elements(gridded.Run()), Elements(plain.Run()));
    const Variant drate = Request({R8(98.5), I2(7), I2(0), I2(0), I2(2), I2(3), I2(9)});
    // Under code 4 the front end works back from the first payment date to the previous coupon
    // date. In the gridded array that date is in row 3, since row 2 is Empty.
    EXPECT_EQ(Elements(Cf(Gridded_bond(), drate, I2(4), I2(2))), Elements(Cf(Payments_only(), drate, I2(4), I2(2))));
}

TEST_F(Keyratios, GridRowsStayInTheCallersArray) {
    Variant pmt_array = Gridded_bond(), red_price = I2(100), drate = Request({R8(98.5), I2(7), I2(0), I2(0)});
    Variant cal_con = I2(0), cpy = I2(2);
    FuncLib::Cf_keyratios(pmt_array, red_price, drate, cal_con, cpy);
    // One settlement row and six grid rows: the Empty ones are left out of the calculation but not
    // removed from the array that was passed in.
    EXPECT_EQ(pmt_array.array().bounds()[0].upper, 7);
    EXPECT_TRUE(pmt_array.array().at({2, 1}).Is_empty());
}

TEST_F(Keyratios, AnArrayWithoutAnyPaymentRowIsTheDegenerateArray) {
    const Payment_row none{Variant(), Variant(), Variant()};
    Variant nothing = Cash_flows(Date(2001, 1, 1), 0, {none, none});
    // Once its Empty rows are left out, the array has only its settlement row, and it behaves like
    // the one-row array: error 9 for a yield, the integer 0 for a horizon value.
    EXPECT_EQ(Error_of([&] { Calc(nothing, Request({R8(5), I2(0), I2(0), I2(7)})); }), 9);
    Variant result = Calc(nothing, Request({R8(5), I2(0), Date(2003, 1, 1), I2(99)}));
    EXPECT_EQ(result.kind(), Kind::I2);
}

// ---- The command -------------------------------------------------------------------------

const std::string Two_year_literal = Table_literal(Two_year_bond());

TEST(KeyratiosCommand, AnswersThroughTheMethod) {
    // The third case shows the front end's coupon of 10 at work: nothing has accrued, so clean and
    // dirty are both 98.5, and the current yield is 1000 / 98.5 = 10.1523.
    const struct {
        std::string drate;
        std::vector<double> values;
    } cases[] = {
        {"[[5, 0, 0, 7, 8, 9, 10, 11, 14, 15]]",
         {100, 100, 1.9523809524, 1.8594104308, 1.8594104308, 5.2694093510, 0.0263470468}},
        {"[[5, 1, 0, 8, 9, 12, 16]]", {99.8838896849, 1.9523539582, 1.9047355690, 4.6003463213}},
        {"[[98.5, 7, 0, 7, 8, 4]]", {98.5, 98.5, 1000 / 98.5}},
    };
    for (const auto& c : cases) {
        auto j = Json_call({"KXCf_keyratios", Two_year_literal, "100", c.drate});
        // ASSERT, because after an error there is no result member to index. The dumped reply then
        // shows the error instead.
        ASSERT_TRUE(j.contains("result")) << c.drate << j.dump();
        EXPECT_EQ(j["result"]["vt"], "Array");
        EXPECT_EQ(j["result"]["lbound"], nlohmann::json::array({1}));
        const auto& values = j["result"]["value"];
        ASSERT_EQ(values.size(), c.values.size()) << c.drate;
        for (std::size_t i = 0; i < values.size(); ++i) {
            EXPECT_EQ(values[i]["vt"], "R8");
            EXPECT_NEAR(values[i]["value"].get<double>(), c.values[i], 5e-11) << c.drate << " element " << i;
        }
    }
}

TEST(KeyratiosCommand, HorizonMessagesErrorsAndDefaults) {
    auto horizon = Json_call({"KXCf_keyratios", Two_year_literal, "100", "[[5, 1, 2003-01-01, 99]]"});
    EXPECT_EQ(horizon["result"]["vt"], "R8");
    EXPECT_NEAR(horizon["result"]["value"].get<double>(), 110.253125, 1e-12);
    // The call gives three arguments. The reply still lists positions 3 and 4, the calendar
    // convention and the payments per year, with the defaults 0 and 1 that the method stored.
    EXPECT_EQ(horizon["args"][3], (nlohmann::json{{"vt", "I2"}, {"value", 0}}));
    EXPECT_EQ(horizon["args"][4], (nlohmann::json{{"vt", "I2"}, {"value", 1}}));

    auto six = Json_call({"KXCf_keyratios", Two_year_literal, "100", "[[5, 6, 0, 7]]"});
    EXPECT_EQ(six["result"]["vt"], "Empty");
    EXPECT_EQ(six["messages"], nlohmann::json::array({"Driving type 6 not implemented"}));

    auto nine = Json_call({"KXCf_keyratios", Two_year_literal, "100", "[[5, 9, 0, 7]]"});
    EXPECT_EQ(nine["result"]["vt"], "Empty");
    EXPECT_TRUE(nine["messages"].empty());

    auto short_row = Json_call({"KXCf_keyratios", Two_year_literal, "100", "[[5, 0, 0]]"});
    // A row without a fourth cell fails with the subscript error, reported in the reply's error
    // member instead of a result.
    EXPECT_EQ(short_row["error"]["number"], 9);
}

TEST(KeyratiosCommand, EmptyGridRowsThroughTheMethod) {
    const std::string gridded = Table_literal(Gridded_bond()), plain = Table_literal(Payments_only());
    const std::string drate = "[[98.5, 7, 0, 0, 2, 9]]";
    // The last two arguments are the calendar convention 0 and two payments a year.
    auto a = Json_call({"KXCf_keyratios", gridded, "100", drate, "0", "2"});
    auto b = Json_call({"KXCf_keyratios", plain, "100", drate, "0", "2"});
    ASSERT_TRUE(a.contains("result")) << a.dump();
    EXPECT_EQ(a["result"], b["result"]);
    // The array comes back in the reply with its 7 rows and 3 columns, so the grid rows survive
    // the whole round trip through the command.
    EXPECT_EQ(a["args"][0]["ubound"], nlohmann::json::array({7, 3}));
}

}  // namespace
