#pragma once

// The three readings of a file, each written once over a format (text or
// binary, see text_format.hpp and binary_format.hpp): in order on this
// thread, in ranges whose pieces are computed on several threads and joined,
// or as a stream cut into blocks for the threads. Each gives the same
// reading as the one in order would.

#include "engine_internal.hpp"
#include "mapped_file.hpp"

#include <algorithm>
#include <optional>
#include <vector>

// Joins pieces, in order, to the chain before them; the factor of the
// pieces' common length is computed once.
template <class Register>
class piece_joiner {
public:
    using register_type = Register;

    piece_joiner(const crc_generator& generator, register_type register_state)
        : generator_(generator), register_state_(register_state), shift_(generator, 0)
    {
    }

    void join(const chain_piece& piece)
    {
        if (piece.words != shift_.piece_words()) {
            shift_ = chain_shift{generator_, piece.words};
        }
        register_state_ = static_cast<register_type>(shift_.join(register_state_, piece.crc));
        words_ += piece.words;
    }

    chain_piece chain() const { return {register_state_, words_}; }

private:
    crc_generator generator_;
    register_type register_state_;
    chain_shift shift_;
    std::uint64_t words_ = 0;
};

// A file front to back on this thread. A format that reads in large
// buffers takes no more than a regular file needs, and no less than a stream
// buffer; words taken one by one by a step, whose pace no read sets, go
// through a stream buffer.
template <class Format, class Sink>
reading read_in_order(int descriptor, const file_shape& shape, Sink& sink)
{
    std::size_t length = Sink::one_by_one ? stream_buffer_bytes : Format::in_order_buffer_bytes;
    if (shape.regular) {
        length = static_cast<std::size_t>(
            std::clamp<std::uint64_t>(shape.size - shape.start, stream_buffer_bytes, length));
    }
    page_buffer buffer(length + Format::buffer_padding);
    return Format::read(descriptor, byte_range{}, true, sink, buffer.span());
}

// Below a megabyte a range costs more to start than it saves; a few ranges
// per worker even out the workers' speeds.
constexpr std::uint64_t smallest_range = std::uint64_t{1} << 20U;
constexpr std::uint64_t ranges_per_worker = 4;

// The length of the ranges of `bytes` bytes for `workers`, unless
// `range_bytes` fixes it, a multiple of `alignment`.
inline std::uint64_t range_length(std::uint64_t bytes, unsigned workers, std::uint64_t range_bytes,
                                  std::uint64_t alignment)
{
    std::uint64_t length = range_bytes;
    if (length == 0) {
        const std::uint64_t ranges = std::uint64_t{workers} * ranges_per_worker;
        length = std::max(smallest_range, (bytes + ranges - 1) / ranges);
    }
    return whole_multiple(length, alignment);
}

// The bytes of a regular file after `limit`, the end of its last whole
// word, fewer than a word's, into `outcome`.
inline void read_tail(int descriptor, const file_shape& shape, std::uint64_t limit, reading& outcome)
{
    std::array<char, 3> tail{};
    const auto leftover = static_cast<std::size_t>(std::min<std::uint64_t>(shape.size - limit, tail.size()));
    if (leftover != 0) {
        const std::ptrdiff_t got = read_at(descriptor, tail.data(), leftover, limit);
        if (got != static_cast<std::ptrdiff_t>(leftover)) {
            outcome.read_error = got < 0 ? errno : changed_while_read;
        }
        std::copy_n(tail.begin(), leftover, outcome.tail.begin());
    }
    outcome.leftover_bytes = static_cast<unsigned>(leftover);
}

// A regular file from where its descriptor stands, cut into the ranges that
// the format covers; each range's piece starts from state 0 but the first,
// which may begin the chain. The threads read through a positioned_reads.
template <class Format>
reading read_in_ranges(const chain_plan& chain, int descriptor, const file_shape& shape, unsigned workers,
                       std::uint64_t range_bytes, typename Format::register_type register_state)
{
    using Register = typename Format::register_type;
    reading outcome;
    const positioned_reads reads{descriptor};
    const auto covered = Format::covered(reads.descriptor(), shape, outcome.read_error);
    if (!covered) {
        return outcome;
    }
    const std::uint64_t length =
        range_length(covered->end - covered->begin, workers, range_bytes, Format::alignment);
    const auto count = static_cast<std::size_t>((covered->end - covered->begin + length - 1) / length);
    std::vector<reading> ranges(count);
    for_each_index_in_parallel(
        count, workers, range_buffer_bytes + Format::buffer_padding,
        [&](std::size_t index, std::span<char> buffer) {
            const std::uint64_t begin = covered->begin + index * length;
            const byte_range range{begin, std::min(covered->end, begin + length), covered->limit, true};
            piece_sink<Register> sink{chain};
            ranges[index] = Format::read(reads.descriptor(), range, index == 0, sink, buffer);
        });
    piece_joiner<Register> joiner{chain.generator, register_state};
    for (const reading& range : ranges) {
        if (range.read_error != 0) {
            outcome.read_error = range.read_error;
            return outcome;
        }
        joiner.join(range.chain);
    }
    outcome.chain = joiner.chain();
    outcome.saw_state = count != 0 && ranges.front().saw_state;
    read_tail(reads.descriptor(), shape, covered->limit, outcome);
    return outcome;
}

