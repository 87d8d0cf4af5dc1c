// fendrel portfolio: CSV read record by record whatever the chunks it arrives in, the edge
// cases of CSV and of bad rows, and a generated book valued as single calls value it, on
// one thread and on two.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cashflow_output.h"
#include "command_support.h"
#include "csv_reader.h"
#include "portfolio.h"

using namespace fendrel;

namespace {

using Records = std::vector<std::vector<std::string>>;

// The records of CSV text, read in chunks of the given size; a malformed record's cells
// are followed by the cell "<malformed>".
Records Read_records(const std::string& text, std::size_t chunk_bytes, std::size_t max_cells = 64) {
    // The limit of 1 << 20 bytes a cell lies above the short texts used here and below the 3 << 20
    // bytes of the test for long cells.
    Csv_reader reader(Text_source(text), 1 << 20, max_cells, chunk_bytes);
    Records records;
    // The same record goes to Next each time, so Next has to clear what the last round left,
    // including the marker cells added here. Otherwise a marker would show up in the following
    // record.
    for (Csv_record record; reader.Next(record);) {
        if (record.malformed) record.cells.push_back("<malformed>");
        if (record.cell_too_long) record.cells.push_back("<too long>");
        records.push_back(record.cells);
    }
    return records;
}

// Chunks of one, two and three bytes put a boundary inside each sequence that needs a look ahead:
// CR before LF, a doubled quote, and the three bytes of the byte-order mark. State has to survive
// from one chunk to the next for the results to agree.
TEST(Portfolio, CsvRecordsAreTheSameInChunksOfAnySize) {
    const struct Case {
        // A complete byte-order mark is dropped, but its first one or two bytes alone are kept as
        // data. The literals are split after the mark because a hex escape would otherwise take in
        // the letters a and b that follow.
        std::string text;
        // Blanks around a cell are trimmed, those inside quotes are kept. Blank lines give no
        // record, yet a lone comma gives two empty cells. A malformed record keeps the cells
        // before the fault and reading resumes at the next line, except after a quote never
        // closed, which takes in the rest of the input.
        Records records;
    } cases[] = {
        {"a,b\n1,2\n", {{"a", "b"}, {"1", "2"}}},
        {"a,b\r\n1,2\r\n", {{"a", "b"}, {"1", "2"}}},
        {"a,b\r1,2", {{"a", "b"}, {"1", "2"}}},
        {"\xEF\xBB\xBF"
         "a,b\n",
         {{"a", "b"}}},
        {"\xEF\xBB"
         "a\n",
         {{"\xEF\xBB"
           "a"}}},
        {"\xEF", {{"\xEF"}}},
        {"\"x, \"\"y\"\"\",\"line\nbreak\"\n", {{"x, \"y\"", "line\nbreak"}}},
        {"a,,\"\"\n", {{"a", "", ""}}},
        {" a , b \n", {{"a", "b"}}},
        {"\" a \" ,\t\"b\"\t\n", {{" a ", "b"}}},
        {",\n", {{"", ""}}},
        {"a\n  \t\nb", {{"a"}, {"b"}}},
        {"1,\"x\"y\r\n4\r\n", {{"1", "<malformed>"}, {"4"}}},
        {"a\n\n\r\n\nb\n", {{"a"}, {"b"}}},
        {"1,x\"y,3\n4,5\n", {{"1", "<malformed>"}, {"4", "5"}}},
        {"1,\"x\"y,3\n4,5\n", {{"1", "<malformed>"}, {"4", "5"}}},
        {"1,\"open\n4,5\n", {{"1", "<malformed>"}}},
    };
    for (const Case& c : cases)
        for (const std::size_t chunk :
             {std::size_t{1}, std::size_t{2}, std::size_t{3}, Csv_reader::Default_chunk_bytes})
            EXPECT_EQ(Read_records(c.text, chunk), c.records) << c.text << " in chunks of " << chunk;
}

TEST(Portfolio, ARecordKeepsItsFirstCellsAndCountsTheOthers) {
    // With room for two cells, the third is left out of the record without marking it malformed or
    // too long.
    EXPECT_EQ(Read_records("1,2,3\n", Csv_reader::Default_chunk_bytes, 2), (Records{{"1", "2"}}));
}

TEST(Portfolio, ACellOverTheLimitIsDroppedAndTheOtherCellsReadAsTheyStand) {
    // At three times the cell limit, the text also spans many chunks of either size used below.
    const std::string too_long(3 << 20, 'x');
    for (const std::size_t chunk : {std::size_t{1000}, Csv_reader::Default_chunk_bytes}) {
        // After the long run come a comma, a line break and a doubled quote, all still inside the
        // quoted cell. The reader has to keep following the quoting rules while it drops the text,
        // or the record would split there and 3 would not be its third cell.
        EXPECT_EQ(Read_records("1,\"" + too_long + ",\n\"\"\",3\n4,5\n", chunk),
                  (Records{{"1", "", "3", "<too long>"}, {"4", "5"}}));
        // The same cell without quotes, which ends at the next comma.
        EXPECT_EQ(Read_records("1," + too_long + ",3\n4,5\n", chunk), (Records{{"1", "", "3", "<too long>"}, {"4", "5"}}));
    }
}

// --- The command on small inputs ------------------------------------------------------

const std::string Header = "id,settlement,maturity,btype,fst_rate,cpy,price\n";
// Same columns as Header, but the last one holds a whole request instead of a price.
const std::string Request_header = "id,settlement,maturity,btype,fst_rate,cpy,drate\n";
// The cells after the id, in the order of Header, so a row is an id, a comma and this text.
const std::string Bond = "2001-03-01,2005-06-15,1,5,2,98.5";
// The columns that follow from --figures yield_annual: the one figure, then the three that report
// on the row. A row that succeeds without messages therefore ends in three commas.
const std::string Out_header = "id,yield_annual,error_number,error_description,messages\n";
const std::string Yield = "5.467033825011028";  // of Bond, as fendrel call gives it
// One message serves all three faults. It contains commas, so the expected output has it in
// quotes.
const std::string Malformed =
    "malformed CSV: a quote inside an unquoted cell, text after a closing quote, or a quote never closed";

TEST(Portfolio, CsvEdgeCasesAndBadRows) {
    // Failures found before the call, such as a bad literal or a wrong count of cells, have a
    // description but no error number. Failures of the call itself have both, for example 449 for
    // a missing settlement. In either case the rows after it are still valued.
    const struct Case {
        std::string what;
        // An empty cell means the argument is left out, quoted or not: without cpy the yield is
        // 5.39 instead of 5.47. In the case of the overlong cell the id is the last column, which
        // shows that the cells after the dropped one are still read and the failure is reported
        // under the right id.
        std::string input;
        std::string out;
    } cases[] = {
        {"plain", Header + "A," + Bond + "\n", Out_header + "A," + Yield + ",,,\n"},
        {"quotes in a cell", Header + "\"A \"\"1\"\"\"," + Bond + "\n",
         Out_header + "\"A \"\"1\"\"\"," + Yield + ",,,\n"},
        {"comma in a cell", Header + "\"A,1\"," + Bond + "\n", Out_header + "\"A,1\"," + Yield + ",,,\n"},
        {"line break in a cell", Header + "\"A\r\n1\"," + Bond + "\n", Out_header + "\"A\r\n1\"," + Yield + ",,,\n"},
        {"CRLF", "id,settlement,maturity,btype,fst_rate,cpy,price\r\nA," + Bond + "\r\n",
         Out_header + "A," + Yield + ",,,\n"},
        {"byte-order mark", "\xEF\xBB\xBF" + Header + "A," + Bond + "\n", Out_header + "A," + Yield + ",,,\n"},
        {"quoted cells", Header + "A,\"2001-03-01\",2005-06-15,1,5,2,\"98.5\"\n", Out_header + "A," + Yield + ",,,\n"},
        {"array cell", Request_header + "A,2001-03-01,2005-06-15,1,5,2,\"[[98.5, 7, false, 0]]\"\n",
         Out_header + "A," + Yield + ",,,\n"},
        {"empty cell: cpy left out", Header + "A,2001-03-01,2005-06-15,1,5,,98.5\n",
         Out_header + "A,5.393821673854438,,,\n"},
        {"quoted empty cell", Header + "A,2001-03-01,2005-06-15,1,5,\"\",98.5\n",
         Out_header + "A,5.393821673854438,,,\n"},
        {"empty price", Header + "A,2001-03-01,2005-06-15,1,5,2,\n",
         Out_header + "A,,,no price and no drate: give one of them,\n"},
        {"no id column: the row's number", "settlement,maturity,btype,fst_rate,cpy,price\n" + Bond + "\n" + Bond + "\n",
         Out_header + "1," + Yield + ",,,\n2," + Yield + ",,,\n"},
        {"a bad value in one row", Header + "A," + Bond + "\nB,2001-02-30,2005-06-15,1,5,2,98.5\nC," + Bond + "\n",
         Out_header + "A," + Yield + ",,,\n" +
             "B,,,settlement: bad literal '2001-02-30': not a date: no such day in that month,\n" + "C," + Yield +
             ",,,\n"},
        {"an automation error in one row", Header + "A,2001-03-01,2005-06-15,1,5,2,-300\nC," + Bond + "\n",
         Out_header + "A,,5,Invalid procedure call or argument: no yield reproduces the price,\nC," + Yield + ",,,\n"},
        {"a failed call with the command's hint", Header + "A,20010301,2005-06-15,1,5,2,98.5\n",
         Out_header + "A,,6,\"Overflow; settlement=20010301 is a number, read as a serial day; write the date as "
                      "2001-03-01\",\n"},
        {"a required argument left out", Header + "A,,2005-06-15,1,5,2,98.5\n",
         Out_header + "A,,449,Argument not optional: settlement,\n"},
        {"a quote inside a cell", Header + "A,2001-03-01,2005\"-06-15,1,5,2,98.5\nC," + Bond + "\n",
         Out_header + "A,,,\"" + Malformed + "\",\nC," + Yield + ",,,\n"},
        {"a cell over the limit",
         "settlement,maturity,btype,fst_rate,cpy,price,id\n2001-03-01,2005-06-15,1,5,2,\"" +
             std::string(Portfolio::Max_cell_bytes + 1, '9') + "\",A\n" + Bond + ",C\n",
         Out_header + "A,,,a cell longer than 16777216 bytes,\nC," + Yield + ",,,\n"},
        {"a cell short", Header + "A,2001-03-01,2005-06-15,1,5,2\nC," + Bond + "\n",
         Out_header + "A,,,6 cells where the header has 7,\nC," + Yield + ",,,\n"},
        {"a bond of type 5 priced without margin rates", Header + "A,2001-03-01,2005-06-15,5,5,2,98.5\n",
         Out_header +
             "A,,,\"a bond of btype=margin_bullet (5) needs margin_rates: [first period's rate, later rate]\",\n"},
        {"a figure that is no column",
         "id,settlement,maturity,btype,fst_rate,cpy,price,figures\nA," + Bond + ",macaulay_duration\n",
         Out_header + "A,,,figure macaulay_duration is no output column: name it in --figures,\n"},
        {"a message", Request_header + "A,2001-03-01,2005-06-15,1,5,2,\"[[98.5, 6, false, 0]]\"\n",
         Out_header + "A,,,,Driving type 6 not implemented\n"},
        {"header only", Header, Out_header},
    };
    for (const Case& c : cases) {
        // Asking for a single figure keeps the expected lines short, and "-" makes the command
        // read the given input.
        const Outcome run = Fendrel({"portfolio", "--threads", "1", "--figures", "yield_annual", "-"}, c.input);
        // Bad rows are reported in their own output lines, so the command still ends with status 0
        // and writes nothing to the error stream.
        EXPECT_EQ(run.status, 0) << c.what << "\n" << run.err;
        EXPECT_EQ(run.out, c.out) << c.what;
        EXPECT_EQ(run.err, "") << c.what;
    }
}

// Unlike a bad row, a bad header stops the command before any output: status 2, an empty output
// and the reason on the error stream.
TEST(Portfolio, AHeaderThatCannotBeUsedIsAUsageError) {
    const struct Case {
        std::string input;
        std::vector<std::string> options;
        std::string message;
    } cases[] = {
        {"id,settlement,maturity,prise\n", {}, "unknown column prise; did you mean price?"},
        {"id,settlement,Settlement,price\n", {}, "column Settlement given twice"},
        {"id,,price\n", {}, "a column of the header has no name"},
        {"id,settlement,price_type\n", {}, "column price_type needs a price column"},
        {"id,settlement,price\n",
         {"--figures", "yield_anual"},
         "no key figure is labelled yield_anual; did you mean "
         "yield_annual?"},
        {"id,settlement\n", {"--figures", "yield_annual"}, "--figures needs a price or drate column"},
        {"", {}, "the input is empty"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"portfolio"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        // The "-" for standard input goes last, after the options of the case.
        args.push_back("-");
        const Outcome run = Fendrel(args, c.input);
        EXPECT_EQ(run.status, 2) << c.input;
        EXPECT_EQ(run.out, "") << c.input;
        // Only part of the error text is compared, so the wording around the message may change.
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.input << "\n" << run.err;
    }
    // A file that cannot be opened has its own status, 3, apart from the 2 of a usage error.
    EXPECT_EQ(Fendrel({"portfolio", "/nonexistent/book.csv"}).status, 3);
}

// --- A generated book against single calls ------------------------------------------------

// Rows that fail, added to the generated book, in its columns: id,settlement,maturity,btype,
// fst_rate,sub_rates,n_marg,cpy,cal_conv,xd_date,fst_red,b_day_adj,bus_day_con,eom_con,f_hol,
// v_hol,drate,price,price_type.
const std::string Failing_rows =
    "F1,2001-03-01,2005-06-15,1,5,,,2,,,,,,,,,,-300,\n"
    "F2,,2005-06-15,1,5,,,2,,,,,,,,,,98.5,dirty\n"
    "F3,2001-03-01,2005-06-15,1,5,,,2,,,,,,,,,\"[[98.5, 6, false, 0]]\",,\n"
    "F4,2001-03-01,2005-06-15,1,5,,,30,,,,,,,,,,4.5,yield\n";

std::string Generated_book(int positions) {
    // FENDREL_SOURCE_DIR has to be a string literal, as it is joined to the script's path at
    // compile time.
    FILE* pipe = popen((FENDREL_SOURCE_DIR "/scripts/sample-book " + std::to_string(positions)).c_str(), "r");
    EXPECT_NE(pipe, nullptr);
    // The output is read before pclose, which waits for the script to end and returns its exit
    // status.
    const std::string book = Read_pipe(pipe);
    EXPECT_EQ(pclose(pipe), 0);
    // The failing rows are appended as plain text, so the script's output has to end with a line
    // break and have its columns in the order listed above.
    return book + Failing_rows;
}

// Read_records keeps at most 64 cells a record by default. A book or an output with more columns
// would lose the last ones here.
Records Csv_records(const std::string& text) { return Read_records(text, Csv_reader::Default_chunk_bytes); }

// The request a row's price makes, with the return types of the default figures.
std::string Price_request(const std::string& price, const std::string& price_type) {
    // No price type means a clean price, as in the command. Any other word makes at() throw, so a
    // new price type in the generated book needs an entry here.
    const std::map<std::string, std::string> driving_types = {
        {"", "7"}, {"clean", "7"}, {"dirty", "8"}, {"yield", "0"}};
    // A price of 98.5 without a type gives drate=[[98.5, 7, false, 0, 1, 9, 10, 14]]. The five
    // numbers after false are the return types, and they have to cover the five labels that the
    // key figure test reads.
    return "drate=[[" + price + ", " + driving_types.at(price_type) + ", false, 0, 1, 9, 10, 14]]";
}

// The single call of one row of the book: its cells by name, the request of its price.
nlohmann::json Single_call(const std::vector<std::string>& columns, const std::vector<std::string>& row,
                           bool with_figures) {
    std::vector<std::string> args = {"Cashflow"};
    std::map<std::string, std::string> cells;
    // The row needs a cell for each column, since both are read with the same index.
    for (std::size_t c = 0; c < columns.size(); ++c) cells[columns[c]] = row[c];
    // Empty cells are left out, as the command does, so that the defaults apply. The id, price and
    // price_type columns are no arguments of Cashflow and are skipped. The map yields the cells in
    // order of name, which does no harm because each argument is passed by name.
    for (const auto& [name, cell] : cells)
        if (!cell.empty() && name != "id" && name != "price" && name != "price_type" &&
            (with_figures || name != "drate"))
            args.push_back(name + "=" + cell);
    // A price is turned into a request here, while a row with its own drate, such as F3, has
    // already passed it in the loop above.
    if (with_figures && !cells["price"].empty()) args.push_back(Price_request(cells["price"], cells["price_type"]));
    return Json_call(args);
}

std::string Messages(const nlohmann::json& reply) {
    std::string joined;
    // Several messages share one output cell, joined by "; ". The reply is const, so its
    // "messages" key has to exist: operator[] cannot add it.
    for (const auto& message : reply["messages"]) joined += (joined.empty() ? "" : "; ") + message.get<std::string>();
    return joined;
}

void Expect_error_columns(const nlohmann::json& reply, const std::map<std::string, std::string>& line,
                          const std::string& id) {
    // dump() writes the number as plain digits, which is how the column has it. A reply without an
    // error requires both columns to be empty.
    EXPECT_EQ(line.at("error_number"), reply.contains("error") ? reply["error"]["number"].dump() : "") << id;
    EXPECT_EQ(line.at("error_description"),
              reply.contains("error") ? reply["error"]["description"].get<std::string>() : "")
        << id;
}

// A cell of the cash-flow table as the output has it and as the single call's JSON does.
void Expect_cell(const std::string& text, const nlohmann::json& cell, const std::string& id) {
    // The cell's variant type decides the comparison. Numbers are compared as doubles without
    // tolerance, so both outputs have to write enough digits to read back to the same value.
    if (cell["vt"] == "Empty")
        EXPECT_EQ(text, "") << id;
    else if (cell["vt"] == "Date")
        EXPECT_EQ(text, cell["text"].get<std::string>()) << id;
    else
        EXPECT_EQ(std::stod(text), cell["value"].get<double>()) << id << " " << cell;
}

// The output's lines, each by column name.
std::vector<std::map<std::string, std::string>> Output_lines(const std::string& output) {
    const Records records = Csv_records(output);
    std::vector<std::map<std::string, std::string>> lines;
    // Record 0 is the header and gives the keys, so the lines start at 1. Each line needs as many
    // cells as the header, and column names have to differ or a later cell would replace an
    // earlier one.
    for (std::size_t r = 1; r < records.size(); ++r) {
        auto& line = lines.emplace_back();
        for (std::size_t c = 0; c < records[0].size(); ++c) line[records[0][c]] = records[r][c];
    }
    return lines;
}

// The book valued on one thread and on two: the same output, each figure exactly as the
// single call's, each failure with its number and description.
std::string Valued_on_one_and_two_threads(const std::string& book) {
    const Outcome one = Fendrel({"portfolio", "--threads", "1", "-"}, book);
    const Outcome two = Fendrel({"portfolio", "--threads", "2", "-"}, book);
    EXPECT_EQ(one.status, 0) << one.err;
    // Comparing the whole text also requires the lines to come in the same order, whichever thread
    // finishes first.
    EXPECT_EQ(one.out, two.out);
    return one.out;
}

constexpr int Book_positions = 120;

TEST(Portfolio, KeyFiguresOfAGeneratedBookAreThoseOfSingleCalls) {
    const std::string book = Generated_book(Book_positions);
    const Records rows = Csv_records(book);
    const auto lines = Output_lines(Valued_on_one_and_two_threads(book));
    // One output line for each row below the header, failing rows included. The loop pairs them by
    // position, so a mismatch ends the test.
    ASSERT_EQ(lines.size(), rows.size() - 1);
    for (std::size_t r = 1; r < rows.size(); ++r) {
        const auto& line = lines[r - 1];
        const std::string& id = rows[r][0];
        ASSERT_EQ(line.at("id"), id);
        // The row is valued again by itself, which gives the expected values for its line.
        const nlohmann::json reply = Single_call(rows[0], rows[r], true);
        for (const std::string label : {"yield_annual", "yield_semiannual", "macaulay_duration",
                                        "modified_duration_annual", "convexity_annual"}) {
            // A call can succeed and still lack a figure, as F3 does, whose driving type 6 only
            // gives a message. The column then has to be empty.
            if (reply.contains("figures") && reply["figures"].contains(label))
                EXPECT_EQ(std::stod(line.at(label)), reply["figures"][label].get<double>()) << id << " " << label;
            else
                EXPECT_EQ(line.at(label), "") << id << " " << label;
        }
        Expect_error_columns(reply, line, id);
        EXPECT_EQ(line.at("messages"), Messages(reply)) << id;
    }
}

// The book without its requests: the cash-flow rows of each bond in long form.
TEST(Portfolio, CashFlowsOfAGeneratedBookAreThoseOfSingleCalls) {
    const Records rows = Csv_records(Generated_book(Book_positions));
    // Without a drate or price column the command writes cash flows instead of key figures, so
    // these three columns are taken out.
    std::vector<std::string> kept;  // every column but the request's
    for (const std::string& column : rows[0])
        if (column != "drate" && column != "price" && column != "price_type") kept.push_back(column);
    std::string book;
    // Starts at the header, so that it loses the same columns as the rows.
    for (const auto& row : rows) {
        std::string line;
        // Reading the book removed the quotes, so Csv_quoted restores them where a cell needs
        // them. The comma is added only once the line has text, which relies on the first kept
        // cell, the id, not being empty.
        for (std::size_t c = 0; c < row.size(); ++c)
            if (std::find(kept.begin(), kept.end(), rows[0][c]) != kept.end())
                line.append(line.empty() ? "" : ",").append(Csv_quoted(row[c]));
        book += line + "\n";
    }
    const auto lines = Output_lines(Valued_on_one_and_two_threads(book));
    // Runs through the output lines across all bonds, as each bond takes up a varying number of
    // them.
    std::size_t next = 0;
    for (std::size_t r = 1; r < rows.size(); ++r) {
        const std::string& id = rows[r][0];
        const nlohmann::json reply = Single_call(rows[0], rows[r], false);
        // A bond has one line for each row of its result, and a failed call has a single line that
        // carries the error.
        const std::size_t flows = reply.contains("result") ? reply["result"]["value"].size() : 1;
        for (std::size_t f = 0; f < flows; ++f, ++next) {
            // Checked before indexing, in case the output ends before the expected flows do.
            ASSERT_LT(next, lines.size()) << id;
            const auto& line = lines[next];
            ASSERT_EQ(line.at("id"), id);
            if (reply.contains("result"))
                for (std::size_t c = 0; c < Cashflow_columns.size(); ++c)
                    Expect_cell(line.at(Cashflow_columns[c]), reply["result"]["value"][f][c], id);
            // The reply holds at most one error for the whole bond, so it is compared with the
            // bond's first line only.
            if (f == 0) Expect_error_columns(reply, line, id);
        }
    }
    // No output lines may be left over after the last bond.
    EXPECT_EQ(next, lines.size());
}

}  // namespace
