// Cashflow against QuantLib on a fixed set of bullet bonds (1 to 30 years, 1, 2 or 4
// coupons a year, 30E/360, no business-day adjustment): the table alone, then the table
// with the annual yield from a clean price, the Macaulay and modified durations and the
// convexity. Each benchmark iteration handles one bond of the set, so the times are per
// bond; the ratios of the matching pairs are printed at the end.
#include <benchmark/benchmark.h>

#include <ql/instruments/bonds/fixedratebond.hpp>
#include <ql/pricingengines/bond/bondfunctions.hpp>
#include <ql/time/calendars/nullcalendar.hpp>
#include <ql/time/daycounters/thirty360.hpp>
#include <ql/time/schedule.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "cashflow/cashflow.h"

using namespace fendrel;

namespace {

namespace ql = QuantLib;

constexpr int Bond_count = 3000;

struct Bond {
    double settlement, maturity;
    int16_t cpy;
    double rate, clean_price;
};

int Draw(std::mt19937& random, int low, int high) {
    return low + static_cast<int>(random() % static_cast<uint32_t>(high - low + 1));
}

std::vector<Bond> Generate_bonds() {
    std::mt19937 random(19991231);
    const int16_t frequencies[] = {1, 2, 4};
    std::vector<Bond> bonds;
    for (int i = 0; i < Bond_count; ++i) {
        Bond b{};
        b.settlement = Make_date(Draw(random, 2000, 2030), Draw(random, 1, 12), Draw(random, 1, 28));
        const Civil_date s = Civil_from_serial(b.settlement);
        b.maturity = Make_date(s.year + Draw(random, 1, 30), Draw(random, 1, 12), Draw(random, 1, 28));
        b.cpy = frequencies[Draw(random, 0, 2)];
        b.rate = Draw(random, 50, 1000) / 100.0;
        b.clean_price = Draw(random, 8500, 11500) / 100.0;
        bonds.push_back(b);
    }
    return bonds;
}

const std::vector<Bond>& Bonds() {
    static const std::vector<Bond> bonds = Generate_bonds();
    return bonds;
}

// --- fendrel ------------------------------------------------------------------------

Variant Request(double clean_price) {
    // Driving type 7 (clean price); return types 0 (annual yield), 9 (Macaulay duration),
    // 10 (modified duration, annual) and 14 (convexity, annual).
    const double cells[] = {clean_price, 7, 0, 0, 9, 10, 14};
    Variant_array row({{1, 1}, {1, 7}});
    for (int32_t c = 1; c <= 7; ++c) row.at({1, c}) = Variant::R8(cells[c - 1]);
    row.at({1, 3}) = Variant::Bool(false);
    return Variant::Array(row);
}

Variant Cashflow(const Bond& b, Variant drate) {
    Cashflow_arguments bond;
    bond.settlement = Variant::Date(b.settlement);
    bond.maturity = Variant::Date(b.maturity);
    bond.btype = Variant::I2(1);
    bond.fst_rate = Variant::R8(b.rate);
    bond.cpy = Variant::I2(b.cpy);
    bond.drate = std::move(drate);
    return FuncLib::Cashflow(bond);
}

// --- QuantLib -----------------------------------------------------------------------

ql::Date To_ql(double serial) {
    const Civil_date c = Civil_from_serial(serial);
    return ql::Date(static_cast<ql::Day>(c.day), static_cast<ql::Month>(c.month), static_cast<ql::Year>(c.year));
}

ql::FixedRateBond Peer_bond(const Bond& b) {
    const ql::Date settlement = To_ql(b.settlement);
    const ql::Schedule schedule(settlement - ql::Period(1, ql::Years), To_ql(b.maturity),
                                ql::Period(static_cast<ql::Frequency>(b.cpy)), ql::NullCalendar(), ql::Unadjusted,
                                ql::Unadjusted, ql::DateGeneration::Backward, false);
    return ql::FixedRateBond(0, 100.0, schedule, {b.rate / 100.0}, ql::Thirty360(ql::Thirty360::European),
                             ql::Unadjusted, 100.0);
}

struct Peer_figures {
    double yield, macaulay, modified, convexity;
};

Peer_figures Peer_key_figures(const Bond& b) {
    const ql::FixedRateBond bond = Peer_bond(b);
    const ql::Date settlement = To_ql(b.settlement);
    const ql::DayCounter basis = ql::Thirty360(ql::Thirty360::European);
    const double y =
        ql::BondFunctions::yield(bond, b.clean_price, basis, ql::Compounded, ql::Annual, settlement);
    const ql::InterestRate rate(y, basis, ql::Compounded, ql::Annual);
    return {y, ql::BondFunctions::duration(bond, rate, ql::Duration::Macaulay, settlement),
            ql::BondFunctions::duration(bond, rate, ql::Duration::Modified, settlement),
            ql::BondFunctions::convexity(bond, rate, settlement)};
}

// --- The benchmarks -----------------------------------------------------------------

void Fendrel_cashflow(benchmark::State& state) {
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Cashflow(Bonds()[i], Variant::Missing()));
        i = (i + 1) % Bonds().size();
    }
}

