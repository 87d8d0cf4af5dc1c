// Each fast path against the general path: calls that take a fast path, answered as given
// and with each argument widened in turn (then all at once) to a kind the engine reads
// alike but that no fast path takes, get the same answer to the bit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "variant_text.h"
#include "path_agreement.h"

using namespace fendrel;

namespace {

struct Case {
    const char* method;
    std::vector<std::string> arguments;  // name=literal
};

std::vector<Variant> Arguments_of(const Case& c) {
    Named_arguments named;
    for (const std::string& a : c.arguments) {
        const auto eq = a.find('=');
        named.emplace_back(a.substr(0, eq), Parse_literal(a.substr(eq + 1)));
    }
    return Arrange_arguments(*Find_method(c.method), {}, named);
}

std::string Text(const Case& c) {
    std::string text = c.method;
    for (const std::string& a : c.arguments) text += " " + a;
    return text;
}

// Every argument widened alone in every way that applies, then every one in every way.
void Expect_paths_agree(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        const Method_entry& method = *Find_method(c.method);
        const std::vector<Variant> given = Arguments_of(c);
        const Answer answer = Answer_of(method, given);
        std::vector<Variant> all_widened = given;
        for (std::size_t i = 0; i < given.size(); ++i)
            for (const Widening widening : Widenings) {
                const auto wider = Widened(given[i], widening, method, i);
                if (!wider) continue;
                std::vector<Variant> widened = given;
                widened[i] = *wider;
                EXPECT_EQ(Disagreement(given, answer, widened, Answer_of(method, widened)), "")
                    << Text(c) << "\n  widened " << method.params[i].name << ": " << Described(*wider);
                if (const auto twice = Widened(all_widened[i], widening, method, i)) all_widened[i] = *twice;
            }
        EXPECT_EQ(Disagreement(given, answer, all_widened, Answer_of(method, all_widened)), "") << Text(c) << "\n  all widened";
    }
}

const std::vector<std::string> Bond = {"settlement=2001-03-01", "maturity=2011-06-15", "fst_rate=5.25", "cpy=2"};

std::vector<std::string> Bond_with(std::vector<std::string> more) {
    more.insert(more.begin(), Bond.begin(), Bond.end());
    return more;
}

}  // namespace

// The year fraction of two dates under a 16-bit code other than 4 and 5.
TEST(PathAgreement, YearFractions) {
    std::vector<Case> cases;
    for (const char* code : {"0", "1", "2", "3", "6", "7", "-1"})
        for (const char* d2 : {"2001-08-31", "2004-02-29", "999"})
            cases.push_back({"KXDay_count_fraction", {std::string("d2=") + d2, "d1=2001-01-31", std::string("cal_con=") + code}});
    Expect_paths_agree(cases);
}

// The amounts of the rows after the first of a bullet or a margin bond.
TEST(PathAgreement, LaterRowAmounts) {
    Expect_paths_agree({
        {"Cashflow", Bond_with({"btype=1"})},
        {"Cashflow", Bond_with({"btype=1", "face_val=250000", "red_price=101.5", "n_marg=0.25", "cal_conv=3"})},
        {"Cashflow", Bond_with({"btype=1", "face_val=-0.0", "fst_red=2009-06-15", "cal_conv=6"})},
        {"Cashflow", Bond_with({"btype=5", "sub_rates=3.5", "n_marg=1.25", "cal_conv=2", "eq_coup=false"})},
        {"Cashflow", Bond_with({"btype=1", "eq_coup=true", "cal_conv=1"})},
    });
}

// Coupon dates rolled on plain dates: no business days, no IMM dates.
TEST(PathAgreement, RowRolling) {
    Expect_paths_agree({
        {"Cashflow", Bond_with({"btype=1", "b_day_adj=false", "is_imm=false"})},
        {"Cashflow", Bond_with({"btype=1", "b_day_adj=false", "is_imm=false", "eom_con=\"eom\"", "cal_conv=1"})},
        {"Cashflow", {"settlement=2001-01-31", "maturity=2003-08-31", "btype=1", "fst_rate=4", "cpy=12",
                      "b_day_adj=false", "is_imm=false", "sp=12"}},
        {"Cashflow", {"settlement=2001-01-31", "maturity=2003-08-31", "btype=1", "fst_rate=4", "cpy=4",
                      "b_day_adj=false", "is_imm=false", "eom_con=\"eom\""}},
        {"Cashflow", Bond_with({"btype=2", "b_day_adj=true", "bus_day_con=1", "sat_sun=0"})},
    });
}

// The yield solves on a table of dates and doubles.
TEST(PathAgreement, YieldEvaluation) {
    const std::string table = "pmt_array=[[2001-03-01, empty, -1.25], [2001-06-15, 0.0, 2.625], "
                              "[2001-12-15, 0.0, 2.625], [2002-06-15, 100.0, 2.625]]";
    Expect_paths_agree({
        {"KXCf_keyratios", {table, "red_price=100", "drate=[[98.5, 7, false, 0, 1, 9, 10, 14]]", "cal_con=2", "cpy=2"}},
        {"KXCf_keyratios", {table, "red_price=100", "drate=[[4.5, 1, true, 7, 12, 16]]", "cal_con=0", "cpy=2"}},
        {"Cashflow", Bond_with({"btype=1", "drate=[[98.5, 7, false, 0, 1, 9, 10, 14]]", "cal_conv=3"})},
        {"Cashflow", Bond_with({"btype=3", "drate=[[5, 0, false, 7, 9, 12, 16]]", "cal_conv=1"})},
    });
}
