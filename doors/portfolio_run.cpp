#include "portfolio_run.h"

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>

#include "calls.h"
#include "portfolio.h"
#include "progress.h"

namespace fendrel {

namespace {

// Big enough that handing a batch on costs little beside valuing it.
constexpr std::size_t Rows_per_batch = 128;
// Batches in flight per valuing thread: enough to keep every thread busy while the writer
// waits for the oldest.
constexpr std::size_t Batches_per_thread = 4;

// Output is the answers of a batch's rows: CSV lines, or columns.
template <class Output>
struct Row_batch {
    std::vector<Csv_record> records;
    std::size_t first_number = 0;  // of its first record, counted from 1 after the header
    std::size_t rows = 0;
    std::size_t bytes_read = 0;  // of input when it was read
    Output output;
};

// Batches handed from the reader to the valuing threads, and on to the writer in the order
// they were read. The reader waits while `window` batches are in flight.
template <class Output>
class Ordered_batches {
    using Batch = Row_batch<Output>;

public:
    explicit Ordered_batches(std::size_t window) : window_(window) {}

    // False once the run was stopped.
    bool Put(Batch batch) {
        std::unique_lock lock(mutex_);
        room_.wait(lock, [&] { return stopped_ || slots_.size() < window_; });
        if (stopped_) return false;
        slots_.push_back({std::move(batch), false});
        work_.notify_one();
        return true;
    }

    void Close() {
        const std::lock_guard lock(mutex_);
        closed_ = true;
        work_.notify_all();
        done_.notify_all();
    }

    // Stops the run: every wait ends.
    void Stop() {
        const std::lock_guard lock(mutex_);
        stopped_ = true;
        room_.notify_all();
        work_.notify_all();
        done_.notify_all();
    }

    // A batch to value and its place, or none at the end. The batch stays where it is until
    // Done: other slots come and go at the ends of the deque, which moves no element.
    std::optional<std::pair<std::size_t, Batch*>> Take() {
        std::unique_lock lock(mutex_);
        work_.wait(lock, [&] { return stopped_ || closed_ || next_taken_ < first_ + slots_.size(); });
        if (stopped_ || next_taken_ == first_ + slots_.size()) return std::nullopt;
        const std::size_t place = next_taken_++;
        return std::pair{place, &slots_[place - first_].batch};
    }

    void Done(std::size_t place) {
        const std::lock_guard lock(mutex_);
        slots_[place - first_].done = true;
        if (place == first_) done_.notify_one();
    }

    // The oldest batch once it is valued; none at the end.
    std::optional<Batch> Next() {
        std::unique_lock lock(mutex_);
        done_.wait(lock,
                   [&] { return stopped_ || (closed_ && slots_.empty()) || (!slots_.empty() && slots_.front().done); });
        if (stopped_ || slots_.empty()) return std::nullopt;
        Batch batch = std::move(slots_.front().batch);
        slots_.pop_front();
        ++first_;
        room_.notify_one();
        return batch;
    }

private:
    struct Slot {
        Batch batch;
        bool done;
    };

