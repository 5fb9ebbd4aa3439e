#include "file_engine.hpp"

#include "binary_format.hpp"
#include "readings.hpp"
#include "text_format.hpp"

#include <algorithm>
#include <new>
#include <optional>
#include <system_error>

namespace {

// Below a few megabytes the threads cost more than they save: bench/binary.sh
// and bench/file_mode.sh time every worker count (bench/README.md).
constexpr std::uint64_t smallest_parallel_file = std::uint64_t{4} << 20U;
// From this many workers on, one mapping of a binary file shared by all is
// taken for faster than their positioned reads. On the machine of
// bench/README.md the mapping was slower at every count it has (1 to 15
// workers: 1.15 to 1.6 times the positioned reads), so it is taken only
// beyond them; where it wins (from about 8 workers on machines whose
// memory is not behind a virtual machine's page tables), this is the
// number to lower.
constexpr unsigned fewest_mapped_workers = 16;

// The reading that a plan asks for, on a file of this shape: ranges need a
// regular file, which is otherwise read as a stream.
reading_strategy chosen_reading(const reading_plan& plan, const file_shape& shape, unsigned workers)
{
    switch (plan.strategy) {
    case reading_strategy::automatic:
        if (shape.regular) {
            if (shape.size - shape.start < smallest_parallel_file || workers == 1) {
                return reading_strategy::in_order;
            }
            return workers >= fewest_mapped_workers ? reading_strategy::mapped : reading_strategy::ranges;
        }
        return workers > 1 ? reading_strategy::stream : reading_strategy::in_order;
    case reading_strategy::ranges:
    case reading_strategy::mapped:
        return shape.regular ? plan.strategy : reading_strategy::stream;
    case reading_strategy::in_order:
    case reading_strategy::stream:
        break;
    }
    return plan.strategy;
}

// Runs `read` on the file's shape. A regular file that changed while it was
// read gives no CRC, and memory or threads that cannot be had fail the file
// instead of the program.
template <class Read>
file_run guarded(int descriptor, const Read& read)
{
    try {
        const file_shape shape = shape_of(descriptor);
        const file_run run = read(shape);
        const bool read_whole = run.error == file_error::none || run.error == file_error::wrong_format ||
                                run.error == file_error::partial_word;
        if (shape.regular && read_whole && changed_since(descriptor, shape)) {
            return {.error = file_error::changed};
        }
        return run;
    } catch (const std::bad_alloc&) {
        return {.error = file_error::cannot_open, .system_error = ENOMEM};
    } catch (const std::system_error& failure) {
        return {.error = file_error::cannot_open, .system_error = failure.code().value()};
    }
}

template <class Format>
file_run crc_of(const chain_plan& chain, int descriptor, std::uint32_t register_state,
                const reading_plan& plan)
{
    using Register = typename Format::register_type;
    const auto state = static_cast<Register>(register_state);
    return guarded(descriptor, [&](const file_shape& shape) {
        const unsigned workers = plan.workers != 0 ? plan.workers : available_cores();
        switch (chosen_reading(plan, shape, workers)) {
        case reading_strategy::mapped:
            if constexpr (Format::reads_mapped) {
                if (const auto outcome = read_mapped<Register>(chain, descriptor, shape, workers, plan.range_bytes, state)) {
                    leave_at_end(descriptor, shape);
                    return Format::verdict(*outcome);
                }
            }
            [[fallthrough]];
        case reading_strategy::ranges: {
            const reading outcome =
                read_in_ranges<Format>(chain, descriptor, shape, workers, plan.range_bytes, state);
            leave_at_end(descriptor, shape);
            return Format::verdict(outcome);
        }
        case reading_strategy::stream:
            return Format::verdict(
                read_as_stream<Format>(chain, descriptor, workers, plan.range_bytes, state));
        case reading_strategy::automatic:
        case reading_strategy::in_order:
            break;
        }
        piece_sink<Register> sink{chain, state};
        return Format::verdict(read_in_order<Format>(descriptor, shape, sink));
    });
}

template <class Format>
file_run step_through(const chain_plan& chain, int descriptor, std::uint32_t register_state,
                      const word_step& step)
{
    return guarded(descriptor, [&](const file_shape& shape) {
        step_sink<typename Format::register_type> sink{chain, step, register_state};
        return Format::verdict(read_in_order<Format>(descriptor, shape, sink));
    });
}

}  // namespace

file_run crc_of_data_file(const chain_plan& chain, int descriptor, const reading_plan& plan)
{
    return with_model(chain.generator.width, [&]<class Model>(Model) {
        return crc_of<text_format<typename Model::register_type>>(chain, descriptor, 0, plan);
    });
}

file_run crc_of_binary_file(const chain_plan& chain, int descriptor, std::uint32_t register_state,
                            const reading_plan& plan)
{
    return with_model(chain.generator.width, [&]<class Model>(Model) {
        return crc_of<binary_format<typename Model::register_type>>(chain, descriptor, register_state, plan);
    });
}

file_run step_through_data_file(const chain_plan& chain, int descriptor, const word_step& step)
{
    return with_model(chain.generator.width, [&]<class Model>(Model) {
        return step_through<text_format<typename Model::register_type>>(chain, descriptor, 0, step);
    });
}

file_run step_through_binary_file(const chain_plan& chain, int descriptor, std::uint32_t register_state,
                                  const word_step& step)
{
    return with_model(chain.generator.width, [&]<class Model>(Model) {
        return step_through<binary_format<typename Model::register_type>>(chain, descriptor, register_state, step);
    });
}

