// The fendrel command as users call it: literals, named arguments, JSON, batch,
// messages and exit statuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "command_support.h"
#include "test_support.h"

using namespace fendrel;

namespace {

// Each row runs the command as a process of its own and compares standard output to the last
// character, line end included. The third row names the dates of the second in the opposite order
// and in another letter case and still gives 30: positions run d2, d1, code, and names ignore
// case.
TEST(Cli, PrintsResultsInTheLiteralSyntax) {
    // Code 2 counts the 28 actual days of February 2001, code 0 counts 30. Under code 3 the 90
    // days from 1 January to 1 April give 90 / 365 in single precision, hence the r4 prefix. Under
    // code 4 they are divided by twice the 181 days of the coupon period, 90 / 362 = 0.2486..., a
    // double written without a prefix.
    struct Case {
        std::vector<std::string> args;
        std::string out;
    } cases[] = {
        {{"call", "KXNumber_of_days", "2001-03-01", "2001-02-01", "2"}, "28\n"},
        {{"call", "KXNumber_of_days", "2001-03-01", "2001-02-01", "0"}, "30\n"},
        {{"call", "kxnumber_of_days", "d1=2001-02-01", "d2=2001-03-01", "CAL_CON=0"}, "30\n"},
        {{"call", "KXDay_count_fraction", "2001-04-01", "2001-01-01", "3"}, "r4:0.24657534062862396\n"},
        {{"call", "KXDay_count_fraction", "r8:5", "2001-01-01", "3"}, "5.0\n"},
        {{"call", "KXDay_count_fraction", "2001-04-01", "2001-01-01", "7"}, "empty\n"},
        {{"call", "KXDay_count_fraction", "2001-04-01", "2001-01-01", "4", "2001-01-01", "2001-07-01", "2"},
         "0.24861878453038674\n"},
    };
    for (const auto& c : cases) {
        Outcome run = Fendrel(c.args);
        EXPECT_EQ(run.status, 0) << c.args[1] << run.err;
        EXPECT_EQ(run.out, c.out) << c.args[1];
    }
}

// The reply lists the parameters in full, not just what was passed: three arguments go in and six
// come back.
TEST(Cli, JsonShowsKindsAndTheArgumentsAfterTheCall) {
    auto j = Json_call({"KXDay_count_fraction", "2001-04-01", "2001-01-01", "3"});
    EXPECT_EQ(j["result"]["vt"], "R4");
    EXPECT_EQ(j["result"]["value"].get<double>(), 0.24657534062862396);
    ASSERT_EQ(j["args"].size(), 6u);
    EXPECT_EQ(j["args"][0]["vt"], "Date");
    // 1 January 2001 is day 36892, and 90 days later is 36982.
    EXPECT_EQ(j["args"][0]["value"], 36982);
    EXPECT_EQ(j["args"][0]["text"], "2001-04-01");
    EXPECT_EQ(j["args"][3]["vt"], "Error");
    // This is 0x80020004 as a signed 32-bit number, the Automation code for a parameter not found,
    // which marks an omitted argument.
    EXPECT_EQ(j["args"][3]["value"], -2147352572);
}

// A message does not decide the outcome: the first two calls give the same one, but the omitted
// date goes on to a type mismatch while the Null date ends in a Null result.
TEST(Cli, MessagesAndFailures) {
    Outcome omitted = Fendrel({"call", "KXDay_count_fraction", "2001-04-01", "2001-01-01", "4", "missing", "2001-07-01", "2"});
    EXPECT_EQ(omitted.status, 1);
    EXPECT_EQ(omitted.err, "message: previous pay date missing\nerror 13: Type mismatch\n");

    auto null_ppd = Json_call({"KXDay_count_fraction", "2001-04-01", "2001-01-01", "4", "null", "2001-07-01", "2"});
    EXPECT_EQ(null_ppd["result"]["vt"], "Null");
    EXPECT_EQ(null_ppd["messages"], nlohmann::json::array({"previous pay date missing"}));

    // Json_call drops the exit status, so the failure is read from the reply itself.
    auto required = Json_call({"KXNumber_of_days", "2001-03-01"});
    EXPECT_EQ(required["error"]["number"], 449);

    // The dates lie 33603 days apart, more than the 32767 that a 16-bit integer holds.
    Outcome overflow = Fendrel({"call", "KXNumber_of_days", "2093-01-01", "2001-01-01", "2"});
    EXPECT_EQ(overflow.status, 1);
    EXPECT_EQ(overflow.err, "error 6: Overflow\n");
}

// Status 2 tells input that cannot be made into a call from a call that fails, which exits with 1.
// A run ended by a signal would show as 128 or more, so the exact 2 rules that out as well. Among
// the rows are 40000, too large for an I2, a fourth argument to a method of three, and an array
// with rows of unequal length.
TEST(Cli, BadInputIsAUsageErrorNeverACrash) {
    const std::vector<std::vector<std::string>> cases = {
        {"call", "KXNo_such_method"},
        {"call", "KXNumber_of_days", "[1, 2"},
        {"call", "KXNumber_of_days", "\"open"},
        {"call", "KXNumber_of_days", "i2:40000"},
        {"call", "KXNumber_of_days", "date:1e9"},
        {"call", "KXNumber_of_days", "1", "2", "3", "4"},
        {"call", "KXNumber_of_days", "nosuch=1"},
        {"call", "KXNumber_of_days", "d2=1", "d2=2"},
        {"call", "KXNumber_of_days", "[[1, 2], [3]]"},
        {"call"},
        {"frobnicate"},
    };
    for (const auto& args : cases) {
        Outcome run = Fendrel(args);
        EXPECT_EQ(run.status, 2) << args.back();
        EXPECT_FALSE(run.err.empty()) << args.back();
    }
}

// Fifteen values, five codes and two methods make 150 runs. Which result or error a value gives is
// left open. The dates include both ends of the Automation range, where -657434 is 1 January 100.
TEST(Cli, AnyKindOfArgumentGivesAResultOrAnAutomationError) {
    const std::vector<std::string> values = {"empty", "null", "missing", "true", "\"text\"", "[[1, 2], [3, 4]]",
                                             "[]", "1e308", "-1e308", "r4:1e38", "error:5", "date:-657434",
                                             "9999-12-31", "0100-01-01", "i4:2147483647"};
    for (const auto& method : {"KXNumber_of_days", "KXDay_count_fraction"}) {
        for (const auto& a : values) {
            for (const auto& code : {"0", "2", "4", "6", "null"}) {
                std::vector<std::string> args = {"call", method, a, "2001-01-01", code};
                // The same value also fills the two pay dates and the coupons a year. The method
                // is a char pointer here, so it becomes a string first to compare the text and not
                // the address.
                if (std::string(method) == "KXDay_count_fraction") args.insert(args.end(), {a, a, a});
                Outcome run = Fendrel(args);
                EXPECT_TRUE(run.status == 0 || run.status == 1) << method << " " << a << " " << code << run.err;
            }
        }
    }
}

// Replies come in the order of the requests, and a bad line neither stops the batch nor changes
// its exit status. A line that cannot be made into a call is answered with "invalid", a call that
// was made and failed with "error".
TEST(Cli, BatchAnswersEveryLine) {
    // The last two requests probe size and depth: bounds that promise 100,000,000 elements with
    // none given, and 100,000 arrays nested in one another.
    const std::string input =
        std::string("{\"method\": \"KXNumber_of_days\", \"args\": [{\"vt\":\"Date\",\"value\":36951}, "
        "{\"vt\":\"Date\",\"value\":36923}, 2]}\n"
        "not json\n"
        "{\"method\": \"KXNumber_of_days\", \"args\": [1, 2, 3, 4]}\n"
        "{\"method\": \"KXDay_count_fraction\", \"args\": [\"2001-04-01\", 36892.0], \"named\": {\"CAL_CON\": 3}}\n"
        "{\"method\": \"KXNumber_of_days\", \"args\": [{\"vt\":\"Array\",\"lbound\":[1],\"ubound\":[100000000],"
        "\"value\":[]}, 1, 2]}\n") +
        "{\"method\": \"KXNumber_of_days\", \"args\": [" + std::string(100000, '[') + std::string(100000, ']') +
        ", 1, 2]}\n";
    Outcome run = Fendrel({"batch"}, input);
    EXPECT_EQ(run.status, 0);
    std::istringstream lines(run.out);
    std::vector<nlohmann::json> responses;
    for (std::string line; std::getline(lines, line);) responses.push_back(nlohmann::json::parse(line));
    ASSERT_EQ(responses.size(), 6u);
    EXPECT_EQ(responses[0]["result"]["value"], 28);
    EXPECT_TRUE(responses[1].contains("invalid"));
    EXPECT_TRUE(responses[2].contains("invalid"));
    EXPECT_EQ(responses[3]["error"]["number"], 13);  // text that is no number
    // The named CAL_CON lands in its own position, the third.
    EXPECT_EQ(responses[3]["args"][2]["value"], 3);
    EXPECT_TRUE(responses[4].contains("invalid"));
    EXPECT_TRUE(responses[5].contains("invalid"));
}

TEST(Cli, JsonArraysKeepTheirBounds) {
    // Written back as read, empty ones too: an empty row is a row.
    for (const std::string array :
         {"{\"vt\":\"Array\",\"lbound\":[0,2],\"ubound\":[1,3],\"value\":[[{\"vt\":\"I2\",\"value\":1},"
          "{\"vt\":\"Empty\"}],[{\"vt\":\"String\",\"value\":\"x\"},{\"vt\":\"R4\",\"value\":0.5}]]}",
          "{\"vt\":\"Array\",\"lbound\":[1,1],\"ubound\":[2,0],\"value\":[[],[]]}",
          "{\"vt\":\"Array\",\"lbound\":[1,1],\"ubound\":[0,3],\"value\":[]}",
          "{\"vt\":\"Array\",\"lbound\":[0],\"ubound\":[-1],\"value\":[]}"}) {
        Outcome run = Fendrel({"batch"}, "{\"method\": \"KXNumber_of_days\", \"args\": [" + array + ", 1, 2]}\n");
        // Both sides are parsed, so key order and spacing do not count. Only the argument is
        // checked, whatever the call made of it.
        EXPECT_EQ(nlohmann::json::parse(run.out)["args"][0], nlohmann::json::parse(array)) << array;
    }
    // An array written as a literal gets lower bounds of 1, while the JSON rows below are indexed
    // from 0. The comma inside the quotes does not split the text.
    auto literal = Json_call({"KXNumber_of_days", "[[1, \"a, b\"], [empty, 2001-03-01]]", "1", "2"});
    EXPECT_EQ(literal["args"][0]["lbound"], nlohmann::json::parse("[1, 1]"));
    EXPECT_EQ(literal["args"][0]["value"][0][1]["value"], "a, b");
    EXPECT_EQ(literal["args"][0]["value"][1][1]["vt"], "Date");
}

TEST(Cli, MethodsListsTheNineWithTheirIds) {
    Outcome run = Fendrel({"methods"});
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("0x60030000  Cashflow(settlement: date"), std::string::npos);
    EXPECT_NE(run.out.find("0x60030008  KXAdd_days(d, n, cal_con)"), std::string::npos);
    // Counting line ends also shows that the list has no heading.
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 9);
}

}  // namespace
