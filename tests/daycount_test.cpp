// Calendar convention codes, day counts and year fractions.
#include <gtest/gtest.h>

#include "daycount/daycount.h"
#include "test_support.h"

using namespace fendrel;

namespace {

// Calls Common::Days_30_360 directly on serials, start first and end second. Under the European
// rule a 31st counts as a 30th at either end, so 31 January to 31 March is 60 days. Under the US
// rule an end on the 31st becomes the 30th only when the start day is 30 or later: from 29 January
// the count is 2 * 30 + (31 - 29) = 62, from 30 January it is 60. The last day of February is not
// raised to 30, hence 33 from 28 February 2001. A start after the end gives a negative count.
TEST(Days30360, EuropeanAndUsRules) {
    struct Case {
        Variant start, end;
        bool european;
        int16_t days;
    } cases[] = {
        {Date(2000, 1, 31), Date(2000, 3, 31), true, 60},   {Date(2000, 1, 29), Date(2000, 3, 31), true, 61},
        {Date(2000, 1, 29), Date(2000, 3, 31), false, 62},  {Date(2000, 1, 30), Date(2000, 3, 31), false, 60},
        {Date(2001, 2, 28), Date(2001, 3, 31), false, 33},  {Date(2001, 2, 28), Date(2001, 3, 31), true, 32},
        {Date(2000, 12, 15), Date(2000, 12, 31), false, 16}, {Date(2000, 3, 31), Date(2000, 1, 31), true, -60},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Common::Days_30_360(c.start.r8(), c.end.r8(), Variant::Bool(c.european)), c.days)
            << c.start.r8() << " " << c.end.r8() << " european " << c.european;
    }
    // Only True selects the European rule; 1 and Null select the US rule.
    EXPECT_EQ(Common::Days_30_360(Make_date(2000, 1, 29), Make_date(2000, 3, 31), I2(1)), 62);
    // Null is accepted as the flag and raises no error.
    EXPECT_EQ(Common::Days_30_360(Make_date(2000, 1, 29), Make_date(2000, 3, 31), Variant::Null()), 62);
}

TEST(NumberOfDays, ActualForCodesTwoToFourThirty360Otherwise) {
    // 1 February to 1 March 2001 is 28 actual days but 30 days under 30/360, so this one pair of
    // dates tells the two methods apart.
    for (int code : {2, 3, 4}) {
        Variant d2 = Date(2001, 3, 1), d1 = Date(2001, 2, 1), c = I2(static_cast<int16_t>(code));
        EXPECT_EQ(FuncLib::Number_of_days(d2, d1, c).i2(), 28) << code;
    }
    // Codes 5, 6 and 9 fall through to the 30/360 count like 0 and 1. An unknown code is no error
    // here, and the result stays an I2.
    for (int code : {0, 1, 5, 6, 9}) {
        Variant d2 = Date(2001, 3, 1), d1 = Date(2001, 2, 1), c = I2(static_cast<int16_t>(code));
        Variant n = FuncLib::Number_of_days(d2, d1, c);
        EXPECT_EQ(n.kind(), Kind::I2);
        EXPECT_EQ(n.i2(), 30) << code;
    }
    // The code is matched by its value and not by its kind: a double of 2.0 selects the actual
    // count just as an I2 of 2 does.
    Variant d2 = Date(2001, 3, 1), d1 = Date(2001, 2, 1), code = Variant::R8(2.0);
    EXPECT_EQ(FuncLib::Number_of_days(d2, d1, code).i2(), 28);
}

TEST(NumberOfDays, ConvertsD1BeforeD2) {
    // Both dates are bad, each in its own way, so the error number tells which was converted
    // first: 13 is a type mismatch, raised by the text in d1. Swapping the conversions would
    // change the error a caller sees.
    Variant d2 = Variant::Null(), d1 = Variant::String(u"soon"), code = I2(0), m = Variant::Missing();
    EXPECT_EQ(Error_of([&] { FuncLib::Number_of_days(d2, d1, code); }), 13);
    EXPECT_EQ(Error_of([&] { FuncLib::Day_count_fraction(d2, d1, code, m, m, m); }), 13);
}

TEST(NumberOfDays, NullCodeCountsUnderTheUsRule) {
    // The European rule would give 61 for these dates, so 62 shows that a Null code is not taken
    // as True.
    Variant d2 = Date(2000, 3, 31), d1 = Date(2000, 1, 29), code = Variant::Null();
    EXPECT_EQ(FuncLib::Number_of_days(d2, d1, code).i2(), 62);
}

TEST(NumberOfDays, SpansBeyondSixteenBitsOverflow) {
    for (int code : {0, 1, 2, 3, 4, 5, 6, 9}) {
        // The result is an I2, which ends at 32767. These 92 years are 92 * 360 = 33120 days under
        // 30/360 and 33603 actual days, so both methods must raise error 6, overflow, and not wrap
        // round.
        Variant d2 = Date(2093, 1, 1), d1 = Date(2001, 1, 1), c = I2(static_cast<int16_t>(code));
        try {
            FuncLib::Number_of_days(d2, d1, c);
            ADD_FAILURE() << "no overflow under code " << code;
        } catch (const Automation_error& e) {
            EXPECT_EQ(e.number(), 6) << code;
        }
    }
}

struct Fraction_case {
    int16_t code;
    Variant d2, d1;
    Kind kind;
    // Holds the R4 result widened to double, so the digits are those of the nearest single and not
    // of the exact quotient.
    double value;
};

