#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iostream>
#include <limits>
#include <span>
#include <string>
#include <string_view>

// What crosses the modules of crccalc: the number notation, the CRC steps,
// the data-file readers and the console dialogue.

// The white space that separates tokens and answers: the C locale's isspace.
// Most characters are above the blank, and the first test settles them.
constexpr bool is_white_space(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return byte <= ' ' && (byte == ' ' || (byte >= '\t' && byte <= '\r'));
}

// What makes a token unfit for strict reading, where a word must be an
// optional b or x prefix and at least one digit of its notation, below 2^32.
enum class token_fault : std::uint8_t {
    none,
    no_digits,    // empty, or the prefix alone
    not_a_digit,  // a character that is not a digit of the notation
    too_large,    // the value is 2^32 or more
};

// Reads a number token, possibly in pieces (a token of a data file can cross
// buffer boundaries). A first character `b` makes the token binary, `x`
// hexadecimal, anything else decimal, the first character included. Every
// character that is not a digit of the notation is a zero digit, and the
// value wraps modulo 2^32, so no token is ever refused; fault() tells what a
// strict reading would refuse.
class number_reader {
public:
    void feed(std::string_view characters);
    // Feeds the characters from `position` up to the first white space and
    // returns where it stopped. White space must follow within the buffer,
    // if only as a sentinel behind its end.
    const char* feed_until_white_space(const char* position);
    std::uint32_t value() const { return value_; }
    token_fault fault() const;
    // The notation's name, "binary", "hexadecimal" or "decimal".
    std::string_view notation_name() const;

private:
    template <class AtEnd>
    const char* feed_while_not(const char* position, AtEnd at_end);

    enum class notation : std::uint8_t { not_yet_known, binary, hexadecimal, decimal };
    notation notation_ = notation::not_yet_known;
    std::uint32_t value_ = 0;
    std::uint64_t digit_positions_ = 0;
    // Set bits mark a character outside the notation and a carry out of 32 bits.
    std::uint32_t non_digit_seen_ = 0;
    std::uint32_t carry_seen_ = 0;
};

// The value of a whole token, as number_reader reads it. Never fails.
std::uint32_t read_number(std::string_view token);

// Writes `value` to `out` in the notation `notation`: 'x' hexadecimal with
// upper-case digits, 'b' binary, anything else decimal. Prefixed, with no
// leading zeros (x0 for zero), and nothing around it; the text reads back
// through read_number as the same value.
void num2string(std::uint32_t value, char notation, std::ostream& out = std::cout);

// A CRC of register width W is described by its register type and its
// generator polynomial without the x^W term, which is implied for all three.
template <typename Register, std::uint32_t Poly>
struct crc_model {
    using register_type = Register;
    static constexpr unsigned width = std::numeric_limits<Register>::digits;
    static constexpr std::uint32_t poly = Poly;
    static constexpr std::uint64_t generator = (std::uint64_t{1} << width) | poly;
};

using crc8_model = crc_model<std::uint8_t, 0x1D>;          // x^8 + x^4 + x^3 + x^2 + 1
using crc16_model = crc_model<std::uint16_t, 0x1021>;      // x^16 + x^12 + x^5 + 1
using crc32_model = crc_model<std::uint32_t, 0x04C11DB7>;  // x^32 + x^26 + x^23 + ... + x + 1

// The step of any width, as below; the traced one writes the trace line of
// every pass of its division to `trace`, whatever the width.
template <class Model>
typename Model::register_type crc_step(typename Model::register_type register_state, std::uint32_t input_word,
                                       char bit_order);
template <class Model>
typename Model::register_type crc_step_traced(typename Model::register_type register_state,
                                              std::uint32_t input_word, char bit_order, std::ostream& trace);

// The chain of steps over `words` from `register_state`, bit order 1: the
// same result as one step after the other, computed faster.
template <class Model>
typename Model::register_type crc_words(typename Model::register_type register_state,
                                        std::span<const std::uint32_t> words);

