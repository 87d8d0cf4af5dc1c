// Human output of a Cashflow call.
#include "cashflow_output.h"

#include <algorithm>

#include "cli.h"
#include "fendrel/key_figures.h"

namespace fendrel {

namespace {

// Parameter positions of Cashflow.
constexpr std::size_t Btype_argument = 2;
constexpr std::size_t Drate_argument = 15;
constexpr int Last_slot = 27;

using Lines = std::vector<std::vector<std::string>>;

// Columns separated by two spaces; the first left-aligned when asked, the rest right-aligned.
std::string Aligned(const Lines& lines, bool first_left) {
    std::vector<std::size_t> width;
    for (const auto& line : lines) {
        width.resize(std::max(width.size(), line.size()), 0);
        for (std::size_t c = 0; c < line.size(); ++c) width[c] = std::max(width[c], line[c].size());
    }
    std::string out;
    for (const auto& line : lines) {
        for (std::size_t c = 0; c < line.size(); ++c) {
            const std::string pad(width[c] - line[c].size(), ' ');
            out += (c ? "  " : "") + (c == 0 && first_left ? line[c] + pad : pad + line[c]);
        }
        out.erase(out.find_last_not_of(' ') + 1);
        out += '\n';
    }
    return out;
}

bool Is_cashflow_table(const Variant& v) {
    return v.Is_array() && v.array().rank() == 2 && v.array().bounds()[1].lower == 1 &&
           v.array().bounds()[1].upper == 3;
}

std::string Table(const Variant_array& a) {
    Lines lines{{"date", "redemption", "interest"}};
    for (int64_t row = a.bounds()[0].lower; row <= a.bounds()[0].upper; ++row) {
        const auto r = static_cast<int32_t>(row);  // counted in 64 bits: a bound may be the largest index
        lines.push_back({Format_literal(a.at({r, 1})), Format_literal(a.at({r, 2})), Format_literal(a.at({r, 3}))});
    }
    return Aligned(lines, true);
}

std::string Label(int slot, bool margin_mode) {
    switch (slot) {
    case 0: return "yield to maturity, annual compounding";
    case 1: return "yield to maturity, semi-annual compounding";
    case 2: return margin_mode ? "discount margin" : "money-market yield";
    case 3: return "simple yield";
    case 4: return "current yield on the clean price";
    case 5: return "current yield on the dirty price";
    case 7: return "clean price";
    case 8: return "dirty price";
    case 9: return "Macaulay duration";
    case 10: return "modified duration, annual compounding";
    case 11: return "price change per percentage point, annual compounding";
    case 12: return "modified duration, semi-annual compounding";
    case 13: return "price change per percentage point, semi-annual compounding";
    case 14: return "convexity, annual compounding";
    case 15: return "price change from convexity per percentage point, annual compounding";
    case 16: return "convexity, semi-annual compounding";
    case 17: return "price change from convexity per percentage point, semi-annual compounding";
    default: return "return type " + std::to_string(slot) + " (no figure)";
    }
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

// One line per key figure: the meaning of the return type that asked for it, its value.
// The return types start in column 4 of the request row, in column 6 in margin mode.
std::string Key_figures(const Variant_array& figures, const Variant& drate, bool margin_mode) {
    const int32_t first = margin_mode ? 6 : 4;
    Lines lines;
    for (int64_t element = figures.bounds()[0].lower; element <= figures.bounds()[0].upper; ++element) {
        const auto i = static_cast<int32_t>(element);
        const Variant* type = Request_cell(drate, first - 1 + i);
        // The slot of a return type, rounded as the engine rounds it; a result exists only
        // when every return type named a slot, so the conversion cannot fail here.
        const int slot = type ? To_int16(*type) : -1;
        const std::string label =
            slot >= 0 && slot <= Last_slot ? Label(slot, margin_mode) : "figure " + std::to_string(i);
        lines.push_back({label, Format_literal(figures.at({i}))});
    }
    return Aligned(lines, true);
}

// Margin mode is the engine's comparison of the bond type with 5, by value.
bool Is_margin_mode(const Variant& btype) { return Is_equal(btype, Margin_bond_type); }

}  // namespace

std::string Format_cashflow_result(const Variant& result, const std::vector<Variant>& args) {
    if (Is_cashflow_table(result)) return Table(result.array());
    if (args.size() <= Drate_argument) return Format_result(result);
    const Variant& drate = args[Drate_argument];
    if (result.Is_array() && result.array().rank() == 1)
        return Key_figures(result.array(), drate, Is_margin_mode(args[Btype_argument]));
    if (result.Is_numeric() && Is_horizon_request(drate))
        return Aligned({{"horizon value", Format_literal(result)}}, true);
    return Format_result(result);
}

}  // namespace fendrel
