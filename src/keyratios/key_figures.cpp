#include "keyratios/key_figures.h"

#include <algorithm>

namespace {

bool Has_no_payment(const Variant_array& table, int32_t k) {
    const Array_bound columns = table.bounds()[1];
    for (int32_t column = std::max(columns.lower, 1); column <= std::min(columns.upper, 3); ++column)
        if (!table.at({k, column}).Is_empty()) return false;
    return true;
}

}  // namespace

namespace Key_figures {

const Variant& Cell(const Variant& table, int32_t row, int32_t column) {
    if (!table.Is_array()) Fail(Error_number::Type_mismatch);
    return table.array().at({row, column});
}

double A_of(const Variant& pmt_array) { return To_double(Cell(pmt_array, 1, 3)); }

Variant Payment_rows(const Variant& pmt_array) {
    if (!pmt_array.Is_array() || pmt_array.array().rank() != 2) return pmt_array;
    Upper_bound(pmt_array);  // more rows than 16 bits count fail here, as in every reader
    const Variant_array& table = pmt_array.array();
    const Array_bound rows = table.bounds()[0], columns = table.bounds()[1];
    std::vector<int32_t> kept;
    for (int32_t k = rows.lower; k <= rows.upper; ++k)
        if (k < 2 || !Has_no_payment(table, k)) kept.push_back(k);
    if (static_cast<int32_t>(kept.size()) == rows.count()) return pmt_array;
    Variant_array payments({{rows.lower, rows.lower + static_cast<int32_t>(kept.size()) - 1}, columns});
    for (std::size_t i = 0; i < kept.size(); ++i)
        for (int32_t column = columns.lower; column <= columns.upper; ++column)
            payments.at({rows.lower + static_cast<int32_t>(i), column}) = table.at({kept[i], column});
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
    results.array_for_update().at({k}) = Variant::R8(value);
}

double Quotient(double x, double y) { return To_double(Variant::R8(x) / Variant::R8(y)); }

double Raised(double base, double exponent) { return To_double(Power(Variant::R8(base), Variant::R8(exponent))); }

}  // namespace Key_figures
