#pragma once

#include <cstdint>
#include <ostream>
#include <string_view>

// The number notation of tokens and printed numbers: a first character b
// for binary, x for hexadecimal, anything else decimal.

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
// strict reading would refuse. A reader of C literals also takes a first
// 0x or 0X for hexadecimal, as crcwords prints its numbers; the calculator's
// reading keeps 0x a decimal token.
enum class literal_reading : std::uint8_t { calculator, c_literals };

class number_reader {
public:
    number_reader() = default;
    explicit number_reader(literal_reading reading) : reading_(reading) {}
    void feed(std::string_view characters);
    // Feeds the characters from `position` up to the first white space and
    // returns where it stopped. White space must follow within the buffer,
    // if only as a sentinel behind its end.
    const char* feed_until_white_space(const char* position);
    std::uint32_t value() const { return value_; }
    token_fault fault() const;
    // The notation's name, "binary", "hexadecimal" or "decimal".
    std::string_view notation_name() const;
    literal_reading literals() const { return reading_; }

private:
    template <class AtEnd>
    const char* feed_while_not(const char* position, AtEnd at_end);
    template <class AtEnd>
    const char* take_prefix(const char* position, AtEnd at_end);

    // After a leading 0 of a C-literal reader, an x makes the token
    // hexadecimal, anything else leaves it a decimal one beginning with 0.
    enum class notation : std::uint8_t { not_yet_known, leading_zero, binary, hexadecimal, decimal };
    literal_reading reading_ = literal_reading::calculator;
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
void num2string(std::uint32_t value, char notation, std::ostream& out);
