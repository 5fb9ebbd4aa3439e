#pragma once

// Forcing a chain's register: the word which, stored in a place among the
// words of a chain, makes the register after the whole chain a chosen one;
// and a unit's residue, the value it prints after any message followed by
// the message's own CRC. Pure functions, no I/O.

#include "crc.hpp"
#include "crc_join.hpp"
#include "crc_unit.hpp"
#include "gf2_mod.hpp"

#include <cstdint>
#include <optional>

// The register that `unit` prints as `value`, a value of its width: the
// final XOR undone, then the output reversal.
constexpr std::uint32_t register_printed_as(const crc_unit& unit, std::uint32_t value)
{
    const std::uint32_t unmasked = value ^ unit.xor_out;
    return unit.reverse_out ? crc_detail::reverse_low_bits(unmasked, unit.generator.width) : unmasked;
}

// A chain cut at the place of the word to be stored: the register after the
// words before it, and the words after it, with the register those leave
// when chained from state 0.
struct chain_around_word {
    std::uint32_t before = 0;
    std::uint64_t words_after = 0;
    std::uint32_t after_from_zero = 0;
};

// The word, as written to `unit` (before its input reversal), that in the
// place of the cut makes the register after the whole chain `target`.
//
// With the register as a polynomial (crc_join.hpp), a step of the fed word F
// (the word as the chain takes it, bit 0 first) is
//     step(S, F) = S·x^32 ⊕ P_F·x^W  (mod G),
// P_F the polynomial of reverse_bits(F), since F's bit 0 enters first. With
// A the register before the word, and m words after it that leave C from
// state 0, the register after the chain is
//     target = x^(32m)·(step(A, 0) ⊕ step(0, F)) ⊕ C,
// so step(0, F) = x^(-32m)·(target ⊕ C) ⊕ step(A, 0), and
// P_F = x^(-W)·step(0, F), a polynomial of degree below W ≤ 32 whose
// reversal over 32 bits is F.
//
// No configuration fails: x is invertible mod G because G's lowest term is
// set (crcwords takes no other generator), so x^(-32m) and x^(-W) exist;
// every P of degree below W is the P_F of F = reverse_bits(P), so each
// step(0, F) that the equation asks for has its fed word; and each input
// reversal is a permutation of the word's bits that is its own inverse, so
// the written word is the fed word put through the same reversal. A caller
// still chains the result again before relying on it.
inline std::uint32_t forcing_word(const crc_unit& unit, const chain_around_word& chain, std::uint32_t target)
{
    using crc_detail::multiply;
    using crc_detail::power_of;
    const crc_generator& generator = unit.generator;
    const std::uint32_t inverse = crc_detail::inverse_of_x(generator);
    const std::uint32_t back_over_after = power_of(generator, power_of(generator, inverse, 32), chain.words_after);
    const std::uint32_t back_over_word = power_of(generator, inverse, generator.width);
    const std::uint32_t word_alone = multiply(generator, back_over_after, target ^ chain.after_from_zero) ^
                                     generator_step(generator, chain.before, 0);
    const std::uint32_t polynomial = multiply(generator, back_over_word, word_alone);
    return fed_word(unit.reversal, crc_detail::reverse_bits(polynomial));
}

// The value `unit` prints after any message followed by the message's CRC
// as it prints it, zero-extended to a 32-bit word and written as one more
// word; none where that value depends on the message, as it does wherever
// the stored CRC does not enter the register in the order it leaves it (a
// W-bit CRC fed bit 31 first enters after its word's 32 - W zero bits).
//
// The register after the CRC word is affine in the register before it:
// printing is a reversal and an XOR, the input reversal a permutation, a
// step linear in the register and the word together. So it is one constant
// exactly where no single bit of the register before it changes it.
inline std::optional<std::uint32_t> residue_of(const crc_unit& unit)
{
    const auto after_its_crc = [&unit](std::uint32_t register_state) {
        return generator_step(unit.generator, register_state,
                              fed_word(unit.reversal, unit.printed(register_state)));
    };
    const std::uint32_t residue = after_its_crc(0);
    for (unsigned bit = 0; bit < unit.generator.width; ++bit) {
        if (after_its_crc(std::uint32_t{1} << bit) != residue) {
            return std::nullopt;
        }
    }
    return unit.printed(residue);
}
