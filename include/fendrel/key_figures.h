// The names of the key figures and the markers of a key-ratio request that decide them:
// wherever key figures are shown or returned by name, they carry these labels.
#pragma once

#include <cstdint>
#include <string_view>

namespace fendrel {

struct Key_figure_label {
    int16_t return_type;
    std::string_view label;
};

inline constexpr Key_figure_label Key_figure_labels[] = {
    {0, "yield_annual"},
    {1, "yield_semiannual"},
    {2, "money_market_yield"},
    {3, "simple_yield"},
    {4, "current_yield_clean"},
    {5, "current_yield_dirty"},
    {7, "clean_price"},
    {8, "dirty_price"},
    {9, "macaulay_duration"},
    {10, "modified_duration_annual"},
    {11, "price_change_per_point_annual"},
    {12, "modified_duration_semiannual"},
    {13, "price_change_per_point_semiannual"},
    {14, "convexity_annual"},
    {15, "convexity_price_change_annual"},
    {16, "convexity_semiannual"},
    {17, "convexity_price_change_semiannual"},
};

// A bond of this type has discount-margin figures: its request row carries the two
// reference rates after the flag, and return type 2 is the discount margin over them.
constexpr int16_t Margin_bond_type = 5;
inline constexpr Key_figure_label Discount_margin_label = {2, "discount_margin"};

// A request whose fourth column holds this marker asks for the horizon value.
constexpr int16_t Horizon_marker = 99;
inline constexpr std::string_view Horizon_value_label = "horizon_value";

}  // namespace fendrel
