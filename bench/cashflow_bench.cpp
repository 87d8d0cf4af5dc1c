// Cashflow through the dispatch table on generated bullet bonds, against the same work in
// QuantLib and in a lean loop on doubles: how far the three agree, heap allocations per
// bond, thread CPU time per bond with the ratios of the workloads timed in the same round,
// and the key figures on one thread against two.
#include <ql/instruments/bonds/fixedratebond.hpp>
#include <ql/pricingengines/bond/bondfunctions.hpp>
#include <ql/time/calendars/nullcalendar.hpp>
#include <ql/time/daycounters/thirty360.hpp>
#include <ql/time/schedule.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <new>
#include <random>
#include <thread>
#include <utility>
#include <vector>

#include "fendrel/dispatch.h"
#include "timing.h"

namespace {

// Heap allocations of the running thread, counted by the global operator new below.
thread_local std::uint64_t heap_allocations = 0;

}  // namespace

void* operator new(std::size_t size) {
    ++heap_allocations;
    if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
    throw std::bad_alloc();
}
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }

namespace {

using namespace fendrel;
using namespace fendrel::bench;
namespace ql = QuantLib;

constexpr int Bond_count = 10000;
constexpr int Rounds = 5;
constexpr int Thread_rounds = 3;

// --- The bonds ----------------------------------------------------------------------

struct Bond {
    Civil_date settlement, maturity;
    int cpy;
    double coupon;       // percent a year
    double clean_price;  // per 100 nominal
};

// Uniform integer in [low, high] from the raw generator output, the same on every platform.
int Draw(std::mt19937& random, int low, int high) {
    return low + static_cast<int>(random() % static_cast<uint32_t>(high - low + 1));
}

// Maturity falls 1 to 30 years after settlement, on a day up to the 27th: fendrel's month
// arithmetic keeps no day past the 27th in February and rolls the later coupons from there,
// so a bond maturing on the 28th would pay on other days than its market schedule.
std::vector<Bond> Generate_bonds() {
    std::mt19937 random(19991231);
    const int frequencies[] = {1, 2, 4};
    std::vector<Bond> bonds;
    for (int i = 0; i < Bond_count; ++i) {
        Bond b{};
        b.settlement = {Draw(random, 2000, 2030), Draw(random, 1, 12), Draw(random, 1, 28)};
        const int maturity_month = b.settlement.month - 1 + Draw(random, 12, 360);  // from January of that year
        b.maturity = {b.settlement.year + maturity_month / 12, maturity_month % 12 + 1, Draw(random, 1, 27)};
        b.cpy = frequencies[Draw(random, 0, 2)];
        b.coupon = Draw(random, 50, 1000) / 100.0;
        b.clean_price = Draw(random, 8500, 11500) / 100.0;
        bonds.push_back(b);
    }
    return bonds;
}

// The annual and semi-annual yields in percent, the Macaulay duration in years, the
// modified duration and the convexity, both under annual compounding.
constexpr int Figure_count = 5;
using Figures = std::array<double, Figure_count>;
constexpr std::array<const char*, Figure_count> Figure_names = {
    "annual yield, %", "semi-annual yield, %", "Macaulay duration, years", "modified duration", "convexity"};

// --- fendrel through the dispatch table ---------------------------------------------

// The request row: the clean price drives (type 7), no simple first period, then the
// return types of the figures above in their order.
Variant Key_figure_request(double clean_price) {
    Variant_array row = Make_table(1, 3 + Figure_count);
    row.at({1, 1}) = Variant::R8(clean_price);
    row.at({1, 2}) = Variant::I2(7);
    row.at({1, 3}) = Variant::Bool(false);
    const int16_t return_types[Figure_count] = {0, 1, 9, 10, 14};
    for (int32_t i = 0; i < Figure_count; ++i) row.at({1, 4 + i}) = Variant::I2(return_types[i]);
    return Variant::Array(std::move(row));
}

const Method_entry& Cashflow_method() { return *Find_method("Cashflow"); }

// A bullet bond's arguments as a late-bound client passes them: 30E/360 (cal_conv 0) and
// no business-day rules are the defaults.
std::vector<Variant> Arranged_arguments(const Bond& b, bool key_figures) {
    Named_arguments named = {
        {"settlement", Variant::Date(Make_date(b.settlement.year, b.settlement.month, b.settlement.day))},
        {"maturity", Variant::Date(Make_date(b.maturity.year, b.maturity.month, b.maturity.day))},
        {"btype", Variant::I2(1)},
        {"fst_rate", Variant::R8(b.coupon)},
        {"cpy", Variant::I2(static_cast<int16_t>(b.cpy))}};
    if (key_figures) named.emplace_back("drate", Key_figure_request(b.clean_price));
    return Arrange_arguments(Cashflow_method(), {}, named);
}

// Cashflow calls for every bond. A call stores its defaults into its arguments, so each
// run takes fresh copies, made before the clock starts: the time is the calls' alone.
class Dispatch_calls {
public:
    Dispatch_calls(const std::vector<Bond>& bonds, bool key_figures) {
        for (const Bond& b : bonds) arranged_.push_back(Arranged_arguments(b, key_figures));
    }
    void Prepare() { pending_ = arranged_; }
    Variant Call(fendrel::fendrel& object, std::size_t bond) {
        return Invoke(object, Cashflow_method(), pending_[bond]);
    }
    double Run(fendrel::fendrel& object, std::size_t begin, std::size_t end) {
        double cells = 0;
        for (std::size_t bond = begin; bond < end; ++bond)
            cells += static_cast<double>(Call(object, bond).array().cells().size());
        return cells;
    }

private:
    std::vector<std::vector<Variant>> arranged_, pending_;
};

Figures Figures_of(const Variant& request_result) {
    Figures figures{};
    for (int32_t k = 0; k < Figure_count; ++k) figures[k] = To_double(request_result.array().at({k + 1}));
    return figures;
}

// --- QuantLib -----------------------------------------------------------------------

// fendrel's solver stops when the price is within 0.00001 per 100 nominal; this accuracy
// of the yield is about as fine.
constexpr double Quantlib_yield_accuracy = 1e-8;

ql::Date Quantlib_date(const Civil_date& d) {
    return ql::Date(static_cast<ql::Day>(d.day), static_cast<ql::Month>(d.month), static_cast<ql::Year>(d.year));
}

const ql::DayCounter& Thirty_e_360() {
    static const ql::DayCounter basis = ql::Thirty360(ql::Thirty360::European);
    return basis;
}

// The bond's schedule runs back from maturity in whole periods to the coupon date at or
// before settlement, unadjusted: the coupons fendrel computes, without earlier ones.
ql::FixedRateBond Quantlib_bond(const Bond& b) {
    const ql::Date settlement = Quantlib_date(b.settlement), maturity = Quantlib_date(b.maturity);
    const ql::Period tenor(static_cast<ql::Frequency>(b.cpy));
    ql::Date start = maturity;
    for (int periods = 1; start > settlement; ++periods) start = maturity - periods * tenor;
    const ql::Schedule schedule(start, maturity, tenor, ql::NullCalendar(), ql::Unadjusted, ql::Unadjusted,
                                ql::DateGeneration::Backward, false);
    return ql::FixedRateBond(0, 100.0, schedule, {b.coupon / 100}, Thirty_e_360(), ql::Unadjusted, 100.0);
}

double Quantlib_yield(const ql::FixedRateBond& bond, const Bond& b, ql::Frequency compounding) {
    return ql::BondFunctions::yield(bond, b.clean_price, Thirty_e_360(), ql::Compounded, compounding,
                                    Quantlib_date(b.settlement), Quantlib_yield_accuracy);
}

Figures Quantlib_key_figures(const Bond& b) {
    const ql::FixedRateBond bond = Quantlib_bond(b);
    const ql::Date settlement = Quantlib_date(b.settlement);
    const double annual = Quantlib_yield(bond, b, ql::Annual);
    const double semi_annual = Quantlib_yield(bond, b, ql::Semiannual);
    const ql::InterestRate yield(annual, Thirty_e_360(), ql::Compounded, ql::Annual);
    return {100 * annual, 100 * semi_annual,
            ql::BondFunctions::duration(bond, yield, ql::Duration::Macaulay, settlement),
            ql::BondFunctions::duration(bond, yield, ql::Duration::Modified, settlement),
            ql::BondFunctions::convexity(bond, yield, settlement)};
}

// The flows, as Cashflow gives them: the accrued interest, then each payment's date and amount.
double Quantlib_flows(const Bond& b) {
    const ql::FixedRateBond bond = Quantlib_bond(b);
    double total = -bond.accruedAmount(Quantlib_date(b.settlement));
    for (const auto& flow : bond.cashflows())
        total += flow->amount() + static_cast<double>(flow->date().serialNumber());
    return total;
}

// --- The lean loop ------------------------------------------------------------------

// fendrel's solver tolerance: Newton stops when the price is within it.
constexpr double Price_tolerance = 0.00001;
constexpr int Max_newton_steps = 100;

// A date as a 30E/360 day number: the difference of two is their 30E/360 day count.
int Day_number_30e_360(const Civil_date& d) { return 360 * d.year + 30 * d.month + std::min(d.day, 30); }

// On a 30E/360 basis every coupon period of a maturity day up to the 27th has 360 / cpy
// days, so the coupons fall a whole number of periods before maturity.
struct Lean_bond {
    int days_to_first;  // from settlement to the first coupon
    int period_days;
    int flow_count;
    double coupon;  // each coupon, per 100 nominal
};

// The sums of one evaluation at a yield y compounded periods_per_year times a year, t being
// a flow's time in years.
struct Lean_sums {
    double price, time_weighted, convexity_weighted;
};

Lean_sums Lean_evaluate(const Lean_bond& bond, double y, int periods_per_year) {
    Lean_sums sums{};
    const double growth = 1 + y / periods_per_year;
    for (int k = 0; k < bond.flow_count; ++k) {
        const double t = (bond.days_to_first + k * bond.period_days) / 360.0;
        const double amount = bond.coupon + (k == bond.flow_count - 1 ? 100 : 0);
        const double discounted = amount * std::pow(growth, -t * periods_per_year);
        sums.price += discounted;
        sums.time_weighted += t * discounted;
        sums.convexity_weighted += t * (t + 1.0 / periods_per_year) * discounted;
    }
    return sums;
}

// Newton on the price from the current yield, as fendrel starts; dP/dy = -time_weighted /
// (1 + y / periods_per_year). Returns the yield with the sums there.
std::pair<double, Lean_sums> Lean_solve(const Lean_bond& bond, double dirty_price, double start,
                                        int periods_per_year) {
    double y = start;
    Lean_sums sums = Lean_evaluate(bond, y, periods_per_year);
    for (int step = 0; step < Max_newton_steps && std::fabs(sums.price - dirty_price) >= Price_tolerance; ++step) {
        y += (sums.price - dirty_price) * (1 + y / periods_per_year) / sums.time_weighted;
        sums = Lean_evaluate(bond, y, periods_per_year);
    }
    return {y, sums};
}

// The same work as fendrel's request: the yield solved under annual and under semi-annual
// compounding, the durations and the convexity at the annual one.
Figures Lean_key_figures(const Bond& b) {
    const int period_days = 360 / b.cpy;
    const int days_to_maturity = Day_number_30e_360(b.maturity) - Day_number_30e_360(b.settlement);
    // Settlement on a coupon date leaves that coupon to the seller: the next is a period away.
    const int days_to_first = (days_to_maturity - 1) % period_days + 1;
    const Lean_bond bond{days_to_first, period_days, (days_to_maturity - days_to_first) / period_days + 1,
                         b.coupon / b.cpy};
    const double dirty_price = b.clean_price + b.coupon * (period_days - days_to_first) / 360.0;
    const double start = b.coupon / dirty_price;
    const auto [annual, sums] = Lean_solve(bond, dirty_price, start, 1);
    const double semi_annual = Lean_solve(bond, dirty_price, start, 2).first;
    const double macaulay = sums.time_weighted / sums.price;
    return {100 * annual, 100 * semi_annual, macaulay, macaulay / (1 + annual),
            sums.convexity_weighted / ((1 + annual) * (1 + annual) * sums.price)};
}

// --- Agreement ----------------------------------------------------------------------

void Widen(Figures& largest, const Figures& a, const Figures& b) {
    for (int k = 0; k < Figure_count; ++k) largest[k] = std::max(largest[k], std::fabs(a[k] - b[k]));
}

// The largest differences between the figures of fendrel, QuantLib and the lean loop. The
// last column shows how far two independent computations of the same figures differ. Plain
// bonds must raise no engine message.
void Print_agreement(const std::vector<Bond>& bonds) {
    Dispatch_calls calls(bonds, true);
    calls.Prepare();
    fendrel::fendrel object;
    Figures fendrel_quantlib{}, fendrel_lean{}, quantlib_lean{};
    const std::uint64_t messages_before = Messages_shown();
    for (std::size_t i = 0; i < bonds.size(); ++i) {
        const Figures ours = Figures_of(calls.Call(object, i));
        const Figures quantlib = Quantlib_key_figures(bonds[i]), lean = Lean_key_figures(bonds[i]);
        Widen(fendrel_quantlib, ours, quantlib);
        Widen(fendrel_lean, ours, lean);
        Widen(quantlib_lean, quantlib, lean);
    }
    std::printf("Agreement, largest difference (%llu engine messages):\n",
                static_cast<unsigned long long>(Messages_shown() - messages_before));
    std::printf("  %-26s %18s %18s %18s\n", "", "fendrel-QuantLib", "fendrel-lean loop", "QuantLib-lean loop");
    for (int k = 0; k < Figure_count; ++k)
        std::printf("  %-26s %18.2g %18.2g %18.2g\n", Figure_names[k], fendrel_quantlib[k], fendrel_lean[k],
                    quantlib_lean[k]);
    std::printf("  What remains is the solvers' tolerance: each figure comes at a yield that gives the price within\n"
                "  0.00001; fendrel's single-precision year fractions add about 1e-6 to the convexity.\n\n");
}

// --- Timing -------------------------------------------------------------------------

// One workload: prepare() is untimed, run() handles every bond once.
struct Workload {
    const char* name;
    std::function<void()> prepare;
    std::function<double()> run;
};

// A run of a function on every bond; the sum of its results keeps the work.
std::function<double()> Over_bonds(const std::vector<Bond>& bonds, std::function<double(const Bond&)> work) {
    return [&bonds, work] {
        double sum = 0;
        for (const Bond& b : bonds) sum += work(b);
        return sum;
    };
}

// The workloads in the order they take turns: the two of a ratio run one right after the
// other, so that the ratio compares runs under the same load of a shared machine (QuantLib's
// key figures take seconds a round, long enough for the load to change).
enum class Turn { Fendrel_key_figures, Lean_key_figures, Fendrel_flows, Quantlib_flows, Quantlib_key_figures };

std::vector<Workload> Workloads(const std::vector<Bond>& bonds, Dispatch_calls& requests, Dispatch_calls& flows,
                                fendrel::fendrel& object) {
    return {
        {"fendrel key figures (dispatch)", [&requests] { requests.Prepare(); },
         [&] { return requests.Run(object, 0, bonds.size()); }},
        {"lean loop key figures", [] {}, Over_bonds(bonds, [](const Bond& b) { return Lean_key_figures(b)[0]; })},
        {"fendrel flows only (dispatch)", [&flows] { flows.Prepare(); },
         [&] { return flows.Run(object, 0, bonds.size()); }},
        {"QuantLib flows only", [] {}, Over_bonds(bonds, Quantlib_flows)},
        {"QuantLib key figures", [] {}, Over_bonds(bonds, [](const Bond& b) { return Quantlib_key_figures(b)[0]; })},
    };
}

// Per bond: thread CPU seconds of each workload in each round, and heap allocations.
struct Measurements {
    std::vector<std::vector<double>> seconds;
    std::vector<double> allocations;
};

// The workloads take turns within a round, so that a ratio of two compares runs under the
// same load of a shared machine.
Measurements Timed_rounds(const std::vector<Workload>& workloads) {
    Measurements m{std::vector<std::vector<double>>(workloads.size()), std::vector<double>(workloads.size())};
    for (int round = 0; round < Rounds; ++round) {
        for (std::size_t w = 0; w < workloads.size(); ++w) {
            workloads[w].prepare();
            const std::uint64_t allocations_before = heap_allocations;
            const double start = Thread_cpu_seconds();
            checksum = checksum + workloads[w].run();
            m.seconds[w].push_back((Thread_cpu_seconds() - start) / Bond_count);
            m.allocations[w] = static_cast<double>(heap_allocations - allocations_before) / Bond_count;
        }
    }
    return m;
}

void Print_timings(const std::vector<Workload>& workloads, const Measurements& m) {
    std::printf("Per bond (thread CPU time, median of %d rounds):\n", Rounds);
    std::printf("  %-32s %10s %12s\n", "", "us", "allocations");
    for (std::size_t w = 0; w < workloads.size(); ++w)
        std::printf("  %-32s %10.2f %12.1f\n", workloads[w].name, 1e6 * Median(m.seconds[w]), m.allocations[w]);
    std::printf("Ratios (median of the per-round ratios):\n");
    const auto ratio = [&m](Turn a, Turn b) {
        return Median_ratio(m.seconds[static_cast<std::size_t>(a)], m.seconds[static_cast<std::size_t>(b)]);
    };
    std::printf("  fendrel key figures / lean loop   %8.3g\n", ratio(Turn::Fendrel_key_figures, Turn::Lean_key_figures));
    std::printf("  fendrel key figures / QuantLib    %8.3g\n",
                ratio(Turn::Fendrel_key_figures, Turn::Quantlib_key_figures));
    std::printf("  fendrel flows / QuantLib flows    %8.3g\n", ratio(Turn::Fendrel_flows, Turn::Quantlib_flows));
#ifdef QL_HIGH_RESOLUTION_DATE
    std::printf("  (this QuantLib keeps dates with a time of day: reading a date's day, month or year costs\n"
                "  a conversion, which takes most of its time here)\n");
#endif
    std::printf("\n");
}

// Seconds per bond of a split run: wall clock, and CPU time summed over the threads.
struct Split_run {
    double wall, cpu;
};

// The calls split into equal parts, one thread and object each.
Split_run Run_split(Dispatch_calls& calls, int threads) {
    calls.Prepare();
    const auto part_start = [threads](int part) { return static_cast<std::size_t>(Bond_count * part / threads); };
    std::vector<double> cpu(static_cast<std::size_t>(threads)), cells(cpu.size());
    const double start = Wall_seconds();
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            fendrel::fendrel object;
            const double cpu_start = Thread_cpu_seconds();
            cells[static_cast<std::size_t>(t)] = calls.Run(object, part_start(t), part_start(t + 1));
            cpu[static_cast<std::size_t>(t)] = Thread_cpu_seconds() - cpu_start;
        });
    }
    for (std::thread& worker : workers) worker.join();
    const double wall = Wall_seconds() - start;
    double cpu_total = 0;
    for (std::size_t t = 0; t < cpu.size(); ++t) {
        cpu_total += cpu[t];
        checksum = checksum + cells[t];
    }
    return {wall / Bond_count, cpu_total / Bond_count};
}

