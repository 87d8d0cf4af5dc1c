// x^y correctly rounded to nearest (ties to even), in three layers.
//
// The fast path: log x in double-double from one table of 2049 entries and a short series,
// times y, exp in double-double from a table of 1024 entries and a short series; a proven
// bound on its relative error (1.125·2^-75 + |y t|·1.22·2^-75 + |y log x|·2^-89, t the
// argument of the log series, |t| < 2^-11.41) and Ziv's rounding test, which returns the
// estimate's rounding when every value within the bound rounds to the same double. It
// leaves about one call in a million of the engine's powers undecided (bench/pow_bench);
// squares, reciprocals and square roots are the IEEE operations themselves.
//
// Exact and midpoint results (x^y a dyadic rational with a short odd part: x a perfect power
// and y an integer or a dyadic fraction), which no precision decides, are found from the
// bits of x and y and rounded exactly.
//
// The accurate path takes the rest: log and exp in fixed point on 64-bit limbs with a proven
// error bound, the precision doubled until the rounding is decided (Ziv's strategy); it ends
// because a result that is neither exact nor a midpoint lies at a positive distance from
// every rounding boundary.
//
// Only IEEE basic operations and exact transformations (two-sum, Dekker's product with
// Veltkamp's split) are used, so every target gives the same bits; the file is compiled with
// -ffp-contract=off (as the whole build is). The tables are worked out on first use, in
// about 15 milliseconds, by the accurate path's own arithmetic at 192 fractional bits.
#include "math/power.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

