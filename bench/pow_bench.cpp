// What a call of Correctly_rounded_pow costs against the C library's std::pow, on the
// engine's powers: bases 1 + r/f (r from 0 to 15 % a year, f = 1, 2, 4, 12 payments a year),
// exponents whole from -360 to 0 and fractional. Thread CPU time per call, the two timed in
// interleaved rounds, the ratio of their medians; how often the accurate path is taken, and
// what a call that takes it costs.
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "math/power.h"
#include "timing.h"

namespace {

using namespace fendrel::bench;

constexpr int Inputs = 100000;
constexpr int Rounds = 15;
constexpr int Path_sample = 10000000;

struct Pair {
    double base, exponent;
};

double Uniform(std::mt19937_64& random, double low, double high) {
    return low + (high - low) * static_cast<double>(random() >> 11) * 0x1p-53;
}

double Engine_base(std::mt19937_64& random) {
    static constexpr double frequencies[] = {1, 2, 4, 12};
    return 1 + Uniform(random, 0, 0.15) / frequencies[random() % 4];
}

// Whole exponents from -360 to 0, as discount factors over whole periods take them.
std::vector<Pair> Whole_exponents(std::mt19937_64& random, int count) {
    std::vector<Pair> pairs;
    for (int i = 0; i < count; ++i)
        pairs.push_back({Engine_base(random), -static_cast<double>(random() % 361)});
    return pairs;
}

// Fractional exponents: a broken period (a year fraction in single precision, widened) over
// the same range.
std::vector<Pair> Fractional_exponents(std::mt19937_64& random, int count) {
    std::vector<Pair> pairs;
    for (int i = 0; i < count; ++i)
        pairs.push_back({Engine_base(random), static_cast<double>(static_cast<float>(-Uniform(random, 0, 360)))});
    return pairs;
}

template <class Pow>
double Seconds_per_call(const std::vector<Pair>& pairs, Pow pow) {
    double sum = 0;
    const double start = Thread_cpu_seconds();
    for (const Pair& p : pairs) sum += pow(p.base, p.exponent);
    const double seconds = Thread_cpu_seconds() - start;
    checksum = checksum + sum;
    return seconds / static_cast<double>(pairs.size());
}

// Median nanoseconds a call of each, over rounds that alternate which goes first.
void Time_side_by_side(const char* name, const std::vector<Pair>& pairs) {
    const auto ours = [](double x, double y) { return fendrel::Correctly_rounded_pow(x, y); };
    const auto library = [](double x, double y) { return std::pow(x, y); };
    std::vector<double> ours_seconds, library_seconds;
    for (int round = 0; round < Rounds; ++round) {
        if (round % 2 == 0) {
            ours_seconds.push_back(Seconds_per_call(pairs, ours));
            library_seconds.push_back(Seconds_per_call(pairs, library));
        } else {
            library_seconds.push_back(Seconds_per_call(pairs, library));
            ours_seconds.push_back(Seconds_per_call(pairs, ours));
        }
    }
    const double ours_median = Median(ours_seconds), library_median = Median(library_seconds);
    std::printf("  %-34s %7.1f ns  std::pow %6.1f ns  ratio %.2f\n", name, ours_median * 1e9, library_median * 1e9,
                ours_median / library_median);
}

// One in how many calls of a sample takes the accurate path, and the inputs that do.
std::vector<Pair> Accurate_path_inputs(const char* name, const std::vector<Pair>& sample) {
    std::vector<Pair> taken;
    for (const Pair& p : sample)
        if (!fendrel::power_internals::Fast_path_decides(p.base, p.exponent)) taken.push_back(p);
    if (taken.empty()) {
        std::printf("  %-34s none of %zu calls takes the accurate path\n", name, sample.size());
    } else {
        std::printf("  %-34s %zu of %zu calls (1 in %.0f) take the accurate path\n", name, taken.size(), sample.size(),
                    static_cast<double>(sample.size()) / static_cast<double>(taken.size()));
    }
    return taken;
}

}  // namespace

int main() {
    std::mt19937_64 random(20261217);
    fendrel::Correctly_rounded_pow(1.05, -10);  // the tables, once
    const std::vector<Pair> whole = Whole_exponents(random, Inputs);
    const std::vector<Pair> fractional = Fractional_exponents(random, Inputs);
    std::printf("Correctly_rounded_pow against std::pow, thread CPU time per call, medians of %d interleaved rounds of "
                "%d calls\n",
                Rounds, Inputs);
    Time_side_by_side("bases 1 + r/f, whole exponents", whole);
    Time_side_by_side("bases 1 + r/f, fractional exponents", fractional);

    std::printf("The accurate path, on %d calls of each kind\n", Path_sample);
    std::vector<Pair> taken = Accurate_path_inputs("whole exponents", Whole_exponents(random, Path_sample));
    const std::vector<Pair> fractional_taken =
        Accurate_path_inputs("fractional exponents", Fractional_exponents(random, Path_sample));
    taken.insert(taken.end(), fractional_taken.begin(), fractional_taken.end());
    if (!taken.empty()) {
        std::vector<double> seconds;
        for (int round = 0; round < Rounds; ++round)
            seconds.push_back(Seconds_per_call(taken, [](double x, double y) { return fendrel::Correctly_rounded_pow(x, y); }));
        std::printf("  a call that takes it: %.1f us (median of %d rounds over those %zu inputs)\n",
                    Median(seconds) * 1e6, Rounds, taken.size());
    }
    return 0;
}
