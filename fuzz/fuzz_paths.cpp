// The guard of the fast paths: every method, with arguments shaped like a real call,
// answered as given and again with some arguments widened to kinds that the engine reads
// alike but that no fast path takes (path_agreement.h). Any difference in the answers stops
// the run. FUZZ_DESCRIBE=1 prints each call and its widened form.
#include <cstdio>
#include <cstdlib>

#include "argument_source.h"
#include "path_agreement.h"

using namespace fendrel;

namespace {

// The methods with fast paths come up more often.
const Method_entry& Decode_method(FuzzedDataProvider& in) {
    const auto& table = Method_table();
    const char* const favoured[] = {"Cashflow", "Cashflow", "KXCf_keyratios", "KXDay_count_fraction"};
    const std::size_t pick = in.ConsumeIntegralInRange<std::size_t>(0, table.size() + std::size(favoured) - 1);
    return pick < table.size() ? table[pick] : *Find_method(favoured[pick - table.size()]);
}

std::string Described(const Method_entry& method, const std::vector<Variant>& args) {
    std::string out(method.name);
    for (const Variant& v : args) out += " " + Described(v);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Platform().show_message = [](const std::string&) {};
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    const Method_entry& method = Decode_method(in);
    Argument_source source(in);
    std::vector<Variant> given;
    for (const Parameter& p : method.params)
        given.push_back(p.optional && !source.Chance(55) ? Variant::Missing() : source.For_parameter(p.name));
    std::vector<Variant> widened = given;
    bool any = false;
    for (std::size_t i = 0; i < widened.size(); ++i)
        for (const Widening widening : Widenings)
            if (source.Chance(35))
                if (auto wider = Widened(widened[i], widening, method, i)) {
                    widened[i] = std::move(*wider);
                    any = true;
                }
    if (!any) return 0;
    static const bool describe = std::getenv("FUZZ_DESCRIBE") != nullptr;
    if (describe)
        std::fprintf(stderr, "call: %s\nwidened: %s\n", Described(method, given).c_str(),
                     Described(method, widened).c_str());
    const std::string difference =
        Disagreement(given, Answer_of(method, given), widened, Answer_of(method, widened));
    if (!difference.empty()) {
        std::fprintf(stderr, "fuzz_paths: the general path answers otherwise: %s\n  call: %s\n  widened: %s\n",
                     difference.c_str(), Described(method, given).c_str(), Described(method, widened).c_str());
        std::abort();
    }
    return 0;
}
