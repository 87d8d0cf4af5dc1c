// Every method through the dispatch table, with decoded arguments passed by position or
// by name: a call gives a result or one of the documented automation errors. A crash, any
// other exception, an undocumented error number or a non-finite figure returned as a
// success stops the run. FUZZ_DESCRIBE=1 prints each decoded call.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>

#include "argument_source.h"
#include "fendrel/dispatch.h"
#include "path_agreement.h"

using namespace fendrel;

namespace {

const std::set<int> Documented_errors = {5, 6, 7, 9, 11, 13, 94, 449};

struct Decoded_call {
    const Method_entry* method;
    std::vector<Variant> positional;
    Named_arguments named;
    bool arranged;  // through Arrange_arguments, with names
};

// Cashflow and KXCf_keyratios reach the engine's deep paths: they come up more often.
const Method_entry& Decode_method(FuzzedDataProvider& in) {
    const auto& table = Method_table();
    const std::size_t pick = in.ConsumeIntegralInRange<std::size_t>(0, table.size() + 2);
    if (pick < table.size()) return table[pick];
    return *Find_method(pick == table.size() + 2 ? "KXCf_keyratios" : "Cashflow");
}

// A parameter name as a client may spell it: any mix of cases.
std::string Spelled(std::string_view name, Argument_source& source) {
    std::string spelled(name);
    if (source.Chance(30))
        for (char& c : spelled)
            if (source.Chance(50)) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return spelled;
}

Decoded_call Decode(FuzzedDataProvider& in) {
    Decoded_call call{&Decode_method(in), {}, {}, false};
    Argument_source source(in);
    const auto& params = call.method->params;
    std::vector<Variant> values;
    for (const auto& p : params)
        values.push_back(p.optional && !source.Chance(55) ? Variant::Missing() : source.For_parameter(p.name));
    call.arranged = source.Chance(25);
    if (!call.arranged) {
        call.positional = std::move(values);
        return call;
    }
    const std::size_t first_named = in.ConsumeIntegralInRange<std::size_t>(0, params.size());
    call.positional.assign(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(first_named));
    for (std::size_t i = first_named; i < params.size(); ++i) {
        const bool omitted = values[i].Is_error() && values[i].error_code() == Omitted_argument_code;
        if (!omitted || source.Chance(20)) call.named.emplace_back(Spelled(params[i].name, source), values[i]);
    }
    if (source.Chance(3)) {
        std::string wrong_name = source.Chance(50) ? "no_such" : std::string(params[0].name);
        call.named.emplace_back(std::move(wrong_name), source.Any());
    }
    return call;
}

std::string Described(const Decoded_call& call) {
    std::string out(call.method->name);
    for (const auto& v : call.positional) out += " " + Described(v);
    for (const auto& [name, v] : call.named) out += " " + name + "=" + Described(v);
    return out;
}

[[noreturn]] void Fault(const Decoded_call& call, const std::string& what) {
    std::fprintf(stderr, "fuzz_methods: %s\n  call: %s\n", what.c_str(), Described(call).c_str());
    std::abort();
}

bool Describe_calls() {
    static const bool describe = std::getenv("FUZZ_DESCRIBE") != nullptr;
    return describe;
}

// Whether a client reading the result meets nothing infinite or NaN: an object is read
// through its default values, as far as they go, and an array cell by cell.
bool Is_finite(const Variant& v, int depth = 0) {
    switch (v.kind()) {
    case Kind::R4: return std::isfinite(v.r4());
    case Kind::R8:
    case Kind::Date: return std::isfinite(v.r8());
    case Kind::Array:
        for (const auto& cell : v.array().cells())
            if (!Is_finite(cell, depth)) return false;
        return true;
    case Kind::Object: return depth > 64 || Is_finite(v.object().Default_value(), depth + 1);
    default: return true;
    }
}

void Check_call(const Decoded_call& call) {
    std::vector<Variant> args = call.positional;
    if (call.arranged) {
        try {
            args = Arrange_arguments(*call.method, call.positional, call.named);
        } catch (const Usage_error&) {
            return;  // an unknown or repeated name: refused before the call
        }
    }
    ::fendrel::fendrel object;
    try {
        const Variant result = Invoke(object, *call.method, args);
        if (Describe_calls()) std::fprintf(stderr, "  result: %s\n", Described(result).c_str());
        if (!Is_finite(result)) Fault(call, "non-finite figure returned as a success: " + Described(result));
    } catch (const Automation_error& e) {
        if (Describe_calls()) std::fprintf(stderr, "  error %d: %s\n", e.number(), e.what());
        if (!Documented_errors.count(e.number()))
            Fault(call, "undocumented error " + std::to_string(e.number()) + ": " + e.what());
    } catch (const std::exception& e) {
        Fault(call, std::string("exception escaped: ") + e.what());
    } catch (...) {
        Fault(call, "unknown exception escaped");
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Platform().show_message = [](const std::string&) {};
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    const Decoded_call call = Decode(in);
    if (Describe_calls()) std::fprintf(stderr, "call: %s\n", Described(call).c_str());
    Check_call(call);
    return 0;
}
