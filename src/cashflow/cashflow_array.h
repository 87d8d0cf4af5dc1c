// The cash-flow array: the one table that crosses the subsystems. Row 1 is the
// settlement row (the settlement date, an Empty redemption cell, minus the accrued
// interest); every further row is a payment row (date, redemption, interest), in
// ascending order of date. Both lower bounds are 1 and there are exactly three columns.
// Cells keep the kinds they are written with: dates, doubles, the 16-bit 0 of an
// ex-redemption row, and Empty where nothing was written (grid rows between payment
// rows when there are more grid rows than coupons a year).
#pragma once

#include "fendrel/variant.h"

namespace fendrel {

class Cashflow_array {
public:
    // No table yet: the date side puts one of the two forms in place.
    Cashflow_array() = default;
    // The degenerate array, for a holding with no payment after settlement: one row,
    // (1,1) the 16-bit 0, (1,2) and (1,3) Empty.
    static Cashflow_array Degenerate();
    // The regular form for a grid of grid_rows rows: rows 1 to grid_rows + 1, every cell
    // Empty. grid_rows + 1 is a 16-bit sum and fails with an overflow beyond 32767.
    explicit Cashflow_array(int16_t grid_rows);

    Variant& date(int32_t row) { return cell(row, 1); }
    Variant& redemption(int32_t row) { return cell(row, 2); }
    Variant& interest(int32_t row) { return cell(row, 3); }

    // The array as a variant, as the client and the key-ratio engine receive it.
    Variant& value() { return value_; }

private:
    Variant& cell(int32_t row, int32_t column) { return value_.array_for_update().at({row, column}); }
    Variant value_;
};

}  // namespace fendrel
