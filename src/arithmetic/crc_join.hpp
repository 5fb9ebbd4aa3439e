#pragma once

#include "crc_model.hpp"

#include <array>
#include <cstddef>
#include <cstdint>

// Joining pieces of a chain: multiplication mod the generator, the powers of
// x, and the join of a piece computed from state 0 to what came before it.

// Joins a piece of a chain to what came before it: the register after the
// piece, given the register `before` it, the register `piece_crc` that the
// piece leaves when started from state 0, and its number of words.
template <class Model>
typename Model::register_type crc_combine(typename Model::register_type before,
                                          typename Model::register_type piece_crc, std::uint64_t piece_words);

// The same join for many pieces of one length, the factor that carries the
// register before a piece through its words computed once.
class chain_shift {
public:
    chain_shift(const crc_generator& generator, std::uint64_t piece_words);
    std::uint64_t piece_words() const { return piece_words_; }
    std::uint32_t join(std::uint32_t before, std::uint32_t piece_crc) const;

private:
    crc_generator generator_;
    std::uint64_t piece_words_;
    std::uint32_t factor_;
};

namespace crc_detail {

// Take the register as the polynomial S(x) of degree below W, bit i the
// coefficient of x^i, and G = x^W + poly. Feeding one message bit b maps S to
// S·x + b·x^W mod G, and a step feeds its word's bits 0 to 31 in that order.
// The map is linear, so for a piece of n words
//     S_after = (x^(32n) mod G) · S_before ⊕ Z,
// where Z is the register after the piece started from state 0 and · is
// multiplication mod G. A chain cut into pieces, each computed from state 0
// on its own, is joined in order: S = S_0, then for each piece
// S = (x^(32 n_i) mod G) · S ⊕ Z_i.
//
// x^(32n) comes from squaring: T_0 = x, T_(k+1) = T_k² mod G, so that
// T_k = x^(2^k), and x^(32n) is the product of T_(k+5) over the set bits k
// of n. The three generators of the calculator have their T_k computed at
// compile time.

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

inline chain_shift::chain_shift(const crc_generator& generator, std::uint64_t piece_words)
    : generator_(generator), piece_words_(piece_words),
      factor_(crc_detail::x_to_32_times(generator, piece_words))
{
}

inline std::uint32_t chain_shift::join(std::uint32_t before, std::uint32_t piece_crc) const
{
    return crc_detail::multiply(generator_, factor_, before) ^ piece_crc;
}

template <class Model>
typename Model::register_type crc_combine(typename Model::register_type before,
                                          typename Model::register_type piece_crc, std::uint64_t piece_words)
{
    return static_cast<typename Model::register_type>(
        chain_shift{generator_of<Model>, piece_words}.join(before, piece_crc));
}
