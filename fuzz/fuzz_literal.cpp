// Any bytes as an argument literal: parsing gives a variant or an input or usage error
// whose message holds no control character, and a parsed variant prints back in the
// literal syntax as text that parses to the same variant, to the bit.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "variant_text.h"
#include "fendrel/dispatch.h"
#include "same_variant.h"

using namespace fendrel;

namespace {

[[noreturn]] void Fault(const std::string& what, const std::string& text) {
    std::fprintf(stderr, "fuzz_literal: %s\n  literal: %s\n", what.c_str(), Quoted_input(text, SIZE_MAX).c_str());
    std::abort();
}

// A message quotes input escaped: no byte of it can steer a terminal.
void Check_message(const std::string& message, const std::string& text) {
    if (!Is_safe_to_show(message)) Fault("a message quotes input unescaped: " + Quoted_input(message, SIZE_MAX), text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    Variant v;
    try {
        v = Parse_literal(text);
    } catch (const Input_error& e) {
        Check_message(e.what(), text);
        return 0;
    } catch (const Usage_error& e) {
        Check_message(e.what(), text);
        return 0;
    } catch (const std::exception& e) {
        Fault(std::string("exception escaped the parser: ") + e.what(), text);
    } catch (...) {
        Fault("unknown exception escaped the parser", text);
    }
    std::string printed;
    try {
        printed = Format_literal(v);
    } catch (const std::exception& e) {
        Fault(std::string("exception escaped the output: ") + e.what(), text);
    } catch (...) {
        Fault("unknown exception escaped the output", text);
    }
    try {
        if (!Same_variant(Parse_literal(printed), v)) Fault("printed back as another value: " + printed, text);
    } catch (const std::exception& e) {
        Fault("printed back as " + printed + ", which does not parse: " + e.what(), text);
    }
    return 0;
}
