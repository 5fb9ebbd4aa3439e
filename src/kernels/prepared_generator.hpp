#pragma once

// What the bulk kernels take from a generator and a layout, computed once.

#include "crc_fold.hpp"
#include "crc_join.hpp"
#include "crc_model.hpp"
#include "gf2_mod.hpp"
#include "word_bits.hpp"

#include <cstddef>
#include <cstdint>

// How a buffer's stored words are fed to a chain.
struct word_layout {
    bool big_endian = false;
    input_reversal reversal = input_reversal::word;

    constexpr bool operator==(const word_layout&) const = default;
};

// The layout as a shuffle of each word's bytes and a reversal of each
// byte's bits, found by feeding a word of distinct bytes through the
// definitions of the byte order and the reversal.
constexpr byte_feed feed_of(word_layout layout)
{
    constexpr std::uint32_t byte_numbers = 0x03020100U;
    const std::uint32_t written = layout.big_endian ? crc_detail::byte_swapped(byte_numbers) : byte_numbers;
    // `none` is the word's reversal: its bytes' order reversed and each one's bits.
    const bool reverse_bits = layout.reversal == input_reversal::none;
    const std::uint32_t order =
        reverse_bits ? crc_detail::byte_swapped(written) : fed_word(layout.reversal, written);
    return {.order = order, .reordered = order != byte_numbers, .reverse_bits = reverse_bits};
}

// The shifts of a Barrett step in the reflected domain: the quotient of an
// absorbed word a is the XOR of a << k over the set bits k of `left`, the
// new register that of the quotient >> k over the set bits k of `right`.
struct barrett_shifts {
    std::uint32_t left = 0;
    std::uint32_t right = 0;
};

namespace crc_detail {

// The generator of width W as the 32-bit generator G·x^(32 - W).
constexpr crc_generator scaled_to_32(const crc_generator& generator)
{
    return {32, generator.poly << (32 - generator.width)};
}

// floor(x^(32 + W) / G), by long division: W + 1 bits.
constexpr std::uint64_t barrett_quotient(const crc_generator& generator)
{
    const unsigned width = generator.width;
    std::uint64_t quotient = std::uint64_t{1} << 32U;
    std::uint64_t remainder = std::uint64_t{generator.poly} << 32U;
    for (int k = 31; k >= 0; --k) {
        const auto shift = static_cast<unsigned>(k);
        if (((remainder >> (shift + width)) & 1U) != 0) {
            quotient |= std::uint64_t{1} << shift;
            remainder ^= generator.polynomial() << shift;
        }
    }
    return quotient;
}

// A polynomial of degree below 33, bit i standing for x^(32 - i).
constexpr std::uint64_t reflected_33(std::uint64_t polynomial)
{
    return (std::uint64_t{reverse_bits(static_cast<std::uint32_t>(polynomial))} << 1U) | ((polynomial >> 32U) & 1U);
}

constexpr fold_pair fold_by(const crc_generator& scaled, std::uint64_t distance)
{
    return {reflected_33(x_to_the(scaled, distance + 32)), reflected_33(x_to_the(scaled, distance - 32))};
}

constexpr fold_constants folding_of(const crc_generator& generator)
{
    const crc_generator scaled = scaled_to_32(generator);
    return {.by_128 = fold_by(scaled, 128),
            .by_256 = fold_by(scaled, 256),
            .by_512 = fold_by(scaled, 512),
            .by_1024 = fold_by(scaled, 1024),
            .by_2048 = fold_by(scaled, 2048),
            .quotient = reflected_33(barrett_quotient(scaled)),
            .generator = reflected_33(scaled.polynomial())};
}

}  // namespace crc_detail

// A generator with what the bulk kernels take from it, computed once: for
// the calculator's three at compile time (prepared_of), for any other when
// its chain is made.
class prepared_generator {
public:
    constexpr explicit prepared_generator(const crc_generator& generator)
        : generator_(generator), folding_(crc_detail::folding_of(generator)),
          // The reflected quotient has 33 terms; its bit 32 (mu's x^0) is
          // dropped: its term of the product, the absorbed word shifted left
          // by 32, lies wholly above the 32 bits the step keeps (crc_lanes.cpp,
          // where barrett_agrees_with_the_division holds it to the division).
          shifts_{.left = static_cast<std::uint32_t>(folding_.quotient),
                  .right = crc_detail::scaled_to_32(generator).poly}
    {
    }

    constexpr const crc_generator& generator() const { return generator_; }
    constexpr const fold_constants& folding() const { return folding_; }
    constexpr const barrett_shifts& shifts() const { return shifts_; }

private:
    crc_generator generator_;
    fold_constants folding_;
    barrett_shifts shifts_;
};

template <class Model>
constexpr prepared_generator prepared_of{generator_of<Model>};
