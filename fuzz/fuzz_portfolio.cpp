// Any bytes as a portfolio file: the run ends in an answer for every row, or in a usage
// or input error for a header that cannot be used; its output is CSV whose every record
// has the header's cells.
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "cli.h"
#include "fendrel/dispatch.h"
#include "portfolio_run.h"

using namespace fendrel;

namespace {

[[noreturn]] void Fault(const std::string& what) {
    std::fprintf(stderr, "fuzz_portfolio: %s\n", what.c_str());
    std::abort();
}

void Check_output(const std::string& output) {
    Csv_reader reader(Text_source(output), output.size() + 1, SIZE_MAX);
    Csv_record header, record;
    if (!reader.Next(header)) Fault("no output header");
    while (reader.Next(record))
        if (record.malformed || record.cell_count != header.cell_count)
            Fault("an output record that does not match the header:\n" + output);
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
    } catch (const Usage_error&) {
        return 0;
    } catch (const Input_error&) {
        return 0;
    } catch (const std::exception& e) {
        Fault(std::string("exception escaped: ") + e.what());
    } catch (...) {
        Fault("unknown exception escaped");
    }
    Check_output(out.str());
    return 0;
}
