// The engine's own helpers for its fast paths: values that every operation reads as they
// stand, and dates split once into their civil date. Not part of the public value type.
#pragma once

#include "fendrel/variant.h"

namespace fendrel {

// A 16-bit, 32-bit or double value: a number that any operation reads as it stands.
inline bool Is_plain_number(const Variant& v) {
    return v.kind() == Kind::R8 || v.kind() == Kind::I2 || v.kind() == Kind::I4;
}

// A serial date with its civil date, split once for the steps that read both.
struct Split_date {
    double serial;
    Civil_date civil;
};
Split_date Split(double serial);  // an overflow outside the supported dates, as To_date
// Make_date with its civil date, for a day that the month has.
Split_date Make_split_date(int32_t year, int32_t month, int32_t day);

}  // namespace fendrel
