// A progress line on standard error, redrawn in place: rows done, rows per second, and the
// time left when the input's length is known.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>

namespace fendrel {

class Progress {
public:
    // input_bytes: the input's length when it is a file of known length.
    Progress(bool shown, std::optional<std::size_t> input_bytes);

    // rows done so far, of the first bytes_done bytes of input.
    void Update(std::size_t rows, std::size_t bytes_done);
    // The last line, ended.
    void Finish(std::size_t rows);

private:
    using Clock = std::chrono::steady_clock;

    void Draw(std::size_t rows, std::size_t bytes_done);

    bool shown_;
    std::optional<std::size_t> input_bytes_;
    Clock::time_point start_ = Clock::now();
    Clock::time_point last_drawn_ = start_;
};

}  // namespace fendrel
