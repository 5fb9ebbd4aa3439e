#pragma once

#include "crc.hpp"
#include "crc_kernels.hpp"
#include "number_notation.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

// The CRC of a file on a descriptor, in one of two formats: a data file of
// white-space separated tokens, the first giving the top W bits of the
// initial register state and every further one an input word; or a binary
// file of 32-bit words, each word's four bytes least significant first
// unless the chain says otherwise, chained from a given state. Either is read in constant memory whatever its
// size, and on every core where that pays, with the result of reading it
// front to back.

// How a run over a file failed. The first values are the dialogue's file
// error code.
enum class file_error : std::uint8_t {
    none = 0,
    cannot_open = 1,   // cannot be opened or read; the run's system_error tells why
    wrong_format = 2,  // a data file of fewer than two tokens
    output_lost = 3,   // what a step wrote could not be written, so the run stopped
    partial_word = 4,  // a binary file whose length is not a multiple of 4
    changed = 5,       // a regular file that changed while it was read
};

struct file_run {
    std::uint32_t crc = 0;  // the register after the last (whole) word; 0 on any other failure
    file_error error = file_error::none;
    int system_error = 0;                // the errno for cannot_open
    std::uint64_t words = 0;             // the whole words chained
    unsigned leftover_bytes = 0;         // the bytes after the last whole word, for partial_word
    std::array<std::uint8_t, 3> tail{};  // and what they are, in the file's order
};

// What a run chains: the generator, the byte order of a binary file's
// words, and how the bits of each word enter the register; and the
// generator's constants for the bulk kernels, computed once with the chain.
struct chain_plan {
    crc_generator generator;
    bool big_endian = false;
    input_reversal reversal = input_reversal::word;
    prepared_generator prepared{generator};

    constexpr word_layout layout() const { return {big_endian, reversal}; }
};

// The word of a binary file whose four bytes begin at `bytes`, in the
// chain's byte order.
inline std::uint32_t stored_word(const chain_plan& chain, const char* bytes)
{
    const std::uint32_t word = word_at(bytes);
    return chain.big_endian ? crc_detail::byte_swapped(word) : word;
}

// How a file is read. `automatic` cuts a large regular file into ranges
// whose pieces of the chain are computed on several threads and joined (for
// a binary file read by many workers, ranges of one mapping of the file),
// cuts a stream into blocks for the threads, and reads anything else in
// order on this thread; the others force one reading, for the tests. A
// mapping that the system refuses, or of a data file, is read in ranges.
enum class reading_strategy : std::uint8_t { automatic, in_order, ranges, stream, mapped };

struct reading_plan {
    reading_strategy strategy = reading_strategy::automatic;
    unsigned workers = 0;           // the threads that compute; 0: every core the process may use
    std::uint64_t range_bytes = 0;  // the length of a range, mapped unit or stream block; 0: chosen by the file's size
};

// CRCs of a file, as described above, of the chain's width, 1 to 32.
file_run crc_of_data_file(const chain_plan& chain, int descriptor, const reading_plan& plan = {});
file_run crc_of_binary_file(const chain_plan& chain, int descriptor, std::uint32_t register_state,
                            const reading_plan& plan = {});

// Takes the chain one word further, updating the register (its low W bits),
// and writes whatever goes with it (a trace, a line per word); false when
// that output is lost and the run should stop.
using word_step = std::function<bool(std::uint32_t& register_state, std::uint32_t input_word)>;

// The same files read front to back on this thread, each word taken by
// `step` as it is stored (in the chain's byte order; the step reverses its
// bits), as the results must be written in order.
file_run step_through_data_file(const chain_plan& chain, int descriptor, const word_step& step);
file_run step_through_binary_file(const chain_plan& chain, int descriptor, std::uint32_t register_state,
                                  const word_step& step);

// The runs of many chains over one reading of a file, front to back on this
// thread, so that a pipe, a FIFO or a terminal serves them all: a binary
// file's chains from state 0, a data file's from its own state token, one
// run per chain in the order of `chains`. Each block read is turned into
// each chain's words and chained with the kernel, the chains side by side on
// `workers` threads (0: every core the process may use).
// With `also`, a binary file's bytes are handed to it too, in order: its
// whole words block by block, then the bytes after the last whole word.
using words_seen = std::function<void(std::span<const char> bytes)>;
std::vector<file_run> crc_of_binary_file_for_each(std::span<const chain_plan> chains, int descriptor,
                                                  unsigned workers = 0, const words_seen& also = nullptr);
std::vector<file_run> crc_of_data_file_for_each(std::span<const chain_plan> chains, int descriptor,
                                                unsigned workers = 0);

// Hands every white-space separated token of `descriptor` to `on_token`, with
// its text (at most `kept_token_text` characters of it), until the end or
// until `on_token` returns false, each read as `literals` says. Returns 0,
// or the errno of a failed read.
constexpr std::size_t kept_token_text = 64;
int for_each_token(int descriptor, literal_reading literals,
                   const std::function<bool(const number_reader& token, std::string_view text)>& on_token);