    const std::size_t window_;
    std::mutex mutex_;
    std::condition_variable room_, work_, done_;
    std::deque<Slot> slots_;
    std::size_t first_ = 0;       // the place of slots_.front()
    std::size_t next_taken_ = 0;  // the place of the next batch to value
    bool closed_ = false, stopped_ = false;
};

// The first failure of any thread, which stops the run and is thrown when all have ended.
class First_failure {
public:
    void Keep(std::exception_ptr failure) {
        const std::lock_guard lock(mutex_);
        if (!failure_) failure_ = std::move(failure);
    }
    void Rethrow() {
        if (failure_) std::rethrow_exception(failure_);
    }

private:
    std::mutex mutex_;
    std::exception_ptr failure_;
};

// A row's answer added to a batch's output.
void Add_answer(const Portfolio& portfolio, const Row_answer& answer, std::string& out) {
    portfolio.Write(answer, out);
}
void Add_answer(const Portfolio& portfolio, const Row_answer& answer, Answer_columns& out) {
    portfolio.Add(answer, out);
}

template <class Output>
void Value_batches(const Portfolio& portfolio, Ordered_batches<Output>& batches, const Output& empty) {
    Portfolio::Row_valuer valuer(portfolio);
    while (const auto taken = batches.Take()) {
        Row_batch<Output>& batch = *taken->second;
        batch.output = empty;
        for (std::size_t i = 0; i < batch.records.size(); ++i)
            Add_answer(portfolio, valuer.Answer(batch.records[i], batch.first_number + i), batch.output);
        batch.records = {};
        batches.Done(taken->first);
    }
}

void Write_output(std::ostream& out, const std::string& text) {
    if (!(out << text).flush()) throw Io_error(std::string("cannot write the output: ") + std::strerror(errno));
}

// Takes each batch's output in the input's order.
template <class Output, class Take>
void Take_batches(Ordered_batches<Output>& batches, Progress& progress, Take take) {
    std::size_t rows = 0;
    while (auto batch = batches.Next()) {
        take(std::move(batch->output));
        rows += batch->rows;
        progress.Update(rows, batch->bytes_read);
    }
    progress.Finish(rows);
}

// Hands batches on as they fill, and a part-filled one whenever the reader would wait for
// more input, so that rows fed one by one through a pipe are answered one by one.
template <class Output>
void Read_batches(Record_source& records, Ordered_batches<Output>& batches, std::size_t first_number) {
    Row_batch<Output> batch;
    batch.first_number = first_number;
    const auto hand_on = [&] {
        batch.rows = batch.records.size();
        batch.bytes_read = records.bytes_read();
        const std::size_t next = batch.first_number + batch.rows;
        const bool handed = batches.Put(std::move(batch));
        batch = Row_batch<Output>{};
        batch.first_number = next;
        return handed;
    };
    try {
        for (Csv_record record; records.Next(record);) {
            batch.records.push_back(std::move(record));
            if ((batch.records.size() == Rows_per_batch || !records.Has_ready()) && !hand_on()) return;
        }
    } catch (...) {  // the rows read before a failed read are answered first
        if (!batch.records.empty()) hand_on();
        throw;
    }
    if (!batch.records.empty()) hand_on();
}

// The records of a CSV text after its header.
class Csv_records : public Record_source {
public:
    explicit Csv_records(Csv_reader& reader) : reader_(reader) {}
    bool Next(Csv_record& record) override {
        if (reader_.Next(record)) return true;
        if (reader_.read_error())
            throw Io_error(std::string("cannot read the input: ") + std::strerror(reader_.read_error()));
        return false;
    }
    bool Has_ready() const override { return reader_.Has_ready(); }
    std::size_t bytes_read() const override { return reader_.bytes_read(); }

private:
    Csv_reader& reader_;
};

// Values the rows on the valuing threads, each batch's answers added to an output of its
// own, and gives the outputs to take in the rows' order.
template <class Output, class Take>
void Run(const Portfolio& portfolio, Record_source& records, const Portfolio_options& options,
         std::optional<std::size_t> input_bytes, const Output& empty, Take take) {
    const unsigned valuing_threads = options.threads ? options.threads : Processor_count();
    Ordered_batches<Output> batches(Batches_per_thread * valuing_threads);
    Progress progress(options.progress, input_bytes);
    First_failure failure;
    // A valuing or taking thread that fails stops the run; a reader that fails lets the rows
    // read before it be taken first.
    const auto stopping_on_failure = [&](auto work) {
        return [&, work] {
            try {
                work();
            } catch (...) {
                failure.Keep(std::current_exception());
                batches.Stop();
            }
        };
    };
    std::vector<std::thread> threads;
    try {
        for (unsigned t = 0; t < valuing_threads; ++t)
            threads.emplace_back(stopping_on_failure([&] { Value_batches(portfolio, batches, empty); }));
        threads.emplace_back(stopping_on_failure([&] { Take_batches(batches, progress, take); }));
    } catch (...) {  // a thread the system would not start
        failure.Keep(std::current_exception());
        batches.Stop();
    }
    try {
        Read_batches(records, batches, options.first_number);
    } catch (...) {
        failure.Keep(std::current_exception());
    }
    batches.Close();
    for (std::thread& thread : threads) thread.join();
    failure.Rethrow();
}

Csv_record Header(Csv_reader& reader) {
    Csv_record header;
    if (!reader.Next(header)) {
        if (reader.read_error())
            throw Io_error(std::string("cannot read the input: ") + std::strerror(reader.read_error()));
        throw Input_error("the input is empty: its first line names the columns");
    }
    if (header.malformed) throw Input_error("the header line is malformed CSV");
    if (header.cell_too_long) throw Input_error("the header line has " + Portfolio::Cell_too_long_reason());
    if (header.cell_count > header.cells.size()) throw Usage_error("the header has more columns than there are names");
    return header;
}

// The positions' records as the portfolio reads them.
Csv_reader Positions_reader(Byte_source input) {
    return Csv_reader(std::move(input), Portfolio::Max_cell_bytes, Portfolio::Max_columns());
}

}  // namespace

std::size_t Portfolio_rows(Byte_source input) {
    Csv_reader reader = Positions_reader(std::move(input));
    std::size_t records = 0;
    for (Csv_record record; reader.Next(record);) ++records;
    return records == 0 ? 0 : records - 1;
}

void Value_portfolio(Byte_source input, std::optional<std::size_t> input_bytes, std::ostream& out,
                     const Portfolio_options& options) {
    Csv_reader reader = Positions_reader(std::move(input));
    const Portfolio portfolio(Header(reader).cells, options.figures);
    if (options.note)
        for (const std::string& note : portfolio.Notes()) options.note(note);
    Write_output(out, portfolio.Output_header());
    Csv_records records(reader);
    Run(portfolio, records, options, input_bytes, std::string(),
        [&](std::string&& lines) { Write_output(out, lines); });
}

Answer_columns Portfolio_answer_columns(const std::vector<std::string>& header, Record_source& records,
                                        const Portfolio_options& options) {
    const Portfolio portfolio(header, options.figures);
    if (!portfolio.values_figures())
        throw Usage_error(
            "no price or drate column: key figures need a price or a drate for every bond; fendrel portfolio writes "
            "cash flows, cashflows() those of one bond");
    Answer_columns columns = portfolio.Empty_columns();
    Run(portfolio, records, options, std::nullopt, portfolio.Empty_columns(),
        [&](Answer_columns&& rows) { columns.Append(std::move(rows)); });
    return columns;
}

Answer_columns Portfolio_answer_columns(Byte_source input, const Portfolio_options& options) {
    Csv_reader reader = Positions_reader(std::move(input));
    const std::vector<std::string> header = Header(reader).cells;
    Csv_records records(reader);
    return Portfolio_answer_columns(header, records, options);
}

}  // namespace fendrel
