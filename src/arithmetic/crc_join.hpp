#pragma once

#include "crc_model.hpp"
#include "gf2_mod.hpp"

#include <array>
#include <cstddef>
#include <cstdint>

// Joining pieces of a chain: the join of a piece computed from state 0 to
// what came before it, by the arithmetic of gf2_mod.hpp.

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

// Take the register as the polynomial S(x) of degree below W, bit i the
// coefficient of x^i, and G = x^W + poly. Feeding one message bit b maps S to
// S·x + b·x^W mod G, and a step feeds its word's bits 0 to 31 in that order.
// The map is linear, so for a piece of n words
//     S_after = (x^(32n) mod G) · S_before ⊕ Z,
// where Z is the register after the piece started from state 0 and · is
// multiplication mod G. A chain cut into pieces, each computed from state 0
// on its own, is joined in order: S = S_0, then for each piece
// S = (x^(32 n_i) mod G) · S ⊕ Z_i.
// x^(32n) comes from gf2_mod.hpp's squares.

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
