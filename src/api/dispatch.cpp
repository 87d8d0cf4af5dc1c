#include "fendrel/dispatch.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstddef>

namespace fendrel {

namespace {

bool Same_letter(char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
}

// The fewest letters to insert, drop or change to make one name the other.
std::size_t Edit_distance(std::string_view a, std::string_view b) {
    std::vector<std::size_t> previous(b.size() + 1), current(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) previous[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        current[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j)
            current[j] = std::min({previous[j] + 1, current[j - 1] + 1,
                                   previous[j - 1] + (Same_letter(a[i - 1], b[j - 1]) ? 0 : 1)});
        std::swap(previous, current);
    }
    return previous[b.size()];
}

// The names that hold the word as a part ("duration" in "macaulay_duration"), a few at most.
std::string Names_holding(std::string_view wanted, const std::vector<std::string_view>& names) {
    constexpr std::size_t Most_named = 4;
    constexpr std::size_t Shortest_part = 3;
    const auto lower = [](std::string_view text) {
        std::string lowered(text);
        for (char& c : lowered) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return lowered;
    };
    std::vector<std::string_view> holding;
    if (wanted.size() >= Shortest_part)
        for (std::string_view name : names)
            if (lower(name).find(lower(wanted)) != std::string::npos) holding.push_back(name);
    if (holding.empty() || holding.size() > Most_named) return "";
    std::string text = "; did you mean ";
    for (std::size_t i = 0; i < holding.size(); ++i)
        text.append(i == 0 ? "" : i + 1 == holding.size() ? " or " : ", ").append(holding[i]);
    return text + "?";
}

}  // namespace

bool Same_name(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), Same_letter);
}

std::string Did_you_mean(std::string_view wanted, const std::vector<std::string_view>& names) {
    // A third of the letters wrong, or one letter in a short name, still reads as a typing slip.
    const std::size_t near_enough = std::max<std::size_t>(1, (wanted.size() + 2) / 3);
    std::string_view closest;
    std::size_t closest_distance = near_enough + 1;
    for (std::string_view name : names) {
        const std::size_t distance = Edit_distance(wanted, name);
        if (distance < closest_distance) {
            closest = name;
            closest_distance = distance;
        }
    }
    if (!closest.empty()) return "; did you mean " + std::string(closest) + "?";
    return Names_holding(wanted, names);
}