namespace {

// The chains of many configurations, taken a block of stored words at a
// time: each chain takes the block as it is, fed its own way by the
// kernel, the chains side by side on `workers` threads.
class chains_of_one_reading {
public:
    chains_of_one_reading(std::span<const chain_plan> chains, std::vector<file_run> starts, unsigned workers)
        : chains_(chains), runs_(std::move(starts)), workers_(workers)
    {
    }

    static constexpr std::size_t block_bytes = std::size_t{1} << 20U;

    void words_at(const char* bytes, std::size_t count)
    {
        if (count == 0) {
            return;
        }
        for_each_index_in_parallel(chains_.size(), workers_, 0, [&](std::size_t at, std::span<char> /*buffer*/) {
            const chain_plan& chain = chains_[at];
            runs_[at].crc = crc_of_words(chain.prepared, runs_[at].crc, bytes, count, chain.layout());
            runs_[at].words += count;
        });
    }

    // Every run ends as `last` says, its register and words kept.
    std::vector<file_run> finish(const file_run& last)
    {
        for (file_run& run : runs_) {
            run.error = last.error;
            run.system_error = last.system_error;
            run.leftover_bytes = last.leftover_bytes;
            run.tail = last.tail;
        }
        return std::move(runs_);
    }

private:
    std::span<const chain_plan> chains_;
    std::vector<file_run> runs_;
    unsigned workers_;
};

// A run of every chain that failed as `failure` says.
std::vector<file_run> failed_runs(std::size_t count, int system_error)
{
    return std::vector<file_run>(count, {.error = file_error::cannot_open, .system_error = system_error});
}

// Memory or threads that run out fail every chain, instead of the program.
template <class Read>
std::vector<file_run> guarded_for_each(std::size_t count, const Read& read)
{
    try {
        return read();
    } catch (const std::bad_alloc&) {
        return failed_runs(count, ENOMEM);
    } catch (const std::system_error& failure) {
        return failed_runs(count, failure.code().value());
    }
}

}  // namespace

std::vector<file_run> crc_of_binary_file_for_each(std::span<const chain_plan> chains, int descriptor,
                                                  unsigned workers, const words_seen& also)
{
    return guarded_for_each(chains.size(), [&] {
        chains_of_one_reading reading{chains, std::vector<file_run>(chains.size()),
                                      workers != 0 ? workers : available_cores()};
        page_buffer buffer(chains_of_one_reading::block_bytes);
        std::size_t carried = 0;
        int read_error = 0;
        bool ended = false;
        while (!ended) {
            const std::size_t filled =
                carried + read_fully(descriptor, buffer.span().subspan(carried), read_error, ended);
            if (read_error != 0) {
                return reading.finish({.error = file_error::cannot_open, .system_error = read_error});
            }
            const std::size_t whole = filled - filled % 4;
            reading.words_at(buffer.data(), whole / 4);
            if (also) {
                also({buffer.data(), whole});
            }
            carried = filled - whole;
            std::copy_n(buffer.begin() + static_cast<std::ptrdiff_t>(whole), carried, buffer.begin());
        }
        file_run last;
        if (carried != 0 && also) {
            also({buffer.data(), carried});
        }
        if (carried != 0) {
            last.error = file_error::partial_word;
            last.leftover_bytes = static_cast<unsigned>(carried);
            std::copy_n(buffer.begin(), std::min(carried, last.tail.size()), last.tail.begin());
        }
        return reading.finish(last);
    });
}

std::vector<file_run> crc_of_data_file_for_each(std::span<const chain_plan> chains, int descriptor,
                                                unsigned workers)
{
    return guarded_for_each(chains.size(), [&] {
        const unsigned threads = workers != 0 ? workers : available_cores();
        std::optional<chains_of_one_reading> reading;
        std::vector<char> block(chains_of_one_reading::block_bytes);
        std::size_t filled = 0;
        std::uint64_t words = 0;
        const auto on_token = [&](const number_reader& token, std::string_view /*text*/) {
            if (!reading) {
                std::vector<file_run> starts(chains.size());
                for (std::size_t at = 0; at < chains.size(); ++at) {
                    starts[at].crc = state_of_token(chains[at].generator.width, token.value());
                }
                reading.emplace(chains, std::move(starts), threads);
                return true;
            }
            for (unsigned at = 0; at < 4; ++at) {
                block[filled++] = static_cast<char>(token.value() >> (8 * at));
            }
            ++words;
            if (filled == block.size()) {
                reading->words_at(block.data(), filled / 4);
                filled = 0;
            }
            return true;
        };
        const int read_error = for_each_token(descriptor, literal_reading::calculator, on_token);
        if (!reading) {
            reading.emplace(chains, std::vector<file_run>(chains.size()), threads);
        }
        reading->words_at(block.data(), filled / 4);
        if (read_error != 0) {
            return reading->finish({.error = file_error::cannot_open, .system_error = read_error});
        }
        return reading->finish({.error = words == 0 ? file_error::wrong_format : file_error::none});
    });
}

int for_each_token(int descriptor, literal_reading literals,
                   const std::function<bool(const number_reader& token, std::string_view text)>& on_token)
{
    page_buffer buffer(stream_buffer_bytes + 1);
    return read_tokens<true>(descriptor, byte_range{}, false, on_token, buffer.span(), literals).read_error;
}
