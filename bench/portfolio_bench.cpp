// fendrel portfolio on a generated book: bonds per second on one thread and on two, and the
// cost of a bond through the CSV path (the whole command: reading, the calls, writing)
// against the bare engine (the same calls on arguments made before the clock starts).
// usage: portfolio_bench FENDREL BOOK
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "csv_reader.h"
#include "portfolio.h"
#include "timing.h"

namespace {

using namespace fendrel;
using namespace fendrel::bench;

constexpr int Rounds = 3;
constexpr std::size_t Rows_per_part = 10000;  // prepared at once for the bare engine

double Seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6; }

// Per bond: wall-clock seconds and CPU seconds of all threads.
struct Run_time {
    double wall, cpu;
};

// The bare engine: each part of the book made into Cashflow's arguments off the clock, then
// called on one thread; thread CPU time of the calls alone.
Run_time Bare_engine(const std::string& book, std::size_t& bonds) {
    const int fd = open(book.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw std::runtime_error("cannot open " + book);
    Csv_reader reader(File_source(fd), std::size_t{16} << 20, Portfolio::Max_columns());
    Csv_record record;
    reader.Next(record);
    const Portfolio portfolio(record.cells, std::nullopt);
    const Method_entry& cashflow = *Find_method("Cashflow");
    fendrel::fendrel object;
    const Message_sink_scope silent([](const std::string&) {});
    double seconds = 0;
    bonds = 0;
    for (bool more = true; more;) {
        std::vector<std::vector<Variant>> calls;
        while (calls.size() < Rows_per_part && (more = reader.Next(record))) {
            try {
                calls.push_back(portfolio.Call_of(record).args);
            } catch (const Row_fault&) {
                // no call: nothing to time
            }
        }
        const double start = Thread_cpu_seconds();
        for (std::vector<Variant>& args : calls) {
            try {
                checksum = checksum + static_cast<double>(Invoke(object, cashflow, args).Is_array());
            } catch (const Automation_error&) {
                checksum = checksum + 1;
            }
        }
        seconds += Thread_cpu_seconds() - start;
        bonds += calls.size();
    }
    close(fd);
    return {seconds / static_cast<double>(bonds), seconds / static_cast<double>(bonds)};
}

// The command on the book, its output thrown away: its wall-clock time, and the CPU time of
// all its threads as the system counts it.
Run_time Command(const std::string& fendrel, const std::string& book, int threads, std::size_t bonds) {
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    const std::string thread_count = std::to_string(threads);
    std::vector<std::string> words = {fendrel, "portfolio", "--quiet", "--threads", thread_count, book};
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    const double start = Wall_seconds();
    pid_t child = 0;
    if (posix_spawn(&child, fendrel.c_str(), &files, nullptr, argv.data(), environ) != 0)
        throw std::runtime_error("cannot run " + fendrel);
    posix_spawn_file_actions_destroy(&files);
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    const double wall = Wall_seconds() - start;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("fendrel portfolio failed");
    const auto per_bond = static_cast<double>(bonds);
    return {wall / per_bond, (Seconds(usage.ru_utime) + Seconds(usage.ru_stime)) / per_bond};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s FENDREL BOOK\n", argv[0]);
        return 2;
    }
    const std::string fendrel = argv[1], book = argv[2];
    std::vector<double> bare, one_wall, one_cpu, two_wall, two_cpu;
    std::size_t bonds = 0;
    // The three take turns within a round, so that a ratio compares runs under the same load.
    for (int round = 0; round < Rounds; ++round) {
        bare.push_back(Bare_engine(book, bonds).cpu);
        const Run_time one = Command(fendrel, book, 1, bonds), two = Command(fendrel, book, 2, bonds);
        one_wall.push_back(one.wall);
        one_cpu.push_back(one.cpu);
        two_wall.push_back(two.wall);
        two_cpu.push_back(two.cpu);
    }
    std::printf("fendrel portfolio on %zu generated positions (scripts/sample-book), median of %d rounds:\n", bonds,
                Rounds);
    std::printf("  %-34s %14s %18s\n", "", "bonds/s (wall)", "CPU us/bond");
    std::printf("  %-34s %14s %18.2f\n", "bare engine (calls only), 1 thread", "", 1e6 * Median(bare));
    std::printf("  %-34s %14.0f %18.2f\n", "CSV path, 1 thread", 1 / Median(one_wall), 1e6 * Median(one_cpu));
    std::printf("  %-34s %14.0f %18.2f\n", "CSV path, 2 threads", 1 / Median(two_wall), 1e6 * Median(two_cpu));
    std::printf("Ratios (median of the per-round ratios):\n");
    std::printf("  2 threads against 1, bonds/s            %6.2f\n", Median_ratio(one_wall, two_wall));
    std::printf("  CSV path against bare engine, CPU/bond  %6.2f\n", Median_ratio(one_cpu, bare));
    return 0;
}
