#pragma once

// Arithmetic modulo a generator G of width W: polynomials of degree below W
// held one bit per coefficient, bit i standing for x^i, G = x^W + poly.
// Adding is XOR; the rest is here once, for the joins, the kernels'
// constants and the forced word.

#include "crc_model.hpp"

#include <array>
#include <cstddef>
#include <cstdint>

namespace crc_detail {

constexpr std::uint32_t times_x(const crc_generator& generator, std::uint32_t value)
{
    const bool carry = ((value >> (generator.width - 1)) & 1U) != 0;
    const std::uint32_t shifted = (value << 1U) & generator.mask();
    return carry ? shifted ^ generator.poly : shifted;
}

// a · b mod G, shift and add over b's bits from the top, Horner's way.
constexpr std::uint32_t multiply(const crc_generator& generator, std::uint32_t a, std::uint32_t b)
{
    std::uint32_t product = 0;
    for (unsigned bit = generator.width; bit-- > 0;) {
        product = times_x(generator, product);
        if (((b >> bit) & 1U) != 0) {
            product ^= a;
        }
    }
    return product;
}

// value^exponent mod G, by squaring.
constexpr std::uint32_t power_of(const crc_generator& generator, std::uint32_t value, std::uint64_t exponent)
{
    std::uint32_t power = 1;
    for (; exponent != 0; exponent >>= 1U) {
        if ((exponent & 1U) != 0) {
            power = multiply(generator, power, value);
        }
        value = multiply(generator, value, value);
    }
    return power;
}

// x^exponent mod G.
constexpr std::uint32_t x_to_the(const crc_generator& generator, std::uint64_t exponent)
{
    return power_of(generator, times_x(generator, 1), exponent);
}

// x^(-1) mod G. G's lowest term is set, so G = x·Q + 1 with
// Q = (G + 1) / x = x^(W-1) + poly / x, and x·Q ≡ 1.
constexpr std::uint32_t inverse_of_x(const crc_generator& generator)
{
    return (std::uint32_t{1} << (generator.width - 1)) | (generator.poly >> 1U);
}

// x^(32n) for a count n of words comes from squaring: T_0 = x,
// T_(k+1) = T_k² mod G, so that T_k = x^(2^k), and x^(32n) is the product
// of T_(k+5) over the set bits k of n. The three generators of the
// calculator have their T_k computed at compile time.
//
// T_k for every k that a 64-bit count of words can need.
constexpr std::size_t powers_needed = 64 + 5;
using powers_of_x = std::array<std::uint32_t, powers_needed>;

constexpr powers_of_x powers_of(const crc_generator& generator)
{
    powers_of_x powers{};
    powers[0] = times_x(generator, 1);  // x, which width 1 reduces
    for (std::size_t k = 1; k != powers_needed; ++k) {
        powers.at(k) = multiply(generator, powers.at(k - 1), powers.at(k - 1));
    }
    return powers;
}

template <class Model>
constexpr powers_of_x builtin_powers = powers_of(generator_of<Model>);

constexpr std::uint32_t x_to_32_times(const crc_generator& generator, const powers_of_x& powers,
                                      std::uint64_t words)
{
    std::uint32_t power = 1;
    for (std::size_t k = 5; words != 0; ++k, words >>= 1U) {
        if ((words & 1U) != 0) {
            power = multiply(generator, power, powers.at(k));
        }
    }
    return power;
}

inline std::uint32_t x_to_32_times(const crc_generator& generator, std::uint64_t words)
{
    if (is_builtin(generator)) {
        return with_model(generator.width, [&]<class Model>(Model) {
            return x_to_32_times(generator, builtin_powers<Model>, words);
        });
    }
    return x_to_32_times(generator, powers_of(generator), words);
}

}  // namespace crc_detail