TEST(DayCountFraction, SinglePrecisionFractions) {
    // The fraction is the day count over the year's basis: code 3 gives 90 / 365, code 2 gives 91
    // / 360 for 2 April, and code 6 gives 360 / 360 from 1 January to 31 December because it
    // counts by 30/360.
    const Fraction_case cases[] = {
        {0, Date(2001, 4, 1), Date(2001, 1, 1), Kind::R4, 0.25},
        {2, Date(2001, 4, 1), Date(2001, 1, 1), Kind::R4, 0.25},
        {3, Date(2001, 4, 1), Date(2001, 1, 1), Kind::R4, 0.24657534062862396},
        {2, Date(2001, 4, 2), Date(2001, 1, 1), Kind::R4, 0.2527777850627899},
        {6, Date(2001, 12, 31), Date(2001, 1, 1), Kind::R4, 1.0},
        {1, Date(2000, 3, 31), Date(2000, 1, 29), Kind::R4, static_cast<float>(62.0 / 360)},
    };
    for (const auto& c : cases) {
        // None of these codes needs the coupon period, so ppd, npd and cpy can all be omitted.
        Variant d2 = c.d2, d1 = c.d1, code = I2(c.code), ppd = Variant::Missing(), npd = ppd, cpy = ppd;
        Variant f = FuncLib::Day_count_fraction(d2, d1, code, ppd, npd, cpy);
        // The kind is asserted before r4() is read, as the value is only worth comparing when the
        // result is a single.
        ASSERT_EQ(f.kind(), c.kind) << "code " << c.code;
        EXPECT_EQ(static_cast<double>(f.r4()), c.value) << "code " << c.code;
    }
}

TEST(DayCountFraction, ActualActualPerPeriod) {
    std::vector<std::string> messages;
    // Messages go to a process-wide hook. Capturing them in a local vector shows both their
    // wording and their order.
    Platform().show_message = [&](const std::string& m) { messages.push_back(m); };
    Variant d2 = Date(2001, 4, 1), d1 = Date(2001, 1, 1), code = I2(4);
    Variant ppd = Date(2001, 1, 1), npd = Date(2001, 7, 1), cpy = I2(2);
    // Code 4 divides the actual days by the length of the coupon period times the coupons a year:
    // 90 / (181 * 2) = 0.248618..., returned as a double where the simpler codes give a single.
    Variant f = FuncLib::Day_count_fraction(d2, d1, code, ppd, npd, cpy);
    EXPECT_EQ(f.kind(), Kind::R8);
    EXPECT_EQ(f.r8(), 0.24861878453038674);
    EXPECT_TRUE(messages.empty());

    // A Null ppd shows its message and gives Null; an omitted one fails after it.
    ppd = Variant::Null();
    EXPECT_TRUE(FuncLib::Day_count_fraction(d2, d1, code, ppd, npd, cpy).Is_null());
    ppd = Variant::Missing();
    // Code 5 takes the same path as 4 through the pay date checks, so it gives the same message
    // for ppd.
    code = I2(5);
    try {
        FuncLib::Day_count_fraction(d2, d1, code, ppd, npd, cpy);
        ADD_FAILURE() << "no type mismatch";
    } catch (const Automation_error& e) {
        EXPECT_EQ(e.number(), 13);
    }
    // One message comes from the Null ppd and one from the omitted ppd, which is reported before
    // the type mismatch is raised.
    EXPECT_EQ(messages, (std::vector<std::string>{"previous pay date missing", "previous pay date missing"}));

    messages.clear();
    // The checks do not stop at the first Null: each of the three arguments gets its own message,
    // in the order ppd, npd, cpy.
    ppd = npd = cpy = Variant::Null();
    FuncLib::Day_count_fraction(d2, d1, code, ppd, npd, cpy);
    EXPECT_EQ(messages, (std::vector<std::string>{"previous pay date missing", "next pay date missing",
                                                  "coupons per year missing"}));
    // The hook still refers to the local vector, so it must be replaced before the test returns.
    Platform().show_message = [](const std::string&) {};
}

TEST(DayCountFraction, SmallD2IsAlreadyAFraction) {
    // The small d2 is returned before the code is looked at: code 4 does not ask for its pay
    // dates, and code 7, which otherwise gives Empty, returns the value too.
    for (int code : {0, 3, 4, 7}) {
        for (double d2_value : {5.0, 999.0}) {
            Variant d2 = Variant::R8(d2_value), d1 = Date(2001, 1, 1), c = I2(static_cast<int16_t>(code)),
                    m = Variant::Missing();
            Variant f = FuncLib::Day_count_fraction(d2, d1, c, m, m, m);
            EXPECT_EQ(f.kind(), Kind::R8);
            EXPECT_EQ(f.r8(), d2_value);
        }
    }
    // 1000 is the first whole number taken as a date again: (1000 - 640) / 360 = 1 under code 2.
    Variant d2 = Variant::Date(1000), d1 = Variant::Date(640), c = I2(2), m = Variant::Missing();
    EXPECT_EQ(FuncLib::Day_count_fraction(d2, d1, c, m, m, m).r4(), 1.0f);
}

TEST(DayCountFraction, OtherCodesGiveEmpty) {
    // A code of 2.5 is not rounded to 2, and a Null code gives Empty here although Number_of_days
    // still counts days for it.
    for (Variant code : {I2(7), Variant::Null(), Variant::R8(2.5)}) {
        Variant d2 = Date(2001, 4, 1), d1 = Date(2001, 1, 1), m = Variant::Missing();
        EXPECT_TRUE(FuncLib::Day_count_fraction(d2, d1, code, m, m, m).Is_empty());
    }
}

}  // namespace
