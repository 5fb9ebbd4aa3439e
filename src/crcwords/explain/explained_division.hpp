#pragma once

// The arithmetic that crcwords --explain shows, done on the bits as they are
// written by hand: a piece of the message in the order the register takes
// its bits, the long division of those bits with the state on their first W
// places, the same bits through the shift register one at a time, and the
// register as printed. It is written apart from the step of crc.hpp, so that
// the two check each other.

#include "crc_unit.hpp"

#include <cstdint>
#include <optional>
#include <vector>

// A row of at most 64 bits as written on paper: position 0 on the left, the
// highest power of x, position length - 1 on the right, x^0.
struct bit_row {
    std::uint64_t bits = 0;
    unsigned length = 0;

    constexpr bool at(unsigned position) const { return ((bits >> (length - 1 - position)) & 1U) != 0; }
};

// The bit of a written word that enters the register `place`-th, 0 first,
// as --reverse-in orders a word's 32 bits for a register that takes the
// top one first.
constexpr unsigned entering_bit(input_reversal reversal, unsigned place)
{
    switch (reversal) {
    case input_reversal::word:
        break;
    case input_reversal::none:
        return 31 - place;
    case input_reversal::byte:
        return 8 * (3 - place / 8) + place % 8;
    case input_reversal::half:
        return 16 * (1 - place / 16) + place % 16;
    }
    return place;
}

// A piece of the message as the unit takes it: a word of 32 bits, or one of
// a binary file's last bytes, which enters on its own, bit 0 first unless
// the unit reverses no bits.
struct message_piece {
    std::uint32_t value = 0;
    unsigned bit_count = 32;
    input_reversal reversal = input_reversal::word;

    constexpr unsigned bit_at(unsigned place) const
    {
        if (bit_count == 32) {
            return entering_bit(reversal, place);
        }
        return reversal == input_reversal::none ? bit_count - 1 - place : place;
    }

    // The piece's bits in the order they enter, the first on the left.
    constexpr bit_row entering() const
    {
        bit_row row{0, bit_count};
        for (unsigned place = 0; place < bit_count; ++place) {
            row.bits = (row.bits << 1U) | ((value >> bit_at(place)) & 1U);
        }
        return row;
    }
};

// One subtraction of the division: the generator's top term stands under
// the leading 1 at `position`, and `after` is the row that their XOR leaves.
struct division_step {
    unsigned position = 0;
    bit_row after;
};

// The division of `message` followed by W zeros, the state XORed into its
// first W places, by the generator: what the register holds after the
// message's bits is the remainder.
struct long_division {
    bit_row dividend;
    bit_row quotient;
    std::vector<division_step> steps;
    std::uint32_t remainder = 0;
};

inline long_division divided(const bit_row& message, std::uint32_t state, const crc_generator& generator)
{
    const unsigned width = generator.width;
    const unsigned message_bits = message.length;
    long_division division;
    division.dividend = {(message.bits << width) ^ (std::uint64_t{state} << message_bits),
                         message_bits + width};
    division.quotient = {0, message_bits};
    bit_row row = division.dividend;
    for (unsigned position = 0; position < message_bits; ++position) {
        if (!row.at(position)) {
            continue;
        }
        const unsigned below = message_bits - 1 - position;
        row.bits ^= generator.polynomial() << below;
        division.quotient.bits |= std::uint64_t{1} << below;
        division.steps.push_back({position, row});
    }
    // Every place of the message is 0 by now: what is left is the remainder.
    division.remainder = static_cast<std::uint32_t>(row.bits);
    return division;
}

// One bit through the shift register in the Galois form the step computes:
// the feedback is the bit XOR the register's top bit, the register shifts
// up, and where the feedback is 1 it takes the low terms in, since x^W is
// the low terms modulo the generator.
struct register_step {
    bool in = false;
    bool top = false;
    bool feedback = false;
    std::uint32_t after = 0;
};

inline std::vector<register_step> shifted_in(const bit_row& message, std::uint32_t state,
                                             const crc_generator& generator)
{
    std::vector<register_step> steps;
    std::uint32_t register_state = state;
    for (unsigned position = 0; position < message.length; ++position) {
        register_step step{.in = message.at(position),
                           .top = ((register_state >> (generator.width - 1)) & 1U) != 0};
        step.feedback = step.in != step.top;
        register_state = (register_state << 1U) & generator.mask();
        if (step.feedback) {
            register_state ^= generator.poly;
        }
        step.after = register_state;
        steps.push_back(step);
    }
    return steps;
}

// The W bits whose own division, from a register of 0, leaves `state`:
// state times x^-W modulo the generator. x has an inverse because the
// generator's lowest term is set: where a value's bit 0 is 1, adding the
// generator clears it, and the sum divides by x.
inline std::uint32_t bits_in_front(std::uint32_t state, const crc_generator& generator)
{
    const std::uint32_t top_term = std::uint32_t{1} << (generator.width - 1);
    for (unsigned bit = 0; bit < generator.width; ++bit) {
        state = (state & 1U) != 0 ? ((state ^ generator.poly) >> 1U) | top_term : state >> 1U;
    }
    return state;
}

// `value`'s low `width` bits in the opposite order.
constexpr std::uint32_t reversed_over(std::uint32_t value, unsigned width)
{
    std::uint32_t reversed = 0;
    for (unsigned bit = 0; bit < width; ++bit) {
        reversed = (reversed << 1U) | ((value >> bit) & 1U);
    }
    return reversed;
}

// The register as the unit prints it: reversed over its W bits where it
// says so, then XORed.
constexpr std::uint32_t printed_by(const crc_unit& unit, std::uint32_t register_state)
{
    return (unit.reverse_out ? reversed_over(register_state, unit.generator.width) : register_state) ^
           unit.xor_out;
}

// The receiver's check: the message followed by its CRC as the unit appends
// it, the value it prints zero-extended to one more 32-bit word.
struct own_crc_check {
    crc_unit unit;

    constexpr message_piece crc_word(std::uint32_t register_state) const
    {
        return {printed_by(unit, register_state), 32, unit.reversal};
    }

    // The register after the CRC word, from the register after the message.
    std::uint32_t after_crc(std::uint32_t register_state) const
    {
        return divided(crc_word(register_state).entering(), register_state, unit.generator).remainder;
    }

    // Whether that register is the same after every message: the register
    // after the CRC is affine in the one before it, so it is where no
    // single bit of the one before changes it.
    bool same_for_every_message() const
    {
        for (unsigned bit = 0; bit < unit.generator.width; ++bit) {
            if (after_crc(std::uint32_t{1} << bit) != after_crc(0)) {
                return false;
            }
        }
        return true;
    }

    // The bit of the register that enters `place`-th with the CRC word;
    // none for the word's zero bits above a CRC narrower than 32 bits.
    constexpr std::optional<unsigned> register_bit_at(unsigned place) const
    {
        const unsigned width = unit.generator.width;
        const unsigned printed_bit = entering_bit(unit.reversal, place);
        if (printed_bit >= width) {
            return std::nullopt;
        }
        return unit.reverse_out ? width - 1 - printed_bit : printed_bit;
    }

    // Whether the CRC's bits enter in the order the register holds them,
    // its top bit first, so that they cancel the remainder they are.
    constexpr bool in_register_order() const
    {
        const unsigned width = unit.generator.width;
        for (unsigned place = 0; place < width; ++place) {
            if (register_bit_at(place) != width - 1 - place) {
                return false;
            }
        }
        return true;
    }
};
