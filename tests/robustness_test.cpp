// Any argument of any kind, to every method: each call gives a result or an automation
// error, never a crash, an escaped exception or a hang.
#include <cmath>
#include <random>
#include <set>

#include "command_support.h"
#include "test_support.h"

using namespace fendrel;

namespace {

using nlohmann::json;

// A number as the batch reads it: a whole one as an integer.
json Json_number(double x) { return x == std::trunc(x) ? json(static_cast<int64_t>(x)) : json(x); }

// A value in the JSON form of a request: a date and Empty with their kind, a number bare, a
// table with its bounds and its rows.
json Json_value(const Variant& v) {
    if (v.Is_empty()) return {{"vt", "Empty"}};
    if (v.kind() == Kind::Date) return {{"vt", "Date"}, {"value", Json_number(v.r8())}};
    if (!v.Is_array()) return Json_number(To_double(v));
    const Array_bound rows = v.array().bounds()[0], columns = v.array().bounds()[1];
    json cells = json::array();
    for (int32_t r = rows.lower; r <= rows.upper; ++r) {
        json row = json::array();
        for (int32_t c = columns.lower; c <= columns.upper; ++c) row.push_back(Json_value(v.array().at({r, c})));
        cells.push_back(row);
    }
    return {{"vt", "Array"}, {"lbound", {rows.lower, columns.lower}}, {"ubound", {rows.upper, columns.upper}},
            {"value", cells}};
}

std::vector<json> Argument_values() {
    return {
        json{{"vt", "Error"}, {"value", -2147352572}},  // omitted
        json{{"vt", "Empty"}},
        nullptr,
        true,
        false,
        0,
        1,
        -1,
        2,
        5,
        7,
        99,
        32767,
        -32768,
        70000,
        0.5,
        1e308,
        -1e308,
        "eom",
        "text",
        "2001-03-01",
        Json_value(Date(2001, 3, 1)),
        Json_value(Date(9999, 12, 31)),
        Json_value(Date(100, 1, 1)),
        json::array(),
        json::array({Json_value(Date(2001, 3, 1)), 0}),
        json::array({json::array({98.5, 7, false, 0, 1, 9}), json::array({1, 2, 3, 4, 5, 6})}),
        json::array({json::array({5, 0, Json_value(Date(2003, 1, 1)), 99})}),
        Json_value(Two_year_bond()),
        json{{"vt", "Array"}, {"lbound", {1, 1, 1}}, {"ubound", {1, 1, 2}}, {"value", {{{1, 2}}}}},
        json{{"vt", "Error"}, {"value", 5}},
    };
}

// Errors the methods may report: the variant rules' numbers, 449 for an omitted required
// argument, 5 for arguments the engines refuse and 7 for arrays beyond the cell limit.
const std::set<int> Reported_errors = {5, 6, 7, 9, 11, 13, 94, 449};

TEST(Robustness, EveryMethodAnswersEveryKindOfArgument) {
    const std::vector<std::pair<std::string, int>> methods = {
        {"Cashflow", 29},        {"KXNext_pay_date", 7}, {"KXPrevious_pay_date", 7},
        {"KXDay_count_fraction", 6}, {"KXAddmonth", 6},  {"KXNumber_of_days", 3},
        {"KXBusiness_day", 7},   {"KXCf_keyratios", 5},  {"KXAdd_days", 3},
    };
    const std::vector<json> values = Argument_values();
    std::mt19937 random(20261215);
    std::string input;
    int requests = 0;
    for (const auto& [method, count] : methods) {
        for (int call = 0; call < 250; ++call) {
            json args = json::array();
            for (int i = 0; i < count; ++i) args.push_back(values[random() % values.size()]);
            input += json{{"method", method}, {"args", args}}.dump() + "\n";
            ++requests;
        }
    }
    Outcome run = Fendrel({"batch"}, input);
    ASSERT_EQ(run.status, 0) << run.err;
    std::istringstream lines(run.out), requests_in(input);
    std::string line, request;
    int answered = 0;
    while (std::getline(lines, line) && std::getline(requests_in, request)) {
        json response = json::parse(line);
        ++answered;
        if (response.contains("error")) {
            EXPECT_TRUE(Reported_errors.count(response["error"]["number"].get<int>())) << request << "\n" << line;
        } else {
            EXPECT_TRUE(response.contains("result")) << request << "\n" << line;
        }
    }
    EXPECT_EQ(answered, requests);
}

}  // namespace
