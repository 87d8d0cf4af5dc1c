// Sound answers at the edges, through the dispatch table as clients call: the principal is
// always repaid, a yield either reproduces its price or the call fails clearly, no figure is
// infinite, dates the day count would misread and prepayments outside 0 to 100 % are
// refused, and no array shape can overflow its cell count.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "variant_text.h"
#include "command_support.h"
#include "fendrel/dispatch.h"
#include "test_support.h"

using namespace fendrel;

namespace {

// One call as the command line writes it: METHOD name=literal ...
struct Call {
    std::string method;
    std::vector<std::string> arguments;

    Variant Run() const {
        Named_arguments named;
        for (const auto& a : arguments) {
            const auto eq = a.find('=');
            named.emplace_back(a.substr(0, eq), Parse_literal(a.substr(eq + 1)));
        }
        const Method_entry& entry = *Find_method(method);
        std::vector<Variant> args = Arrange_arguments(entry, {}, named);
        ::fendrel::fendrel object;
        return Invoke(object, entry, args);
    }

    std::string Text() const {
        std::string text = method;
        for (const auto& a : arguments) text += " " + a;
        return text;
    }
};

// The failure of a call: its number and description; number 0 when it succeeds.
struct Failure {
    int number = 0;
    std::string description;
};

Failure Failure_of(const Call& call) {
    try {
        call.Run();
    } catch (const Automation_error& e) {
        return {e.number(), e.what()};
    }
    return {};
}

Call Cashflow(std::vector<std::string> arguments) { return {"Cashflow", std::move(arguments)}; }

const Variant& Cell(const Variant& table, int32_t row, int32_t column) { return table.array().at({row, column}); }

double Total_redemption(const Variant& table) {
    double total = 0;
    for (int32_t row = 2; row <= table.array().bounds()[0].upper; ++row)
        if (!Cell(table, row, 2).Is_empty()) total += To_double(Cell(table, row, 2));
    return total;
}

TEST(Soundness, TheLastPaymentRowRepaysThePrincipal) {
    // Single payment rows: dated on the 27th by the February cap, before the first
    // redemption date, or redeeming in parts over more dates than the table has.
    const struct {
        Call call;
        const char* last_date;
        double redemption;
    } cases[] = {
        {Cashflow({"settlement=2028-12-01", "maturity=2029-02-28", "btype=1", "fst_rate=5", "cpy=2"}), "2029-02-27",
         100},
        {Cashflow({"settlement=2027-12-01", "maturity=2028-02-29", "btype=1", "fst_rate=5", "cpy=2"}), "2028-02-27",
         100},
        {Cashflow({"settlement=2028-12-01", "maturity=2029-02-28", "btype=1", "fst_rate=5", "cpy=2", "sp=4"}),
         "2029-02-27", 100},
        {Cashflow({"settlement=2028-12-01", "maturity=2029-02-28", "btype=1", "fst_rate=5", "cpy=2",
                   "red_price=101.5", "face_val=1000"}),
         "2029-02-27", 1015},
        {Cashflow({"settlement=2028-12-01", "maturity=2029-02-28", "btype=2", "fst_rate=5", "cpy=2",
                   "last_red=2030-02-28"}),
         "2029-02-27", 100},
        {Cashflow({"settlement=2026-12-01", "maturity=2027-03-15", "btype=2", "fst_rate=5", "cpy=2",
                   "fst_red=2027-09-15"}),
         "2027-03-15", 100},
        {Cashflow({"settlement=2028-12-01", "maturity=2029-02-28", "btype=1", "fst_rate=5", "cpy=2",
                   "pre_pmt=[[2029-02-27, 40, 100]]"}),
         "2029-02-27", 100},
        // Tables that already repaid keep every figure: the annuity's last part, and
        // several rows ending on the February cap.
        {Cashflow({"settlement=2028-12-01", "maturity=2029-02-28", "btype=3", "fst_rate=5", "cpy=2"}), "2029-02-27",
         100.00000000000038},
        {Cashflow({"settlement=2028-06-01", "maturity=2029-02-28", "btype=1", "fst_rate=5", "cpy=2"}), "2029-02-27",
         100},
    };
    for (const auto& c : cases) {
        const Variant table = c.call.Run();
        const int32_t last = table.array().bounds()[0].upper;
        EXPECT_EQ(Iso(Cell(table, last, 1)), c.last_date) << c.call.Text();
        EXPECT_EQ(Total_redemption(table), c.redemption) << c.call.Text();
    }
}

TEST(Soundness, AnExRedemptionRowStaysWithTheSeller) {
    const Variant table = Cashflow({"settlement=2028-12-01", "maturity=2029-02-28", "btype=2", "fst_rate=5",
                                    "cpy=2", "x_red=2028-11-30"})
                              .Run();
    EXPECT_EQ(Total_redemption(table), 0);
}

TEST(Soundness, KeyFiguresOfABondRepaidOnTheFebruaryCap) {
    const Call figures = Cashflow({"settlement=2028-12-01", "maturity=2029-02-28", "btype=1", "fst_rate=5", "cpy=2",
                                   "drate=[[98.5, 7, false, 0]]"});
    const double yield = Numbers(figures.Run())[0];
    const Call price = Cashflow({"settlement=2028-12-01", "maturity=2029-02-28", "btype=1", "fst_rate=5", "cpy=2",
                                 "drate=[[" + Format_double(yield) + ", 0, false, 7]]"});
    EXPECT_NEAR(Numbers(price.Run())[0], 98.5, 1e-5);
}

// A 30-year zero-coupon flow: Newton's method from the current yield overshoots; the
// bracketed search finds a yield whose price, by the closed form, is within the solver's
// tolerance of the given one.
TEST(Soundness, YieldsThatNewtonOvershootAreFound) {
    const std::string zero = "[[2001-01-01, empty, 0], [2031-01-01, 100, 0]]";
    const struct {
        double price;
        int compounding;
    } cases[] = {{23.1, 0}, {23.1, 1}, {5, 0}, {2, 1}, {99.9, 0}};
    for (const auto& c : cases) {
        const Call call{"KXCf_keyratios",
                        {"pmt_array=" + zero, "red_price=100",
                         "drate=[[" + Format_double(c.price) + ", 7, false, " + std::to_string(c.compounding) + "]]"}};
        const double periods = c.compounding + 1, yield = Numbers(call.Run())[0];
        EXPECT_NEAR(100 / std::pow(1 + yield / 100 / periods, 30 * periods), c.price, 1e-5) << call.Text();
    }
}

// Near the edge of the computable rates the price is so steep in the rate that neighbouring
// doubles of the rate straddle the price: it is met at the precision of a double.
TEST(Soundness, MoneyMarketYieldsThatNewtonMissesAreFound) {
    const std::string flows = "[[1982-02-18, empty, -1.66], [1982-06-25, 0, 3.2], [1982-12-24, 100, 6.5]]";
    const std::vector<std::string> requests = {"[[1000000, 8, false, 2]]", "[[0.5, 8, false, 2]]"};
    for (const auto& drate : requests) {
        const Call call{"KXCf_keyratios", {"pmt_array=" + flows, "red_price=100", "drate=" + drate}};
        const double yield = Numbers(call.Run())[0];
        const std::string driven = "[[" + Format_double(yield) + ", 2, false, 8]]";
        const Call back{"KXCf_keyratios", {"pmt_array=" + flows, "red_price=100", "drate=" + driven}};
        const double price = To_double(Parse_literal(drate).array().cells()[0]);
        EXPECT_NEAR(Numbers(back.Run())[0], price, std::max(1e-6, price * 1e-9)) << call.Text();
    }
}

TEST(Soundness, PricesNoRateReproducesFailClearly) {
    const std::string bond = Table_literal(Two_year_bond());
    const struct {
        const char* drate;
        const char* rate;
    } cases[] = {
        {"[[-5, 7, false, 0]]", "yield"},
        {"[[-5, 8, false, 1]]", "yield"},
        {"[[-5, 7, false, 2]]", "money-market yield"},
    };
    for (const auto& c : cases) {
        const Call call{"KXCf_keyratios", {"pmt_array=" + bond, "red_price=100", std::string("drate=") + c.drate}};
        const Failure failure = Failure_of(call);
        EXPECT_EQ(failure.number, Error_number::Invalid_procedure_call) << call.Text();
        EXPECT_EQ(failure.description,
                  std::string("Invalid procedure call or argument: no ") + c.rate + " reproduces the price")
            << call.Text();
    }
    const Call margin = Cashflow(Bond_arguments({"btype=5", "drate=[[-5, 7, false, 4, 4, 2]]"}));
    EXPECT_EQ(Failure_of(margin).description,
              "Invalid procedure call or argument: no discount margin reproduces the price");
}

// A holding that pays nothing (a nominal of 0 or -0) has no yield, and so no duration or
// convexity: asking for them fails, where the figures would otherwise read 0. Its cash
// flows and its price at a given yield stay as they are.
TEST(Soundness, AHoldingThatPaysNothingHasNoYield) {
    const std::string no_yield =
        "Invalid procedure call or argument: the holding pays nothing, so no yield reproduces the price";
    const struct {
        const char* face_val;
        const char* drate;
        int number;
    } cases[] = {
        {"0", "[[99.5, 7, false, 0, 9, 14]]", Error_number::Invalid_procedure_call},
        {"-0.0", "[[99.5, 8, false, 12]]", Error_number::Invalid_procedure_call},
        {"0", "[[5, 0, false, 9]]", Error_number::Division_by_zero},  // the price at 5 % is 0
        {"0", "[[5, 0, false, 7, 8]]", 0},
        {"0", "missing", 0},
    };
    for (const auto& c : cases) {
        const Call call = Cashflow({"settlement=2001-03-01", "maturity=2005-06-15", "btype=1", "fst_rate=5", "cpy=2",
                                    std::string("face_val=") + c.face_val, std::string("drate=") + c.drate});
        const Failure failure = Failure_of(call);
        EXPECT_EQ(failure.number, c.number) << call.Text();
        if (c.number == Error_number::Invalid_procedure_call) {
            EXPECT_EQ(failure.description, no_yield) << call.Text();
        }
    }
    const Call zero_flows{"KXCf_keyratios",
                          {"pmt_array=[[2001-01-01, empty, 0], [2002-01-01, 0, 0], [2003-01-01, 0.0, -0.0]]",
                           "red_price=100", "drate=[[98, 7, false, 1]]"}};
    EXPECT_EQ(Failure_of(zero_flows).description, no_yield);
}

TEST(Soundness, NoFigureIsInfinite) {
    const double infinity = std::numeric_limits<double>::infinity();
    const std::vector<std::string> requests = {"[[r8:1e-310, 4, false, 7]]", "[[r8:1e-310, 5, false, 4]]",
                                               "[[1e308, 7, false, 3]]"};
    for (const auto& drate : requests) {
        const Call call = Cashflow(Bond_arguments({"btype=1", "drate=" + drate}));
        EXPECT_EQ(Failure_of(call).number, Error_number::Overflow) << call.Text();
    }
    for (const double value : {infinity, -infinity, std::nan("")}) {
        Variant_array row({{1, 1}, {1, 4}});
        row.at({1, 1}) = Variant::R8(value);
        row.at({1, 2}) = Variant::I2(7);
        row.at({1, 3}) = Variant::Bool(false);
        row.at({1, 4}) = Variant::I2(7);
        std::vector<Variant> args = {Parse_literal("[[2001-01-01, empty, 0], [2002-01-01, 100, 5]]"),
                                     Variant::I2(100), Variant::Array(row), Variant::Missing(), Variant::Missing()};
        ::fendrel::fendrel object;
        EXPECT_EQ(Error_of([&] { Invoke(object, *Find_method("KXCf_keyratios"), args); }), Error_number::Overflow)
            << value;
    }
    // Methods that hand an argument back: a year fraction below 1000, a date left as it is;
    // also when the argument is an object (or a chain of them) whose default value is
    // infinite, as a client reading the result would meet it.
    for (const Variant& value : {Variant::R8(-infinity), Variant::R4(std::nanf("")), Variant::Date(infinity),
                                 Object_of(Variant::R8(-infinity)), Object_of(Object_of(Variant::Date(infinity)))}) {
        const struct {
            const char* method;
            std::vector<Variant> args;
        } calls[] = {
            {"KXDay_count_fraction", {value, Parse_literal("2001-01-01"), Variant::I2(0), Variant::Missing(),
                                      Variant::Missing(), Variant::Missing()}},
            {"KXBusiness_day", {value, Variant::Bool(false), Variant::I2(0), Variant::I2(0), Variant::I2(0),
                                Parse_literal("[]"), Parse_literal("[]")}},
        };
        for (auto c : calls) {  // a copy: Invoke writes back into the arguments
            ::fendrel::fendrel object;
            EXPECT_EQ(Error_of([&] { Invoke(object, *Find_method(c.method), c.args); }), Error_number::Overflow)
                << c.method << " " << Format_literal(value);
        }
    }
}

// An array whose bounds reach the largest 32-bit index is read without its counters
// overflowing: a horizon request on an all-Empty table gives 0.
TEST(Soundness, BoundsAtTheLargestIndexAreCountedSafely) {
    constexpr int32_t Highest = std::numeric_limits<int32_t>::max();
    Variant_array rows({{0, 14}, {Highest - 1, Highest}});
    std::vector<Variant> args = {Variant::Array(rows), Variant::R8(0), Parse_literal("[[0, 0, 2021-09-21, 99]]"),
                                 Variant::Missing(), Variant::Missing()};
    ::fendrel::fendrel object;
    EXPECT_EQ(Error_of([&] { Invoke(object, *Find_method("KXCf_keyratios"), args); }),
              Error_number::Subscript_out_of_range);
}

TEST(Soundness, DatesTheDayCountWouldReadAsFractionsAreRefused) {
    const struct {
        Call call;
        const char* description;
    } cases[] = {
        {Cashflow({"settlement=1899-12-31", "maturity=1900-02-28", "btype=1", "fst_rate=5", "cpy=12"}),
         "settlement 1899-12-31 is before 1902-09-26"},
        {Cashflow({"settlement=1902-09-25", "maturity=1910-02-28", "btype=1", "fst_rate=5", "cpy=2"}),
         "settlement 1902-09-25 is before 1902-09-26"},
        {{"KXCf_keyratios", {"pmt_array=[[1900-01-01, empty, 0], [1900-06-01, 100, 5]]", "red_price=100",
                             "drate=[[98, 7, false, 0]]"}},
         "payment date 1900-06-01 is before 1902-09-26"},
        {{"KXCf_keyratios", {"pmt_array=[[1900-01-01, empty, 0], [1900-06-01, 100, 5]]", "red_price=100",
                             "drate=[[5, 0, 1900-07-01, 99]]"}},
         "horizon date 1900-07-01 is before 1902-09-26"},
    };
    for (const auto& c : cases) {
        const Failure failure = Failure_of(c.call);
        EXPECT_EQ(failure.number, Error_number::Invalid_procedure_call) << c.call.Text();
        EXPECT_NE(failure.description.find(c.description), std::string::npos) << failure.description;
    }
    // From 1902-09-26 on the engines answer; the day count's own rule for a small d2 stays.
    EXPECT_EQ(Failure_of(Cashflow({"settlement=1902-09-26", "maturity=1910-02-28", "btype=1", "fst_rate=5",
                                   "cpy=2"}))
                  .number,
              0);
    EXPECT_EQ(To_double(Call{"KXDay_count_fraction", {"d2=0.25", "d1=2001-01-01", "cal_con=0"}}.Run()), 0.25);
}

TEST(Soundness, PrepaymentsOutsideZeroToAHundredPercentAreRefused) {
    const auto prepaying = [](const std::string& percent) {
        return Cashflow(Bond_arguments({"btype=2", "pre_pmt=[[2002-06-15, " + percent + ", 100]]"}));
    };
    const struct {
        const char* percent;
        int error;
    } cases[] = {{"150", 5}, {"-0.5", 5}, {"100.0001", 5}, {"0", 0}, {"100", 0}, {"37.5", 0}};
    for (const auto& c : cases) {
        const Failure failure = Failure_of(prepaying(c.percent));
        EXPECT_EQ(failure.number, c.error) << c.percent;
        if (c.error) {
            EXPECT_EQ(failure.description, std::string("Invalid procedure call or argument: the prepayment on "
                                                       "2002-06-15 is ") +
                                               c.percent + " % of the outstanding; it must lie from 0 to 100 %");
        }
    }
}

TEST(Soundness, ArrayShapesBeyondTheCellLimitAreRefusedBeforeAllocating) {
    constexpr int32_t Lowest = std::numeric_limits<int32_t>::min(), Highest = std::numeric_limits<int32_t>::max();
    const std::vector<std::vector<Array_bound>> shapes = {
        {{1, 3}, {Lowest, Highest}},
        {{Lowest, Highest}},
        {{1, 4097}, {1, 4096}},
        {{0, 65535}, {0, 65535}, {0, 65535}},
    };
    for (const auto& shape : shapes)
        EXPECT_EQ(Error_of([&] { Variant_array array(shape); }), Error_number::Out_of_memory) << shape.size();
}

}  // namespace
