/*
 * Allocates either form of the table inside the variant that cell() writes through.
 */
#include "cashflow/cashflow_array.h"

namespace fendrel {

namespace {
constexpr int32_t Columns = 3;
}

Cashflow_array Cashflow_array::Degenerate() {
    Cashflow_array degenerate;
    degenerate.value_ = Variant::Array(Make_table(1, Columns));
    degenerate.cell(1, 1) = Variant::I2(0);
    return degenerate;
}

// With 32767 grid rows the sum is 32768.0, which To_int16 refuses before a table is made.
Cashflow_array::Cashflow_array(int16_t grid_rows)
    : value_(Variant::Array(Make_table(To_int16(static_cast<double>(grid_rows) + 1.0), Columns))) {}

}  // namespace fendrel
