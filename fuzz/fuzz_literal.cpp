// Any bytes as an argument literal: parsing gives a variant or an input or usage error,
// and a parsed variant prints back in the literal syntax.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "cli.h"
#include "fendrel/dispatch.h"

using namespace fendrel;

namespace {

[[noreturn]] void Fault(const std::string& what, const std::string& text) {
    std::fprintf(stderr, "fuzz_literal: %s\n  literal: %s\n", what.c_str(), text.c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    Variant v;
    try {
        v = Parse_literal(text);
    } catch (const Input_error&) {
        return 0;
    } catch (const Usage_error&) {
        return 0;
    } catch (const std::exception& e) {
        Fault(std::string("exception escaped the parser: ") + e.what(), text);
    } catch (...) {
        Fault("unknown exception escaped the parser", text);
    }
    try {
        Format_literal(v);
    } catch (const std::exception& e) {
        Fault(std::string("exception escaped the output: ") + e.what(), text);
    } catch (...) {
        Fault("unknown exception escaped the output", text);
    }
    return 0;
}
