#pragma once

#include "prepared_generator.hpp"

#include <cstddef>
#include <cstdint>

// The shift lanes: Barrett steps of shifts and XORs on 16 pieces of a run
// side by side, in the reflected domain, built portable and for AVX2. The
// calculator's three generators have their shifts planned at compile time;
// any other takes them from its prepared constants.
std::uint32_t lanes_chain_portable(const prepared_generator& generator, std::uint32_t reflected_state,
                                   const char* bytes, std::size_t words, const byte_feed& feed);
std::uint32_t lanes_chain_avx2(const prepared_generator& generator, std::uint32_t reflected_state,
                               const char* bytes, std::size_t words, const byte_feed& feed);
