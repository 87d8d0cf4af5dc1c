// The dispatch table: every method with its dispatch id and parameters, and the one
// late-bound call path that the command-line program, the tests and the server use.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fendrel/fendrel.h"

namespace fendrel {

enum class Param_type { Variant, Date, Int16 };

struct Parameter {
    std::string_view name;
    Param_type type;
    bool by_value;
    bool optional;
};

struct Method_entry {
    std::string_view name;
    int32_t dispid;
    std::vector<Parameter> params;
    // Calls the method with one argument per parameter, in parameter order, and leaves in
    // args what the method's arguments struct holds afterwards.
    std::function<Variant(fendrel& object, std::vector<Variant>& args)> invoke;
};

// A call that cannot be arranged: unknown method or name, too many arguments.
class Usage_error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Names compare as automation clients compare them: ignoring the case of ASCII letters.
bool Same_name(std::string_view a, std::string_view b);

// "; did you mean NAME?" with the name nearest to a mistyped one (fewest letters to insert,
// drop or change, case ignored), when one is near enough to be meant; else empty.
std::string Did_you_mean(std::string_view wanted, const std::vector<std::string_view>& names);

// The offset of the first byte of text that is not part of valid UTF-8, or npos.
std::size_t Invalid_utf8_at(std::string_view text);

// Text from the input as a message quotes it: control characters and bytes that are not
// UTF-8 as escapes (\x1b, \u009b), and at most `longest` characters, then "...".
inline constexpr std::size_t Longest_quote = 80;
std::string Quoted_input(std::string_view text, std::size_t longest = Longest_quote);

const std::vector<Method_entry>& Method_table();
const Method_entry* Find_method(std::string_view name);  // case-insensitive
const Method_entry* Find_method(int32_t dispid);

// The position of the parameter of that name (case-insensitive); an unknown name is a
// usage error that suggests the nearest.
std::size_t Parameter_index(const Method_entry& method, std::string_view name);

using Named_arguments = std::vector<std::pair<std::string, Variant>>;

// Places positional arguments first and named ones (case-insensitive names) after,
// one entry per parameter; an omitted one holds the omitted-argument error value.
std::vector<Variant> Arrange_arguments(const Method_entry& method, std::vector<Variant> positional,
                                       const Named_arguments& named);

// The first required parameter whose argument is omitted, or none.
const Parameter* Omitted_required_parameter(const Method_entry& method, const std::vector<Variant>& args);

// Calls the method with one argument per parameter. By-reference arguments hold the
// caller's variables after the call; by-value ones keep what was passed. An omitted
// required argument fails with 449; typed parameters are converted first.
Variant Invoke(fendrel& object, const Method_entry& method, std::vector<Variant>& args);

}  // namespace fendrel
