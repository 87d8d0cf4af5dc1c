// The table of meanings against the dispatch table: every method and parameter explained,
// in the same order, every code table that a parameter names present, labels distinct.
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "fendrel/codes.h"
#include "fendrel/dispatch.h"
#include "fendrel/meanings.h"

using namespace fendrel;

namespace {

// Empty text fails as well, so one check catches both an explanation left out and one that breaks
// over lines.
bool Is_one_line(std::string_view text) { return !text.empty() && text.find('\n') == std::string_view::npos; }

TEST(Meanings, EveryMethodAndParameterOfTheDispatchTableIsExplainedInItsOrder) {
    const auto& methods = Method_table();
    const auto meanings = Method_meanings();
    // Stops the test on a mismatch, because the loop below uses one index for both tables.
    ASSERT_EQ(meanings.size(), methods.size());
    for (std::size_t m = 0; m < methods.size(); ++m) {
        const Method_entry& method = methods[m];
        const Method_meaning& meaning = meanings[m];
        EXPECT_EQ(meaning.name, method.name);
        EXPECT_TRUE(Is_one_line(meaning.description)) << method.name;
        EXPECT_TRUE(Is_one_line(meaning.result)) << method.name;
        // The inner loop indexes meaning.params by the dispatch table's count, so unequal counts
        // must end the test here.
        ASSERT_EQ(meaning.params.size(), method.params.size()) << method.name;
        for (std::size_t p = 0; p < method.params.size(); ++p) {
            const Parameter_meaning& parameter = meaning.params[p];
            const std::string where = std::string(method.name) + " parameter " + std::to_string(p + 1);
            EXPECT_EQ(parameter.name, method.params[p].name) << where;
            EXPECT_TRUE(Is_one_line(parameter.description)) << where;
            EXPECT_TRUE(Is_one_line(parameter.unit)) << where;
            // An empty codes field means that the parameter takes no code table, so there is
            // nothing to look up.
            if (!parameter.codes.empty()) {
                EXPECT_NE(Find_code_table(parameter.codes), nullptr) << where;
            }
        }
        // Addresses are compared, not contents: the lookup has to return this very entry. That
        // holds only while Method_meanings gives a view of the one table and no two methods share
        // a name.
        EXPECT_EQ(Find_method_meaning(method.name), &meaning);
    }
}

TEST(Meanings, CodeTablesHaveDistinctNamesAndLabelsAndAMeaningForEveryValue) {
    // Both sets live outside the loop, so a name or label is checked against those of the earlier
    // tables too, not just within its own table.
    std::set<std::string_view> names, labels;
    for (const Code_table& table : Code_tables()) {
        EXPECT_TRUE(names.insert(table.name).second) << table.name;
        EXPECT_TRUE(Is_one_line(table.title)) << table.name;
        ASSERT_FALSE(table.values.empty()) << table.name;
        for (const Code_meaning& code : table.values) {
            EXPECT_TRUE(Is_one_line(code.value)) << table.name;
            EXPECT_TRUE(Is_one_line(code.meaning)) << table.name << " " << code.value;
            // Labels are optional. Empty ones stay out of the set, since a second one would count
            // as a duplicate.
            if (!code.label.empty()) {
                EXPECT_TRUE(labels.insert(code.label).second) << code.label;
            }
        }
    }
    // The horizon figure is looked up apart from the code tables, so its label is checked
    // separately against those collected above.
    EXPECT_FALSE(labels.contains(Horizon_figure().label));
}

TEST(Meanings, CodeTablesAreFoundByTheirNameOrByAParameterThatTakesThem) {
    const struct Case {
        std::string name;
        std::string table;  // empty: none
    } cases[] = {
        {"day_count", "day_count"}, {"BTYPE", "btype"},         {"bus_day_con", "business_day"},
        {"cal_con", "day_count"},   {"sat_sun", "weekend"},     {"drate", "drate"},
        {"fst_rate", "rate_table"}, {"settlement", ""},         {"no_such_table", ""},
    };
    // BTYPE shows that case is ignored, and cal_con that a parameter leads to a table of another
    // name. A parameter without codes, such as settlement, gives null just as an unknown name
    // does.
    for (const auto& c : cases) {
        const Code_table* table = Find_code_table(c.name);
        if (c.table.empty())
            EXPECT_EQ(table, nullptr) << c.name;
        else
            EXPECT_TRUE(table && table->name == c.table) << c.name;
    }
}

// "Codes 2, 3 and 4": the codes of the conventions that meet the test, as the note writes them.
std::string Codes_that(bool (*test)(const Day_count_convention&)) {
    std::vector<std::string> codes;
    for (const Day_count_convention& convention : Day_count_conventions)
        if (test(convention)) codes.push_back(std::to_string(convention.code));
    // At least one convention must meet the test, as front() needs a non-empty vector.
    std::string text = codes.front();
    // With 2, 3 and 4 the text starts as "2", gains ", 3" at i = 1 and " and 4" at i = 2, the last
    // index. Two codes give "2 and 3", and a single code stands alone.
    for (std::size_t i = 1; i < codes.size(); ++i) text += (i + 1 == codes.size() ? " and " : ", ") + codes[i];
    return text;
}

// The note under the day-count codes says what the table of conventions holds.
TEST(Meanings, TheDayCountNoteNamesTheConventionsAsTheyAre) {
    const std::string_view note = Find_code_table("day_count")->note;
    const std::string calendar_days = Codes_that([](const Day_count_convention& c) {
        return c.counted_days == Day_steps::Actual;
    });
    const std::string coupon_period = Codes_that([](const Day_count_convention& c) { return c.reads_coupon_period; });
    // The words on both sides of the list are part of the search, so a code added to or missing
    // from either end fails too.
    EXPECT_NE(note.find("Codes " + calendar_days + " step calendar days"), std::string_view::npos) << note;
    EXPECT_NE(note.find("except under " + coupon_period + "."), std::string_view::npos) << note;
}

TEST(Meanings, ReturnTypesNameTheirKeyFigures) {
    const struct Case {
        int return_type;
        bool margin_mode;
        std::string label;  // empty: no figure
    } cases[] = {
        {0, false, "yield_annual"},  {1, true, "yield_semiannual"},   {2, false, "money_market_yield"},
        {2, true, "discount_margin"}, {6, false, ""},                  {7, true, "clean_price"},
        {9, false, "macaulay_duration"}, {17, false, "convexity_price_change_semiannual"}, {18, false, ""},
        {-1, false, ""},
    };
    // Margin mode matters for return type 2, which is money_market_yield without it and
    // discount_margin with it.
    for (const auto& c : cases) {
        const auto figure = Return_type_figure(c.return_type, c.margin_mode);
        // A missing figure becomes empty text, so one comparison covers both kinds of case.
        EXPECT_EQ(figure ? std::string(figure->label) : "", c.label) << c.return_type << " " << c.margin_mode;
    }
    EXPECT_EQ(Return_type_figure(2, true)->meaning, "discount margin");
    EXPECT_EQ(Horizon_figure().label, "horizon_value");
}

TEST(Meanings, PriceTypesNameDrivingTypesByTheirLabelOrTheirFigure) {
    const struct Case {
        std::string price_type;
        std::optional<int> driving_type;
    } cases[] = {
        {"clean", 7},
        {"dirty", 8},
        {"yield", 0},
        {"clean_price", 7},
        {"yield_semiannual", 1},
        {"discount_margin", 2},
        {"current_yield_dirty", 5},
        {"macaulay_duration", {}},
        {"Clean", 7},
        {"DIRTY_PRICE", 8},
        {"", {}},
        {"par", {}},
    };
    // A figure's label is accepted only if it can drive a calculation: clean_price gives 7, while
    // macaulay_duration gives an empty optional, like an unknown name. Case is ignored.
    for (const auto& c : cases) EXPECT_EQ(Driving_type_named(c.price_type), c.driving_type) << c.price_type;
}

}  // namespace
