/*
 * Turns the caller's running totals into a status line, working out speed and remaining time
 * afresh at each draw from averages since construction, so only the start and last draw times are
 * kept between calls.
 */
#include "progress.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace fendrel {

namespace {

// Often enough to watch, rarely enough to cost nothing.
constexpr std::chrono::milliseconds Redraw_interval{250};

std::string Minutes_and_seconds(double seconds) {
    const auto whole = static_cast<long long>(std::lround(seconds));
    char text[32];
    // Minutes run on past an hour: 3725 seconds gives 62:05.
    std::snprintf(text, sizeof text, "%lld:%02lld", whole / 60, whole % 60);
    return text;
}

}  // namespace

Progress::Progress(bool shown, std::optional<std::size_t> input_bytes) : shown_(shown), input_bytes_(input_bytes) {}

void Progress::Update(std::size_t rows, std::size_t bytes_done) {
    // The last draw time begins as the start time, so a run shorter than the interval shows only
    // its closing line.
    if (!shown_ || Clock::now() - last_drawn_ < Redraw_interval) return;
    Draw(rows, bytes_done);
}

void Progress::Finish(std::size_t rows) {
    if (!shown_) return;
    // Passing the full length as done makes the time left 0:00; an unknown length passes 0, which
    // omits it.
    Draw(rows, input_bytes_.value_or(0));
    std::fputc('\n', stderr);
}

void Progress::Draw(std::size_t rows, std::size_t bytes_done) {
    last_drawn_ = Clock::now();
    const double seconds = std::chrono::duration<double>(last_drawn_ - start_).count();
    std::string line = std::to_string(rows) + " rows, " +
                       std::to_string(seconds > 0 ? std::llround(static_cast<double>(rows) / seconds) : 0) +
                       " rows/s, " + Minutes_and_seconds(seconds) + " elapsed";
    if (input_bytes_ && *input_bytes_ > 0 && bytes_done > 0) {
        const double done = static_cast<double>(bytes_done) / static_cast<double>(*input_bytes_);
        // Assumes the pace so far holds: a quarter done after 10 seconds gives 10 * 0.75 / 0.25,
        // so 0:30 left.
        line += ", " + Minutes_and_seconds(seconds * (1 - done) / done) + " left";
    }
    // Back to the start of the line, and the rest of an older, longer line cleared.
    std::fprintf(stderr, "\r%s\033[K", line.c_str());
    std::fflush(stderr);
}

}  // namespace fendrel
