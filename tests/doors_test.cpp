// The doors a person types at: one bond by names (value), codes by their labels, prices per
// 100 nominal whatever the holding, and a message that says what to type for each slip.
#include <gtest/gtest.h>

#include "command_support.h"

namespace fendrel {

namespace {

using nlohmann::json;

// A ten-year bond that settles exactly on a coupon date, so no interest has accrued and its clean
// and dirty prices are equal. Tests append their own words to it; a word it already holds, such as
// btype, is then given twice.
const std::string Bullet = "settlement=2026-12-16 maturity=2036-12-16 btype=bullet fst_rate=4 cpy=2";

// A slip, the exit status it gets and a part of what standard error says to type instead.
struct Slip {
    std::string line;
    // 0 where the call went through, perhaps with a hint; 1 where the command could be read but
    // the calculation failed; 2 where the words themselves could not be accepted.
    int status;
    // Matched anywhere in standard error. An empty string matches whatever was written, so such a
    // row checks the status alone.
    std::string says;
};

TEST(Doors, EverySlipGetsAMessageThatSaysWhatToType) {
    // Several rows come in pairs that mark a border: eom_con=eom is accepted and month_end
    // refused, price_type=Clean passes in spite of its capital while clen is refused with a
    // suggestion. A hint on a call that succeeds leaves the status at 0, so scripts that test the
    // status are not broken by advice.
    const Slip slips[] = {
        {"call Cashflow settlement=2026-12-16 maturity=2036-12-16 fst_rate=4 cpy=2", 0,
         "hint: btype left out is the simple annual table (annual_table): one coupon a year, cpy ignored; "
         "btype=bullet asks for a bullet"},
        {"value settlement=2026-12-16 maturity=2036-12-16 fst_rate=4 cpy=2 price=97.25", 0,
         "btype=bullet asks for a bullet"},
        {"call Cashflow " + Bullet + " price=97.25", 2, "price is a word of fendrel value: fendrel value "},
        {"call Cashflow " + Bullet + " drate=98.5", 1,
         "hint: drate is a one-row request: 'drate=[[98.5, clean, false, yield_annual]]'; or fendrel value ... "
         "price=98.5"},
        {"call Cashflow " + Bullet + " drate=[[97.25, 7, false, 0]]", 2,
         "drate: bad literal '[[97.25,': the closing ']' is missing; quote a literal with spaces"},
        {"call KXNumber_of_days 2001-03-01 2001-02-01 2 --json", 0, ""},
        {"call Cashflow " + Bullet + " eom_con=eom", 0, ""},
        {"call Cashflow " + Bullet + " eom_con=month_end", 2,
         "eom_con: bad literal 'month_end': not a number, nor a label of eom_con (eom, same); text is written in "
         "quotes ('\"month_end\"') or as str:TEXT"},
        {"call Cashflow " + Bullet + " is_imm=yes", 2,
         "is_imm: bad literal 'yes': not a number; a flag is true or false"},
        {"call Cashflow settlement = 2001-03-01", 2,
         "NAME=VALUE is one word, without spaces around '=': settlement=2001-03-01"},
        {"call Cashflow settlement= 2001-03-01", 2, "without spaces around '=': settlement=2001-03-01"},
        {"call KXNumber_of_days 2001-03-01 2001-02-30 2", 2, "d1: bad literal '2001-02-30': not a date"},
        {"call Cashflow settlement=2036-12-16 maturity=2026-12-16 btype=1 fst_rate=4 cpy=2", 0,
         "hint: settlement 2036-12-16 is not before maturity 2026-12-16: the bond has no payments left; are they "
         "swapped?"},
        {"call Cashflow " + Bullet + " 'drate=[[97.25, 7, false, 30]]'", 1,
         "hint: return types run from 0 to 27 (fendrel codes return_type); 30 in column 4 is none"},
        {"value " + Bullet + " price=97.25 price_type=Clean", 0, ""},
        {"value " + Bullet + " price=97.25 price_type=clen", 2,
         "price_type clen is none of yield, clean, dirty or a "
         "figure's label (fendrel codes driving_type); did you "
         "mean clean?"},
        {"value " + Bullet + " price=97.25 figures=yield_annual,duration", 2,
         "no key figure is labelled duration; did you mean macaulay_duration, modified_duration_annual or "
         "modified_duration_semiannual?"},
        {"call Cashflow " + Bullet + " btype=bulet", 2,
         "btype: bad literal 'bulet': not a number, nor a label of btype (annual_table, bullet, instalments, annuity, "
         "margin_bullet); did you mean bullet?"},
        {"value " + Bullet + " 97.25", 2, "value takes NAME=VALUE words; 97.25 names nothing"},
        {"value " + Bullet + " prise=97.25", 2, "unknown column prise; did you mean price?"},
        {"value " + Bullet + " btype=annuity", 2, "btype given twice"},
        {"value settlement=2026-12-16 maturity=2036-12-16 btype=margin_bullet fst_rate=4 price=99", 2,
         "a bond of btype=margin_bullet (5) needs margin_rates: [first period's rate, later rate]"},
        {"value " + Bullet + " price=4 horizon_date=2030-12-16 price_type=clean", 2,
         "with a horizon_date the price is the reinvestment rate: price_type yield or yield_semiannual"},
        {"value " + Bullet + " price=97.25 face_val=str:1000", 2,
         "face_val: a number, with a price (the price is per 100 nominal)"},
        {"portfolio", 2, "portfolio needs FILE, the positions' CSV file, or - to read them from standard input"},
        {"value " + Bullet + " 'price=\"98.5\"'", 2, "price: a number, not the text \"98.5\""},
        {"call Cashflow settlement=2026-12-16 maturity=2030-12-16 btype=bullet fst_rate=4 cpy=2.5", 0,
         "hint: cpy=2.5 is no whole number of coupons a year: 1 to 23 are"},
        {"value settlement=2026-12-16 maturity=2030-12-16 btype=bullet fst_rate=0.04 cpy=2", 0,
         "hint: fst_rate=0.04 is 0.04 percent a year; rates are in percent (4.0 for a rate of 0.04)"},
    };
    for (const Slip& slip : slips) {
        // The line is split into words as a shell would do it, which is why literals with spaces
        // carry single quotes in the table. The unquoted drate row relies on this: its literal
        // breaks off after '[[97.25,'.
        const Outcome run = Fendrel_line(slip.line);
        EXPECT_EQ(run.status, slip.status) << slip.line << "\n" << run.err;
        EXPECT_NE(run.err.find(slip.says), std::string::npos) << slip.line << "\n" << run.err;
    }
}

TEST(Doors, HintsReadTheArgumentsAsGivenNotTheDefaultsTheCallStored) {
    // cpy=30 lies outside 1 to 23, so the call itself fails. The dates are in the right order and
    // btype is given, so nothing typed here deserves a hint.
    const std::string failing = "settlement=2001-03-01 maturity=2005-06-15 btype=1 fst_rate=5 cpy=30";
    const std::string error =
        "error 5: Invalid procedure call or argument: cpy must be positive and below 24, and sp "
        "a whole multiple of cpy\n";
    // The whole of standard error is compared, not a part of it: a hint drawn from values the call
    // had filled in would add a line and fail the test. Both doors must print the same text.
    EXPECT_EQ(Fendrel_line("call Cashflow " + failing).err, error);
    EXPECT_EQ(Fendrel_line("value " + failing).err, error);
}

TEST(Doors, PortfolioFilesThatAreNoCommaSeparatedCsvSaySo) {
    const struct Case {
        std::string input;
        std::string says;
    } cases[] = {
        {"id;settlement;maturity\nA;2001-03-01;2005-06-15\n", "columns are parted by commas, not by ';'"},
        {"id\tsettlement\tmaturity\nA\t2001-03-01\t2005-06-15\n", "columns are parted by commas, not by tabs"},
    };
    // The separator is recognised from the header, and the whole file is refused with status 2
    // before any bond is valued.
    for (const Case& c : cases) {
        const Outcome run = Fendrel({"portfolio", "-"}, c.input);
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    }
    // The unquoted drate literal holds three commas and so becomes four cells: 6 + 4 = 10 against
    // the 7 of the header. The complaint is looked for in standard output, where the rows' results
    // go, and not in standard error.
    const Outcome unquoted = Fendrel({"portfolio", "-"},
                                     "id,settlement,maturity,btype,fst_rate,cpy,drate\n"
                                     "A,2026-12-16,2036-12-16,1,4,2,[[97.25, 7, false, 0]]\n");
    EXPECT_NE(unquoted.out.find("10 cells where the header has 7; a cell with commas is quoted: "), std::string::npos)
        << unquoted.out;
    // Leaving out btype is allowed, so the status stays 0. The note goes to standard error and
    // keeps the CSV on standard output free of it.
    const Outcome no_btype = Fendrel({"portfolio", "-"},
                                     "settlement,maturity,fst_rate,cpy,price\n"
                                     "2026-12-16,2036-12-16,4,2,97.25\n");
    EXPECT_EQ(no_btype.status, 0);
    EXPECT_NE(no_btype.err.find("fendrel: note: no btype column: every bond is the simple annual table"),
              std::string::npos)
        << no_btype.err;
}

// A label gives the very call its code gives: the same arguments, result and messages.
TEST(Doors, LabelsGiveTheCallTheirCodesGive) {
    // The rows cover labels as named arguments, as positional arguments and inside drate. Letter
    // case is ignored, as in Bullet and MODIFIED_DURATION_annual. A label is looked up in the list
    // of its own argument or column: eom stands for a text, so its code form is the quoted '"eom"'
    // and not a number, and inside drate clean is 7 as the driving type while yield_annual is 0 as
    // the return type.
    const struct Case {
        std::string labels;
        std::string codes;
    } cases[] = {
        {"call --json Cashflow settlement=2026-12-16 maturity=2036-12-31 btype=Bullet fst_rate=4 cpy=2 "
         "cal_conv=act/365 "
         "eom_con=eom b_day_adj=true sat_sun=saturday_sunday bus_day_con=modified_following",
         "call --json Cashflow settlement=2026-12-16 maturity=2036-12-31 btype=1 fst_rate=4 cpy=2 cal_conv=3 "
         "eom_con='\"eom\"' b_day_adj=true sat_sun=0 bus_day_con=1"},
        {"call --json Cashflow " + Bullet + " 'drate=[[97.25, clean, false, yield_annual, MODIFIED_DURATION_annual]]'",
         "call --json Cashflow " + Bullet + " 'drate=[[97.25, 7, false, 0, 10]]'"},
        {"call --json Cashflow settlement=2026-12-16 maturity=2036-12-16 btype=margin_bullet fst_rate=4 cpy=4 "
         "'drate=[[0.5, discount_margin, false, 3, 3.5, discount_margin, clean_price]]'",
         "call --json Cashflow settlement=2026-12-16 maturity=2036-12-16 btype=5 fst_rate=4 cpy=4 "
         "'drate=[[0.5, 2, false, 3, 3.5, 2, 7]]'"},
        {"call --json KXDay_count_fraction 2001-04-01 2001-01-01 act/365",
         "call --json KXDay_count_fraction 2001-04-01 2001-01-01 3"},
        {"call --json KXBusiness_day 2001-03-31 true sunday 30e/360 nearest_in_month [] []",
         "call --json KXBusiness_day 2001-03-31 true 1 0 5 [] []"},
    };
    for (const Case& c : cases) {
        const Outcome labels = Fendrel_line(c.labels), codes = Fendrel_line(c.codes);
        // Two calls that failed alike could print the same output, so the label form must also
        // succeed.
        EXPECT_EQ(labels.status, 0) << c.labels << "\n" << labels.err;
        EXPECT_EQ(labels.out, codes.out) << c.labels;
    }
}

// Throws when the output is not JSON, so a run that fails without printing any shows up as an
// exception in the test that asked for it.
json Value_json(const std::string& words) { return json::parse(Fendrel_line("value --json " + words).out); }

// The figures of a line of portfolio output, by the labels of its header.
json Portfolio_figures(const std::string& header, const std::string& row) {
    // The positions are passed on standard input, hence the file name -. Only the header and the
    // first row of the output are read, so one bond at a time can be checked.
    const Outcome run = Fendrel({"portfolio", "-"}, header + "\n" + row + "\n");
    std::istringstream lines(run.out);
    std::string out_header, out_row;
    std::getline(lines, out_header);
    std::getline(lines, out_row);
    // The row is returned as raw text, so comparing two rows compares each printed digit.
    return {{"header", out_header}, {"row", out_row}};
}

// The price is per 100 nominal whatever face_val: a holding has its bond's yield to the bit,
// prices per 100 and amounts for the holding, at every door.
TEST(Doors, AHoldingHasTheYieldOfItsBondToTheBit) {
    // The two yields are converted from a price, and the third figure is an amount, so one request
    // covers both what must not change with the holding and what must.
    const std::string at_price = Bullet + " price=108 figures=yield_annual,clean_price,price_change_per_point_annual";
    const json bond = Value_json(at_price)["figures"];
    const json holding = Value_json(at_price + " face_val=1000000")["figures"];
    // The JSON library prints a double with enough digits to read the same value back, so equal
    // texts mean equal doubles. Scaling the price to the holding before solving for the yield
    // could move the last digit.
    EXPECT_EQ(holding["yield_annual"].dump(), bond["yield_annual"].dump());
    EXPECT_EQ(holding["clean_price"], 108.0);
    // One million nominal is 10000 times 100 nominal. The comparison is exact, and the order of
    // the factors matters to it: multiplying first by 1000000 and then by 0.01 may round
    // differently from multiplying once by 10000.
    EXPECT_EQ(holding["price_change_per_point_annual"].get<double>(),
              bond["price_change_per_point_annual"].get<double>() * 1000000 * 0.01);

    // The same rule in the other direction: from a yield, the clean price comes out per 100
    // although the holding is 250.
    const json at_yield = Value_json(Bullet + " price=4.5 price_type=yield face_val=250 figures=clean_price");
    EXPECT_EQ(at_yield["figures"]["clean_price"].dump(),
              Value_json(Bullet + " price=4.5 price_type=yield figures=clean_price")["figures"]["clean_price"].dump());

    const std::string header = "id,settlement,maturity,btype,fst_rate,cpy,face_val,price";
    // The empty face_val cell stands for the default, so this row is the bond per 100 nominal.
    const json per_100 = Portfolio_figures(header, "A,2026-12-16,2036-12-16,bullet,4,2,,108");
    const json held = Portfolio_figures(header, "A,2026-12-16,2036-12-16,bullet,4,2,1000000,108");
    // No figures were asked for, so this also shows that the default columns hold nothing that
    // grows with the holding.
    EXPECT_EQ(held["row"], per_100["row"]);
    // The yield follows the id directly and must carry the same digits as the value door printed.
    EXPECT_NE(per_100["row"].get<std::string>().find("A," + bond["yield_annual"].dump() + ","), std::string::npos)
        << per_100["row"];
}

TEST(Doors, ValueGivesFlowsOrFiguresInEachFormat) {
    const Outcome flows = Fendrel_line("value " + Bullet);
    EXPECT_EQ(flows.status, 0);
    // The inner find gives the first line's end and the outer one the second's, so the text
    // compared is the heading and the first row. That row is the settlement date, with no
    // redemption and, on a coupon date, interest of 0.0.
    EXPECT_EQ(flows.out.substr(0, flows.out.find('\n', flows.out.find('\n') + 1) + 1),
              "date        redemption  interest\n2026-12-16       empty       0.0\n");
    // A bond without a price is a complete request for its flows and must not set off a hint.
    EXPECT_EQ(flows.err, "");

    const Outcome table =
        Fendrel_line("value " + Bullet + " price=97.25 figures=yield_annual,modified_duration_annual");
    EXPECT_EQ(table.out,
              "yield_annual              percent a year  4.389067411866448\n"
              "modified_duration_annual  years           7.961542620576985\n");
    // With no id given the row is numbered 1. The three empty cells at the end are the error
    // number, its description and the messages, which are present even when nothing went wrong.
    const Outcome csv = Fendrel_line("value --format csv " + Bullet + " price=97.25 figures=yield_annual");
    EXPECT_EQ(csv.out, "id,yield_annual,error_number,error_description,messages\n1,4.389067411866448,,,\n");
    // Only the presence of a number is checked: the margin_rates were accepted and the solution
    // was found.
    const json margin = Value_json(
        "settlement=2026-12-16 maturity=2036-12-16 btype=margin_bullet fst_rate=4 cpy=4 "
        "price=99 'margin_rates=[3, 3.5]' figures=discount_margin");
    EXPECT_TRUE(margin["figures"]["discount_margin"].is_number()) << margin;
    // With a horizon_date the price of 4 is the reinvestment rate, and horizon_value is the only
    // figure returned. Four coupons of 20 on a nominal of 1000 fall by the horizon, 80 in all, and
    // reinvesting them must lift the value above that.
    const json horizon = Value_json(Bullet + " price=4 horizon_date=2028-12-16 face_val=1000");
    EXPECT_EQ(horizon["figures"].size(), 1U) << horizon;
    EXPECT_GT(horizon["figures"]["horizon_value"].get<double>(), 80.0) << horizon;

    // The accrued interest is minus the interest of the table's first row, per 100 nominal as prices are.
    const std::string between_coupons = "settlement=2026-10-16 maturity=2036-12-16 btype=bullet fst_rate=4 cpy=2";
    // Settlement two months before the December coupon gives accrued interest that is not zero,
    // which the bond in Bullet could not show.
    const json cash_flows = json::parse(Fendrel_line("call --json Cashflow " + between_coupons).out);
    // Row 0 is the settlement row and cell 2 its interest; each cell is an object whose number
    // sits under "value".
    const double interest = cash_flows["result"]["value"][0][2]["value"].get<double>();
    for (const char* more : {" price=97.25 face_val=1000 figures=dirty_price,accrued_interest",
                             " price=97.25 figures=accrued_interest"})
        EXPECT_EQ(Value_json(between_coupons + more)["figures"]["accrued_interest"].get<double>(), -interest) << more;

    // cpy=30 can be read as a number but is out of range, so it fails in the calculation with
    // status 1 and not as a slip of typing with status 2.
    const Outcome failed = Fendrel_line(
        "value settlement=2026-12-16 maturity=2036-12-16 btype=bullet fst_rate=4 "
        "cpy=30 price=97.25");
    EXPECT_EQ(failed.status, 1);
    EXPECT_EQ(failed.err.substr(0, 6), "error ") << failed.err;
}

TEST(Doors, BatchTakesADateByItsSerialItsTextOrBothWhenTheyAgree) {
    // Serial 36923 is 1 February 2001 and 36951 is 1 March, 28 days later, so each accepted form
    // must give 28 under code 2. In the third request the text is a day later than the value, and
    // neither is preferred. The fourth is refused because 01/03/2001 could be read as two
    // different dates.
    const std::string input =
        R"({"method":"KXNumber_of_days","args":[{"vt":"Date","text":"2001-03-01"},{"vt":"Date","value":36923},2]})"
        "\n"
        R"({"method":"KXNumber_of_days","args":[{"vt":"Date","value":36951,"text":"2001-03-01"},36923,2]})"
        "\n"
        R"({"method":"KXNumber_of_days","args":[{"vt":"Date","value":36951,"text":"2001-03-02"},36923,2]})"
        "\n"
        R"({"method":"KXNumber_of_days","args":[{"vt":"Date","text":"01/03/2001"},36923,2]})"
        "\n";
    std::istringstream lines(Fendrel({"batch"}, input).out);
    std::string line;
    // One answer for each request, in the order sent. A refused request gives an "invalid" line
    // and does not stop the batch.
    const std::string expected[] = {
        R"("result":{"vt":"I2","value":28})",
        R"("result":{"vt":"I2","value":28})",
        R"({"invalid":"Date value and text disagree: the value is 2001-03-01, the text 2001-03-02"})",
        R"({"invalid":"Date text must be YYYY-MM-DD, YYYY-MM-DDTHH:MM:SS or date:SERIAL"})",
    };
    for (const std::string& answer : expected) {
        // Asserted, because after a missing line the remaining answers would be compared with
        // stale text.
        ASSERT_TRUE(std::getline(lines, line));
        EXPECT_NE(line.find(answer), std::string::npos) << line;
    }
}

}  // namespace

}  // namespace fendrel
