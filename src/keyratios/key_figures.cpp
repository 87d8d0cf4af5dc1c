#include "keyratios/key_figures.h"

#include <algorithm>
#include <cmath>

namespace fendrel {

namespace {

bool Has_no_payment(const Variant_array& table, int32_t k) {
    const Array_bound columns = table.bounds()[1];
    for (int32_t column = std::max(columns.lower, 1); column <= std::min(columns.upper, 3); ++column)
        if (!table.at({k, column}).Is_empty()) return false;  // the counter stops at 3: no overflow
    return true;
}

}  // namespace

namespace Key_figures {

double Minus_accrued(const Variant& pmt_array) { return To_double(Cell(pmt_array, 1, 3)); }

Variant Payment_rows(const Variant& pmt_array) {
    if (!pmt_array.Is_array() || pmt_array.array().rank() != 2) return pmt_array;
    Upper_bound(pmt_array);  // more rows than 16 bits count fail here, as in every reader
    const Variant_array& table = pmt_array.array();
    const Array_bound rows = table.bounds()[0], columns = table.bounds()[1];
    // Counters in 64 bits: a bound may be the largest 32-bit index.
    const auto is_kept = [&](int64_t k) { return k < 2 || !Has_no_payment(table, static_cast<int32_t>(k)); };
    bool all_kept = true;
    for (int64_t k = rows.lower; k <= rows.upper && all_kept; ++k) all_kept = is_kept(k);
    if (all_kept) return pmt_array;
    std::vector<int32_t> kept;
    for (int64_t k = rows.lower; k <= rows.upper; ++k)
        if (is_kept(k)) kept.push_back(static_cast<int32_t>(k));
    Variant_array payments({{rows.lower, rows.lower + static_cast<int32_t>(kept.size()) - 1}, columns});
    for (std::size_t i = 0; i < kept.size(); ++i)
        for (int64_t column = columns.lower; column <= columns.upper; ++column)
            payments.at({rows.lower + static_cast<int32_t>(i), static_cast<int32_t>(column)}) =
                table.at({kept[i], static_cast<int32_t>(column)});
    return Variant::Array(std::move(payments));
}

Variant New_results() {
    Variant_array slots({{0, Slot_count - 1}});
    for (Variant& slot : slots.cells()) slot = Variant::R8(0);
    return Variant::Array(std::move(slots));
}

double Slot(const Variant& results, int32_t k) {
    if (!results.Is_array()) Fail(Error_number::Type_mismatch);
    return To_double(results.array().at({k}));
}

void Set_slot(Variant& results, int32_t k, double value) {
    if (!results.Is_array()) Fail(Error_number::Type_mismatch);
    if (!std::isfinite(value)) Fail(Error_number::Overflow);
    results.array_for_update().at({k}) = Variant::R8(value);
}



namespace {

bool Opposite_signs(double a, double b) { return (a < 0) != (b < 0); }

struct Search {
    const Price_gap& gap;
    double tolerance;
};

// Bisects [a, b], whose gaps ga and gb have opposite signs, until a gap is within the
// tolerance or the interval cannot be split any further: then the root lies between two
// neighbouring doubles (a price so steep in the rate, or so large, that no double meets
// the tolerance), and the nearer of the two is taken. The gaps are continuous wherever
// they are defined, so a change of sign is a root.
std::optional<double> Bisect(const Search& s, double a, double ga, double b, double gb) {
    for (;;) {
        const double m = a + (b - a) / 2;
        if (m == a || m == b) return std::fabs(ga) <= std::fabs(gb) ? a : b;
        const std::optional<double> gm = s.gap(m);
        if (!gm) return std::nullopt;
        if (std::fabs(*gm) < s.tolerance) return m;
        if (Opposite_signs(*gm, ga)) {
            b = m;
            gb = *gm;
        } else {
            a = m;
            ga = *gm;
        }
    }
}

// One direction of the outward search: the last rate whose gap is known, and whether
// the search may go further.
struct Probe {
    double x;
    double g;
    bool open;
};

// Approaches the edge of the computable rates between x_defined (gap g) and x_undefined,
// where the root may lie when the price is far above the target.
std::optional<double> Search_edge(const Search& s, double x_defined, double g, double x_undefined) {
    constexpr int Halvings = 64;
    for (int i = 0; i < Halvings; ++i) {
        const double m = x_defined + (x_undefined - x_defined) / 2;
        if (m == x_defined || m == x_undefined) break;
        const std::optional<double> gm = s.gap(m);
        if (!gm) {
            x_undefined = m;
            continue;
        }
        if (std::fabs(*gm) < s.tolerance) return m;
        if (Opposite_signs(*gm, g)) return Bisect(s, x_defined, g, m, *gm);
        x_defined = m;
        g = *gm;
    }
    return std::nullopt;
}

}  // namespace

std::optional<double> Bracketed_root(const Price_gap& gap, double start, double tolerance) {
    const Search s{gap, tolerance};
    double base = start;
    std::optional<double> g_base = gap(base);
    if (!g_base) {
        base = 0;
        g_base = gap(base);
        if (!g_base) return std::nullopt;
    }
    if (std::fabs(*g_base) < tolerance) return base;
    // Steps double from a sixteenth of a percentage point until a rate beyond any quote.
    constexpr double First_step = 1.0 / 16, Last_step = 1e15;
    Probe up{base, *g_base, true}, down{base, *g_base, true};
    for (double step = First_step; (up.open || down.open) && step <= Last_step; step *= 2) {
        for (Probe* probe : {&up, &down}) {
            if (!probe->open) continue;
            const double x = probe == &up ? base + step : base - step;
            const std::optional<double> g = gap(x);
            if (!g) {
                probe->open = false;
                if (const auto root = Search_edge(s, probe->x, probe->g, x)) return root;
                continue;
            }
            if (std::fabs(*g) < tolerance) return x;
            if (Opposite_signs(*g, probe->g)) return Bisect(s, probe->x, probe->g, x, *g);
            probe->x = x;
            probe->g = *g;
        }
    }
    return std::nullopt;
}

void Fail_no_rate(const std::string& rate_name) {
    throw Automation_error(Error_number::Invalid_procedure_call,
                           "Invalid procedure call or argument: no " + rate_name + " reproduces the price");
}

}  // namespace Key_figures

}  // namespace fendrel
