// The key figures of a call's result, each with the figure its return type asks for: the
// labels of the JSON and CSV output, the meanings of the human output.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "fendrel/dispatch.h"
#include "fendrel/meanings.h"

namespace fendrel {

struct Figure_value {
    std::optional<Key_figure> figure;  // none when the return type names no figure
    int return_type;                   // as the engine rounds it; -1 where there is none
    Variant value;
};

// The figures of a result of a method with a request drate: the elements of a key-figure
// array with their return types, or a horizon value. None for any other result.
// args: the caller's variables after the call, in parameter order (the request row and
// the bond type decide the figures).
std::optional<std::vector<Figure_value>> Key_figures(const Method_entry& method, const Variant& result,
                                                     const std::vector<Variant>& args);

// Whether a bond of this type has discount-margin figures (margin mode).
bool Is_margin_bond(const Variant& btype);

// Every label a key figure may carry: the return types' in their order, then the horizon
// value's and the accrued interest's.
std::vector<std::string_view> Figure_labels();

// The unit of the figure of that label, as the table of meanings gives it; empty for any other label.
std::string_view Figure_unit(std::string_view label);

// The return type whose figure carries the label in that mode; none for any other label.
std::optional<int> Return_type_labelled(std::string_view label, bool margin_mode);

}  // namespace fendrel
