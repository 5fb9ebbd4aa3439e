#pragma once

#include <cstdint>
#include <iostream>
#include <limits>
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

// Reads a number token, possibly in pieces (a token of a data file can cross
// buffer boundaries). A first character `b` makes the token binary, `x`
// hexadecimal, anything else decimal, the first character included. Every
// character that is not a digit of the notation is a zero digit, and the
// value wraps modulo 2^32, so no token is ever refused.
class number_reader {
public:
    void feed(std::string_view characters);
    // Feeds the characters from `position` up to the first white space and
    // returns where it stopped. White space must follow within the buffer,
    // if only as a sentinel behind its end.
    const char* feed_until_white_space(const char* position);
    std::uint32_t value() const { return value_; }

private:
    template <class AtEnd>
    const char* feed_while_not(const char* position, AtEnd at_end);

    enum class notation : std::uint8_t { not_yet_known, binary, hexadecimal, decimal };
    notation notation_ = notation::not_yet_known;
    std::uint32_t value_ = 0;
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

// How a data-file run failed. The values are the dialogue's file error code.
enum class file_error : std::uint8_t {
    none = 0,
    cannot_open = 1,   // cannot be opened or read
    wrong_format = 2,  // fewer than two tokens
};

// Data-file readers. The file holds white-space separated tokens: the first
// gives the initial register state (the top W bits of its value), every
// further one is an input word, chained through the step of the width with
// `bit_order`. On success `error` is left untouched and the register after
// the last word is returned; on failure `error` is set and 0 returned.
// The file is read once, front to back, in constant memory.
std::uint8_t CRC_8_file(char bit_order, const std::string& file_name, file_error& error,
                        std::ostream& trace = std::cout);
std::uint16_t CRC_16_file(char bit_order, const std::string& file_name, file_error& error);
std::uint32_t CRC_32_file(char bit_order, const std::string& file_name, file_error& error);

enum class dialogue_outcome : std::uint8_t {
    finished,       // the user ended it, or the input ended
    output_failed,  // a write to `out` failed; the run's output is lost
};

// The whole console dialogue, reading answers and tokens from `in` and
// writing everything to `out`. `out_is_terminal` decides whether the console
// is cleared after each pass.
dialogue_outcome run_dialogue(std::istream& in, std::ostream& out, bool out_is_terminal);
