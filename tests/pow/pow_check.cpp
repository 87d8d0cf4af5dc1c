// Correctly_rounded_pow against MPFR's mpfr_pow, bit for bit: MPFR rounds to nearest at 53
// bits in the double exponent range and then onto the subnormal grid (mpfr_subnormalize), so
// its answer is the correctly rounded double. The inputs: random ones over the engine's
// domain and over the whole double range, inputs near rounding boundaries found by search,
// exact and midpoint results, and the special cases. Also checked: that the fast path's
// estimate lies within its proven error bound, against MPFR at 256 bits.
//
//   pow_check COUNT SEED THREADS
//
// Prints what it checked; exits 1 with the failing inputs as hex floats on any difference.
#include <mpfr.h>

#include <algorithm>
#include <atomic>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "math/power.h"

namespace {

using fendrel::Correctly_rounded_pow;
using fendrel::power_internals::Fast_path_decides;
using fendrel::power_internals::Fast_path_estimate;

constexpr double Infinity = std::numeric_limits<double>::infinity();
constexpr std::size_t Failures_shown = 20;

// ---- The reference ------------------------------------------------------------------------

// MPFR's numbers of one thread, in the double's exponent range (2^-1074 is 0.5·2^-1073).
struct Reference {
    mpfr_t base, exponent, result, exact, estimate;

    Reference() {
        mpfr_set_emin(-1073);
        mpfr_set_emax(1024);
        mpfr_inits2(53, base, exponent, result, static_cast<mpfr_ptr>(nullptr));
        mpfr_inits2(256, exact, estimate, static_cast<mpfr_ptr>(nullptr));
    }
    // The thread's caches of constants go too, which LeakSanitizer would report.
    ~Reference() {
        mpfr_clears(base, exponent, result, exact, estimate, static_cast<mpfr_ptr>(nullptr));
        mpfr_free_cache();
    }
    Reference(const Reference&) = delete;
    Reference& operator=(const Reference&) = delete;

    double Pow(double x, double y) {
        mpfr_set_d(base, x, MPFR_RNDN);
        mpfr_set_d(exponent, y, MPFR_RNDN);
        int rounding = mpfr_pow(result, base, exponent, MPFR_RNDN);
        rounding = mpfr_check_range(result, rounding, MPFR_RNDN);
        mpfr_subnormalize(result, rounding, MPFR_RNDN);
        return mpfr_get_d(result, MPFR_RNDN);
    }