// The units of a mapped reading, handed to the workers as they come: small
// enough that the workers finish together, large enough that taking one
// costs nothing (bench/README.md).
constexpr std::uint64_t mapped_unit_bytes = std::uint64_t{4} << 20U;

// A unit of a mapped reading: the chain of its words from state 0, computed
// under run_on_mapped_bytes, which a fault may end where it stands; so it
// holds nothing that needs destroying.
struct mapped_unit {
    const chain_plan* chain = nullptr;
    const char* bytes = nullptr;
    std::size_t words = 0;
    std::uint32_t crc = 0;
};

inline void chain_mapped_unit(void* context)
{
    mapped_unit& unit = *static_cast<mapped_unit*>(context);
    unit.crc = crc_of_words(unit.chain->prepared, 0, unit.bytes, unit.words, unit.chain->layout());
}

// A binary file's whole words from where its descriptor stands, chained
// from one read-only mapping shared by the workers, in units each takes as
// it comes; the bytes after them as ranges read them. A page gone because
// the file was cut meanwhile fails the reading as changed. Empty where the
// system maps none of the file.
// Its units are `unit_bytes` long, unless that is 0.
template <class Register>
std::optional<reading> read_mapped(const chain_plan& chain, int descriptor, const file_shape& shape, unsigned workers,
                                   std::uint64_t unit_bytes, Register register_state)
{
    const std::uint64_t limit = shape.size - (shape.size - shape.start) % 4;
    const mapped_file mapping{descriptor, shape.start, limit};
    if (!mapping.is_mapped()) {
        return std::nullopt;
    }
    const std::uint64_t bytes = limit - shape.start;
    const std::uint64_t length = whole_multiple(unit_bytes == 0 ? mapped_unit_bytes : unit_bytes, 4);
    const auto count = static_cast<std::size_t>((bytes + length - 1) / length);
    std::vector<mapped_unit> units(count);
    std::vector<char> faulted(count);
    for_each_index_in_parallel(count, workers, 0, [&](std::size_t index, std::span<char> /*buffer*/) {
        const std::uint64_t begin = index * length;
        units[index] = {.chain = &chain,
                        .bytes = mapping.bytes() + begin,
                        .words = static_cast<std::size_t>(std::min(length, bytes - begin) / 4)};
        faulted[index] = run_on_mapped_bytes(chain_mapped_unit, &units[index]) ? 0 : 1;
    });
    reading outcome;
    if (std::ranges::find(faulted, 1) != faulted.end()) {
        outcome.read_error = changed_while_read;
        return outcome;
    }
    piece_joiner<Register> joiner{chain.generator, register_state};
    for (const mapped_unit& unit : units) {
        joiner.join({unit.crc, unit.words});
    }
    outcome.chain = joiner.chain();
    read_tail(descriptor, shape, limit, outcome);
    return outcome;
}

// A stream read in order on this thread, its blocks worked on by the others.
template <class Format>
reading read_as_stream(const chain_plan& chain, int descriptor, unsigned workers, std::uint64_t block_bytes,
                       typename Format::register_type register_state)
{
    using Register = typename Format::register_type;
    const std::uint64_t wanted =
        block_bytes == 0 ? stream_block_bytes : std::min<std::uint64_t>(block_bytes, stream_block_bytes);
    const auto length = static_cast<std::size_t>(whole_multiple(wanted, Format::alignment));
    typename Format::stream_cutter cutter{descriptor, register_state};
    std::optional<piece_joiner<Register>> joiner;
    const auto fill = [&cutter](std::span<char> block) { return cutter.fill(block); };
    // The cutter knows the state the pieces join to once it filled a block.
    const auto join = [&](const chain_piece& piece) {
        if (!joiner) {
            joiner.emplace(chain.generator, cutter.start_state(chain.generator.width));
        }
        joiner->join(piece);
    };
    const auto work = [&chain](std::span<char> block) { return Format::block_piece(chain, block); };
    for_each_block_in_parallel(workers, length + Format::block_spare, fill, work, join);
    reading outcome = cutter.finish();
    outcome.chain = joiner ? joiner->chain() : chain_piece{cutter.start_state(chain.generator.width), 0};
    return outcome;
}
