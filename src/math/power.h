// x^y correctly rounded, the same bits on every target: IEEE basic operations and exact
// transformations only, no fused multiply-add, no call of the C library's pow, log or exp.
#pragma once

namespace fendrel {

// base^exponent rounded to nearest, ties to even, for every pair of doubles, with the C
// library's pow results (C99 Annex F) for zeros, infinities, NaN, pow(1, y) = pow(x, 0) = 1
// and negative bases. Overflow gives infinity; results below the normal range are rounded
// once onto the subnormal grid.
double Correctly_rounded_pow(double base, double exponent);

// The fast path seen from outside, for the checker's search of hard inputs and the
// benchmark's count of calls that take the accurate path.
namespace power_internals {

// base^exponent estimated as (high + low)·2^scale with |error| <= relative_error·high, for
// base > 0 finite and not 1, exponent finite with 0 < |exponent| < 2^63; in_range is false
// where the result would not be a normal double and the fast path does not estimate it.
struct Power_estimate {
    double high = 0;
    double low = 0;
    double relative_error = 0;
    int scale = 0;
    bool in_range = false;
};

Power_estimate Fast_path_estimate(double base, double exponent);

// Whether Correctly_rounded_pow(base, exponent) answers without the accurate path.
bool Fast_path_decides(double base, double exponent);

}  // namespace power_internals

}  // namespace fendrel