// Joins a piece of a chain to what came before it: the register after the
// piece, given the register `before` it, the register `piece_crc` that the
// piece leaves when started from state 0, and its number of words.
template <class Model>
typename Model::register_type crc_combine(typename Model::register_type before,
                                          typename Model::register_type piece_crc, std::uint64_t piece_words);

// One CRC step: the remainder of the long division of `input_word`, with the
// bit-reversed register state XORed into its low W bits and extended by W zero
// bits, by the generator. With `bit_order` 1 (exactly 1) the word is divided
// from bit 0 upward, and a step is the standard CRC of the width (refin true,
// refout false, xorout 0, init = register_state) over the word's four bytes,
// least significant first. Steps chain: state = CRC_16_LE(state, word, 1)
// continues the same running CRC.
//
// CRC_8_LE also writes the trace line "i=%d input=%x CRC=%x\n" to `trace` for
// every pass of its division.
std::uint8_t CRC_8_LE(std::uint8_t register_state, std::uint32_t input_word, char bit_order,
                      std::ostream& trace = std::cout);
std::uint16_t CRC_16_LE(std::uint16_t register_state, std::uint32_t input_word, char bit_order);
std::uint32_t CRC_32_LE(std::uint32_t register_state, std::uint32_t input_word, char bit_order);

// Reads at most `size` bytes of `descriptor` into `data`, as read(2) does,
// but retries a read interrupted by a signal and waits on a descriptor that
// has no input yet (EAGAIN). Returns the count, 0 at the end, or -1 with errno.
std::ptrdiff_t read_retrying(int descriptor, char* data, std::size_t size);

// A file opened for reading, closed with the object.
class input_file {
public:
    // A name with a NUL byte in it names no file: opening it would open the
    // name cut at the NUL instead.
    explicit input_file(const std::string& name);
    // Standard input, which is not closed.
    static input_file standard_input() { return input_file{}; }
    input_file(const input_file&) = delete;
    input_file& operator=(const input_file&) = delete;
    ~input_file();

    bool is_open() const { return descriptor_ >= 0; }
    int descriptor() const { return descriptor_; }
    // The errno of the failed open.
    int open_error() const { return open_error_; }

private:
    input_file() = default;
    int descriptor_ = 0;
    bool owned_ = false;
    int open_error_ = 0;
};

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
    std::uint32_t crc = 0;  // the register after the last word; 0 on failure
    file_error error = file_error::none;
    int system_error = 0;         // the errno for cannot_open
    unsigned leftover_bytes = 0;  // the bytes after the last whole word, for partial_word
};

// Takes the chain one word further, updating `register_state`, and writes
// whatever goes with it (a trace, a line per word); false when that output is
// lost and the run should stop. An empty step is the plain step, bit order 1.
template <class Model>
using word_step =
    std::function<bool(typename Model::register_type& register_state, std::uint32_t input_word)>;

// How a file may be read: by how many threads, and, for the tests, in
// ranges or stream blocks of how many bytes (0: chosen by the file's size).
struct engine_settings {
    unsigned workers = 0;  // 0: every core that the process may use
    std::uint64_t range_bytes = 0;
};

// A data file on `descriptor`: white-space separated tokens, the first giving
// the top W bits of the initial register state, every further one an input
// word of the chain. With a step the words are taken one by one, in order, on
// this thread. Without one, a large regular file is cut into ranges whose
// pieces of the chain are computed on several threads and joined; the result
// and the errors are those of reading it front to back; a stream is cut into
// blocks of whole tokens for the threads. Memory stays small and constant
// whatever the file's size.
template <class Model>
file_run crc_of_data_file(int descriptor, const word_step<Model>& step = {},
                          const engine_settings& settings = {});

