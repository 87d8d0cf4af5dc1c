// What the key-ratio functions share: the cells of the cash-flow array, the results
// table, and double arithmetic that fails as the variant operations do.
#pragma once

#include "interface/variants/variant.h"

namespace Key_figures {

// Cell (row, column) of a table; a value that is not an array is a type mismatch, a cell
// outside the array a subscript out of range.
const Variant& Cell(const Variant& table, int32_t row, int32_t column);

// A, cell (1,3) of the cash-flow array: minus the accrued interest.
double A_of(const Variant& pmt_array);

// The cash-flow array with only its payment rows below row 1: a grid row left Empty in
// all three columns (a table whose payment frequency is below its grid frequency) has no
// date and no flow, and read as serial date 0 it would wreck every day count from the
// first payment date. Returns the array itself when it has no such row.
Variant Payment_rows(const Variant& pmt_array);

// The results table: 28 double slots, 0 to 27, all 0.
constexpr int32_t Slot_count = 28;
Variant New_results();
double Slot(const Variant& results, int32_t k);
void Set_slot(Variant& results, int32_t k, double value);

// x / y and x ^ y under the variant rules: a zero divisor fails with division by zero,
// a result that is not finite with an overflow.
double Quotient(double x, double y);
double Raised(double base, double exponent);

}  // namespace Key_figures