namespace fendrel {

namespace {

using std::int64_t;
using std::uint64_t;

constexpr double Infinity = std::numeric_limits<double>::infinity();

// ---- Doubles and their bits -------------------------------------------------------------

uint64_t Bits(double x) { return std::bit_cast<uint64_t>(x); }
double From_bits(uint64_t bits) { return std::bit_cast<double>(bits); }

constexpr uint64_t Mantissa_mask = (uint64_t{1} << 52) - 1;
constexpr uint64_t Implicit_bit = uint64_t{1} << 52;

// 2^e for -1022 <= e <= 1023.
double Power_of_two(int e) { return From_bits(static_cast<uint64_t>(e + 1023) << 52); }

// x·2^e for -2044 <= e <= 1023, where the product is a double or overflows; below e = -1022
// (where x >= 1) the first factor keeps the product normal, so each multiplication is exact.
double Scaled(double x, int e) {
    if (e >= -1022) return x * Power_of_two(e);
    return x * Power_of_two(-1022) * Power_of_two(e + 1022);
}

// An odd integer times a power of two: x = odd·2^exponent, for x > 0 finite (not 0).
struct Odd_and_exponent {
    uint64_t odd;
    int exponent;
};

Odd_and_exponent Odd_part(double x) {
    const uint64_t bits = Bits(x);
    const int biased = static_cast<int>(bits >> 52);
    uint64_t odd = biased == 0 ? bits & Mantissa_mask : (bits & Mantissa_mask) | Implicit_bit;
    int exponent = (biased == 0 ? 1 : biased) - 1075;
    const int zeros = std::countr_zero(odd);
    odd >>= zeros;
    return {odd, exponent + zeros};
}

enum class Parity { not_integer, even, odd };

// Whether a finite y is an integer, and its parity; every |y| >= 2^53 is even.
Parity Integer_parity(double y) {
    if (y == 0) return Parity::even;
    const Odd_and_exponent parts = Odd_part(std::fabs(y));
    if (parts.exponent < 0) return Parity::not_integer;
    return parts.exponent == 0 ? Parity::odd : Parity::even;
}

// ---- Rounding a dyadic number to a double ------------------------------------------------

// value·2^exponent rounded to nearest, ties to even, onto the doubles: 53 bits in the normal
// range, the grid of 2^-1074 below it, infinity from 2^1024·(1 - 2^-54) on. When value's top
// bit is set, its bit 0 may stand for any nonzero bits below it (a sticky bit): the rounding
// position is then at least 11 bits above it.
double Rounded_dyadic(uint64_t value, int64_t exponent) {
    if (value == 0) return 0;
    const int length = 64 - std::countl_zero(value);
    const int64_t top = exponent + length - 1;  // value·2^exponent is in [2^top, 2^(top+1))
    if (top > 1023) return Infinity;
    const int64_t kept = top >= -1022 ? 53 : top + 1075;  // significant bits the double holds
    const int64_t dropped = length - kept;
    if (dropped <= 0) return Scaled(static_cast<double>(value), static_cast<int>(exponent));
    if (dropped > 64) return 0;  // below 2^-1075 by a factor of two or more
    const uint64_t quotient = dropped == 64 ? 0 : value >> dropped;
    const uint64_t remainder = dropped == 64 ? value : value & ((uint64_t{1} << dropped) - 1);
    const uint64_t half = uint64_t{1} << (dropped - 1);
    const bool up = remainder > half || (remainder == half && (quotient & 1) != 0);
    return Scaled(static_cast<double>(quotient + (up ? 1 : 0)), static_cast<int>(exponent + dropped));
}

// ---- Double-double arithmetic ------------------------------------------------------------

struct Double_double {
    double high;
    double low;
};

// a + b = high + low exactly (Knuth's two-sum).
Double_double Two_sum(double a, double b) {
    const double sum = a + b;
    const double b_part = sum - a;
    const double a_part = sum - b_part;
    return {sum, (a - a_part) + (b - b_part)};
}

// a + b = high + low exactly, when |a| >= |b| or a = 0 (Dekker's fast two-sum).
Double_double Fast_two_sum(double a, double b) {
    const double sum = a + b;
    return {sum, b - (sum - a)};
}

// a = high + low with 26 significant bits in high and low each (Veltkamp's split).
Double_double Split(double a) {
    const double scaled = 134217729.0 * a;  // 2^27 + 1
    const double high = scaled - (scaled - a);
    return {high, a - high};
}

// a·b = high + low exactly (Dekker's product), when neither the product of the low halves
// underflows nor the split overflows.
Double_double Two_product(double a, double b) {
    const double product = a * b;
    const Double_double a_parts = Split(a);
    const Double_double b_parts = Split(b);
    const double error = ((a_parts.high * b_parts.high - product) + a_parts.high * b_parts.low +
                          a_parts.low * b_parts.high) +
                         a_parts.low * b_parts.low;
    return {product, error};
}

// a^2 = high + low exactly: Dekker's product with one split.
Double_double Two_square(double a) {
    const double square = a * a;
    const Double_double parts = Split(a);
    const double error = ((parts.high * parts.high - square) + 2 * parts.high * parts.low) + parts.low * parts.low;
    return {square, error};
}

// ---- Fixed point on 64-bit limbs ---------------------------------------------------------

// A two's complement fixed-point number: limbs from the least significant, the last one the
// signed integer part, the others 64 fractional bits each. An "ulp" below is 2^-F, F being
// 64 times the number of fractional limbs.
struct Fixed {
    std::vector<uint64_t> limbs;
};

struct Wide_product {
    uint64_t high;
    uint64_t low;
};

// a·b in 128 bits, from 32-bit halves.
Wide_product Multiply_wide(uint64_t a, uint64_t b) {
    const uint64_t mask = 0xffffffff;
    const uint64_t low_low = (a & mask) * (b & mask);
    const uint64_t low_high = (a & mask) * (b >> 32);
    const uint64_t high_low = (a >> 32) * (b & mask);
    const uint64_t high_high = (a >> 32) * (b >> 32);
    const uint64_t middle = (low_low >> 32) + (low_high & mask) + (high_low & mask);
    return {high_high + (low_high >> 32) + (high_low >> 32) + (middle >> 32), (middle << 32) | (low_low & mask)};
}

Fixed Zero(std::size_t limb_count) { return {std::vector<uint64_t>(limb_count, 0)}; }

Fixed Integer(int64_t value, std::size_t limb_count) {
    Fixed result = Zero(limb_count - 1);
    result.limbs.push_back(static_cast<uint64_t>(value));
    return result;
}

bool Is_negative(const Fixed& a) { return (a.limbs.back() >> 63) != 0; }

bool Is_zero(const Fixed& a) {
    for (const uint64_t limb : a.limbs)
        if (limb != 0) return false;
    return true;
}

Fixed Negated(Fixed a) {
    uint64_t carry = 1;
    for (uint64_t& limb : a.limbs) {
        limb = ~limb + carry;
        carry = carry != 0 && limb == 0 ? 1 : 0;
    }
    return a;
}

Fixed Magnitude(const Fixed& a) { return Is_negative(a) ? Negated(a) : a; }

Fixed With_sign(Fixed magnitude, bool negative) { return negative ? Negated(std::move(magnitude)) : magnitude; }

Fixed Sum(const Fixed& a, const Fixed& b) {
    Fixed result = a;
    uint64_t carry = 0;
    for (std::size_t i = 0; i < a.limbs.size(); ++i) {
        const uint64_t partial = a.limbs[i] + carry;
        const uint64_t total = partial + b.limbs[i];
        carry = (partial < carry ? 1 : 0) + (total < partial ? 1 : 0);
        result.limbs[i] = total;
    }
    return result;
}

Fixed Difference(const Fixed& a, const Fixed& b) { return Sum(a, Negated(b)); }

// a·b with the magnitude truncated: error below 1 ulp.
Fixed Product(const Fixed& a, const Fixed& b) {
    const Fixed x = Magnitude(a);
    const Fixed y = Magnitude(b);
    const std::size_t count = x.limbs.size();
    std::vector<uint64_t> full(2 * count, 0);
    for (std::size_t i = 0; i < count; ++i) {
        uint64_t carry = 0;
        for (std::size_t j = 0; j < count; ++j) {
            const Wide_product product = Multiply_wide(x.limbs[i], y.limbs[j]);
            uint64_t low = product.low + carry;
            uint64_t high = product.high + (low < carry ? 1 : 0);
            low += full[i + j];
            high += low < full[i + j] ? 1 : 0;
            full[i + j] = low;
            carry = high;
        }
        full[i + count] = carry;
    }
    Fixed result{std::vector<uint64_t>(full.begin() + static_cast<std::ptrdiff_t>(count - 1),
                                       full.begin() + static_cast<std::ptrdiff_t>(2 * count - 1))};
    return With_sign(std::move(result), Is_negative(a) != Is_negative(b));
}

// a·k for an integer k, exact while the result fits.
Fixed Multiple(const Fixed& a, int64_t k) {
    Fixed result = Magnitude(a);
    const uint64_t factor = k < 0 ? static_cast<uint64_t>(-k) : static_cast<uint64_t>(k);
    uint64_t carry = 0;
    for (uint64_t& limb : result.limbs) {
        const Wide_product product = Multiply_wide(limb, factor);
        limb = product.low + carry;
        carry = product.high + (limb < carry ? 1 : 0);
    }
    return With_sign(std::move(result), Is_negative(a) != (k < 0));
}

// a/d for 0 < d < 2^32 with the magnitude truncated: error below 1 ulp.
Fixed Quotient(const Fixed& a, uint64_t divisor) {
    Fixed result = Magnitude(a);
    uint64_t remainder = 0;
    for (std::size_t i = result.limbs.size(); i-- > 0;) {
        const uint64_t upper = (remainder << 32) | (result.limbs[i] >> 32);
        remainder = upper % divisor;
        const uint64_t lower = (remainder << 32) | (result.limbs[i] & 0xffffffff);
        remainder = lower % divisor;
        result.limbs[i] = ((upper / divisor) << 32) | (lower / divisor);
    }
    return With_sign(std::move(result), Is_negative(a));
}

// numerator/denominator for 0 <= numerator < denominator < 2^55, truncated: error below
// 1 ulp. Long division by 8 bits a step keeps the remainder below 2^63.
Fixed Ratio(uint64_t numerator, uint64_t denominator, std::size_t limb_count) {
    Fixed result = Zero(limb_count);
    uint64_t remainder = numerator;
    for (std::size_t i = limb_count - 1; i-- > 0;) {
        uint64_t limb = 0;
        for (int step = 0; step < 8; ++step) {
            remainder <<= 8;
            limb = (limb << 8) | (remainder / denominator);
            remainder %= denominator;
        }
        result.limbs[i] = limb;
    }
    return result;
}

// a with its lowest limbs dropped down to limb_count (truncation: error below 1 ulp).
Fixed Truncated(const Fixed& a, std::size_t limb_count) {
    return {std::vector<uint64_t>(a.limbs.end() - static_cast<std::ptrdiff_t>(limb_count), a.limbs.end())};
}

// a·2^-bits for a >= 0, truncated.
Fixed Shifted_right(const Fixed& a, int64_t bits) {
    Fixed result = Zero(a.limbs.size());
    const int64_t count = static_cast<int64_t>(a.limbs.size());
    const int64_t limb_shift = bits / 64;
    const int bit_shift = static_cast<int>(bits % 64);
    for (int64_t i = 0; i + limb_shift < count; ++i) {
        const std::size_t source = static_cast<std::size_t>(i + limb_shift);
        uint64_t limb = a.limbs[source] >> bit_shift;
        if (bit_shift != 0 && source + 1 < a.limbs.size()) limb |= a.limbs[source + 1] << (64 - bit_shift);
        result.limbs[static_cast<std::size_t>(i)] = limb;
    }
    return result;
}

// a·2^bits for a >= 0 and 0 <= bits < 64, exact while the result fits.
Fixed Shifted_left(const Fixed& a, int bits) {
    if (bits == 0) return a;
    Fixed result = a;
    for (std::size_t i = a.limbs.size(); i-- > 0;)
        result.limbs[i] = (a.limbs[i] << bits) | (i > 0 ? a.limbs[i - 1] >> (64 - bits) : 0);
    return result;
}

// The double x exactly, when its bits fall within the fractional limbs.
Fixed From_double(double x, std::size_t limb_count) {
    if (x == 0) return Zero(limb_count);
    const Odd_and_exponent parts = Odd_part(std::fabs(x));
    const int64_t fraction_bits = 64 * static_cast<int64_t>(limb_count - 1);
    const Fixed odd = Integer(static_cast<int64_t>(parts.odd), limb_count);
    const int64_t shift = fraction_bits + parts.exponent;  // the odd part's position in bits
    Fixed placed = Zero(limb_count);
    if (shift >= fraction_bits) {
        placed = Shifted_left(odd, static_cast<int>(shift - fraction_bits));
    } else {
        placed = Shifted_right(odd, fraction_bits - shift);
    }
    return With_sign(std::move(placed), x < 0);
}

// A rough double of a, enough to choose a reduction.
double Approximate(const Fixed& a) {
    const Fixed magnitude = Magnitude(a);
    const std::size_t count = magnitude.limbs.size();
    const double value = static_cast<double>(magnitude.limbs[count - 1]) +
                         static_cast<double>(magnitude.limbs[count - 2]) * 0x1p-64;
    return Is_negative(a) ? -value : value;
}

// a·2^exponent rounded to a double as Rounded_dyadic does, for a >= 0: its top 64 bits with
// a sticky bit for the rest.
double Rounded_fixed(const Fixed& a, int64_t exponent) {
    const int64_t fraction_bits = 64 * static_cast<int64_t>(a.limbs.size() - 1);
    std::size_t top = a.limbs.size();
    while (top > 0 && a.limbs[top - 1] == 0) --top;
    if (top == 0) return 0;
    const int leading = std::countl_zero(a.limbs[top - 1]);
    const int64_t lowest = 64 * static_cast<int64_t>(top) - leading - 64;  // bit index of the window's bit 0
    if (lowest <= 0) return Rounded_dyadic(a.limbs[0], exponent - fraction_bits);
    const Fixed window = Shifted_right(a, lowest);
    bool sticky = false;
    const std::size_t whole_limbs = static_cast<std::size_t>(lowest / 64);
    for (std::size_t i = 0; i < whole_limbs; ++i) sticky = sticky || a.limbs[i] != 0;
    const int partial_bits = static_cast<int>(lowest % 64);
    if (partial_bits != 0) sticky = sticky || (a.limbs[whole_limbs] & ((uint64_t{1} << partial_bits) - 1)) != 0;
    return Rounded_dyadic(window.limbs[0] | (sticky ? 1 : 0), exponent - fraction_bits + lowest);
}

// a as high + low, each rounded to nearest: |error| <= 2^-106·|a| + 2^-F.
Double_double To_double_double(const Fixed& a) {
    const bool negative = Is_negative(a);
    const Fixed magnitude = Magnitude(a);
    const double high = Rounded_fixed(magnitude, 0);
    const Fixed rest = Difference(magnitude, From_double(high, a.limbs.size()));
    const double low = Is_negative(rest) ? -Rounded_fixed(Negated(rest), 0) : Rounded_fixed(rest, 0);
    return negative ? Double_double{-high, -low} : Double_double{high, low};
}

// ---- log and exp in fixed point ----------------------------------------------------------
//
// Error bounds in ulps of the working precision, F fractional bits:
// - atanh(z) = z + z^3/3 + z^5/5 + ... for |z| <= 1/3, z within 1 ulp: z^2 is within
//   2|z| + 2 <= 2.7 ulps, each power z^(2k+1) within 2.7|z| + 1 + (its predecessor's error)/9
//   <= 2.2 ulps, each term within 2.2/3 + 1 <= 2.2 ulps; the series stops at the first power
//   that truncates to 0 (true value below 3.2 ulps, the rest of the series below 1.2 ulps),
//   after at most F/3.17 + 1 terms: atanh is within 2.2(F/3.17 + 2) + 1.2 <= 0.7F + 6 ulps,
//   and 2·atanh within 1.4F + 12.
// - log 2 = 2·atanh(1/3), worked out with one more limb and truncated: within 2 ulps.
// - log x = e·log 2 + 2·atanh((m - 1)/(m + 1)) for x = 2^e·m, 1/sqrt 2 <= m < sqrt 2: within
//   2|e| + 1.4F + 12 ulps.
// - exp r = 1 + r + r^2/2 + ... for |r| <= 0.35: each term r^j/j! is formed from the previous
//   one by a product and a quotient, within (0.35·(its predecessor's error) + 1)/j + 1 <= 2.1
//   ulps; at most F/1.5 + 2 terms: within 1.4F + 7 ulps, plus 1.42 times the error of r.

Fixed Atanh(const Fixed& z) {
    const Fixed square = Product(z, z);
    Fixed power = z;
    Fixed sum = z;
    for (uint64_t odd = 3;; odd += 2) {
        power = Product(power, square);
        if (Is_zero(power)) return sum;
        sum = Sum(sum, Quotient(power, odd));
    }
}

// 2·atanh(numerator/denominator), that is log((denominator + numerator)/(denominator - numerator)),
// for |numerator| < denominator/2 < 2^54.
Fixed Log_of_ratio(int64_t numerator, uint64_t denominator, std::size_t limb_count) {
    const uint64_t magnitude = numerator < 0 ? static_cast<uint64_t>(-numerator) : static_cast<uint64_t>(numerator);
    const Fixed z = With_sign(Ratio(magnitude, denominator, limb_count), numerator < 0);
    return Multiple(Atanh(z), 2);
}

Fixed Log_2(std::size_t limb_count) { return Truncated(Log_of_ratio(1, 3, limb_count + 1), limb_count); }

// log x for x > 0 finite, within 2|e| + 1.4F + 12 ulps (above).
Fixed Log(double x, const Fixed& log_2) {
    const std::size_t limb_count = log_2.limbs.size();
    const Odd_and_exponent parts = Odd_part(x);
    const int length = 64 - std::countl_zero(parts.odd);
    const uint64_t mantissa = parts.odd << (53 - length);  // in [2^52, 2^53)
    int exponent = parts.exponent - (53 - length) + 52;      // x = mantissa/2^52 · 2^exponent
    uint64_t one = uint64_t{1} << 52;
    if (mantissa > 6369051672525772) {  // above sqrt(2)·2^52: m = mantissa/2^53
        one <<= 1;
        ++exponent;
    }
    const Fixed log_m = Log_of_ratio(static_cast<int64_t>(mantissa) - static_cast<int64_t>(one), mantissa + one, limb_count);
    return Sum(Multiple(log_2, exponent), log_m);
}

// exp r for |r| <= 0.35, within 1.4F + 7 ulps of exp of the r given.
Fixed Exp(const Fixed& r) {
    const std::size_t limb_count = r.limbs.size();
    Fixed term = Integer(1, limb_count);
    Fixed sum = term;
    for (uint64_t j = 1;; ++j) {
        term = Quotient(Product(term, r), j);
        if (Is_zero(term)) return sum;
        sum = Sum(sum, term);
    }
}

// ---- The tables of the fast path ---------------------------------------------------------

// The reduction of log: m in [1, 2) is multiplied by r = R/4096 with
// R = round(4096/(1 + j/2048)), j = round(2048(m - 1)); the entry holds -log r, or -log 2r
// with the exponent raised by one where j > 1024, so that both ends (r = 1 and r = 1/2) hold 0.
constexpr int Log_steps = 2048;
constexpr int Log_entries = Log_steps + 1;
constexpr int Exp_entries = 1024;  // 2^(i/1024)

struct Tables {
    double r[Log_entries];
    Double_double minus_log_r[Log_entries];
    Double_double exp2[Exp_entries];
    Double_double log_2;       // high with 42 significant bits: e·high is exact for |e| < 2^11
    double log_2_by_1024[3];   // the first two with 32 significant bits: K·part is exact for |K| < 2^21
};

// x cut to its leading significant bits (x normal).
double Truncated_to_bits(double x, int bits) {
    return From_bits(Bits(x) & ~((uint64_t{1} << (53 - bits)) - 1));
}

int64_t Reduction_factor(int j) { return ((int64_t{1} << 24) + (Log_steps + j)) / (2 * (Log_steps + j)); }

Tables Make_tables() {
    constexpr std::size_t limb_count = 4;  // 192 fractional bits
    Tables tables{};
    const Fixed log_2 = Log_2(limb_count);
    // log(4096/R) for R from 4096 down, and log(R/2048) from 2048 up, by the steps
    // log((R + 1)/R) = 2·atanh(1/(2R + 1)); each step within 60 ulps (8 terms), so every
    // entry within 2^17 ulps, 2^-175, before its rounding to double-double.
    std::vector<Fixed> log_4096_over(4097, Zero(limb_count));
    for (int64_t factor = 4095; factor >= 2048; --factor)
        log_4096_over[static_cast<std::size_t>(factor)] =
            Sum(log_4096_over[static_cast<std::size_t>(factor + 1)], Log_of_ratio(1, static_cast<uint64_t>(2 * factor + 1), limb_count));
    std::vector<Fixed> log_over_2048(4097, Zero(limb_count));
    for (int64_t factor = 2049; factor <= 4096; ++factor)
        log_over_2048[static_cast<std::size_t>(factor)] =
            Sum(log_over_2048[static_cast<std::size_t>(factor - 1)], Log_of_ratio(1, static_cast<uint64_t>(2 * factor - 1), limb_count));
    for (int j = 0; j < Log_entries; ++j) {
        const int64_t factor = Reduction_factor(j);
        tables.r[j] = static_cast<double>(factor) * 0x1p-12;
        const std::size_t at = static_cast<std::size_t>(factor);
        tables.minus_log_r[j] = To_double_double(j > Log_steps / 2 ? Negated(log_over_2048[at]) : log_4096_over[at]);
    }
    const Fixed by_1024 = Shifted_right(log_2, 10);
    const Fixed step = Exp(by_1024);  // 2^(1/1024); the entries, by 1023 products, within 2^20 ulps
    Fixed power = Integer(1, limb_count);
    for (int i = 0; i < Exp_entries; ++i) {
        tables.exp2[i] = To_double_double(power);
        power = Product(power, step);
    }
    const Double_double log_2_parts = To_double_double(log_2);
    const double log_2_high = Truncated_to_bits(log_2_parts.high, 42);
    tables.log_2 = {log_2_high, To_double_double(Difference(log_2, From_double(log_2_high, limb_count))).high};
    const double first = Truncated_to_bits(To_double_double(by_1024).high, 32);
    const Fixed after_first = Difference(by_1024, From_double(first, limb_count));
    const double second = Truncated_to_bits(To_double_double(after_first).high, 32);
    const double third = To_double_double(Difference(after_first, From_double(second, limb_count))).high;
    tables.log_2_by_1024[0] = first;
    tables.log_2_by_1024[1] = second;
    tables.log_2_by_1024[2] = third;
    return tables;
}

const Tables& Power_tables() {
    static const Tables tables = Make_tables();
    return tables;
}

// ---- The fast path -----------------------------------------------------------------------

// log x in double-double, and the argument t of its series, for x > 0 finite; the error is
// below 2^-74.74|t| + 2^-90|log x|:
// - x = 2^e·m, m in [1, 2), R from the table: t = m·R/4096 - 1 is exact as a double
//   (|t| <= 0.75/2048 + 2^-25 < 2^-11.41, an integer below 2^53 times 2^-64), formed without
//   rounding from m's top 12 bits and the rest, each product exact;
// - log(1 + t) = t - t^2/2 + t^3(1/3 - t/4 + t^2/5 - t^3/6 + t^4/7) + O(t^8/8): the square
//   exact in double-double, the tail (below 2^-24.4|t|) in double within 5.3·2^-53 of itself,
//   2^-75|t|; its sum with the small terms rounded once, 2^-77.4|t|; the series cut within
//   2^-82.9|t|;
// - the table entries within 2^-106 of -log r, e·log 2 within 2^-94.5|e log 2|, the other
//   sums within 2^-93(|e log 2| + |log r|), and |e log 2| + |log r| <= 4.1|log x|.
// The result is normalised: |low| <= 2^-53|high|.
struct Reduced_log {
    Double_double value;
    double t;
};

Reduced_log Log_estimate(double x) {
    const Tables& tables = Power_tables();
    int exponent = 0;
    if (x < 0x1p-1022) {
        x *= 0x1p54;
        exponent = -54;
    }
    const uint64_t bits = Bits(x);
    exponent += static_cast<int>(bits >> 52) - 1023;
    const double m = From_bits((bits & Mantissa_mask) | (uint64_t{1023} << 52));
    const int j = static_cast<int>((((bits & Mantissa_mask) >> 40) + 1) >> 1);
    if (j > Log_steps / 2) ++exponent;
    const double r = tables.r[j];
    const double m_high = From_bits(Bits(m) & ~((uint64_t{1} << 41) - 1));
    const double t = (m_high * r - 1) + (m - m_high) * r;

    const Double_double square = Two_square(t);
    const double tail = t * square.high *
                        ((1.0 / 3 - t * 0.25) + square.high * ((0.2 - t * (1.0 / 6)) + square.high * (1.0 / 7)));
    const Double_double series = Fast_two_sum(t, -0.5 * square.high);

    const double e = exponent;
    const Double_double entry = tables.minus_log_r[j];
    const Double_double table_sum = Two_sum(e * tables.log_2.high, entry.high);
    // |e log 2 - log r| >= 2^-11.01 > |t| where it is not 0, and |tail + small| < 2^-24|t|.
    const Double_double sum = Fast_two_sum(table_sum.high, series.high);
    const double small =
        (series.low - 0.5 * square.low) + ((e * tables.log_2.low + entry.low) + (table_sum.low + sum.low));
    return {Fast_two_sum(sum.high, tail + small), t};
}

// y·log x in double-double, not normalised (|low| <= 2^-51.99|high|), and a bound on its
// error: the product of y and the high part exact, the rest within 2^-104|y log x|, so
// within |y t|·2^-74.74 + |y log x|·2^-89.9. Where |y log x| < 2^-900 the low halves may
// underflow; the error that adds is below 2^-1000, far inside the bound of Exp_estimate.
struct Power_logarithm {
    Double_double value;
    double error;
};

inline Power_logarithm Log_of_power(double x, double y) {
    const Reduced_log log_x = Log_estimate(x);
    Double_double product = Two_product(y, log_x.value.high);
    product.low += y * log_x.value.low;
    return {product, std::fabs(y * log_x.t) * 0x1.38p-75 + std::fabs(product.high) * 0x1p-89};
}

// exp v in double-double as (high + low)·2^scale for -708 <= v.high <= 709, where the result
// is normal, with relative error below 1.1·2^-75 plus (1 + 2^-40) times the error of v:
// - v = K·log(2)/1024 + h + l, K = round(1024 v.high/log 2), |K| < 2^20.1, log(2)/1024 in
//   three parts, the first two with 32 bits so that K times each is exact; v.high minus K
//   times the first is exact (both multiples of ulp(v.high), as |v.high| < 2^10, the
//   difference below 2^-11.5 and, where K is not 0, |v.high| >= 2^-12); h is the rest of
//   v.high rounded, its error kept in l by a two-sum: |h| < log(2)/2048·(1 + 2^-30) <
//   2^-11.528, and l (|l| < 2^-42.38, as |v.low| <= 2^-51.99|v.high|) within 2^-93;
// - exp(h + l) - 1 = h + h^2/2 + h^3(1/6 + h/24 + h^2/120) + l(1 + h + h^2/2) +
//   O(h^6/720 + |l h^3|/5.9 + l^2/2): h^2 rounded (2^-77.06 after the halving), the tail
//   (below 2^-37.1) within 2^-88, the terms of l within 2^-94, the sum of the terms beyond h
//   rounded (2^-77.05), the series cut within 2^-78.66 + 2^-79.4 + 2^-85.8;
// - 2^(K/1024) = 2^(K div 1024)·table entry T, within 2^-106 of T: T.high·h exact, T.high
//   times the terms beyond h rounded (2^-77.05), the terms below 2^-51 within 2^-100, and
//   their sum rounded (2^-77.05);
// so within 4·2^-77.05 + 2^-78.66 + 2^-79.4 + 2^-84 < 1.1·2^-75 of exp of the v given. The
// low part is not normalised: |low| < 2^-24|high|.
inline power_internals::Power_estimate Exp_estimate(const Power_logarithm& power) {
    const Double_double v = power.value;
    if (!(v.high >= -708 && v.high <= 709)) return {};
    const Tables& tables = Power_tables();
    const double k = (v.high * 0x1.71547652b82fep+10 + 0x1.8p52) - 0x1.8p52;  // 1024/log 2
    const double first = v.high - k * tables.log_2_by_1024[0];  // exact, see above
    const Double_double second = Two_sum(first, -k * tables.log_2_by_1024[1]);
    const double h = second.high;
    const double l = (second.low - k * tables.log_2_by_1024[2]) + v.low;
    const int steps = static_cast<int>(k);

    const double square = h * h;
    const double tail = h * square * ((1.0 / 6 + h * (1.0 / 24)) + square * (1.0 / 120));
    const double first_terms = h + 0.5 * square;
    const double shifted = l * (1 + first_terms);  // (exp l - 1)·exp h
    const double quadratic = 0.5 * square + (tail + shifted);

    const Double_double entry = tables.exp2[steps & (Exp_entries - 1)];
    const Double_double product = Two_product(entry.high, h);
    const Double_double result = Fast_two_sum(entry.high, product.high);
    const double small = (result.low + product.low) + (entry.low + entry.low * first_terms);
    const double low = entry.high * quadratic + small;
    return {result.high, low, 0x1.2p-75 + power.error * (1 + 0x1p-40), steps >> 10, true};
}

// Ziv's rounding test: every value within the bound of high + low rounds to the same double.
// The roundings of low ± margin (|low| < 2^-24|high|, so below 2^-76|high|) are covered by
// the margin's 2^-76|high| term, and those of the margin itself by the bound's slack (its
// constants lie more than 2^-50 above the proven values).
std::optional<double> Decided_rounding(const power_internals::Power_estimate& estimate) {
    if (!estimate.in_range) return std::nullopt;
    const double margin = (estimate.relative_error + 0x1p-76) * estimate.high;
    const double up = estimate.high + (estimate.low + margin);
    const double down = estimate.high + (estimate.low - margin);
    if (up != down) return std::nullopt;
    return Scaled(up, estimate.scale);
}

// x^y by the fast path, for x > 0 finite and not 1, y finite and not 0; nothing where
// the accurate path must decide. Squares, reciprocals and square roots are the IEEE
// operations, correctly rounded; a |y| of 2^63 or more puts |y log x| above 1024 (|log x| >=
// 2^-53), as does |v.high| beyond the two limits.
std::optional<double> Fast_power(double x, double y) {
    if (y == 2) return x * x;
    if (y == -1) return 1 / x;
    if (y == 0.5) return std::sqrt(x);
    if (std::fabs(y) >= 0x1p63) return (x > 1) == (y > 0) ? Infinity : 0;
    const Power_logarithm v = Log_of_power(x, y);
    if (v.value.high > 709.8) return Infinity;  // above log(2^1024)
    if (v.value.high < -745.2) return 0;        // below log(2^-1075)
    return Decided_rounding(Exp_estimate(v));
}

// ---- Exact and midpoint results ----------------------------------------------------------

// base^power for an odd base, when it stays below 2^63.
std::optional<uint64_t> Small_power(uint64_t base, uint64_t power) {
    uint64_t result = 1;
    for (uint64_t i = 0; i < power; ++i) {
        if (result > (uint64_t{1} << 63) / base) return std::nullopt;
        result *= base;
    }
    return result;
}

// The integer square root of an odd perfect square below 2^53, or nothing.
std::optional<uint64_t> Exact_square_root(uint64_t value) {
    const uint64_t root = static_cast<uint64_t>(std::sqrt(static_cast<double>(value)));
    if (root * root == value) return root;
    return std::nullopt;
}

// x^y rounded, where x^y is a dyadic rational with an odd part below 2^63: with x = a·2^b (a
// odd) and y = c·2^-f (c odd), x^y is rational only for f <= 0 (y an integer) or for a a
// perfect 2^f-th power w^(2^f) with 2^f dividing b; it is then w^c·2^(bc/2^f), dyadic for
// c >= 0 or w = 1. Every exact or midpoint result is among these (odd part below 2^54),
// for x > 0 finite and not 1, 0 < |y| < 2^63.
std::optional<double> Exact_power(double x, double y) {
    const Odd_and_exponent base = Odd_part(x);
    const Odd_and_exponent power = Odd_part(std::fabs(y));
    uint64_t root = base.odd;
    int64_t base_exponent = base.exponent;
    int64_t c = 0;
    if (power.exponent >= 0) {
        const int64_t magnitude = static_cast<int64_t>(power.odd << power.exponent);  // |y| < 2^63
        c = y < 0 ? -magnitude : magnitude;
    } else {
        c = static_cast<int64_t>(power.odd) * (y < 0 ? -1 : 1);
        const int f = -power.exponent;
        if (f > 11) return std::nullopt;  // |b| < 2^11, and w^(2^f) > 2^53 for w > 1
        if (base_exponent % (int64_t{1} << f) != 0) return std::nullopt;
        base_exponent /= int64_t{1} << f;
        for (int i = 0; i < f; ++i) {
            const std::optional<uint64_t> next = Exact_square_root(root);
            if (!next) return std::nullopt;
            root = *next;
        }
    }
    if (root == 1) {
        const double scale = static_cast<double>(base_exponent) * static_cast<double>(c);
        if (scale > 2100) return Infinity;
        if (scale < -2200) return 0;
        return Rounded_dyadic(1, base_exponent * c);
    }
    if (c < 0) return std::nullopt;
    const std::optional<uint64_t> odd = Small_power(root, static_cast<uint64_t>(c));
    if (!odd) return std::nullopt;
    return Rounded_dyadic(*odd, base_exponent * c);  // c < 40 here
}

// ---- The accurate path -------------------------------------------------------------------

// x^y by Ziv's strategy in fixed point, for x > 0 finite and not 1, 0 < |y| < 2^63 and
// |y log x| < 746, x^y neither exact nor a midpoint. With y = Y·2^q (Y < 2^53), the error
// bounds above give, in ulps of F fractional bits:
//   log x within 2|e| + 1.4F + 12, so v = y log x within 2^(q+53)(2|e| + 1.4F + 12) + 1;
//   r = v - k log 2 (|k| <= 1077) within that plus 2|k|; E = exp r within 1.4F + 7 + 1.42
//   times the error of r.
// x^y = 2^k·E, and the rounding is decided when E minus and plus its bound round alike.
double Accurate_power(double x, double y) {
    const Odd_and_exponent power = Odd_part(std::fabs(y));
    const int length = 64 - std::countl_zero(power.odd);
    const int exponent_of_y = power.exponent + length;  // |y| < 2^exponent_of_y
    for (std::size_t limb_count = 4;; limb_count *= 2) {
        const int64_t fraction_bits = 64 * static_cast<int64_t>(limb_count - 1);
        const Fixed log_2 = Log_2(limb_count);
        const Fixed log_x = Log(x, log_2);
        const Odd_and_exponent base = Odd_part(x);
        const int base_length = 64 - std::countl_zero(base.odd);
        const double binary_exponent = base.exponent + base_length;  // bounds |e| + 1

        Fixed extended = Magnitude(log_x);
        extended.limbs.push_back(0);
        extended = Multiple(extended, static_cast<int64_t>(power.odd));
        extended = power.exponent >= 0 ? Shifted_left(extended, power.exponent) : Shifted_right(extended, -power.exponent);
        extended.limbs.pop_back();
        const Fixed v = With_sign(std::move(extended), Is_negative(log_x) != (y < 0));

        const double k = std::floor(Approximate(v) * 1.4426950408889634 + 0.5);
        const Fixed r = Difference(v, Multiple(log_2, static_cast<int64_t>(k)));
        const Fixed e = Exp(r);

        const double f = static_cast<double>(fraction_bits);
        const double log_error = 2 * (std::fabs(binary_exponent) + 1) + 1.4 * f + 12;
        const double v_error = std::ldexp(log_error, exponent_of_y) + 1;
        const double error = (1.4 * f + 7 + 1.42 * (v_error + 2 * std::fabs(k))) * 1.001;
        const int error_bits = std::ilogb(error) + 1;  // error < 2^error_bits ulps
        if (error_bits > fraction_bits - 64) continue;
        Fixed margin = Zero(limb_count);
        margin.limbs[static_cast<std::size_t>(error_bits / 64)] = uint64_t{1} << (error_bits % 64);
        const int64_t scale = static_cast<int64_t>(k);
        const double low = Rounded_fixed(Difference(e, margin), scale);
        const double high = Rounded_fixed(Sum(e, margin), scale);
        if (low == high) return low;
    }
}

// x^y for x > 0 finite and not 1, y finite and not 0.
double Positive_power(double x, double y) {
    if (const std::optional<double> fast = Fast_power(x, y)) return *fast;
    if (const std::optional<double> exact = Exact_power(x, y)) return *exact;
    return Accurate_power(x, y);
}

// The results that C99 Annex F gives outright: y = 0 or x = 1 (even with NaN), NaN, y = 1,
// infinite y, zero or infinite x, negative x with a non-integer y.
std::optional<double> Special_power(double x, double y) {
    if (y == 0 || x == 1) return 1;
    if (std::isnan(x) || std::isnan(y)) return std::numeric_limits<double>::quiet_NaN();
    if (y == 1) return x;
    if (std::isinf(y)) {
        const double magnitude = std::fabs(x);
        if (magnitude == 1) return 1;
        return (magnitude < 1) == (y < 0) ? Infinity : 0;
    }
    const Parity parity = Integer_parity(y);
    const bool odd_negative_base = parity == Parity::odd && std::signbit(x);
    if (x == 0 || std::isinf(x)) {
        const bool large = (x == 0) == (y < 0);
        const double magnitude = large ? Infinity : 0;
        return odd_negative_base ? -magnitude : magnitude;
    }
    if (x < 0 && parity == Parity::not_integer) return std::numeric_limits<double>::quiet_NaN();
    if (x == -1) return parity == Parity::odd ? -1 : 1;
    return std::nullopt;
}

}  // namespace

double Correctly_rounded_pow(double base, double exponent) {
    // The common case first: a positive finite base and an exponent that is neither 0 nor
    // infinite nor NaN.
    if (base > 0 && base < Infinity && base != 1 && std::fabs(exponent) < 0x1p63 && exponent != 0)
        return Positive_power(base, exponent);
    if (const std::optional<double> special = Special_power(base, exponent)) return *special;
    const double result = Positive_power(std::fabs(base), exponent);
    return base < 0 && Integer_parity(exponent) == Parity::odd ? -result : result;
}

namespace power_internals {

Power_estimate Fast_path_estimate(double base, double exponent) {
    return Exp_estimate(Log_of_power(base, exponent));
}

bool Fast_path_decides(double base, double exponent) {
    if (Special_power(base, exponent)) return true;
    return Fast_power(std::fabs(base), exponent).has_value();
}

}  // namespace power_internals

}  // namespace fendrel
