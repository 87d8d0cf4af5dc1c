// The meanings of the methods, their parameters and codes, beside the dispatch table that
// names and orders the parameters. Option words and messages appear as the engine has them.
#include "fendrel/meanings.h"

#include <algorithm>
#include <charconv>
#include <deque>
#include <string>

#include "fendrel/dispatch.h"
#include "fendrel/holidays.h"
#include "fendrel/markets.h"

namespace fendrel {

namespace {

// Names of the code tables, as parameters refer to them.
constexpr std::string_view Day_counts = "day_count";
// Some of these table names are parameter names too (cal_conv, btype, eom_con, xd_date, drate,
// pre_pmt, pmt_array), so Find_code_table finds them at once. The others, such as day_count, are
// reached from a parameter through its reference to the table.
constexpr std::string_view Calendar_code = "cal_conv";
constexpr std::string_view Bond_types = "btype";
constexpr std::string_view Business_days = "business_day";
constexpr std::string_view Weekends = "weekend";
constexpr std::string_view Month_end_words = "eom_con";
constexpr std::string_view Ex_dividend = "xd_date";
constexpr std::string_view Driving_types = "driving_type";
constexpr std::string_view Return_types = "return_type";
constexpr std::string_view Request = "drate";
constexpr std::string_view Rate_table = "rate_table";
constexpr std::string_view Prepayments = "pre_pmt";
constexpr std::string_view Cashflow_table = "pmt_array";

// The text of a code's number, for the codes that the engine names (fendrel/codes.h), so
// that the table writes each such code as the engine defines it.
constexpr std::string_view Number_texts[] = {"0",  "1",  "2",  "3",  "4",  "5",  "6",  "7",  "8",  "9",
                                             "10", "11", "12", "13", "14", "15", "16", "17", "18", "19",
                                             "20", "21", "22", "23", "24", "25", "26", "27"};
// Ties the list to the engine's number of slots: a slot added there without a text here stops the
// build.
static_assert(std::size(Number_texts) == Slot_count);
// Indexes without a check, so the code must be from 0 to 27. In a constexpr table a wrong code
// fails to compile; at run time the caller has to check first, as Return_type_figure does.
constexpr std::string_view Number(int code) { return Number_texts[code]; }

// The key figures: a driving type and a return type of the same number name the same one.
constexpr std::string_view Yield_annual = "yield to maturity, annual compounding";
// The wordings from here to the dirty price are shared by the driving-type and return-type tables,
// so that one number reads the same in both.
constexpr std::string_view Yield_semiannual = "yield to maturity, semi-annual compounding";
constexpr std::string_view Money_market_yield = "money-market yield";
constexpr std::string_view Simple_yield = "simple yield";
constexpr std::string_view Current_yield_clean = "current yield on the clean price";
constexpr std::string_view Current_yield_dirty = "current yield on the dirty price";
constexpr std::string_view Clean_price = "clean price";
constexpr std::string_view Dirty_price = "dirty price";
// Kept as a constant of its own because two places need it: the margin-mode row of the return
// types, and Code_value_labelled, which must recognise its label.
constexpr Key_figure Discount_margin{"discount_margin", "discount margin", Unit::Percent};
// Has no return type number, as a horizon request is marked by 99 in column 4 and not by a return
// type. It is therefore reached through Horizon_figure and not through the table.
constexpr Key_figure Horizon_value{"horizon_value", "horizon value", Unit::Amount};
// The table holds the accrued interest as a negative amount in row 1, so the figure is that cell
// with its sign turned: a cell of -1.25 means 1.25 accrued.
constexpr Key_figure Accrued_interest{"accrued_interest", "accrued interest: minus cell (1,3) of the cash-flow table",
                                      Unit::Price};
// The value under which the return-type table lists return type 2 in margin mode.
constexpr std::string_view Margin_mode_type_2 = "2 (btype=5)";
// The text "2 (btype=5)" is written by hand, so the build stops if either number changes in the
// engine.
static_assert(Return_type::Money_market_yield == 2 && Margin_bond_type == 5, "the texts of the margin mode");
// Guards the hand-written row "18 to 27" in the same way. It also ties Return_type::Last to 27,
// the last index of Number_texts, on which the range check in Return_type_figure relies.
static_assert(Return_type::Last_risk_figure + 1 == 18 && Return_type::Last == 27, "the text of the types of no figure");

// One row a convention of fendrel/codes.h, in its order, then the other codes.
constexpr Code_meaning Day_count_codes[] = {
    {Number(Day_count_conventions[0].code), "30E/360: a 31st counts as the 30th at both ends; days / 360", "30e/360"},
    {Number(Day_count_conventions[1].code),
     "30/360, US rule: a 31st counts as the 30th at the start, and at the end when the start is a 30th or 31st; "
     "days / 360",
     "30/360"},
    {Number(Day_count_conventions[2].code), "actual/360: calendar days / 360", "act/360"},
    {Number(Day_count_conventions[3].code), "actual/365: calendar days / 365", "act/365"},
    {Number(Day_count_conventions[4].code), "actual/actual per coupon period: calendar days / ((npd - ppd) * cpy)",
     "act/act"},
    {Number(Day_count_conventions[5].code), "year fraction as 4; days counted as 1", "act/act-unit-days"},
    {Number(Day_count_conventions[6].code), "(30E/360 days + 1) / 360; days counted as 1", "30e/360+1"},
    {"any other", "days counted as 1; no year fraction (empty)"},
};
// One row for each convention, plus "any other". Only the count is checked: the codes follow the
// order of Day_count_conventions by themselves, but the descriptions and labels have to be kept in
// that order by hand.
static_assert(std::size(Day_count_codes) == std::size(Day_count_conventions) + 1);

// The rows describe digits and not whole codes, so they have no labels; names such as act/365 come
// from the day_count table. For example, 23 splits into units digit 3, actual/365, and tens digit
// 2, accrued interest compounded twice a year.
constexpr Code_meaning Calendar_code_digits[] = {
    {"units digit", "calendar convention (see day_count) of the accrued interest, the dates and the key figures, and "
                    "of the coupons unless cal_acc_only is set"},
    {"tens digit", "compounding periods a year of the accrued interest; 0 is simple accrual"},
};

// The labels let a caller name a type instead of giving its number. Type 4 has no row of its own,
// so it falls under "any other" and is treated as a bullet, like 1.
constexpr Code_meaning Bond_type_codes[] = {
    {"0",
     "simple annual table from settlement, maturity, fst_rate and face_val alone; as 1 when settlement is on or "
     "after maturity",
     "annual_table"},
    {"1", "bullet: the whole principal repaid at maturity at red_price", "bullet"},
    {"2", "equal instalments: from fst_red on, each redemption date repays the outstanding over the dates left",
     "instalments"},
    {"3", "annuity: from fst_red on, each redemption date repays the part of a level payment above the interest",
     "annuity"},
    {Number(Margin_bond_type),
     "bullet with discount-margin figures: drate carries two reference rates and its return types start in "
     "column 6; cal_acc_only is false when left out",
     "margin_bullet"},
    {"any other", "as 1"},
};

// Take a Sunday the 31st with no holidays near. Following gives Monday the 1st and modified
// following Friday the 29th. Nearest compares 1 day forward with 2 days back and gives the 1st;
// nearest within the month compares 1 + 30 = 31 with 2 and gives the 29th.
constexpr Code_meaning Business_day_codes[] = {
    {"0", "following: the first business day on or after the date", "following"},
    {"1", "modified following: following, unless that is in a later month; then preceding", "modified_following"},
    {"2", "preceding: the last business day on or before the date", "preceding"},
    {"3", "modified preceding: preceding, unless that is in an earlier month; then following", "modified_preceding"},
    {"4", "nearest: the nearer of following and preceding; a tie goes to following", "nearest"},
    {"5", "nearest within the month: as 4, with 30 days added to a distance for each month it crosses",
     "nearest_in_month"},
    {"any other", "as 0"},
};

// The labels name the days of rest while the descriptions start from the business day, so code 1,
// where Saturday is worked, is labelled "sunday". The label "none" means no weekly day of rest.
constexpr Code_meaning Weekend_codes[] = {
    {"0", "Saturday and Sunday are no business days", "saturday_sunday"},
    {"1", "Saturday is a business day, Sunday is not", "sunday"},
    {"2", "Sunday is a business day, Saturday is not", "saturday"},
    {"3", "Saturday and Sunday are business days", "none"},
    {"any other", "as 0"},
};

// The values keep their quotation marks because eom_con takes a word and not a number.
// Code_value_labelled thus turns the label eom into the quoted word "eom".
constexpr Code_meaning Month_end_word_codes[] = {
    {"\"eom\"",
     "dates move to the end of their month when the end-of-month rule is asked for (end_of_m; in Cashflow "
     "a maturity on a month end) and is_imm is not set",
     "eom"},
    {"\"same\"", "the day of the month is kept, at most 27 in February and 30 in a 30-day month", "same"},
    {"any other", "as \"same\" (the word is compared exactly, case included)"},
};

// One number serves as a count of days or as a date, and 365 is where the reading changes. With
// xd_date 7, a settlement 5 days before the next coupon date is ex-dividend. The rows are ranges
// and carry no labels, so Code_labels returns an empty list for this table.
constexpr Code_meaning Ex_dividend_codes[] = {
    {"0", "no ex-dividend period"},
    {"below 365", "days: ex-dividend when settlement lies within that many days (under the calendar digit) before the "
                  "next coupon date"},
    {"365 or more", "a date: ex-dividend when settlement is on or after it and it lies after the previous coupon date"},
};

// Only three rows have a label of their own. The others are named by the return type of the same
// number, which Driving_type_named looks up, so a row's number has to match its figure in the
// return-type table. Row 6 has no label in either table and cannot be named.
constexpr Code_meaning Driving_type_codes[] = {
    {Number(Return_type::Yield_annual), Yield_annual, "yield"},
    {Number(Driving_type::Last_yield), Yield_semiannual},
    {Number(Driving_type::Money_market_yield),
     "money-market yield; with btype=5 the discount margin over the two reference rates"},
    {Number(Driving_type::Simple_yield), Simple_yield},
    {Number(Driving_type::Current_yield_clean), Current_yield_clean},
    {Number(Driving_type::Current_yield_dirty), Current_yield_dirty},
    {Number(Driving_type::Not_implemented), "none: the message \"Driving type 6 not implemented\" and an empty result"},
    {Number(Driving_type::Clean_price), Clean_price, "clean"},
    {Number(Driving_type::Dirty_price), Dirty_price, "dirty"},
    {"9 or more", "none: an empty result"},
};

// Return_type_figure finds a row by the exact text of its value and skips rows without a label, so
// a figure needs both a value and a label here. The margin-mode row has a value of its own, which
// keeps the two meanings of type 2 apart. The argument 0 or 1 in the calls picks annual or
// semi-annual compounding.
constexpr Code_meaning Return_type_codes[] = {
    {Number(Return_type::Yield_to_maturity(0)), Yield_annual, "yield_annual", Unit::Percent},
    {Number(Return_type::Yield_to_maturity(1)), Yield_semiannual, "yield_semiannual", Unit::Percent},
    {Number(Return_type::Money_market_yield), Money_market_yield, "money_market_yield", Unit::Percent},
    {Margin_mode_type_2, Discount_margin.meaning, Discount_margin.label, Discount_margin.unit},
    {Number(Return_type::Simple_yield), Simple_yield, "simple_yield", Unit::Percent},
    {Number(Return_type::Current_yield_clean), Current_yield_clean, "current_yield_clean", Unit::Percent},
    {Number(Return_type::Current_yield_dirty), Current_yield_dirty, "current_yield_dirty", Unit::Percent},
    {Number(Return_type::Not_implemented), "none: the message \"Returntype 6 not implemented\" and an empty result"},
    {Number(Return_type::Clean_price), Clean_price, "clean_price", Unit::Price},
    {Number(Return_type::Dirty_price), Dirty_price, "dirty_price", Unit::Price},
    {Number(Return_type::Macaulay_duration), "Macaulay duration", "macaulay_duration", Unit::Years},
    {Number(Return_type::Modified_duration(0)), "modified duration, annual compounding", "modified_duration_annual",
     Unit::Years},
    {Number(Return_type::Price_change_per_point(0)), "price change per percentage point, annual compounding",
     "price_change_per_point_annual", Unit::Amount},
    {Number(Return_type::Modified_duration(1)), "modified duration, semi-annual compounding",
     "modified_duration_semiannual", Unit::Years},
    {Number(Return_type::Price_change_per_point(1)), "price change per percentage point, semi-annual compounding",
     "price_change_per_point_semiannual", Unit::Amount},
    {Number(Return_type::Convexity(0)), "convexity, annual compounding", "convexity_annual", Unit::Years_squared},
    {Number(Return_type::Convexity_price_change(0)),
     "price change from convexity per percentage point, annual compounding", "convexity_price_change_annual",
     Unit::Amount},
    {Number(Return_type::Convexity(1)), "convexity, semi-annual compounding", "convexity_semiannual",
     Unit::Years_squared},
    {Number(Return_type::Convexity_price_change(1)),
     "price change from convexity per percentage point, semi-annual compounding", "convexity_price_change_semiannual",
     Unit::Amount},
    {"18 to 27", "none: 0"},  // the return types after the risk figures
};

// With btype=5 two reference rates push the return types from column 4 to column 6. So [[1.5, 2,
// false, 3.1, 3.4, 2]] gives a margin of 1.5 over 3.1 percent in the broken first period and over
// 3.4 percent later, and asks for return type 2, the discount margin.
constexpr Code_meaning Request_cells[] = {
    {"column 1", "driving value: a yield or margin in percent, or a price (see driving_type)"},
    {"column 2", "driving type"},
    {"column 3", "simple first period: true discounts the broken first period with simple interest"},
    {"column 4 on", "return types, one key figure each"},
    {"btype=5: column 4", "reference rate in percent for the broken first period"},
    {"btype=5: column 5", "reference rate in percent for every later period"},
    {"btype=5: column 6 on", "return types, one key figure each"},
    {"[[RATE, TYPE, DATE, 99]]", "horizon request: the value at DATE of the flows paid up to it, reinvested at RATE "
                                 "percent, compounded semi-annually when TYPE is 1, else annually"},
};

// The first key decides how the whole column is read. In [[0, 4], [2, 5]] it is below 1000, so the
// keys are years from settlement: the rate is 4 percent from 0 up to and including 2 years, and 5
// percent after that.
constexpr Code_meaning Rate_table_columns[] = {
    {"column 1", "key from which the rate holds: a date, or a year fraction from settlement when the first key is "
                 "below 1000"},
    {"column 2", "rate in percent a year"},
};

// The percentage applies to what is left after the regular redemption. With 100 outstanding and 40
// redeemed on that date, a prepayment of 10 percent takes 6, not 10.
constexpr Code_meaning Prepayment_columns[] = {
    {"column 1", "payment date of the prepayment"},
    {"column 2", "part of the outstanding prepaid, in percent, after that date's regular redemption"},
    {"column 3", "price of the prepaid part, in percent"},
};

// KXCf_keyratios reads the same three columns back, so their order is a contract between the two
// methods. Since the interest in row 1 is negative, the clean price follows by adding it: a dirty
// price of 101.25 and a cell of -1.25 give 100.
constexpr Code_meaning Cashflow_table_columns[] = {
    {"column 1", "date: settlement in row 1, a payment date in every other row"},
    {"column 2", "redemption paid on that date, prepayments included"},
    {"column 3", "interest paid on that date; in row 1 minus the accrued interest"},
};

// Each row gives a table's name, title and codes, then where needed a note and the name of another
// table whose labels it borrows. Only cal_conv borrows: its labels are those of day_count. A
// borrowed name must be that of a table in the list, because the label functions dereference the
// result of the lookup unchecked.
constexpr Code_table Engine_tables[] = {
    {Day_counts,
     "Calendar conventions (cal_con, and the units digit of cal_conv): how days are counted and made a "
     "year fraction",
     Day_count_codes,
     "Codes 2, 3 and 4 step calendar days, every other code twelve 30-day months. Year fractions are single-precision "
     "except under 4 and 5."},
    {Calendar_code, "The combined calendar code of Cashflow: 10 * compounding + calendar convention",
     Calendar_code_digits,
     "12: actual/360, accrued interest compounded once a year; 3: actual/365, simple accrual. A day-count label "
     "(act/365, ...) stands for its code with simple accrual.",
     Day_counts},
    {Bond_types, "Bond types of Cashflow", Bond_type_codes,
     "Whatever the type, the last payment row repays all that is still outstanding."},
    {Business_days, "Business-day conventions (bus_day_con): where a date on a non-business day moves",
     Business_day_codes},
    {Weekends, "Weekend codes (sat_sun); a label names the days that are no business days", Weekend_codes},
    {Month_end_words, "End-of-month option words (eom_con)", Month_end_word_codes},
    {Ex_dividend, "The ex-dividend rule of Cashflow (xd_date): ex-dividend, the next coupon goes to the seller",
     Ex_dividend_codes},
    {Driving_types, "Driving types: what the driving value in column 1 of drate is", Driving_type_codes,
     "A price type names a driving type: its label here, or the label of the return type of the same number "
     "(clean_price, yield_semiannual, ...)."},
    {Return_types, "Return types: the key figures a request asks for, with their labels", Return_type_codes,
     "A return type is rounded to a whole number, halves to even; outside 0 to 27 the call fails with error 9. With "
     "btype=5 the return types start in column 6 of drate, not 4. The units are those of value, portfolio and "
     "Python, which price per 100 nominal and give amounts for the holding; from call, batch and the automation "
     "server prices and amounts are in the cash-flow table's units, for face_val."},
    {Request, "The key-figure request drate: a one-row table [[...]]", Request_cells,
     "A list [a, b, ...] is no request: write its one row as a table, drate=[[a, b, ...]]."},
    {Rate_table, "A rate that changes in steps (fst_rate, sub_rates): one number, or a table of rows [key, rate]",
     Rate_table_columns,
     "Rows in ascending key order. A row's rate holds after its key; the first row's at its key too; before it the "
     "rate is 0."},
    {Prepayments, "Prepayments of Cashflow (pre_pmt): a table of rows [date, percent, price]", Prepayment_columns,
     "Anything that is not a table means no prepayments."},
    {Cashflow_table,
     "The cash-flow table that Cashflow returns and KXCf_keyratios reads: rows [date, redemption, "
     "interest]",
     Cashflow_table_columns,
     "Amounts are for the nominal face_val. The clean price is the dirty price plus cell (1,3)."},
};

// The calendars and the markets by name, listed as code tables whose values are their names.
constexpr std::string_view Calendar_table = "calendar";
// The names of calendars and markets stand in the value column of their tables and no row has a
// label, so Code_labels returns an empty list for both.
constexpr std::string_view Market_table = "market";

// A market's meaning: its description, then what it sets, as NAME=VALUE words.
std::string Market_meaning(const Market& market) {
    // For bund the words after the description are: sets btype=bullet b_day_adj=true
    // bus_day_con=following Adj_pmts=false eq_coup=true cpy=1 cal_conv=act/act calendar=TARGET.
    std::string text(market.description);
    text += "; sets";
    // Market_settings puts the settings shared by the markets first and the market's own after
    // them, and the text keeps that order.
    for (const Market_setting& setting : Market_settings(market))
        text.append(" ").append(setting.parameter).append("=").append(setting.literal);
    // The calendar is a field of the market and not one of its settings, so the loop above does
    // not reach it.
    text.append(" calendar=").append(market.calendar);
    if (!market.note.empty()) text.append("; ").append(market.note);
    return text;
}

// The engine's tables, then those of the calendars and markets, made once from their definitions.
class Table_list {
public:
    // The order of the steps matters. The table rows refer to calendars_ and markets_ without
    // copying them, so both must be complete before tables_ takes them up; a row added later could
    // move the vector's storage and leave the table pointing at freed memory.
    Table_list() {
        for (const Calendar_meaning& calendar : Calendar_meanings())
            calendars_.push_back({calendar.name, calendar.description});
        // Each row views a string that texts_ owns. A deque leaves its elements in place when it
        // grows at the end; a vector would move the strings, and the characters of a short string
        // move with it.
        for (const Market& market : Markets())
            markets_.push_back({market.name, texts_.emplace_back(Market_meaning(market))});
        // The engine's tables come first, which sets both the order of listing and the order in
        // which Find_code_table searches.
        tables_.assign(std::begin(Engine_tables), std::end(Engine_tables));
        tables_.push_back({Calendar_table,
                           "Holiday calendars by name (calendar=NAME at call, value, portfolio and Python)", calendars_,
                           "Names in any case; several parted by commas are joined, a day closed in any is closed. "
                           "Their holidays join v_hol over the days a call reaches, sat_sun is 0 when left out; every "
                           "calendar rests on Saturday and Sunday. fendrel holidays NAME FROM TO lists the dates."});
        tables_.push_back({Market_table, "The conventions of a market's bonds by name (market=NAME)", markets_,
                           "Arguments given explicitly win over the market's, and calendar=NAME over its calendar."});
    }
    // The span stays valid as long as the object, which Tables keeps until the program ends.
    std::span<const Code_table> tables() const { return tables_; }

private:
    // Must remain a deque, or another container that does not move its elements as it grows.
    std::deque<std::string> texts_;  // the markets' meanings, which their rows refer to
    std::vector<Code_meaning> calendars_;
    std::vector<Code_meaning> markets_;
    std::vector<Code_table> tables_;
};

// Builds the list on the first call, and the language makes that first call thread-safe. Pass the
// list on by reference: the tables of a copy would still refer to the calendars and markets of the
// original.
const Table_list& Tables() {
    static const Table_list tables;
    return tables;
}

// Parameters that several methods share with one meaning.
constexpr Parameter_meaning Is_imm_rule{"is_imm",
                                        "IMM rule: dates fall on the third Wednesday of their month; it wins over the "
                                        "end-of-month rule",
                                        Unit::Flag};
// Works together with eom_con: the word "eom" has no effect in these methods unless this flag is
// set, and the flag has none while the word is "same".
constexpr Parameter_meaning End_of_month{"end_of_m", "asks for the end-of-month rule of eom_con; false when left out",
                                         Unit::Flag};
constexpr Parameter_meaning Month_end_word{
    "eom_con",
    "end-of-month option: \"eom\" moves dates to the end of their month when end_of_m is set, \"same\" keeps the day; "
    "\"same\" when left out",
    Unit::Text, Month_end_words};
// The convention matters even where no days are counted. The 30th of March is a month end under a
// 30/360 code but not under actual/365, so the end-of-month rule can act in one case and not in
// the other.
constexpr Parameter_meaning Month_end_calendar{
    "cal_con",
    "calendar convention, which decides what is a month end (the 30th under the 30/360 codes); 0 when left out",
    Unit::Code, Day_counts};
constexpr Parameter_meaning Coupons_per_year{"cpy", "coupons per year", Unit::Per_year};
// Used by KXNumber_of_days alone. KXDay_count_fraction describes its own d2, because there a value
// below 1000 is taken as a finished year fraction.
constexpr Parameter_meaning Later_date{"d2", "the later date", Unit::Date};
constexpr Parameter_meaning Earlier_date{"d1", "the earlier date", Unit::Date};

// Several defaults follow another argument: sub_rates takes fst_rate, Adj_pmts takes b_day_adj, sp
// takes cpy, last_red takes maturity, and cal_acc_only depends on btype. A change to one can
// therefore move another that was left out. For scale, a face_val of 1,000,000 multiplies amounts
// by 10,000, so a coupon of 2.5 becomes 25,000. With cpy 2 and sp 12 a coupon period spans 6 grid
// rows, 5 of them empty.
constexpr Parameter_meaning Cashflow_parameters[] = {
    {"settlement", "settlement date of the holding: the date of row 1", Unit::Date},
    {"maturity", "maturity date: the last payment date (its IMM date when is_imm is set)", Unit::Date},
    {"btype", "bond type; 0 (a simple annual table) when left out", Unit::Code, Bond_types},
    {"fst_rate", "coupon rate of the current period, or a rate table; the coupon of the simple annual table; 0 when "
                 "left out",
     Unit::Percent_or_table, Rate_table},
    {"prev_d", "previous coupon date, the start of the current period; worked out from maturity and cpy when left out "
               "or not before settlement",
     Unit::Date},
    {"next_d", "next coupon date after settlement; worked out from maturity and cpy when left out; one not after "
               "settlement is dropped with prev_d",
     Unit::Date},
    {"sub_rates", "coupon rate of every later period, or a rate table; fst_rate when left out", Unit::Percent_or_table,
     Rate_table},
    {"n_marg", "margin added to the rate of every later period (and of an annuity's first redemption); 0 when left out",
     Unit::Percentage_points},
    {"cpy", "coupons per year, 1 to 23: a coupon period is 12 / cpy months; 1 when left out or 0", Unit::Per_year},
    {"red_price", "redemption price; 100 when left out", Unit::Percent_of_nominal},
    {"cal_conv", "calendar convention (units digit) plus 10 times the compounding of the accrued interest; 0 when left "
                 "out",
     Unit::Code, Calendar_code},
    {"xd_date", "ex-dividend rule: 0 none, below 365 days before the next coupon date, else the ex-dividend date; 0 "
                "when left out",
     Unit::Days_or_date, Ex_dividend},
    {"x_red", "ex-redemption date: when settlement is on or after it and it follows the previous coupon date, the "
              "first redemption goes to the seller; 0 (none) when left out",
     Unit::Date},
    {"is_imm", "IMM dates: coupon dates on the third Wednesday of their month, maturity moved to its IMM date; false "
               "when left out",
     Unit::Flag},
    {"cal_acc_only", "the calendar convention governs the accrued interest only; coupons and discounting use 0; true "
                     "when left out, false for btype=5",
     Unit::Flag},
    {"drate", "key-figure request [[value, driving type, simple first period, return types...]]: key figures instead "
              "of the table",
     Unit::One_row_table, Request},
    {"face_val", "nominal of the holding: every amount is scaled by face_val / 100; 100 when left out", Unit::Amount},
    {"fst_red", "first redemption date of equal instalments and annuities; the first coupon date when left out or 0",
     Unit::Date},
    {"last_red", "last redemption date, which with fst_red sets the number of redemptions; maturity when left out or 0",
     Unit::Date},
    {"b_day_adj", "moves payment dates onto business days; false when left out", Unit::Flag},
    {"sat_sun", "weekend code: which of Saturday and Sunday are business days; 0 (neither) when left out", Unit::Code,
     Weekends},
    {"pre_pmt", "prepayments: a table of rows [date, percent of the outstanding, price]; none when left out",
     Unit::Table, Prepayments},
    {"bus_day_con", "business-day convention; 0 (following) when left out", Unit::Code, Business_days},
    {"Adj_pmts", "interest periods run between the adjusted payment dates (true) or the unadjusted ones; b_day_adj "
                 "when left out",
     Unit::Flag},
    {"eq_coup", "equal coupons: each coupon is rate / cpy of the outstanding, whatever the days; false when left out",
     Unit::Flag},
    {"eom_con",
     "\"eom\": when maturity is a month end, coupon dates are month ends; \"same\" (when left out) keeps the day",
     Unit::Text, Month_end_words},
    {"f_hol", "fixed holidays: dates whose month and day recur every year; none when left out", Unit::Dates},
    {"v_hol", "single holidays: exact dates; none when left out", Unit::Dates},
    {"sp", "grid rows per year, a whole multiple of cpy; the rows between payments stay empty; cpy when left out",
     Unit::Per_year},
};

// Shared by KXNext_pay_date and KXPrevious_pay_date. With maturity 15 May 2030 and cpy 2 the grid
// holds each 15 May and 15 November, so a settlement on 1 March 2025 has 15 May 2025 as its next
// date and 15 November 2024 as its previous one.
constexpr Parameter_meaning Pay_date_parameters[] = {
    {"settlement", "the date to place on the coupon grid", Unit::Date},
    {"maturity_date", "maturity date: the grid runs back from it in steps of 12 / cpy months", Unit::Date},
    Coupons_per_year,
    Is_imm_rule,
    End_of_month,
    Month_end_word,
    Month_end_calendar,
};

// Codes 4 and 5 divide by the length of the coupon period times cpy, so they need the last three
// parameters. A full period of 181 days at cpy 2 gives 181 / (181 * 2) = 0.5, and a full period of
// any other length gives 0.5 as well.
constexpr Parameter_meaning Day_count_fraction_parameters[] = {
    {"d2", "the later date; below 1000 it is a year fraction already and comes back as it is", Unit::Date},
    Earlier_date,
    {"cal_con", "calendar convention", Unit::Code, Day_counts},
    {"ppd", "previous pay date, read under codes 4 and 5 only (else the message \"previous pay date missing\")",
     Unit::Date},
    {"npd", "next pay date, read under codes 4 and 5 only (else the message \"next pay date missing\")", Unit::Date},
    {"cpy", "coupons per year, read under codes 4 and 5 only (else the message \"coupons per year missing\")",
     Unit::Per_year},
};

// The rules rank: is_imm wins over the month-end rule, which in turn needs both end_of_m and the
// word "eom". Otherwise the day is kept up to the cap of the month, so 31 March plus one month
// gives 30 April.
constexpr Parameter_meaning Addmonth_parameters[] = {
    {"startdate", "the date to move", Unit::Date},
    {"number_months", "months to add; negative goes back", Unit::Months},
    Is_imm_rule,
    End_of_month,
    Month_end_word,
    Month_end_calendar,
};

// From 15 January to 31 March, code 0 counts the 31st as the 30th and gives 60 + 15 = 75 days. The
// US rule keeps the 31st, as the start is not a 30th or 31st, and gives 76. The calendar count is
// 75, or 76 in a leap year.
constexpr Parameter_meaning Number_of_days_parameters[] = {
    Later_date,
    Earlier_date,
    {"cal_con", "calendar convention: 2, 3 and 4 count calendar days, 0 30E/360 days, any other 30/360 days (US rule)",
     Unit::Code, Day_counts},
};

// Null and empty differ for b_day_adj: null adjusts the date, empty leaves it as it came. In f_hol
// the year of a date plays no part, so one 25 December closes that day in every year, while v_hol
// closes a single day.
constexpr Parameter_meaning Business_day_parameters[] = {
    {"pay_date", "the date to adjust", Unit::Date},
    {"b_day_adj", "adjusts when true (or null); false, 1 or empty give pay_date back as it came", Unit::Flag},
    {"sat_sun", "weekend code: which of Saturday and Sunday are business days", Unit::Code, Weekends},
    {"cal_con", "not used: days are stepped as calendar days", Unit::Code, Day_counts},
    {"bus_day_con", "business-day convention", Unit::Code, Business_days},
    {"f_hol", "fixed holidays: dates whose month and day recur every year; [] for none", Unit::Dates},
    {"v_hol", "single holidays: exact dates; [] for none", Unit::Dates},
};

// Here cal_con is the plain convention and not the combined code of Cashflow, so a table made with
// cal_conv 12 goes with cal_con 2.
constexpr Parameter_meaning Cf_keyratios_parameters[] = {
    {"pmt_array", "cash-flow table as Cashflow returns it", Unit::Table, Cashflow_table},
    {"red_price", "redemption price, for the simple yield", Unit::Percent_of_nominal},
    {"drate", "key-figure request [[value, driving type, simple first period, return types...]]", Unit::One_row_table,
     Request},
    {"cal_con", "calendar convention of the time to maturity and a simple first period; 3 gives money-market figures "
                "365 days a year, others 360; 0 when left out",
     Unit::Code, Day_counts},
    {"cpy", "coupons per year; 1 when left out", Unit::Per_year},
};

// The convention decides where the same n lands: 15 January plus 30 is 14 February in calendar
// days, but 15 February in 30-day months.
constexpr Parameter_meaning Add_days_parameters[] = {
    {"d", "the start date", Unit::Date},
    {"n", "days to add, negative goes back; 30/360 stepping leaves the days below one 30-day month in it",
     Unit::Days},
    {"cal_con", "calendar convention: 2, 3 and 4 add calendar days, any other code steps twelve 30-day months",
     Unit::Code, Day_counts},
};

constexpr std::string_view Date_result = "a date";

// Find_code_table also walks these rows to get from a parameter to its codes, and the first match
// wins. A parameter name that recurs, such as cal_con or drate, must therefore refer to the same
// table in each method.
constexpr Method_meaning Methods[] = {
    {"Cashflow", "Cash flows of a bond holding as a table of dates, redemptions and interest, or its key figures",
     "the cash-flow table (see pmt_array); with drate the key figures in the order asked for, or the horizon value",
     Cashflow_parameters},
    {"KXNext_pay_date", "The first coupon date after settlement on the grid that runs back from maturity", Date_result,
     Pay_date_parameters},
    {"KXPrevious_pay_date", "The coupon date one period before the next one: the start of the current period",
     Date_result, Pay_date_parameters},
    {"KXDay_count_fraction", "The year fraction between two dates under a calendar convention",
     "a year fraction, single-precision except under codes 4 and 5; empty for a code outside the table",
     Day_count_fraction_parameters},
    {"KXAddmonth", "A date moved by whole months under the month caps, the end-of-month rule and the IMM rule",
     Date_result, Addmonth_parameters},
    {"KXNumber_of_days", "The number of days between two dates under a calendar convention",
     "a whole number of days, negative when d2 is before d1", Number_of_days_parameters},
    {"KXBusiness_day", "A date moved onto a business day under a weekend code, a convention and two holiday lists",
     "the adjusted date, or pay_date as it came when b_day_adj does not ask for adjustment", Business_day_parameters},
    {"KXCf_keyratios",
     "Key figures of a cash-flow table from Cashflow; simple and current yields take a coupon of 10, as the table "
     "carries no rate",
     "the key figures in the order asked for, the horizon value, or empty", Cf_keyratios_parameters},
    {"KXAdd_days", "A date moved by a number of days: calendar days, or days of twelve 30-day months", Date_result,
     Add_days_parameters},
};

}  // namespace

std::span<const Method_meaning> Method_meanings() { return Methods; }

// The result points into a constant table, so it stays valid for the whole run and the caller must
// not free it. An unknown name gives nullptr.
const Method_meaning* Find_method_meaning(std::string_view name) {
    for (const Method_meaning& method : Methods)
        if (Same_name(method.name, name)) return &method;
    return nullptr;
}

std::span<const Code_table> Code_tables() { return Tables().tables(); }

// Accepts a table's name or the name of a parameter that takes its codes. Table names go first, so
// cal_conv gives the combined calendar code, while cal_con, which is no table, leads through the
// parameters to day_count.
const Code_table* Find_code_table(std::string_view name) {
    // The return type is spelled out because the two returns, a pointer and nullptr, would
    // otherwise give the lambda conflicting types.
    const auto named = [](std::string_view wanted) -> const Code_table* {
        for (const Code_table& table : Code_tables())
            if (Same_name(table.name, wanted)) return &table;
        return nullptr;
    };
    if (const Code_table* table = named(name)) return table;
    // Parameters without codes are passed over, so face_val ends in nullptr just as an unknown
    // name does.
    for (const Method_meaning& method : Methods)
        for (const Parameter_meaning& parameter : method.params)
            if (!parameter.codes.empty() && Same_name(parameter.name, name)) return named(parameter.codes);
    return nullptr;
}

// Gives the label, meaning and unit of a return type, or nothing when the number names no figure.
// The mode matters for type 2 alone: discount_margin in margin mode, money_market_yield otherwise.
std::optional<Key_figure> Return_type_figure(int return_type, bool margin_mode) {
    // Has to come before Number, which would read outside its array for a number below 0 or above
    // 27.
    if (return_type < 0 || return_type > Return_type::Last) return std::nullopt;
    const std::string_view value =
        margin_mode && return_type == Return_type::Money_market_yield ? Margin_mode_type_2 : Number(return_type);
    // Dereferenced without a check because the return-type table is one of the engine's own and so
    // is always in the list.
    const auto& values = Find_code_table(Return_types)->values;
    // Type 6 has a row but no label, and types 18 to 27 share one row whose value is no single
    // number, so neither gives a figure.
    const auto found = std::find_if(values.begin(), values.end(), [&](const Code_meaning& code) {
        return code.value == value && !code.label.empty();
    });
    if (found == values.end()) return std::nullopt;
    return Key_figure{found->label, found->meaning, found->unit};
}

Key_figure Horizon_figure() { return Horizon_value; }

Key_figure Accrued_interest_figure() { return Accrued_interest; }

namespace {

// The number a code's value is, when it is one whole number ("7", not "9 or more").
std::optional<int> Code_number(std::string_view value) {
    // The whole text has to be the number. For "9 or more" the parser reads 9 and stops at the
    // blank, short of the end, so the result is empty; "any other" fails at its first letter.
    int number = 0;
    const char* const end = value.data() + value.size();
    const auto [stop, fault] = std::from_chars(value.data(), end, number);
    if (fault != std::errc() || stop != end) return std::nullopt;
    return number;
}

// Whether the return type of that number names the figure of that label, in either mode.
bool Names_figure(int return_type, std::string_view label) {
    // Trying both modes lets type 2 answer to money_market_yield and to discount_margin. For the
    // other types the second pass finds the same figure again.
    for (const bool margin_mode : {false, true}) {
        const auto figure = Return_type_figure(return_type, margin_mode);
        if (figure && Same_name(figure->label, label)) return true;
    }
    return false;
}

}  // namespace

// Finds the driving type by its own label or by that of the return type of the same number:
// "clean" matches directly, "clean_price" through the return types. A figure that cannot drive a
// calculation, such as macaulay_duration, gives an empty result, as no driving row has its number.
std::optional<int> Driving_type_named(std::string_view price_type) {
    for (const Code_meaning& code : Driving_type_codes) {
        const std::optional<int> driving_type = Code_number(code.value);
        // Skips the row "9 or more", which stands for a range and has no single number to return.
        if (!driving_type) continue;
        if ((!code.label.empty() && Same_name(code.label, price_type)) || Names_figure(*driving_type, price_type))
            return driving_type;
    }
    return std::nullopt;
}

// Lists the names that Code_value_labelled accepts for the table, so the two functions have to
// change together. The views refer to constant texts and outlive the vector.
std::vector<std::string_view> Code_labels(const Code_table& table) {
    // Follows the borrowed labels one step, so cal_conv lists act/360, act/365 and the other names
    // of day_count.
    const Code_table& labelled = table.label_table.empty() ? table : *Find_code_table(table.label_table);
    std::vector<std::string_view> labels;
    for (const Code_meaning& code : labelled.values)
        if (!code.label.empty()) labels.push_back(code.label);
    // Adds the return-type labels that Driving_type_named accepts as well. After yield, clean and
    // dirty come yield_annual, yield_semiannual, money_market_yield, discount_margin and so on up
    // to dirty_price. Both modes are asked, which yields most labels twice, so a label already in
    // the list is left out.
    if (labelled.name == Driving_types)
        for (const Code_meaning& code : labelled.values)
            if (const auto driving_type = Code_number(code.value))
                for (const bool margin_mode : {false, true})
                    if (const auto figure = Return_type_figure(*driving_type, margin_mode);
                        figure && std::find(labels.begin(), labels.end(), figure->label) == labels.end())
                        labels.push_back(figure->label);
    return labels;
}

// Returns the code as text and not as an int, because some codes are words. With a borrowed table
// the value is the lender's: act/360 for cal_conv gives "2", whose missing tens digit means simple
// accrual.
std::optional<std::string_view> Code_value_labelled(const Code_table& table, std::string_view label) {
    const Code_table& labelled = table.label_table.empty() ? table : *Find_code_table(table.label_table);
    // Driving types take a path of their own because their rows lack most of the accepted labels;
    // the loop below would miss clean_price.
    if (labelled.name == Driving_types) {
        const auto driving_type = Driving_type_named(label);
        if (!driving_type) return std::nullopt;
        // Within the range of Number, since the value comes from a driving-type row and those end
        // at 8.
        return Number(*driving_type);
    }
    // Must come before the loop, which would find the margin-mode row and return its value "2
    // (btype=5)", a text that is no code. The caller gets the plain 2 instead.
    if (Same_name(label, Discount_margin.label) && labelled.name == Return_types)
        return Number(Return_type::Money_market_yield);
    // Rows without a label, such as "any other", cannot be picked by name.
    for (const Code_meaning& code : labelled.values)
        if (!code.label.empty() && Same_name(code.label, label)) return code.value;
    return std::nullopt;
}

}  // namespace fendrel