    // |estimate - x^y| / |x^y| divided by the estimate's bound, for an estimate in range.
    double Share_of_bound(double x, double y) {
        const fendrel::power_internals::Power_estimate e = Fast_path_estimate(x, y);
        if (!e.in_range) return 0;
        mpfr_set_d(base, x, MPFR_RNDN);
        mpfr_set_d(exponent, y, MPFR_RNDN);
        mpfr_pow(exact, base, exponent, MPFR_RNDN);
        mpfr_set_d(estimate, e.high, MPFR_RNDN);
        mpfr_add_d(estimate, estimate, e.low, MPFR_RNDN);
        mpfr_mul_2si(estimate, estimate, e.scale, MPFR_RNDN);
        mpfr_sub(estimate, estimate, exact, MPFR_RNDN);
        mpfr_div(estimate, estimate, exact, MPFR_RNDN);
        return std::fabs(mpfr_get_d(estimate, MPFR_RNDN)) / e.relative_error;
    }
};

// ---- What the threads share ----------------------------------------------------------------

enum Category { Engine_domain, Whole_range, Near_boundaries, Exact_and_midpoint, Special, Category_count };
constexpr const char* Category_names[Category_count] = {"engine domain", "whole double range", "near rounding boundaries",
                                                        "exact and midpoint", "special cases"};

struct Tally {
    std::atomic<std::uint64_t> checked[Category_count] = {};
    std::atomic<std::uint64_t> undecided{0};       // inputs the fast path left to the accurate path
    std::atomic<std::uint64_t> bound_checks{0};
    std::atomic<std::uint64_t> failures{0};
    std::mutex mutex;
    double largest_share_of_bound = 0;
    std::vector<std::string> shown;
};

std::string Hex(double x) {
    char text[64];
    std::snprintf(text, sizeof text, "%a", x);
    return text;
}

bool Same(double a, double b) {
    return (std::isnan(a) && std::isnan(b)) || std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

void Check(Reference& reference, Tally& tally, Category category, double x, double y) {
    const double ours = Correctly_rounded_pow(x, y);
    const double expected = reference.Pow(x, y);
    tally.checked[category].fetch_add(1, std::memory_order_relaxed);
    if (Same(ours, expected)) return;
    tally.failures.fetch_add(1);
    const std::lock_guard lock(tally.mutex);
    if (tally.shown.size() < Failures_shown)
        tally.shown.push_back(std::string(Category_names[category]) + ": pow(" + Hex(x) + ", " + Hex(y) + ") = " +
                              Hex(ours) + ", MPFR " + Hex(expected));
}

void Check_bound(Reference& reference, Tally& tally, double x, double y) {
    const double share = reference.Share_of_bound(x, y);
    tally.bound_checks.fetch_add(1, std::memory_order_relaxed);
    const std::lock_guard lock(tally.mutex);
    tally.largest_share_of_bound = std::max(tally.largest_share_of_bound, share);
    if (share > 1 && tally.shown.size() < Failures_shown)
        tally.shown.push_back("fast-path bound exceeded " + std::to_string(share) + " times: pow(" + Hex(x) + ", " +
                              Hex(y) + ")");
    if (share > 1) tally.failures.fetch_add(1);
}

// ---- Inputs ---------------------------------------------------------------------------------

using Random = std::mt19937_64;

double Uniform(Random& random, double low, double high) {
    return low + (high - low) * static_cast<double>(random() >> 11) * 0x1p-53;
}

// A base 1 + r/f as the engine forms it (r up to 15 % a year, f payments a year), or any base
// from 0.5 to 3; an exponent whole from -400 to 400, a single-precision value widened, a
// number of periods over f, or any value from -400 to 400.
void Engine_input(Random& random, double& x, double& y) {
    static constexpr double frequencies[] = {1, 2, 4, 12};
    const double f = frequencies[random() % 4];
    x = random() % 4 == 0 ? Uniform(random, 0.5, 3) : 1 + Uniform(random, 0, 0.15) / f;
    switch (random() % 4) {
        case 0: y = std::round(Uniform(random, -400, 400)); break;
        case 1: y = static_cast<double>(static_cast<float>(Uniform(random, -400, 400))); break;
        case 2: y = -std::round(Uniform(random, 0, 400)) / f; break;
        default: y = Uniform(random, -400, 400); break;
    }
}

double Random_double(Random& random) {
    double x = 0;
    do x = std::bit_cast<double>(random());
    while (!std::isfinite(x));
    return x;
}

// Any finite base and exponent; half of them with the exponent drawn so that |x^y| spans the
// whole range of doubles, subnormals included, and a tenth of those with a negative base and
// an integer exponent.
void Whole_range_input(Random& random, double& x, double& y) {
    x = Random_double(random);
    if (random() % 2 == 0) {
        y = Random_double(random);
        return;
    }
    x = std::fabs(x);
    const double log2_x = std::log2(x);
    if (log2_x == 0) {
        y = Random_double(random);
        return;
    }
    y = Uniform(random, -1100, 1100) / log2_x;
    if (random() % 10 == 0) {
        y = std::round(y);
        x = -x;
    }
}

// How far high + low (rounded to the double d) lies from the nearest midpoint, in ulps of d.
double Distance_to_midpoint(double high, double low) {
    const double rounded = high + low;
    const double offset = (high - rounded) + low;  // within half an ulp of rounded
    const double ulp = std::nextafter(rounded, Infinity) - rounded;
    return 0.5 - std::fabs(offset) / ulp;
}

// A base from 0.5 to 3 and an exponent that puts |y log x| between 100 and 700, whole for
// half of them: the fast path's bound grows with |y log x|, and about one such input in
// 2^14 is left to the accurate path.
void Hard_input(Random& random, double& x, double& y) {
    do x = Uniform(random, 0.5, 3);
    while (std::fabs(std::log(x)) < 0.01);
    y = Uniform(random, 100, 700) / std::log(x) * (random() % 2 ? 1 : -1);
    if (random() % 2) y = std::round(y);
}

// A search for an input that the fast path leaves undecided, up to 2^17 tries.
void Check_undecided(Reference& reference, Tally& tally, Random& random) {
    for (int attempt = 0; attempt < (1 << 17); ++attempt) {
        double x = 0, y = 0;
        Hard_input(random, x, y);
        if (Fast_path_decides(x, y)) continue;
        tally.undecided.fetch_add(1, std::memory_order_relaxed);
        Check(reference, tally, Near_boundaries, x, y);
        return;
    }
}

// ---- Exact and midpoint results ---------------------------------------------------------------

struct Pair {
    double x, y;
};

// Integer powers of small odd numbers (exact or midpoints at every size up to 2^64, with and
// without a power of two beside them, and negative), squares and higher powers with the
// dyadic exponents that undo them, powers of two with dyadic exponents, (1 + 2^-k)^n, and
// midpoints in the subnormal range.
std::vector<Pair> Exact_and_midpoint_inputs() {
    std::vector<Pair> pairs;
    for (std::uint64_t odd = 3; odd < (std::uint64_t{1} << 22); odd = odd < 1000 ? odd + 2 : odd * 3 / 2 | 1) {
        long double power = 1;
        for (int n = 1; n <= 60 && power < 0x1p70L; ++n) {
            power *= static_cast<long double>(odd);
            for (const int shift : {0, -7, 40, -300}) {
                const double x = std::ldexp(static_cast<double>(odd), shift);
                pairs.push_back({x, static_cast<double>(n)});
                pairs.push_back({-x, static_cast<double>(n)});
                pairs.push_back({x, -static_cast<double>(n)});
            }
        }
    }
    // (2^18 - 1)^3 and its neighbours have 54 bits: midpoints.
    for (std::uint64_t odd = (1 << 18) - 99; odd < (1 << 18); odd += 2) pairs.push_back({static_cast<double>(odd), 3});
    for (std::uint64_t root = 1; root < (std::uint64_t{1} << 26); root = root < 200 ? root + 1 : root * 5 / 4 + 1) {
        for (const int shift : {0, -2, 10, -1000, 1000}) {
            const double square = std::ldexp(static_cast<double>(root * root), shift);
            for (const double y : {0.5, 1.5, 2.5, -0.5, -1.5, 0.25, 0.75, 1.25, 0.125, 3.5, 5.5, 7.5})
                pairs.push_back({square, y});
        }
        if (root * root * root < (std::uint64_t{1} << 53))
            for (const double y : {1.0 / 3, 2.0 / 3}) pairs.push_back({static_cast<double>(root * root * root), y});
    }
    for (int k = -1074; k <= 1023; ++k) {
        const double x = std::ldexp(1.0, k);
        for (const double y : {0.5, 1.5, 0.25, -0.75, 0.125, 1.0 / 1024, 3.0, -1.0 / 3, 0.1})
            pairs.push_back({x, y});
    }
    for (int f = 1; f <= 8; ++f)
        for (int multiple = -1074 / (1 << f); multiple * (1 << f) <= 1023; ++multiple)
            for (const int c : {1, 3, -1, 5, -7, 2047})
                pairs.push_back({std::ldexp(1.0, multiple * (1 << f)), std::ldexp(static_cast<double>(c), -f)});
    for (int k = 1; k <= 52; ++k)
        for (int n = 2; n <= 12; ++n) {
            pairs.push_back({1 + std::ldexp(1.0, -k), static_cast<double>(n)});
            pairs.push_back({1 - std::ldexp(1.0, -k - 1), static_cast<double>(n)});
            pairs.push_back({std::pow(1 + std::ldexp(1.0, -k), 2), 0.5});
        }
    // Subnormal midpoints and ties with 0: 3^k·2^-e near 2^-1074.
    for (int e = 1060; e <= 1090; ++e)
        for (int n = 1; n <= 5; ++n) {
            const double x = std::ldexp(3.0, -e / n);
            pairs.push_back({x, static_cast<double>(n)});
            pairs.push_back({std::ldexp(1.0, -e / n), static_cast<double>(n)});
        }
    return pairs;
}

std::vector<Pair> Special_inputs() {
    const double values[] = {0.0,
                             -0.0,
                             Infinity,
                             -Infinity,
                             std::numeric_limits<double>::quiet_NaN(),
                             1,
                             -1,
                             0.5,
                             -0.5,
                             2,
                             -2,
                             3,
                             -3,
                             1.5,
                             -1.5,
                             0x1p52 + 1,
                             -(0x1p52 + 1),
                             0x1p53,
                             -0x1p53,
                             0x1p53 + 2,
                             0x1p63,
                             -0x1p63,
                             0x1p64,
                             1e300,
                             -1e300,
                             std::numeric_limits<double>::max(),
                             -std::numeric_limits<double>::max(),
                             std::numeric_limits<double>::min(),
                             -std::numeric_limits<double>::min(),
                             std::numeric_limits<double>::denorm_min(),
                             -std::numeric_limits<double>::denorm_min(),
                             1 + 0x1p-52,
                             1 - 0x1p-53,
                             -(1 + 0x1p-52),
                             -(1 - 0x1p-53),
                             1023,
                             1024,
                             -1074,
                             -1075,
                             0.1};
    std::vector<Pair> pairs;
    for (const double x : values)
        for (const double y : values) pairs.push_back({x, y});
    return pairs;
}

// The special cases of C99 Annex F that the C library's pow gives exactly, signs included:
// also checked against std::pow.
void Check_against_c_library(Tally& tally, const std::vector<Pair>& pairs) {
    for (const Pair& p : pairs) {
        const double ours = Correctly_rounded_pow(p.x, p.y);
        const bool outright = ours == 0 || std::isinf(ours) || std::isnan(ours) || ours == 1 || ours == -1;
        if (!outright || Same(ours, std::pow(p.x, p.y))) continue;
        tally.failures.fetch_add(1);
        const std::lock_guard lock(tally.mutex);
        if (tally.shown.size() < Failures_shown)
            tally.shown.push_back("special case: pow(" + Hex(p.x) + ", " + Hex(p.y) + ") = " + Hex(ours) + ", C library " +
                                  Hex(std::pow(p.x, p.y)));
    }
}

// ---- The run --------------------------------------------------------------------------------

struct Plan {
    std::uint64_t count;
    std::uint64_t seed;
    unsigned threads;
};

// Each thread takes its share of every category, with its own generator from the seed.
void Run_thread(const Plan& plan, unsigned index, const std::vector<Pair>& fixed_inputs, Tally& tally) {
    Reference reference;
    Random random(plan.seed * 1000003 + index);
    const std::uint64_t share = plan.count / plan.threads + (index < plan.count % plan.threads ? 1 : 0);
    // Of each 16 inputs: 7 over the engine's domain, 6 over the whole range, 3 near rounding
    // boundaries; the fast path's bound is checked on every 64th input of the first two, and
    // every 4096th input adds one that the fast path leaves undecided.
    for (std::uint64_t i = 0; i < share; ++i) {
        double x = 0, y = 0;
        const std::uint64_t slot = i % 16;
        if (slot < 7) {
            Engine_input(random, x, y);
            Check(reference, tally, Engine_domain, x, y);
        } else if (slot < 13) {
            Whole_range_input(random, x, y);
            Check(reference, tally, Whole_range, x, y);
        } else {
            // An engine input whose fast estimate lies within 2^-6 ulp of a midpoint, or the
            // last of 256 tries.
            for (int attempt = 0; attempt < 256; ++attempt) {
                Engine_input(random, x, y);
                const fendrel::power_internals::Power_estimate e = Fast_path_estimate(x, y);
                if (e.in_range && Distance_to_midpoint(e.high, e.low) < 0x1p-6) break;
            }
            Check(reference, tally, Near_boundaries, x, y);
        }
        if (i % 4096 == 0) Check_undecided(reference, tally, random);
        if (slot < 13 && i % 64 == 0 && x > 0 && x != 1 && std::isfinite(x) && std::isfinite(y) && y != 0 &&
            std::fabs(y) < 0x1p63)
            Check_bound(reference, tally, x, y);
    }
    for (std::size_t i = index; i < fixed_inputs.size(); i += plan.threads) {
        const Pair& p = fixed_inputs[i];
        Check(reference, tally, std::isfinite(p.x) && std::isfinite(p.y) && p.x != 0 && p.y != 0 ? Exact_and_midpoint : Special,
              p.x, p.y);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: pow_check COUNT SEED THREADS\n");
        return 2;
    }
    const Plan plan{std::strtoull(argv[1], nullptr, 10), std::strtoull(argv[2], nullptr, 10),
                    static_cast<unsigned>(std::max(1L, std::strtol(argv[3], nullptr, 10)))};
    if (!mpfr_buildopt_tls_p() && plan.threads > 1) {
        std::fprintf(stderr, "pow_check: this MPFR is not thread-safe; run with 1 thread\n");
        return 2;
    }
    std::vector<Pair> fixed_inputs = Exact_and_midpoint_inputs();
    const std::vector<Pair> special = Special_inputs();
    fixed_inputs.insert(fixed_inputs.end(), special.begin(), special.end());

    Tally tally;
    Check_against_c_library(tally, special);
    std::vector<std::thread> threads;
    for (unsigned index = 0; index < plan.threads; ++index)
        threads.emplace_back(Run_thread, std::cref(plan), index, std::cref(fixed_inputs), std::ref(tally));
    for (std::thread& thread : threads) thread.join();

    std::uint64_t total = 0;
    for (const auto& checked : tally.checked) total += checked;
    std::printf("pow_check: %" PRIu64 " inputs against MPFR (seed %" PRIu64 ", %u threads)\n", total, plan.seed,
                plan.threads);
    for (int category = 0; category < Category_count; ++category)
        std::printf("  %-26s %" PRIu64 "\n", Category_names[category], tally.checked[category].load());
    std::printf("  of those near rounding boundaries, %" PRIu64 " left to the accurate path by the fast one\n",
                tally.undecided.load());
    std::printf("  fast-path error bound checked at 256 bits on %" PRIu64 " inputs: largest error %.3g of the bound\n",
                tally.bound_checks.load(), tally.largest_share_of_bound);
    if (tally.failures == 0) {
        std::printf("  every result equals MPFR's, bit for bit\n");
        return 0;
    }
    std::printf("%" PRIu64 " failures, the first ones:\n", tally.failures.load());
    for (const std::string& line : tally.shown) std::printf("  %s\n", line.c_str());
    return 1;
}