void Quantlib_cashflow(benchmark::State& state) {
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Peer_bond(Bonds()[i]).cashflows().size());
        i = (i + 1) % Bonds().size();
    }
}

void Fendrel_key_figures(benchmark::State& state) {
    std::vector<Variant> requests;
    for (const Bond& b : Bonds()) requests.push_back(Request(b.clean_price));
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Cashflow(Bonds()[i], requests[i]));
        i = (i + 1) % Bonds().size();
    }
}

void Quantlib_key_figures(benchmark::State& state) {
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Peer_key_figures(Bonds()[i]));
        i = (i + 1) % Bonds().size();
    }
}

BENCHMARK(Fendrel_cashflow)->Unit(benchmark::kMicrosecond);
BENCHMARK(Quantlib_cashflow)->Unit(benchmark::kMicrosecond);
BENCHMARK(Fendrel_key_figures)->Unit(benchmark::kMicrosecond);
BENCHMARK(Quantlib_key_figures)->Unit(benchmark::kMicrosecond);

// Prints as the console does and keeps each benchmark's time per bond.
class Recording_reporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs) times[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

// How far the two agree on the figures, as a check that both do the same work.
void Print_agreement() {
    double yield = 0, macaulay = 0, modified = 0, convexity = 0;
    for (const Bond& b : Bonds()) {
        const Variant figures = Cashflow(b, Request(b.clean_price));
        const Peer_figures peer = Peer_key_figures(b);
        auto figure = [&](int32_t k) { return To_double(figures.array().at({k})); };
        yield = std::max(yield, std::fabs(figure(1) - 100.0 * peer.yield));
        macaulay = std::max(macaulay, std::fabs(figure(2) - peer.macaulay));
        modified = std::max(modified, std::fabs(figure(3) - peer.modified));
        convexity = std::max(convexity, std::fabs(figure(4) - peer.convexity) / std::max(1.0, peer.convexity));
    }
    std::printf("largest difference over %d bonds: yield %.2g percentage points, Macaulay duration %.2g years, "
                "modified duration %.2g, convexity %.2g (relative)\n",
                Bond_count, yield, macaulay, modified, convexity);
}

void Print_ratio(const Recording_reporter& reporter, const char* what, const std::string& ours,
                 const std::string& peer) {
    const auto a = reporter.times.find(ours), b = reporter.times.find(peer);
    if (a == reporter.times.end() || b == reporter.times.end()) return;
    std::printf("%-34s fendrel %9.3f us  QuantLib %9.3f us  fendrel / QuantLib %6.2f\n", what, a->second, b->second,
                a->second / b->second);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    Print_agreement();
    Recording_reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::printf("\nper bond, %d bullet bonds:\n", Bond_count);
    Print_ratio(reporter, "cash flows", "Fendrel_cashflow", "Quantlib_cashflow");
    Print_ratio(reporter, "yield, durations, convexity", "Fendrel_key_figures", "Quantlib_key_figures");
    return 0;
}
