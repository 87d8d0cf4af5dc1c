// Any bytes as a portfolio file: the run ends in an answer for every row, or in a usage
// or input error for a header that cannot be used. Its output is CSV whose every record
// has the header's cells; every input row is answered, in order, under its id (on one line
// of key figures, or on the lines of its cash flows); no reason holds a control character.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "variant_text.h"
#include "fendrel/dispatch.h"
#include "portfolio.h"
#include "portfolio_run.h"
#include "same_variant.h"

using namespace fendrel;

namespace {

[[noreturn]] void Fault(const std::string& what) {
    std::fprintf(stderr, "fuzz_portfolio: %s\n", what.c_str());
    std::abort();
}

// The ids of the input's rows as the run reads them: the id column's cell, or the row's
// number from 1 when there is no id column.
std::vector<std::string> Input_ids(const std::string& input) {
    Csv_reader reader(Text_source(input), Portfolio::Max_cell_bytes, Portfolio::Max_columns());
    Csv_record header, record;
    reader.Next(header);
    const auto id = std::find_if(header.cells.begin(), header.cells.end(),
                                 [](const std::string& name) { return Same_name(name, "id"); });
    const auto id_column = static_cast<std::size_t>(id - header.cells.begin());
    std::vector<std::string> ids;
    while (reader.Next(record))
        if (id == header.cells.end())
            ids.push_back(std::to_string(ids.size() + 1));
        else
            ids.push_back(id_column < record.cells.size() ? record.cells[id_column] : "");
    return ids;
}

// The ids with each run of equal neighbours taken once: a bond's cash flows share its id.
std::vector<std::string> Runs(std::vector<std::string> ids) {
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

// A reason or message quotes input escaped: no byte of it can steer a terminal.
void Check_text(const std::string& text, const std::string& shown) {
    if (!Is_safe_to_show(text)) Fault("a reason quotes input unescaped:\n" + Quoted_input(shown, SIZE_MAX));
}

void Check_output(const std::string& input, const std::string& output) {
    Csv_reader reader(Text_source(output), output.size() + 1, SIZE_MAX);
    Csv_record header, record;
    if (!reader.Next(header)) Fault("no output header");
    const bool long_form = header.cells.size() > 1 && header.cells[1] == "date";
    std::vector<std::string> ids;
    while (reader.Next(record)) {
        if (record.malformed || record.cell_count != header.cell_count)
            Fault("an output record that does not match the header:\n" + output);
        ids.push_back(record.cells.front());
        Check_text(record.cells[record.cells.size() - 2], output);  // error_description
    }
    const std::vector<std::string> expected = Input_ids(input);
    const bool answered = long_form ? ids.size() >= expected.size() && Runs(ids) == Runs(expected) : ids == expected;
    if (!answered)
        Fault(std::to_string(expected.size()) + " rows answered with " + std::to_string(ids.size()) +
              " lines, or under other ids or in another order:\n" + output);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Platform().show_message = [](const std::string&) {};
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::ostringstream out;
    try {
        Value_portfolio(Text_source(text), text.size(), out, Portfolio_options{});
    } catch (const Usage_error& e) {
        Check_text(e.what(), e.what());
        return 0;
    } catch (const Input_error& e) {
        Check_text(e.what(), e.what());
        return 0;
    } catch (const std::exception& e) {
        Fault(std::string("exception escaped: ") + e.what());
    } catch (...) {
        Fault("unknown exception escaped");
    }
    Check_output(text, out.str());
    return 0;
}
