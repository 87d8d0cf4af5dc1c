// Coupon dates: next and previous pay date of a settlement on the grid that runs back
// from maturity, directly and through the fendrel command.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "command_support.h"
#include "daycount/daycount.h"
#include "test_support.h"

using namespace fendrel;

namespace {

// The last three members start as omitted arguments, so a case that lists only four values calls
// the functions without any end-of-month settings.
struct Arguments {
    Variant settlement, maturity_date, cpy, is_imm;
    Variant end_of_m = Variant::Missing(), eom_con = Variant::Missing(), cal_con = Variant::Missing();
};

// The argument is a copy on purpose: the library function writes defaults into the variants it is
// handed, and a case from a table must reach the next call unchanged.
Variant Next(Arguments a) {
    return FuncLib::Next_pay_date(a.settlement, a.maturity_date, a.cpy, a.is_imm, a.end_of_m, a.eom_con, a.cal_con);
}

Variant Previous(Arguments a) {
    return FuncLib::Previous_pay_date(a.settlement, a.maturity_date, a.cpy, a.is_imm, a.end_of_m, a.eom_con,
                                      a.cal_con);
}

// A Null has no number to convert to, so is_imm is tested for it first. The end-of-month arguments
// are not shown; the name of the case has to tell them.
std::string Describe(const Arguments& a) {
    return "settlement " + Iso(a.settlement) + ", maturity " + Iso(a.maturity_date) + ", cpy " +
           std::to_string(To_double(a.cpy)) + ", is_imm " +
           (a.is_imm.Is_null() ? std::string("Null") : std::to_string(To_double(a.is_imm)));
}

struct Case {
    const char* what;
    Arguments arguments;
    Variant next, previous;
};

// Both functions run on the same arguments, so each row fixes a pair of dates. A settlement on a
// coupon date takes that date as the previous one, and the next lies a step later. On or after
// maturity the pair stays at maturity and one step beyond it, even when settlement is later than
// both.
TEST(CouponDates, PlacesSettlementOnTheGrid) {
    const Variant no = Variant::Bool(false), yes = Variant::Bool(true), null = Variant::Null();
    const Variant june_2005 = Date(2005, 6, 15);
    // Steps start from the date reached, not from maturity. With maturity on 31 October the tie on
    // 30 April leads to 30 October. With maturity on 31 August the February cap gives the 27th,
    // and the step back from there gives 27 August, while the end-of-month setting gives 28
    // February and 31 August. With cpy 5, 22 periods of 2.4 months are 52.8, rounded to 53: that
    // is 15 January 2001, a tie with settlement, so the next date is 2 months on. Halves round to
    // the even number.
    const std::vector<Case> cases = {
        {"between coupon dates", {Date(2001, 1, 15), june_2005, I2(2), no}, Date(2001, 6, 15), Date(2000, 12, 15)},
        {"on a coupon date", {Date(2001, 6, 15), june_2005, I2(2), no}, Date(2001, 12, 15), Date(2001, 6, 15)},
        {"on maturity", {june_2005, june_2005, I2(2), no}, Date(2005, 12, 15), june_2005},
        {"after maturity", {Date(2006, 1, 15), june_2005, I2(2), no}, Date(2005, 12, 15), june_2005},
        {"monthly", {Date(2001, 1, 20), Date(2001, 3, 10), I2(12), no}, Date(2001, 2, 10), Date(2001, 1, 10)},
        {"tie steps from the candidate", {Date(2001, 4, 30), Date(2001, 10, 31), I2(2), no}, Date(2001, 10, 30),
         Date(2001, 4, 30)},
        {"time of day is no tie", {Variant::Date(Make_date(2001, 6, 15) + 0.5), june_2005, I2(2), no},
         Date(2001, 6, 15), Date(2000, 12, 15)},
        {"cpy as a double", {Date(2001, 1, 15), june_2005, Variant::R8(2.0), no}, Date(2001, 6, 15),
         Date(2000, 12, 15)},
        // 12 / 5 = 2.4 months: the tie and the step back both move 2 months.
        {"cpy 5, on maturity", {june_2005, june_2005, I2(5), no}, Date(2005, 8, 15), june_2005},
        {"cpy 5, 52.8 months back", {Date(2001, 1, 15), june_2005, I2(5), no}, Date(2001, 3, 15),
         Date(2001, 1, 15)},
        // 12 / 8 = 1.5 months: offsets of 4.5 round to 4 and of 1.5 to 2.
        {"cpy 8, three periods", {Date(2005, 1, 15), june_2005, I2(8), no}, Date(2005, 2, 15), Date(2004, 12, 15)},
        {"cpy 8, one period", {Date(2005, 4, 15), june_2005, I2(8), no}, june_2005, Date(2005, 4, 15)},
        // IMM: the truth test of the month stepping against the complement test of the final step.
        {"monthly IMM, True", {Date(2001, 1, 15), june_2005, I2(12), yes}, Date(2000, 12, 20), Date(2000, 11, 15)},
        {"monthly IMM, 1", {Date(2001, 1, 15), june_2005, I2(12), I2(1)}, Date(2001, 1, 17), Date(2000, 11, 15)},
        {"monthly IMM, Null", {Date(2001, 1, 15), june_2005, I2(12), null}, Date(2000, 12, 20), Date(2000, 11, 20)},
        {"quarterly IMM, Null", {Date(2001, 1, 15), Date(2005, 6, 30), I2(4), null}, Date(2001, 3, 21),
         Date(2000, 12, 21)},
        {"quarterly IMM from an IMM maturity", {Date(2001, 1, 15), june_2005, I2(4), yes}, Date(2001, 3, 21),
         Date(2000, 12, 20)},
        // The end-of-month arguments reach every month step.
        {"February cap", {Date(2001, 1, 15), Date(2005, 8, 31), I2(2), no}, Date(2001, 2, 27), Date(2000, 8, 27)},
        {"end of month", {Date(2001, 1, 15), Date(2005, 8, 31), I2(2), no, yes, Variant::String(u"eom"), I2(2)},
         Date(2001, 2, 28), Date(2000, 8, 31)},
        {"end of month needs \"eom\"",
         {Date(2001, 1, 15), Date(2005, 8, 31), I2(2), no, yes, Variant::String(u"EOM"), I2(2)}, Date(2001, 2, 27),
         Date(2000, 8, 27)},
    };
    for (const auto& c : cases) {
        const Variant next = Next(c.arguments), previous = Previous(c.arguments);
        // The kind is checked apart from the date, because the comparison below is between texts
        // and would not name a wrong kind.
        EXPECT_EQ(next.kind(), Kind::Date) << c.what;
        EXPECT_EQ(previous.kind(), Kind::Date) << c.what;
        EXPECT_EQ(Iso(next), Iso(c.next)) << c.what << ": " << Describe(c.arguments);
        EXPECT_EQ(Iso(previous), Iso(c.previous)) << c.what << ": " << Describe(c.arguments);
    }
}

// Calls the library directly, since Next and Previous work on copies and would hide what is
// stored. Null and omitted arguments are mixed to show that both give way to the default.
TEST(CouponDates, StoreTheirDefaultsInPlace) {
    for (bool previous : {false, true}) {
        // Declared inside the loop because the first call overwrites the defaults; the second
        // function must start from unset arguments again.
        Variant settlement = Date(2001, 1, 15), maturity = Date(2005, 6, 15), cpy = I2(2), is_imm = False;
        Variant end_of_m = Variant::Null(), eom_con = Variant::Missing(), cal_con = Variant::Null();
        if (previous)
            FuncLib::Previous_pay_date(settlement, maturity, cpy, is_imm, end_of_m, eom_con, cal_con);
        else
            FuncLib::Next_pay_date(settlement, maturity, cpy, is_imm, end_of_m, eom_con, cal_con);
        EXPECT_EQ(end_of_m.kind(), Kind::Bool);
        EXPECT_FALSE(end_of_m.boolean());
        // Stops here if no text was stored, before the next line reads it.
        ASSERT_TRUE(eom_con.Is_string());
        EXPECT_EQ(To_utf8(eom_con.text()), "same");
        EXPECT_EQ(cal_con.kind(), Kind::I2);
        EXPECT_EQ(cal_con.i2(), 0);
        EXPECT_EQ(cpy.kind(), Kind::I2) << "cpy has no default and is left alone";
    }
}

// Each failure must come from both functions. The list of errors holds every number accepted for a
// case: with cpy 0 either a division by zero or an overflow will do, elsewhere just one fits.
TEST(CouponDates, Failures) {
    const Variant no = Variant::Bool(false);
    struct Failure {
        const char* what;
        Arguments arguments;
        std::vector<int> errors;
    };
    // Null and omitted arguments fail differently, with invalid use of Null and with a type
    // mismatch. When two arguments are bad, the error therefore tells which one was converted
    // first. The dates of the overflow case lie 33754 days apart, beyond the 32767 of a 16-bit
    // integer.
    const std::vector<Failure> failures = {
        {"cpy omitted", {Date(2001, 1, 15), Date(2005, 6, 15), Variant::Missing(), no}, {Error_number::Type_mismatch}},
        {"cpy Null", {Date(2001, 1, 15), Date(2005, 6, 15), Variant::Null(), no}, {Error_number::Invalid_use_of_null}},
        {"cpy 0", {Date(2001, 1, 15), Date(2005, 6, 15), I2(0), no},
         {Error_number::Division_by_zero, Error_number::Overflow}},
        {"settlement Null", {Variant::Null(), Date(2005, 6, 15), I2(2), no}, {Error_number::Invalid_use_of_null}},
        {"settlement omitted", {Variant::Missing(), Date(2005, 6, 15), I2(2), no}, {Error_number::Type_mismatch}},
        {"maturity not a date", {Date(2001, 1, 15), Variant::String(u"soon"), I2(2), no},
         {Error_number::Type_mismatch}},
        {"92 years apart", {Date(1950, 1, 15), Date(2042, 6, 15), I2(2), no}, {Error_number::Overflow}},
        // settlement is converted before maturity_date.
        {"settlement Null, maturity omitted", {Variant::Null(), Variant::Missing(), I2(2), no},
         {Error_number::Invalid_use_of_null}},
        {"settlement omitted, maturity Null", {Variant::Missing(), Variant::Null(), I2(2), no},
         {Error_number::Type_mismatch}},
    };
    for (const auto& c : failures) {
        for (bool previous : {false, true}) {
            // The call is wrapped in a lambda so that Error_of runs it and hands back the error
            // number; the date itself is dropped.
            const int error = Error_of([&] { previous ? Previous(c.arguments) : Next(c.arguments); });
            EXPECT_NE(std::find(c.errors.begin(), c.errors.end(), error), c.errors.end())
                << c.what << (previous ? " (previous)" : " (next)") << ": error " << error;
        }
    }
}

// --- Through the command --------------------------------------------------------

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The arguments hold no character that is special to the shell, so they go to Fendrel_line as one
// unquoted string.
TEST(CouponDatesCommand, NextAndPreviousPayDate) {
    struct Call {
        std::string arguments, expected;
    };
    // The expected texts are pieces of the raw JSON, so they depend on its key order and on there
    // being no spaces. The closing bracket after the I2 zero ties it to the last argument: the
    // null passed for cal_con comes back as its default. In the same way "same" appears where
    // eom_con was left out.
    const std::vector<Call> calls = {
        {"KXNext_pay_date 2001-01-15 2005-06-15 2 false", "\"text\":\"2001-06-15\""},
        {"KXPrevious_pay_date 2001-01-15 2005-06-15 2 false", "\"text\":\"2000-12-15\""},
        {"KXNext_pay_date 2001-06-15 2005-06-15 2 false", "\"text\":\"2001-12-15\""},
        {"KXNext_pay_date 2001-01-15 2005-06-15 2 false missing missing null",
         "{\"vt\":\"I2\",\"value\":0}]"},
        {"KXPrevious_pay_date 2001-01-15 2005-06-15 2 false", "{\"vt\":\"String\",\"value\":\"same\"}"},
        {"KXNext_pay_date 2001-01-15 2005-06-15 0 false", "\"error\""},
    };
    for (const auto& call : calls) {
        const Outcome run = Fendrel_line("call --json " + call.arguments);
        // Both streams are joined, so a failure shows whatever the command said, wherever it was
        // written.
        const std::string output = run.out + run.err;
        // The two sides must differ: a reply holds a result exactly when no error is expected.
        // Without this, a reply with both would pass the search below.
        EXPECT_TRUE(Contains(output, "\"result\"") != Contains(call.expected, "error")) << call.arguments << "\n" << output;
        EXPECT_TRUE(Contains(output, call.expected)) << call.arguments << "\n" << output;
    }
}

}  // namespace