// Equal CPU times per bond mean that the threads do not slow each other down; a speed-up
// below 2 is then other load on the machine.
void Print_thread_speed_up(Dispatch_calls& requests) {
    std::vector<double> one_wall, two_wall, one_cpu, two_cpu, speed_ups;
    for (int round = 0; round < Thread_rounds; ++round) {
        const Split_run one = Run_split(requests, 1), two = Run_split(requests, 2);
        one_wall.push_back(one.wall);
        two_wall.push_back(two.wall);
        one_cpu.push_back(one.cpu);
        two_cpu.push_back(two.cpu);
        speed_ups.push_back(one.wall / two.wall);
    }
    std::printf("Threads, key figures (median of %d rounds, %u hardware threads):\n", Thread_rounds,
                std::thread::hardware_concurrency());
    std::printf("  wall clock per bond: 1 thread %.2f us, 2 threads %.2f us: speed-up %.2f\n", 1e6 * Median(one_wall),
                1e6 * Median(two_wall), Median(speed_ups));
    std::printf("  CPU time per bond, all threads: 1 thread %.2f us, 2 threads %.2f us\n", 1e6 * Median(one_cpu),
                1e6 * Median(two_cpu));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1) {
        std::fprintf(stderr, "usage: %s (no arguments)\n", argv[0]);
        return 2;
    }
    const std::vector<Bond> bonds = Generate_bonds();
    std::printf("%d bullet bonds, 30E/360, 1, 2 or 4 coupons a year, 1 to 30 years\n\n", Bond_count);
    Print_agreement(bonds);
    fendrel::fendrel object;
    Dispatch_calls requests(bonds, true), flows(bonds, false);
    const std::vector<Workload> workloads = Workloads(bonds, requests, flows, object);
    Print_timings(workloads, Timed_rounds(workloads));
    Print_thread_speed_up(requests);
    return 0;
}
