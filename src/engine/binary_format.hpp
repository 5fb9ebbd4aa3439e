#pragma once

// The binary format: consecutive 32-bit words, each word's four bytes least
// significant first, or most where the chain says so; bytes left over after
// the last whole word make the file a partial one. How its words are read from a range of the file and cut
// into blocks of a stream.

#include "engine_internal.hpp"

#include <algorithm>
#include <optional>

template <class Register>
struct binary_format {
    using register_type = Register;
    // Ranges begin on word boundaries; a reading's buffer keeps room for the
    // first bytes of a word that crosses the end of a read, carried to its front.
    static constexpr std::uint64_t alignment = 4;
    static constexpr std::size_t buffer_padding = 3;
    // Words go at memory speed, so that the reads' own cost shows: few and large.
    static constexpr std::size_t in_order_buffer_bytes = std::size_t{1} << 20U;
    // Many workers chain its words from one mapping of the file.
    static constexpr bool reads_mapped = true;

    // Reads the words of `range`, to its end and no further, into `sink`.
    // Kept out of line: inlined into the ranges' worker, its loop was
    // compiled into code 15 per cent slower.
    template <class Sink>
    [[gnu::noinline]] static reading read(int descriptor, const byte_range& range, bool /*begins_chain*/,
                                          Sink& sink, std::span<char> buffer)
    {
        reading outcome;
        const std::size_t room = buffer.size() - buffer_padding;
        std::size_t carried = 0;
        range_cursor cursor{
            descriptor,
            {range.begin, range.end, range.at_offsets ? range.end : to_the_end, range.at_offsets}};
        while (!cursor.past_end()) {
            const std::ptrdiff_t count = cursor.next(buffer.data() + carried, room);
            if (count <= 0) {
                outcome.read_error = cursor.failure(count);
                break;
            }
            const std::size_t filled = carried + static_cast<std::size_t>(count);
            const std::size_t whole = filled - filled % 4;
            if (!sink.words_at(buffer.data(), whole / 4)) {
                outcome.stopped = true;
                return outcome;
            }
            carried = filled - whole;
            std::copy(buffer.begin() + static_cast<std::ptrdiff_t>(whole),
                      buffer.begin() + static_cast<std::ptrdiff_t>(filled), buffer.begin());
        }
        outcome.leftover_bytes = static_cast<unsigned>(carried);
        std::copy_n(buffer.begin(), std::min(carried, outcome.tail.size()), outcome.tail.begin());
        outcome.chain = sink.piece();
        return outcome;
    }

    // The bytes that ranges cover: the whole words from where the descriptor
    // stands; the bytes after them are left over.
    static std::optional<byte_range> covered(int /*descriptor*/, const file_shape& shape, int& /*read_error*/)
    {
        const std::uint64_t leftover = (shape.size - shape.start) % 4;
        return byte_range{shape.start, shape.size - leftover, shape.size - leftover, true};
    }

    // Fills the blocks of a stream, every one but the last a whole number of
    // words, and remembers what is left over after the last whole word.
    class stream_cutter {
    public:
        stream_cutter(int descriptor, register_type register_state)
            : descriptor_(descriptor), register_state_(register_state)
        {
        }

        // Only the last block may end inside a word; its bytes after its
        // last whole word are kept.
        std::size_t fill(std::span<char> block)
        {
            const std::size_t length = read_fully(descriptor_, block, read_error_, ended_);
            if (length != 0) {
                last_length_ = length;
                std::copy_n(block.begin() + static_cast<std::ptrdiff_t>(length - length % 4), length % 4,
                            tail_.begin());
            }
            return read_error_ == 0 ? length : 0;
        }

        register_type start_state(unsigned /*width*/) const { return register_state_; }

        reading finish() const
        {
            return {.chain = {},
                    .leftover_bytes = static_cast<unsigned>(last_length_ % 4),
                    .tail = tail_,
                    .read_error = read_error_};
        }

    private:
        int descriptor_;
        register_type register_state_;
        int read_error_ = 0;
        bool ended_ = false;
        std::size_t last_length_ = 0;
        std::array<std::uint8_t, 3> tail_{};
    };
    static constexpr std::size_t block_spare = 0;

    static chain_piece block_piece(const chain_plan& chain, std::span<char> block)
    {
        piece_sink<Register> sink{chain};
        sink.words_at(block.data(), block.size() / 4);
        return sink.piece();
    }

    static file_run verdict(const reading& outcome)
    {
        if (const auto failure = failure_of(outcome)) {
            return *failure;
        }
        if (outcome.leftover_bytes != 0) {
            return {.crc = outcome.chain.crc,
                    .error = file_error::partial_word,
                    .words = outcome.chain.words,
                    .leftover_bytes = outcome.leftover_bytes,
                    .tail = outcome.tail};
        }
        return {.crc = outcome.chain.crc, .words = outcome.chain.words};
    }
};