namespace {

bool Is_omitted(const Variant& v) { return v.Is_error() && v.error_code() == Omitted_argument_code; }

// The automation runtime's coercion of an argument to a typed parameter.
Variant Coerced(const Variant& v, Param_type type) {
    if (v.Is_null() || v.Is_error()) Fail(Error_number::Type_mismatch);
    return type == Param_type::Date ? Variant::Date(To_date(v)) : Variant::I2(To_int16(v));
}

// A parameter and the member of the method's arguments struct that holds it.
template <class Arguments>
struct Member_parameter {
    Parameter parameter;
    Variant Arguments::*member;
};

enum class Passing { Reference, Value };
enum class Need { Required, Optional };

template <class Arguments>
Member_parameter<Arguments> Member(std::string_view name, Param_type type, Passing passing, Need need,
                                   Variant Arguments::*member) {
    return {{name, type, passing == Passing::Value, need == Need::Optional}, member};
}

// The parameters of each arguments struct, from the list of signatures.
template <class Arguments>
std::vector<Member_parameter<Arguments>> Members();

#define FENDREL_PARAMETER(name, type, passing, need) \
    Member(#name, Param_type::type, Passing::passing, Need::need, &Arguments::name),
#define FENDREL_MEMBERS(Struct, PARAMETERS)                        \
    template <>                                                    \
    std::vector<Member_parameter<Struct>> Members<Struct>() {      \
        using Arguments = Struct;                                  \
        return {PARAMETERS(FENDREL_PARAMETER)};                    \
    }
FENDREL_ARGUMENTS_STRUCTS(FENDREL_MEMBERS)
#undef FENDREL_MEMBERS
#undef FENDREL_PARAMETER

// The entry of a method of the class that takes an Arguments struct: the arguments go into
// the struct's members in parameter order and come back out of them after the call, also
// when it fails.
template <class Arguments>
Method_entry Entry(std::string_view name, int32_t dispid, Variant (fendrel::*method)(Arguments&),
                   std::vector<Member_parameter<Arguments>> members) {
    std::vector<Parameter> params;
    for (const auto& m : members) params.push_back(m.parameter);
    auto invoke = [method, members](fendrel& object, std::vector<Variant>& args) {
        Arguments arguments;
        for (std::size_t i = 0; i < members.size(); ++i) arguments.*members[i].member = std::move(args[i]);
        auto hand_back = [&] {
            for (std::size_t i = 0; i < members.size(); ++i) args[i] = std::move(arguments.*members[i].member);
        };
        try {
            Variant result = (object.*method)(arguments);
            hand_back();
            return result;
        } catch (...) {
            hand_back();
            throw;
        }
    };
    return {name, dispid, std::move(params), std::move(invoke)};
}

std::vector<Method_entry> Build_table() {
#define FENDREL_ENTRY(name, dispid, Struct, PARAMETERS) Entry<Struct>(#name, dispid, &fendrel::name, Members<Struct>()),
    return {FENDREL_METHODS(FENDREL_ENTRY)};
#undef FENDREL_ENTRY
}

}  // namespace

const std::vector<Method_entry>& Method_table() {
    static const std::vector<Method_entry> table = Build_table();
    return table;
}

const Method_entry* Find_method(std::string_view name) {
    for (const auto& m : Method_table())
        if (Same_name(m.name, name)) return &m;
    return nullptr;
}

const Method_entry* Find_method(int32_t dispid) {
    for (const auto& m : Method_table())
        if (m.dispid == dispid) return &m;
    return nullptr;
}

namespace {

std::string No_such_parameter(const Method_entry& method, std::string_view name) {
    std::vector<std::string_view> names;
    for (const Parameter& p : method.params) names.push_back(p.name);
    return std::string(method.name) + " has no parameter named " + Quoted_input(name) + Did_you_mean(name, names);
}

}  // namespace

std::size_t Parameter_index(const Method_entry& method, std::string_view name) {
    auto it = std::find_if(method.params.begin(), method.params.end(),
                           [name](const Parameter& p) { return Same_name(p.name, name); });
    if (it == method.params.end()) throw Usage_error(No_such_parameter(method, name));
    return static_cast<std::size_t>(it - method.params.begin());
}

std::vector<Variant> Arrange_arguments(const Method_entry& method, std::vector<Variant> positional,
                                       const Named_arguments& named) {
    const std::size_t count = method.params.size();
    if (positional.size() > count)
        throw Usage_error(std::string(method.name) + " takes at most " + std::to_string(count) + " arguments");
    std::vector<Variant> args = std::move(positional);
    std::vector<bool> given(args.size(), true);
    args.resize(count, Variant::Missing());
    given.resize(count, false);
    for (const auto& [name, value] : named) {
        const std::size_t index = Parameter_index(method, name);
        if (given[index]) throw Usage_error("argument " + std::string(method.params[index].name) + " given twice");
        args[index] = value;
        given[index] = true;
    }
    return args;
}

namespace {

// A number, date or array of them with nothing infinite or NaN in it. An object is judged
// by its default value, which is what a client reading the result gets.
bool Is_finite(const Variant& v) {
    switch (v.kind()) {
    case Kind::R4: return std::isfinite(v.r4());
    case Kind::R8:
    case Kind::Date: return std::isfinite(v.r8());
    case Kind::Array:
        for (const Variant& cell : v.array().cells())
            if (!Is_finite(cell)) return false;
        return true;
    case Kind::Object: {
        Variant value = v;
        try {
            Resolve(value);
        } catch (const Automation_error&) {
            return true;  // a chain of default values with no number at its end
        }
        return Is_finite(value);
    }
    default: return true;
    }
}

}  // namespace

// Parameters are taken in order, so the first one omitted is the one that a failure with 449
// stopped at.
const Parameter* Omitted_required_parameter(const Method_entry& method, const std::vector<Variant>& args) {
    for (std::size_t i = 0; i < args.size() && i < method.params.size(); ++i)
        if (!method.params[i].optional && Is_omitted(args[i])) return &method.params[i];
    return nullptr;
}

Variant Invoke(fendrel& object, const Method_entry& method, std::vector<Variant>& args) {
    if (args.size() != method.params.size()) throw Usage_error("wrong number of arguments");
    std::vector<Variant> passed = args;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const Parameter& p = method.params[i];
        if (Is_omitted(args[i])) {
            if (!p.optional) Fail(Error_number::Argument_not_optional);
            continue;
        }
        if (p.type != Param_type::Variant) passed[i] = Coerced(args[i], p.type);
    }
    // By-reference arguments write back into the caller's variables, also when the
    // call fails, so defaults stored before a failure stay stored.
    auto write_back = [&] {
        for (std::size_t i = 0; i < args.size(); ++i)
            if (!method.params[i].by_value) args[i] = passed[i];
    };
    try {
        Variant result = method.invoke(object, passed);
        // A method that hands an argument back (a date left as it is, a year fraction)
        // must not pass an infinite or NaN value off as a result: that is an overflow, as
        // it is for every operation.
        if (!Is_finite(result)) Fail(Error_number::Overflow);
        write_back();
        return result;
    } catch (...) {
        write_back();
        throw;
    }
}

}  // namespace fendrel
