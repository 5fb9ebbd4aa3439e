#pragma once

// Internal to the file engine: what its files share and no caller of the
// engine needs: the pieces of a chain, where the words of a reading go, and
// a cursor over a range of bytes (the threads are parallel.hpp's). The
// templates' `Register` is only the unsigned type that holds the chain's
// register (8, 16 or 32 bits, the least that holds its width); the
// generator is the chain's, at run time.

#include "crc.hpp"
#include "crc_kernels.hpp"
#include "file_engine.hpp"
#include "page_buffer.hpp"
#include "parallel.hpp"
#include "platform.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <span>

// The sizes of the reads: large enough that a read's own cost is small
// beside the kernel's, small enough for the caches; bench/binary.sh and
// bench/pipes.sh measure them (bench/README.md).
constexpr std::size_t stream_buffer_bytes = std::size_t{1} << 16U;
constexpr std::size_t range_buffer_bytes = std::size_t{1} << 17U;
constexpr std::size_t stream_block_bytes = std::size_t{1} << 16U;
constexpr std::uint64_t to_the_end = UINT64_MAX;
// A reading's error that is no errno: a regular file ended before the length
// it had when its reading began.
constexpr int changed_while_read = -1;

// The largest multiple of `alignment` not above `value`, and at least one.
constexpr std::uint64_t whole_multiple(std::uint64_t value, std::uint64_t alignment)
{
    return std::max(alignment, value - value % alignment);
}

// What a reading of a file, or of a part of it, found.
struct reading {
    chain_piece chain;
    bool saw_state = false;              // a data file's state token was read
    unsigned leftover_bytes = 0;         // a binary file's bytes after its last whole word
    std::array<std::uint8_t, 3> tail{};  // and what they are
    int read_error = 0;                  // an errno, or changed_while_read
    bool stopped = false;                // a step asked to stop: its output was lost
};

// What every format says of a reading that failed: the run's outcome, or
// none when the reading succeeded as far as that goes.
inline std::optional<file_run> failure_of(const reading& outcome)
{
    if (outcome.read_error == changed_while_read) {
        return file_run{.error = file_error::changed};
    }
    if (outcome.read_error != 0) {
        return file_run{.error = file_error::cannot_open, .system_error = outcome.read_error};
    }
    if (outcome.stopped) {
        return file_run{.error = file_error::output_lost};
    }
    return std::nullopt;
}

// The bytes [begin, end) of a file, read on past `end`, up to `limit`, for
// as long as the reader asks; at offsets, for a regular file read by several
// threads at once, or from where the descriptor stands.
struct byte_range {
    std::uint64_t begin = 0;
    std::uint64_t end = to_the_end;
    std::uint64_t limit = to_the_end;
    bool at_offsets = false;
};

// Reads a byte range piece by piece. The limit of a regular file is its
// length when its reading began, so that an end found before it means that
// the file was cut meanwhile; a stream has none.
class range_cursor {
public:
    range_cursor(int descriptor, const byte_range& range) : descriptor_(descriptor), range_(range) {}

    bool past_end() const { return range_.begin >= range_.end; }

    // At most `room` bytes, and none beyond the end unless already past it;
    // 0 at the limit, without a read.
    std::ptrdiff_t next(char* data, std::size_t room)
    {
        const std::uint64_t stop = past_end() ? range_.limit : range_.end;
        const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(room, stop - range_.begin));
        if (wanted == 0) {
            return 0;
        }
        const std::ptrdiff_t count = range_.at_offsets ? read_at(descriptor_, data, wanted, range_.begin)
                                                       : read_retrying(descriptor_, data, wanted);
        if (count > 0) {
            range_.begin += static_cast<std::uint64_t>(count);
        }
        return count;
    }

    // What ended the reading when `next` returned `count` (0 or less): 0 for
    // the end, or the error.
    int failure(std::ptrdiff_t count) const
    {
        if (count < 0) {
            return errno;
        }
        return range_.limit != to_the_end && range_.begin < range_.limit ? changed_while_read : 0;
    }

private:
    int descriptor_;
    byte_range range_;  // its begin moves on as bytes are read
};

// The register state that a data file's first token gives: its top W bits.
constexpr std::uint32_t state_of_token(unsigned width, std::uint32_t value)
{
    return value >> (32U - width);
}

// Where the words of a reading go: a chain from a register state, which a
// data file's state token sets. A piece takes the words in blocks, for
// crc_of_words: a binary file's as they are stored, the kernel feeding them
// as the chain says, a data file's as the chain takes them; a step takes
// them one by one, as they are stored.
template <class Register>
class piece_sink {
public:
    static constexpr bool one_by_one = false;

    explicit piece_sink(const chain_plan& chain, Register register_state = 0)
        : chain_(chain), crc_(register_state)
    {
    }

    void state_token(std::uint32_t value)
    {
        crc_ = static_cast<Register>(state_of_token(chain_.generator.width, value));
    }

    bool word(std::uint32_t input_word)
    {
        const std::uint32_t fed = fed_word(chain_.reversal, input_word);
        char* const bytes = block_.data() + 4 * filled_;
        for (unsigned at = 0; at < 4; ++at) {
            bytes[at] = static_cast<char>(fed >> (8 * at));
        }
        if (++filled_ == words_per_block) {
            flush();
        }
        return true;
    }

    // `count` words of four bytes each at `bytes`, in the chain's byte order.
    bool words_at(const char* bytes, std::size_t count)
    {
        flush();
        crc_ = static_cast<Register>(
            crc_of_words(chain_.prepared, crc_, bytes, count, chain_.layout()));
        words_ += count;
        return true;
    }

    chain_piece piece()
    {
        flush();
        return {crc_, words_};
    }

private:
    // A data file's words go to the kernel in blocks of this many: a run long
    // enough for its vectors, held in the first-level cache.
    static constexpr std::size_t words_per_block = 2048;

    void flush()
    {
        crc_ = static_cast<Register>(
            crc_of_words(chain_.prepared, crc_, block_.data(), filled_));
        words_ += filled_;
        filled_ = 0;
    }

    const chain_plan& chain_;
    std::array<char, 4 * words_per_block> block_{};
    std::size_t filled_ = 0;
    Register crc_;
    std::uint64_t words_ = 0;
};

template <class Register>
class step_sink {
public:
    static constexpr bool one_by_one = true;

    step_sink(const chain_plan& chain, const word_step& step, std::uint32_t register_state)
        : chain_(chain), step_(step), register_state_(register_state)
    {
    }

    void state_token(std::uint32_t value) { register_state_ = state_of_token(chain_.generator.width, value); }

    bool word(std::uint32_t input_word)
    {
        ++words_;
        return step_(register_state_, input_word);
    }

    bool words_at(const char* bytes, std::size_t count)
    {
        for (std::size_t at = 0; at < count; ++at) {
            if (!word(stored_word(chain_, bytes + 4 * at))) {
                return false;
            }
        }
        return true;
    }

    chain_piece piece() const { return {register_state_, words_}; }

private:
    const chain_plan& chain_;
    const word_step& step_;
    std::uint32_t register_state_;
    std::uint64_t words_ = 0;
};
