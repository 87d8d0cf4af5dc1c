#include "key_figures.h"

#include <algorithm>
#include <array>

namespace fendrel {

namespace {

// The caller's variable of the named parameter, when the method has it.
const Variant* Argument(const Method_entry& method, const std::vector<Variant>& args, std::string_view name) {
    const auto found = std::find_if(method.params.begin(), method.params.end(),
                                    [&](const Parameter& p) { return p.name == name; });
    const auto index = static_cast<std::size_t>(found - method.params.begin());
    return index < args.size() ? &args[index] : nullptr;
}

// The request row's cell (1, column), when the request is a table that has it.
const Variant* Request_cell(const Variant& drate, int32_t column) {
    if (!drate.Is_array() || drate.array().rank() != 2) return nullptr;
    const auto& bounds = drate.array().bounds();
    if (bounds[0].lower > 1 || bounds[0].upper < 1 || column < bounds[1].lower || column > bounds[1].upper)
        return nullptr;
    return &drate.array().at({1, column});
}

// The engine compares the marker with 99 by value, so the text "99" is a marker too.
bool Is_horizon_request(const Variant& drate) {
    const Variant* marker = Request_cell(drate, 4);
    return marker && Is_equal(*marker, Horizon_marker);
}

bool Is_margin_mode(const Variant* btype) { return btype && Is_margin_bond(*btype); }

// The figure of each return type in each mode, looked up once: the table of meanings is
// searched by text, and a portfolio asks for figures by the million.
const std::optional<Key_figure>& Figure_of(int return_type, bool margin_mode) {
    using Figures = std::array<std::array<std::optional<Key_figure>, 2>, Return_type::Last + 1>;
    static const Figures figures = [] {
        Figures all;
        for (int type = 0; type <= Return_type::Last; ++type)
            for (const bool margin : {false, true})
                all[static_cast<std::size_t>(type)][margin] = Return_type_figure(type, margin);
        return all;
    }();
    return figures[static_cast<std::size_t>(return_type)][margin_mode];
}

// The return types start in column 4 of the request row, in column 6 in margin mode.
std::vector<Figure_value> Requested_figures(const Variant_array& figures, const Variant& drate, bool margin_mode) {
    const int32_t first = margin_mode ? 6 : 4;
    std::vector<Figure_value> values;
    for (int64_t element = figures.bounds()[0].lower; element <= figures.bounds()[0].upper; ++element) {
        const auto i = static_cast<int32_t>(element);  // counted in 64 bits: a bound may be the largest index
        const Variant* type = Request_cell(drate, first - 1 + i);
        // The slot of a return type, rounded as the engine rounds it; a result exists only
        // when every return type named a slot, so the conversion cannot fail here.
        const int slot = type ? To_int16(*type) : -1;
        const int return_type = slot >= 0 && slot <= Return_type::Last ? slot : -1;
        values.push_back({return_type >= 0 ? Figure_of(return_type, margin_mode) : std::nullopt, return_type,
                          figures.at({i})});
    }
    return values;
}

}  // namespace

// Margin mode is the engine's comparison of the bond type with 5, by value.
bool Is_margin_bond(const Variant& btype) { return Is_equal(btype, Margin_bond_type); }

std::vector<std::string_view> Figure_labels() {
    std::vector<std::string_view> labels;
    for (int return_type = 0; return_type <= Return_type::Last; ++return_type)
        for (const bool margin_mode : {false, true})
            if (const auto& figure = Figure_of(return_type, margin_mode);
                figure && std::find(labels.begin(), labels.end(), figure->label) == labels.end())
                labels.push_back(figure->label);
    labels.push_back(Horizon_figure().label);
    labels.push_back(Accrued_interest_figure().label);
    return labels;
}

std::optional<int> Return_type_labelled(std::string_view label, bool margin_mode) {
    for (int return_type = 0; return_type <= Return_type::Last; ++return_type)
        if (const auto& figure = Figure_of(return_type, margin_mode); figure && Same_name(figure->label, label))
            return return_type;
    return std::nullopt;
}

std::string_view Figure_unit(std::string_view label) {
    for (const Key_figure& figure : {Horizon_figure(), Accrued_interest_figure()})
        if (Same_name(label, figure.label)) return figure.unit;
    for (const bool margin_mode : {false, true})
        if (const auto return_type = Return_type_labelled(label, margin_mode))
            return Figure_of(*return_type, margin_mode)->unit;
    return {};
}

std::optional<std::vector<Figure_value>> Key_figures(const Method_entry& method, const Variant& result,
                                                     const std::vector<Variant>& args) {
    const Variant* drate = Argument(method, args, "drate");
    if (!drate) return std::nullopt;
    if (result.Is_array() && result.array().rank() == 1)
        return Requested_figures(result.array(), *drate, Is_margin_mode(Argument(method, args, "btype")));
    if (result.Is_numeric() && Is_horizon_request(*drate))
        return std::vector<Figure_value>{{Horizon_figure(), -1, result}};
    return std::nullopt;
}

}  // namespace fendrel
