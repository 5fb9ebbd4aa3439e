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
template <class Model>
class chain_shift {
public:
    using register_type = typename Model::register_type;

    explicit chain_shift(std::uint64_t piece_words);
    std::uint64_t piece_words() const { return piece_words_; }
    register_type join(register_type before, register_type piece_crc) const;

private:
    std::uint64_t piece_words_;
    register_type factor_;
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
// x^(32n) mod G comes from squaring: T_0 = x, T_(k+1) = T_k² mod G, so that
// T_k = x^(2^k), and x^(32n) is the product of T_(k+5) over the set bits k
// of n.

template <class Model>
constexpr typename Model::register_type times_x(typename Model::register_type value)
{
    using register_type = typename Model::register_type;
    const bool carry = ((value >> (Model::width - 1)) & 1U) != 0;
    const auto shifted = static_cast<register_type>(value << 1U);
    return carry ? static_cast<register_type>(shifted ^ Model::poly) : shifted;
}

// a · b mod G, shift and add over b's bits from the top, Horner's way.
template <class Model>
constexpr typename Model::register_type multiply(typename Model::register_type a,
                                                 typename Model::register_type b)
{
    typename Model::register_type product = 0;
    for (unsigned bit = Model::width; bit-- > 0;) {
        product = times_x<Model>(product);
        if (((b >> bit) & 1U) != 0) {
            product ^= a;
        }
    }
    return product;
}

// T_k for every k that a 64-bit count of words can need.
constexpr std::size_t powers_needed = 64 + 5;

template <class Model>
constexpr std::array<typename Model::register_type, powers_needed> powers_of_x()
{
    std::array<typename Model::register_type, powers_needed> powers{};
    powers[0] = 2;  // x
    for (std::size_t k = 1; k != powers_needed; ++k) {
        powers.at(k) = multiply<Model>(powers.at(k - 1), powers.at(k - 1));
    }
    return powers;
}

template <class Model>
constexpr typename Model::register_type x_to_32_times(std::uint64_t words)
{
    constexpr auto powers = powers_of_x<Model>();
    typename Model::register_type power = 1;
    for (std::size_t k = 5; words != 0; ++k, words >>= 1U) {
        if ((words & 1U) != 0) {
            power = multiply<Model>(power, powers.at(k));
        }
    }
    return power;
}

}  // namespace crc_detail

template <class Model>
chain_shift<Model>::chain_shift(std::uint64_t piece_words)
    : piece_words_(piece_words), factor_(crc_detail::x_to_32_times<Model>(piece_words))
{
}

template <class Model>
typename Model::register_type chain_shift<Model>::join(register_type before, register_type piece_crc) const
{
    return static_cast<register_type>(crc_detail::multiply<Model>(factor_, before) ^ piece_crc);
}

template <class Model>
typename Model::register_type crc_combine(typename Model::register_type before,
                                          typename Model::register_type piece_crc, std::uint64_t piece_words)
{
    return chain_shift<Model>{piece_words}.join(before, piece_crc);
}
