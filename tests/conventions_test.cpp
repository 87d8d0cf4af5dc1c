// Calendars and markets by name at the command's doors: holidays listed, joined and added to
// v_hol, a market's codes filled in where the caller gives none, and the names refused with
// what was meant.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "command_support.h"

using namespace fendrel;

namespace {

// A bund whose last coupon, 19 April 2030, is Good Friday: TARGET moves it past Easter Monday.
const std::vector<std::string> Bund_on_good_friday = {"value", "settlement=2027-01-04", "maturity=2030-04-19",
                                                      "fst_rate=2"};

// Takes the words by value, so the shared constants passed in stay as they are and each call
// builds its own list.
std::vector<std::string> With(std::vector<std::string> words, const std::vector<std::string>& more) {
    words.insert(words.end(), more.begin(), more.end());
    return words;
}

// Line ends are dropped, and one at the very end adds no empty last line.
std::vector<std::string> Lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST(Conventions, HolidaysListsTheClosedWeekdaysOfJoinedCalendars) {
    // TARGET in 2027: New Year, Good Friday, Easter Monday; 1 May and Christmas fall on weekends.
    EXPECT_EQ(Fendrel({"holidays", "TARGET", "2027", "2027"}).out, "2027-01-01\n2027-03-26\n2027-03-29\n");
    // Both ends of the range count: 29 March, Easter Monday, is listed although it is the last day
    // asked for. Case does not matter in the name, and csv puts a header line before the dates.
    EXPECT_EQ(Fendrel({"holidays", "target", "2027-03-27", "2027-03-29", "--format", "csv"}).out, "date\n2027-03-29\n");
    // The UK's bank holidays join them, Christmas and Boxing Day moved to Monday and Tuesday.
    EXPECT_EQ(Fendrel({"holidays", "TARGET, UK", "2027-05-01", "2027-12-31"}).out,
              "2027-05-03\n2027-05-31\n2027-08-30\n2027-12-27\n2027-12-28\n");
    // These fail before anything is listed, with the status of a usage error. The text is matched
    // in part only, so the rest of the wording may change.
    struct Refused {
        std::vector<std::string> args;
        std::string said;
    } refused[] = {
        {{"holidays", "TARGTE", "2027", "2027"}, "did you mean TARGET"},
        {{"holidays", "TARGET", "2028", "2027"}, "is after"},
        {{"holidays", "TARGET", "soon", "2027"}, "dates (2027-01-01) or years (2027)"},
    };
    for (const Refused& r : refused) {
        const Outcome run = Fendrel(r.args);
        EXPECT_EQ(run.status, 2) << r.args[1];
        EXPECT_NE(run.err.find(r.said), std::string::npos) << run.err;
    }
}

// The last list given here closes 30 March. With TARGET, Good Friday the 26th, the weekend and
// Easter Monday the 29th are closed too, so following moves on to the 31st. Had the calendar
// replaced the list instead of joining it, the answer would be the 30th.
TEST(Conventions, ACalendarJoinsTheHolidayListsOfACall) {
    const std::vector<std::string> good_friday = {"call", "KXBusiness_day", "2027-03-26", "true",        "0",
                                                  "0",    "following",      "[]",         "[2027-03-30]"};
    // Nothing closes this Friday without a calendar, so it stays where it is.
    EXPECT_EQ(Fendrel(good_friday).out, "2027-03-26\n");
    EXPECT_EQ(Fendrel(With(good_friday, {"calendar=TARGET"})).out, "2027-03-31\n");
    // Without its lists, the weekend code is 0 as well.
    EXPECT_EQ(Fendrel({"call", "KXBusiness_day", "pay_date=2027-03-26", "b_day_adj=true", "cal_con=0",
                       "bus_day_con=preceding", "f_hol=[]", "calendar=TARGET"})
                  .out,
              "2027-03-25\n");
}

TEST(Conventions, AMarketIsItsCodesAndItsCalendar) {
    // Returns the whole reply, so that the comparisons below cover all it contains and not just
    // one figure. The status check is an EXPECT because an ASSERT cannot be used in a function
    // that returns a value.
    const auto figures = [](const std::vector<std::string>& words) {
        const Outcome run = Fendrel(With(words, {"price=101.2", "--json"}));
        EXPECT_EQ(run.status, 0) << run.err;
        return nlohmann::json::parse(run.out);
    };
    const nlohmann::json by_market = figures(With(Bund_on_good_friday, {"market=bund"}));
    // Makes sure there are real figures to compare, since two replies without them could be equal
    // as well.
    EXPECT_TRUE(by_market["figures"].contains("yield_annual")) << by_market;
    // The market is spelled out here as its separate codes, and the reply must not differ in
    // anything.
    EXPECT_EQ(by_market, figures(With(Bund_on_good_friday,
                                      {"btype=bullet", "cpy=1", "cal_conv=act/act", "b_day_adj=true",
                                       "bus_day_con=following", "Adj_pmts=false", "eq_coup=true", "calendar=TARGET"})));
    // Arguments given win: two coupons a year, and a calendar without Good Friday.
    EXPECT_NE(by_market, figures(With(Bund_on_good_friday, {"market=bund", "cpy=2"})));
    // Without a price the command gives the cash flows. The last one moves from Friday 19 April
    // past Easter Monday the 22nd to Tuesday the 23rd, and its amounts stay at 100 and a full
    // coupon of 2.
    const Outcome flows = Fendrel(With(Bund_on_good_friday, {"market=bund", "--format", "csv"}));
    EXPECT_NE(flows.out.find("2030-04-23,100.0,2.0"), std::string::npos) << flows.out;
    // Good Friday is a business day in Japan, so the calendar given replaces the market's own and
    // the payment stays on the 19th.
    const Outcome in_tokyo = Fendrel(With(Bund_on_good_friday, {"market=bund", "calendar=JAPAN", "--format", "csv"}));
    EXPECT_NE(in_tokyo.out.find("2030-04-19,100.0,2.0"), std::string::npos) << in_tokyo.out;
}

// Counting back from 7 September, the business days are 6, 3, 2 and 1 September, then 31, 27 and
// 26 August. Settlement on the 26th is therefore the first to go without the coupon, and its
// accrued interest turns negative. Had 30 August counted, the change would come a day later, on
// the 27th.
TEST(Conventions, AGiltGoesExDividendSevenBusinessDaysBeforeItsCoupon) {
    // The coupon of Tuesday 7 September 2027; the bank holiday of 30 August is no business day.
    const auto accrued = [](const std::string& settlement, const std::vector<std::string>& more = {}) {
        const Outcome run = Fendrel(With({"value", "settlement=" + settlement, "maturity=2030-03-07", "fst_rate=4",
                                          "market=gilt", "price=100", "figures=accrued_interest", "--json"},
                                         more));
        // A failed run has no such figure to read, so the conversion throws and the test fails
        // without a check of the status.
        return nlohmann::json::parse(run.out)["figures"]["accrued_interest"].get<double>();
    };
    EXPECT_GT(accrued("2027-08-25"), 0);
    EXPECT_LT(accrued("2027-08-26"), 0);
    // A date given for xd_date wins.
    EXPECT_GT(accrued("2027-08-26", {"xd_date=2027-09-01"}), 0);
}

// A list is checked name by name, so LONDON is refused although TARGET before it is known. The
// last row shows that argument names are compared without case: calendar and Calendar are one
// argument, even with different values.
TEST(Conventions, NamesThatCannotBeUsedAreRefusedWithWhatWasMeant) {
    struct Refused {
        std::vector<std::string> args;
        std::string said;
    } refused[] = {
        {With(Bund_on_good_friday, {"market=bunds"}), "did you mean bund"},
        {With(Bund_on_good_friday, {"calendar=TARGET,LONDON"}), "no calendar is named LONDON"},
        {With(Bund_on_good_friday, {"calendar=,"}), "a name is needed"},
        {{"call", "KXNumber_of_days", "2027-03-01", "2027-02-01", "calendar=TARGET"},
         "calendar goes with Cashflow and KXBusiness_day"},
        {{"call", "KXBusiness_day", "2027-03-26", "true", "0", "0", "0", "[]", "[]", "market=bund"},
         "market goes with Cashflow"},
        {{"call", "Cashflow", "2027-01-04", "2030-04-19", "calendar=TARGET", "Calendar=UK"}, "given twice"},
    };
    // The word at fault comes last in each row, which makes it the label of a failure.
    for (const Refused& r : refused) {
        const Outcome run = Fendrel(r.args);
        EXPECT_EQ(run.status, 2) << r.args.back();
        EXPECT_NE(run.err.find(r.said), std::string::npos) << run.err;
    }
}

// Row a leaves its calendar empty and gets the one of its market, so it must match row b, which
// names TARGET itself. Row c fails with its reason in its own output line, and the run as a whole
// still exits with 0.
TEST(Conventions, ABookNamesThemInColumnsAndABadNameFailsItsRowOnly) {
    const std::string book =
        "id,settlement,maturity,fst_rate,market,calendar,price\n"
        "a,2027-01-04,2030-04-19,2,bund,,101.2\n"
        "b,2027-01-04,2030-04-19,2,bund,TARGET,101.2\n"
        "c,2027-01-04,2030-04-19,2,bunds,,101.2\n";
    const Outcome run = Fendrel({"portfolio", "--figures", "yield_annual", "-"}, book);
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> lines = Lines_of(run.out);
    // A header and three rows; the indexes below rely on this count.
    ASSERT_EQ(lines.size(), 4u) << run.out;
    const Outcome single =
        Fendrel(With(Bund_on_good_friday, {"market=bund", "price=101.2", "figures=yield_annual", "--format", "csv"}));
    // The single bond is the reference for the book. Its row differs only in the id, and cutting
    // one character works because that id has one digit.
    const std::string figures = Lines_of(single.out)[1].substr(1);  // after the id 1
    EXPECT_EQ(lines[1], "a" + figures);
    EXPECT_EQ(lines[2], "b" + figures);
    EXPECT_NE(lines[3].find("no market is named bunds"), std::string::npos) << lines[3];
}

TEST(Conventions, CodesListCalendarsAndMarkets) {
    const Outcome calendars = Fendrel({"codes", "calendar"});
    // The line start and indent before the name and the space after it keep a short name such as
    // UK from being found inside other text.
    for (const char* name : {"TARGET", "US_GOVT", "NYSE", "UK", "FRANKFURT", "FRANCE", "ITALY", "SWITZERLAND", "JAPAN",
                             "CANADA", "AUSTRALIA"})
        EXPECT_NE(calendars.out.find(std::string("\n  ") + name + " "), std::string::npos) << name;
    const Outcome markets = Fendrel({"codes", "market"});
    EXPECT_NE(markets.out.find("gilt"), std::string::npos);
    EXPECT_NE(markets.out.find("cpy=2 cal_conv=act/act calendar=UK"), std::string::npos) << markets.out;
}

}  // namespace