// A binary file on `descriptor`: consecutive 32-bit words, each word's four
// bytes least significant first, chained from `register_state`; read as
// crc_of_data_file reads, a stream being read in order and its blocks handed
// to the threads.
template <class Model>
file_run crc_of_binary_file(int descriptor, typename Model::register_type register_state,
                            const word_step<Model>& step = {}, const engine_settings& settings = {});

// The number of cores that the process may run on.
unsigned available_cores();

// A piece of a chain: the register after its words, started from state 0
// unless the piece begins the chain, and the number of its words.
struct chain_piece {
    std::uint32_t crc = 0;
    std::uint64_t words = 0;
};

// Calls `work` for every index below `count` on `workers` threads, each
// index once, each thread with a buffer of `buffer_bytes` of its own.
void for_each_index_in_parallel(std::size_t count, unsigned workers, std::size_t buffer_bytes,
                                const std::function<void(std::size_t index, std::span<char> buffer)>& work);

// Reads a stream in blocks of `block_bytes` on this thread with `fill` (the
// bytes it put in the block; 0 at the end), computes each block's piece with
// `work` on `workers` threads, and hands the pieces to `join` in stream
// order. At most two blocks per worker are held at once.
void for_each_block_in_parallel(unsigned workers, std::size_t block_bytes,
                                const std::function<std::size_t(std::span<char> block)>& fill,
                                const std::function<chain_piece(std::span<const char> block)>& work,
                                const std::function<void(const chain_piece& piece)>& join);

// Hands every white-space separated token of `descriptor` to `on_token`, with
// its text (at most `kept_token_text` characters of it), until the end or
// until `on_token` returns false. Returns 0, or the errno of a failed read.
constexpr std::size_t kept_token_text = 64;
int for_each_token(int descriptor,
                   const std::function<bool(const number_reader& token, std::string_view text)>& on_token);

// The dialogue's data-file readers, on the file named `file_name`. On
// success `error` is left untouched and the register after the last word is
// returned; on failure `error` is set and 0 returned. CRC_8_file writes the
// trace of every step to `trace`, and stops when it cannot.
std::uint8_t CRC_8_file(char bit_order, const std::string& file_name, file_error& error,
                        std::ostream& trace = std::cout);
std::uint16_t CRC_16_file(char bit_order, const std::string& file_name, file_error& error);
std::uint32_t CRC_32_file(char bit_order, const std::string& file_name, file_error& error);

// The dialogue's standard input: reads a descriptor through a small buffer of
// its own. A failed read ends the input as its end
// does, and is remembered. Once ended, the input stays ended: no further read
// is made, so the Ctrl-D that ends one answer on a terminal ends them all.
class input_buffer : public std::streambuf {
public:
    // Reads at most `size` bytes into `data`: returns the count, 0 at the end
    // of the input, or -1 with errno set, as read(2) does.
    using read_function = std::function<std::ptrdiff_t(char* data, std::size_t size)>;

    // Reads `descriptor` through read_retrying.
    explicit input_buffer(int descriptor);
    // Reads through `read` instead, so that a test can make a read fail.
    explicit input_buffer(read_function read);

    // The errno of the read that failed, 0 if none did.
    int read_error() const { return error_; }

protected:
    int_type underflow() override;

private:
    read_function read_;
    std::array<char, 4096> buffer_{};
    bool ended_ = false;
    int error_ = 0;
};

enum class dialogue_outcome : std::uint8_t {
    finished,       // the user ended it, or the input ended
    output_failed,  // a write to `out` failed; the run's output is lost
};

// The whole console dialogue, reading answers and tokens from `in` and
// writing everything to `out`. `out_is_terminal` decides whether the console
// is cleared after each pass.
dialogue_outcome run_dialogue(std::istream& in, std::ostream& out, bool out_is_terminal);

// crcwords: the CRCs of words, data files and binary files from the command
// line. Parses `argv` with getopt_long, writes results to `out` and messages
// to `err`, and returns the exit status.
int run_crcwords(int argc, char** argv, std::ostream& out, std::ostream& err);
