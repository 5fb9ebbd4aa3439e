/*
 * Computes a CRC over an open descriptor, or steps through its words one at a time, for text and
 * for binary input. The public CRC and stepping functions turn the generator's run-time width into
 * a model type, pair it with a format and hand over to crc_of or step_through. Both do their
 * reading inside guarded, which takes the file's shape first and compares it again afterwards, and
 * Format::verdict makes the file_run from what was read. Text input starts from register state 0,
 * binary input from the caller's.
 */
#include "file_engine.hpp"

#include "binary_format.hpp"
#include "readings.hpp"
#include "text_format.hpp"

#include <new>
#include <system_error>

namespace {

// Below a few megabytes the threads cost more than they save.
constexpr std::uint64_t smallest_parallel_file = std::uint64_t{4} << 20U;

// The reading that a plan asks for, on a file of this shape: ranges need a
// regular file, which is otherwise read as a stream.
reading_strategy chosen_reading(const reading_plan& plan, const file_shape& shape, unsigned workers)
{
    switch (plan.strategy) {
    case reading_strategy::automatic:
        if (shape.regular) {
            // Only the part from start onwards counts: a 10 MiB file with start at 8 MiB leaves 2
            // MiB, below the 4 MiB threshold, and is read in order however many workers there are.
            return shape.size - shape.start >= smallest_parallel_file && workers > 1
                       ? reading_strategy::ranges
                       : reading_strategy::in_order;
        }
        return workers > 1 ? reading_strategy::stream : reading_strategy::in_order;
    case reading_strategy::ranges:
        return shape.regular ? reading_strategy::ranges : reading_strategy::stream;
    case reading_strategy::in_order:
    case reading_strategy::stream:
        break;
    }
    // Both branches of automatic have returned by now, so the caller gets a concrete strategy.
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
        // A file altered during the read can also show up as a format error or a partial word, so
        // these outcomes are checked for a change too. Any other error is returned as it is.
        const bool read_whole = run.error == file_error::none || run.error == file_error::wrong_format ||
                                run.error == file_error::partial_word;
        if (shape.regular && read_whole && changed_since(descriptor, shape)) {
            return {.error = file_error::changed};
        }
        return run;
    } catch (const std::bad_alloc&) {
        // std::bad_alloc carries no error code, so ENOMEM is filled in.
        return {.error = file_error::cannot_open, .system_error = ENOMEM};
    } catch (const std::system_error& failure) {
        return {.error = file_error::cannot_open, .system_error = failure.code().value()};
    }
}

template <class Format>
file_run crc_of(const word_chain& chain, int descriptor, std::uint32_t register_state,
                const reading_plan& plan)
{
    using Model = typename Format::model;
    const auto state = static_cast<typename Model::register_type>(register_state);
    return guarded(descriptor, [&](const file_shape& shape) {
        // Zero workers means one per available core. It is resolved before the choice below, which
        // would otherwise take 0 for too few to run in parallel.
        const unsigned workers = plan.workers != 0 ? plan.workers : available_cores();
        switch (chosen_reading(plan, shape, workers)) {
        case reading_strategy::ranges: {
            const reading outcome =
                read_in_ranges<Format>(chain, descriptor, shape, workers, plan.range_bytes, state);
            // Reached even when the outcome holds an error, but not when read_in_ranges throws.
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
        piece_sink<Model> sink{chain, state};
        return Format::verdict(read_in_order<Format>(descriptor, shape, sink));
    });
}

template <class Format>
file_run step_through(const word_chain& chain, int descriptor, std::uint32_t register_state,
                      const word_step& step)
{
    // No plan is taken here: the words are read in order, whatever the file's size.
    return guarded(descriptor, [&](const file_shape& shape) {
        step_sink<typename Format::model> sink{chain, step, register_state};
        return Format::verdict(read_in_order<Format>(descriptor, shape, sink));
    });
}

}  // namespace

file_run crc_of_data_file(const word_chain& chain, int descriptor, const reading_plan& plan)
{
    // The lambda's argument only carries the type; its value is unused.
    return with_model(chain.generator.width, [&]<class Model>(Model) {
        return crc_of<text_format<Model>>(chain, descriptor, 0, plan);
    });
}

file_run crc_of_binary_file(const word_chain& chain, int descriptor, std::uint32_t register_state,
                            const reading_plan& plan)
{
    return with_model(chain.generator.width, [&]<class Model>(Model) {
        return crc_of<binary_format<Model>>(chain, descriptor, register_state, plan);
    });
}

file_run step_through_data_file(const word_chain& chain, int descriptor, const word_step& step)
{
    return with_model(chain.generator.width, [&]<class Model>(Model) {
        return step_through<text_format<Model>>(chain, descriptor, 0, step);
    });
}

file_run step_through_binary_file(const word_chain& chain, int descriptor, std::uint32_t register_state,
                                  const word_step& step)
{
    return with_model(chain.generator.width, [&]<class Model>(Model) {
        return step_through<binary_format<Model>>(chain, descriptor, register_state, step);
    });
}

// Runs outside guarded, so a std::bad_alloc from the buffer reaches the caller.
int for_each_token(int descriptor,
                   const std::function<bool(const number_reader& token, std::string_view text)>& on_token)
{
    std::vector<char> buffer(stream_buffer_bytes + 1);
    return read_tokens<true>(descriptor, byte_range{}, false, on_token, buffer).read_error;
}
