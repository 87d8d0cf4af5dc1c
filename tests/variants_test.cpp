// The variant rules: conversions, arithmetic, comparisons, logic, flag tests and
// the date services.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "fendrel/variant.h"
#include "variant/plain_values.h"
#include "test_support.h"

using namespace fendrel;

namespace {

// Kinds must match before a payload is read, so I2(5) and R8(5) differ here even though they
// compare equal by value. ASSERT_EQ only leaves this helper, and the caller goes on with its next
// case. Numbers are compared exactly, without tolerance.
void Expect_same(const Variant& actual, const Variant& expected, const std::string& what) {
    ASSERT_EQ(actual.kind(), expected.kind()) << what;
    switch (expected.kind()) {
    case Kind::I2:
    // A Bool is held as a 16-bit number, True being -1, so it is read through the same accessor as
    // I2.
    case Kind::Bool: EXPECT_EQ(actual.i2(), expected.i2()) << what; break;
    case Kind::I4: EXPECT_EQ(actual.i4(), expected.i4()) << what; break;
    case Kind::R4: EXPECT_EQ(actual.r4(), expected.r4()) << what; break;
    case Kind::R8:
    case Kind::Date: EXPECT_EQ(actual.r8(), expected.r8()) << what; break;
    // Null, Empty and the remaining kinds are compared by kind alone.
    default: break;
    }
}

TEST(ToInt16, RoundsHalvesToEvenAndFailsOutsideSixteenBits) {
    struct Case {
        double x;
        int16_t expected;
    } cases[] = {{2.5, 2}, {3.5, 4}, {-2.5, -2}, {-0.5, 0}, {2.7, 3}, {-2.7, -3}, {32767.4, 32767}, {-32768.5, -32768}};
    // Rounding comes before the range check: -32768.5 goes to the even -32768 and fits, while
    // 32767.5 goes to the even 32768 and overflows with error 6.
    for (const auto& c : cases) EXPECT_EQ(To_int16(R8(c.x)), c.expected) << c.x;
    for (double x : {32767.6, 32767.5, -32768.6, 1e300}) EXPECT_EQ(Error_of([&] { To_int16(R8(x)); }), 6) << x;
}

TEST(Conversions, FollowTheKindOfTheValue) {
    EXPECT_EQ(To_double(Variant()), 0.0);
    EXPECT_EQ(To_double(True), -1.0);
    EXPECT_EQ(To_double(Variant::Date(36526.5)), 36526.5);
    EXPECT_EQ(To_double(Text(u" 5.25 ")), 5.25);
    EXPECT_EQ(To_double(Text(u"1e3")), 1000.0);
    // Serial 36526 is 1 January 2000; the 366 days of that leap year and 59 days of 2001 give
    // 36951. A time adds its fraction of a day, noon being 0.5.
    EXPECT_EQ(To_date(Text(u"2001-03-01")), 36951.0);
    EXPECT_EQ(To_date(Text(u"2001-03-01T12:00:00")), 36951.5);
    // Null has its own error, 94. An omitted argument and unreadable text are type mismatches, 13.
    EXPECT_EQ(Error_of([] { To_double(Variant::Null()); }), 94);
    EXPECT_EQ(Error_of([] { To_double(Variant::Missing()); }), 13);
    EXPECT_EQ(Error_of([] { To_double(Text(u"abc")); }), 13);
    EXPECT_EQ(Error_of([] { To_double(Text(u"1e400")); }), 6);
    EXPECT_EQ(Error_of([] { To_double(Text(u"-1e5000")); }), 6);
    // Only a magnitude too large for a double is an error; one too small becomes 0.
    EXPECT_EQ(To_double(Text(u"1e-400")), 0.0);
    // Text must name a real date and time: 30 February is refused here, whereas Make_date carries
    // it into March. Signs inside the fields are refused too.
    for (const char16_t* text : {u"2001-02-30", u"2001-03-01T-1:-5", u"2001-03-01T01:-5", u"-001-03-01"})
        EXPECT_EQ(Error_of([&] { To_date(Text(text)); }), 13) << To_utf8(text);
    // Both serials lie one day outside the valid range, which runs from -657434 (1 January 100) to
    // 2958465 (31 December 9999).
    EXPECT_EQ(Error_of([] { To_date(R8(2958466.0)); }), 6);
    EXPECT_EQ(Error_of([] { To_date(R8(-657435.0)); }), 6);
    // An array is not reduced to its cell, even when it has just one.
    EXPECT_EQ(Error_of([] { To_double(Variant::Array(Make_table(1, 1))); }), 13);
}

// Integer results stay in the narrowest kind of their operands and widen from I2 to I4 to R8 when
// they no longer fit. A single times a 16-bit integer stays single, but times a 32-bit one it
// becomes double. A date moved by a number stays a date; the difference of two dates is a plain
// number.
TEST(Arithmetic, WidensIntegersAndKeepsKinds) {
    struct Case {
        const char* what;
        Variant actual;
        Variant expected;
    } cases[] = {
        {"I2 + I2", I2(2) + I2(3), I2(5)},
        {"I2 overflow widens to I4", I2(32767) + I2(1), Variant::I4(32768)},
        {"I4 overflow widens to R8", Variant::I4(2147483647) + I2(1), R8(2147483648.0)},
        {"Bool + Bool", True + True, I2(-2)},
        {"Empty + I2", Variant() + I2(4), I2(4)},
        {"negating -32768", -I2(-32768), Variant::I4(32768)},
        {"I2 * R8", I2(3) * R8(0.5), R8(1.5)},
        {"R4 * I2 stays single", Variant::R4(0.25f) * I2(3), Variant::R4(0.75f)},
        {"R4 * I4 is double", Variant::R4(0.25f) * Variant::I4(3), R8(0.75)},
        {"date + number", Variant::Date(100) + I2(5), Variant::Date(105)},
        {"date - number", Variant::Date(100) - R8(0.5), Variant::Date(99.5)},
        {"date - date", Variant::Date(100) - Variant::Date(40), R8(60)},
        {"I2 / I2", I2(1) / I2(4), R8(0.25)},
        {"string operand", Text(u"2.5") + I2(1), R8(3.5)},
        {"power", Power(I2(2), I2(3)), R8(8)},
    };
    for (const auto& c : cases) Expect_same(c.actual, c.expected, c.what);
}

TEST(Arithmetic, NullPropagatesAndErrorsFail) {
    // A Null operand makes the result Null instead of failing, on either side and under negation,
    // while an omitted argument fails with 13.
    EXPECT_TRUE((Variant::Null() + I2(1)).Is_null());
    EXPECT_TRUE((I2(1) / Variant::Null()).Is_null());
    EXPECT_TRUE(Power(Variant::Null(), I2(2)).Is_null());
    EXPECT_TRUE((-Variant::Null()).Is_null());
    EXPECT_EQ(Error_of([] { Variant::Missing() + I2(1); }), 13);
    EXPECT_EQ(Error_of([] { I2(1) / I2(0); }), 11);
    // Results that a double would hold as infinity or as not-a-number are reported as overflow, as
    // is a date pushed past 31 December 9999.
    EXPECT_EQ(Error_of([] { R8(1e308) * R8(10); }), 6);
    EXPECT_EQ(Error_of([] { Power(R8(-1), R8(0.5)); }), 6);
    EXPECT_EQ(Error_of([] { Variant::Date(2958465) + I2(1); }), 6);
}

TEST(Comparisons, CompareByValueAndGiveNullWithNull) {
    // Comparisons return a Variant, either a Bool or Null, so the result has to go through Is_set
    // before it can steer a condition.
    EXPECT_TRUE(Is_set(Eq(I2(2), R8(2.0))));
    EXPECT_FALSE(Is_set(Eq(I2(2), R8(2.5))));
    // Empty takes the side of its partner: it equals 0 against a number and the empty string
    // against text.
    EXPECT_TRUE(Is_set(Eq(I2(0), Variant())));
    EXPECT_TRUE(Is_set(Eq(Variant(), Text(u""))));
    // Text is ordered by character code, so capital B (66) comes before small a (97).
    EXPECT_TRUE(Is_set(Lt(Text(u"B"), Text(u"a"))));
    EXPECT_TRUE(Is_set(Gt(Variant::Date(36526), I2(1000))));
    EXPECT_TRUE(Eq(I2(0), Variant::Null()).Is_null());
    // A comparison with Null counts as not set, so a branch on it is not taken.
    EXPECT_FALSE(Is_set(Eq(I2(0), Variant::Null())));
    EXPECT_EQ(Error_of([] { Eq(Variant::Missing(), I2(1)); }), 13);
}

TEST(Logic, WorksBitwiseWithTheNullRules) {
    Expect_same(Not(True), False, "Not True");
    // Flipping all bits of 1 gives -2, which is still nonzero: Not turns a flag off only when the
    // flag is -1.
    Expect_same(Not(I2(1)), I2(-2), "Not 1");
    Expect_same(And(I2(1), True), I2(1), "1 And True");
    Expect_same(And(I2(1), Not(I2(1))), I2(0), "1 And Not 1");
    // Null gives way where the other operand alone decides the result: False for And, True for Or.
    // Otherwise the result is Null.
    Expect_same(And(Variant::Null(), False), False, "Null And False");
    Expect_same(Or(Variant::Null(), True), True, "Null Or True");
    EXPECT_TRUE(Not(Variant::Null()).Is_null());
    EXPECT_TRUE(And(Variant::Null(), True).Is_null());
    EXPECT_TRUE(Or(Variant::Null(), False).Is_null());
}

// The complement column tells whether Not v fails to be set. For 1, Not gives -2, which is set, so
// it is false; for Null, Not gives Null, which is not set, so it is true although Null itself is
// not set either.
TEST(FlagTests, TruthAndComplement) {
    struct Case {
        const char* what;
        Variant v;
        bool truth;
        bool complement;
    } cases[] = {
        {"True", True, true, true},       {"False", False, false, false}, {"1", I2(1), true, false},
        {"-1", I2(-1), true, true},       {"2", I2(2), true, false},      {"Null", Variant::Null(), false, true},
        {"Empty", Variant(), false, false}, {"-1.0", R8(-1.0), true, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Is_set(c.v), c.truth) << c.what;
        EXPECT_EQ(Is_set_complement(c.v), c.complement) << c.what;
    }
}

TEST(DateServices, SerialDatesAndCarrying) {
    EXPECT_EQ(Make_date(2000, 1, 1), 36526.0);
    EXPECT_EQ(Make_date(1899, 12, 31), 1.0);
    // Months and days outside their usual range carry over: month 13 is the next January, month 0
    // the previous December, month -1 the November before it, and day 0 the last day of the
    // previous month.
    EXPECT_EQ(Make_date(1999, 13, 1), Make_date(2000, 1, 1));
    EXPECT_EQ(Make_date(2000, 2, 30), Make_date(2000, 3, 1));
    EXPECT_EQ(Make_date(2001, 3, 0), Make_date(2001, 2, 28));
    EXPECT_EQ(Make_date(2001, 0, 31), Make_date(2000, 12, 31));
    EXPECT_EQ(Make_date(2001, -1, 1), Make_date(2000, 11, 1));
    EXPECT_EQ(Make_date(100, 1, 1), Min_serial_date);
    EXPECT_EQ(Make_date(9999, 12, 31), Max_serial_date);
    // The range is checked after carrying, so a day 32 that lands in year 10000 fails.
    EXPECT_EQ(Error_of([] { Make_date(9999, 12, 32); }), 6);
    // Weekdays count from Sunday as 1. Serial 0 is 30 December 1899, a Saturday, and negative
    // serials continue the cycle backwards.
    EXPECT_EQ(Weekday_of(Variant::Date(0)), 7);
    EXPECT_EQ(Weekday_of(Variant::Date(1)), 1);
    EXPECT_EQ(Weekday_of(Variant::Date(-1)), 6);
    // Before serial 0 the day is the whole part taken toward zero.
    EXPECT_EQ(Day_of(Variant::Date(-1.5)), 29);
    EXPECT_EQ(Year_of(Variant::Date(36526)), 2000);
    EXPECT_EQ(Month_of(Text(u"2001-03-01")), 3);
    EXPECT_TRUE(Is_date(Text(u"2001-03-01")));
    EXPECT_FALSE(Is_date(Text(u"soon")));
}

TEST(DateServices, RoundTripEveryDayOfTheValidRange) {
    // Whole numbers of this size are exact in a double, so stepping by 1 visits each day once.
    // ASSERT stops at the first mismatch instead of reporting millions.
    for (double serial = Min_serial_date; serial <= Max_serial_date; ++serial) {
        Civil_date c = Civil_from_serial(serial);
        ASSERT_EQ(Make_date(c.year, c.month, c.day), serial);
    }
}

// A split date's civil date is its serial's, also with the month carried into other years.
TEST(DateServices, SplitDates) {
    // Months -30 to 30 of 2001 reach from June 1998 to June 2003. The days stop at 28, which every
    // month has, so only the month carries.
    for (int32_t month = -30; month <= 30; ++month)
        for (int32_t day : {1, 15, 28}) {
            const Split_date d = Make_split_date(2001, month, day);
            const Civil_date c = Civil_from_serial(d.serial);
            EXPECT_EQ(d.serial, Make_date(2001, month, day));
            EXPECT_EQ(d.civil.year, c.year) << month << " " << day;
            EXPECT_EQ(d.civil.month, c.month) << month << " " << day;
            EXPECT_EQ(d.civil.day, c.day) << month << " " << day;
            EXPECT_EQ(Split(d.serial).civil.month, c.month);
        }
    EXPECT_EQ(Error_of([] { Split(Max_serial_date + 1); }), 6);
    // Month 13 of 9999 is January 10000, beyond the last valid date.
    EXPECT_EQ(Error_of([] { Make_split_date(9999, 13, 1); }), 6);
}

TEST(Arrays, BoundsAreSixteenBitAndIndicesChecked) {
    Variant_array a({{1, 3}, {0, 1}});
    a.at({3, 1}) = I2(7);
    Variant v = Variant::Array(a);
    EXPECT_EQ(Upper_bound(v, 1), 3);
    EXPECT_EQ(Lower_bound(v, 2), 0);
    // The cell offset is (3 - 1) + 3 * (1 - 0) = 5, the last of six cells.
    EXPECT_EQ(v.array().cells().back().i2(), 7);  // first index fastest
    EXPECT_EQ(Error_of([&] { v.array().at({4, 0}); }), 9);
    // Too few indices fail like an index out of bounds, and so does asking for a dimension the
    // array lacks.
    EXPECT_EQ(Error_of([&] { v.array().at({1}); }), 9);
    EXPECT_EQ(Error_of([&] { Upper_bound(v, 3); }), 9);
    // The array itself accepts a bound of 40000; only reading it through Upper_bound overflows, as
    // the result must fit 16 bits.
    EXPECT_EQ(Error_of([] { Upper_bound(Variant::Array(Variant_array({{1, 40000}})), 1); }), 6);
    EXPECT_EQ(Error_of([] { Upper_bound(I2(1), 1); }), 13);
}

TEST(Arrays, CellsOfEveryRankInStorageOrder) {
    // Lists and tables keep their bounds in place, higher ranks on the heap: each rank is
    // addressed the same way, first index fastest, its bounds checked.
    struct Case {
        std::vector<Array_bound> bounds;
        std::vector<int32_t> last;  // the indices of the last cell
    };
    // In the rank 3 case the last cell lies at 1 + 2 * 2 + 6 * 1 = 11, the end of 2 * 3 * 2 = 12
    // cells.
    const Case cases[] = {
        {{{-1, 2}}, {2}},
        {{{1, 3}, {0, 1}}, {3, 1}},
        {{{0, 1}, {2, 4}, {-1, 0}}, {1, 4, 0}},
        {{{1, 2}, {1, 2}, {1, 2}, {1, 2}}, {2, 2, 2, 2}},
    };
    for (const Case& c : cases) {
        Variant_array a(c.bounds);
        // A wrong rank ends the test here, before the loop below indexes the bounds by dimension.
        ASSERT_EQ(a.rank(), static_cast<int>(c.bounds.size()));
        for (std::size_t d = 0; d < c.bounds.size(); ++d) {
            EXPECT_EQ(a.bounds()[d].lower, c.bounds[d].lower) << "rank " << a.rank();
            EXPECT_EQ(a.bounds()[d].upper, c.bounds[d].upper) << "rank " << a.rank();
        }
        std::vector<int32_t> first;
        for (const Array_bound& b : a.bounds()) first.push_back(b.lower);
        a.at(first) = I2(1);
        a.at(c.last) = I2(2);
        EXPECT_EQ(a.cells().front().i2(), 1) << "rank " << a.rank();
        EXPECT_EQ(a.cells().back().i2(), 2) << "rank " << a.rank();
        std::vector<int32_t> beyond = c.last;
        ++beyond.back();
        EXPECT_EQ(Error_of([&] { a.at(beyond); }), 9) << "rank " << a.rank();
        // One index too many: the first indices are valid by themselves, so the failure comes from
        // the count.
        first.push_back(1);
        EXPECT_EQ(Error_of([&] { a.at(first); }), 9) << "rank " << a.rank();
    }
}

TEST(Arrays, CopiesDoNotShareUpdates) {
    Variant a = Variant::Array(Make_table(1, 1));
    Variant b = a;
    // Updating through b must leave a with its own, still Empty cell.
    b.array_for_update().at({1, 1}) = I2(5);
    EXPECT_TRUE(a.array().at({1, 1}).Is_empty());
}

TEST(Objects, ResolveToTheirDefaultValue) {
    Variant v = Object_of(Variant::Date(36526), {Variant::Date(36526)});
    // A conversion reads through the object and leaves the variant as it is; Resolve replaces it
    // in place with the default value. A plain value passes through Resolve unchanged.
    EXPECT_EQ(To_date(v), 36526.0);
    Resolve(v);
    EXPECT_EQ(v.kind(), Kind::Date);
    Variant plain = I2(3);
    Resolve(plain);
    EXPECT_EQ(plain.i2(), 3);
}

TEST(Defaults, AreStoredOnlyIntoMissingArguments) {
    Variant omitted = Variant::Missing(), null = Variant::Null(), given = I2(2);
    // Null is replaced just like an omitted argument; a value that was given is kept.
    for (Variant* v : {&omitted, &null, &given}) Default_to(*v, Variant::String(u"same"));
    EXPECT_EQ(omitted.text(), u"same");
    EXPECT_EQ(null.text(), u"same");
    EXPECT_EQ(given.i2(), 2);
}

TEST(Messages, GoToTheSinkOfTheThreadThatShowsThem) {
    std::vector<std::string> platform_messages;
    const auto saved = Platform().show_message;
    // The platform's sink is shared by the whole process and this one refers to a local vector, so
    // the saved sink must be put back before the test returns.
    Platform().show_message = [&](const std::string& text) { platform_messages.push_back(text); };
    // Two threads, each with its own sink, show messages at the same time; a third shows
    // one with none in place, which goes to the platform's.
    auto show = [](const std::string& name, std::vector<std::string>& received) {
        const Message_sink_scope scope([&](const std::string& text) { received.push_back(text); });
        for (int i = 0; i < 1000; ++i) Show_message(name);
    };
    std::vector<std::string> first, second;
    // Each thread fills its own vector without a lock, which works only while sinks are kept per
    // thread. std::ref is needed because std::thread otherwise copies its arguments.
    std::thread a(show, "a", std::ref(first)), b(show, "b", std::ref(second));
    // Both threads must have finished before their vectors are read.
    a.join();
    b.join();
    std::thread([] { Show_message("c"); }).join();
    EXPECT_EQ(first, std::vector<std::string>(1000, "a"));
    EXPECT_EQ(second, std::vector<std::string>(1000, "b"));
    EXPECT_EQ(platform_messages, std::vector<std::string>{"c"});
    Platform().show_message = saved;
}

TEST(Messages, AScopeEndsWithTheSinkBeforeItAndEveryMessageCounts) {
    std::vector<std::string> outer, inner;
    const Message_sink_scope outer_scope([&](const std::string& text) { outer.push_back(text); });
    // The count is compared with this starting value, so messages shown earlier do not matter.
    const uint64_t shown = Messages_shown();
    {
        // The inner scope hides the outer sink rather than adding to it; the closing brace ends
        // it, and the outer sink receives messages again.
        const Message_sink_scope inner_scope([&](const std::string& text) { inner.push_back(text); });
        Show_message("inner");
    }
    Show_message("outer");
    EXPECT_EQ(inner, std::vector<std::string>{"inner"});
    EXPECT_EQ(outer, std::vector<std::string>{"outer"});
    EXPECT_EQ(Messages_shown(), shown + 2);
}

}  // namespace
