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

const std::vector<Method_entry>& Method_table();
const Method_entry* Find_method(std::string_view name);  // case-insensitive
const Method_entry* Find_method(int32_t dispid);

using Named_arguments = std::vector<std::pair<std::string, Variant>>;

// Places positional arguments first and named ones (case-insensitive names) after,
// one entry per parameter; an omitted one holds the omitted-argument error value.
std::vector<Variant> Arrange_arguments(const Method_entry& method, std::vector<Variant> positional,
                                       const Named_arguments& named);

// Calls the method with one argument per parameter. By-reference arguments hold the
// caller's variables after the call; by-value ones keep what was passed. An omitted
// required argument fails with 449; typed parameters are converted first.
Variant Invoke(fendrel& object, const Method_entry& method, std::vector<Variant>& args);

}  // namespace fendrel
