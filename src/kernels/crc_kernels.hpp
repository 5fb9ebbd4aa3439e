#pragma once

#include "prepared_generator.hpp"

#include <cstddef>
#include <cstdint>

// Other evaluations of the chain of steps, for long runs of words where no
// pass is shown, each equal to the steps for every run: carry-less folding
// on 256-bit or on 128-bit vectors where the processor multiplies without
// carries, and else Barrett steps of shifts and XORs on 16 pieces of the
// run side by side in vector lanes. Each takes the stored words as the
// chain's byte order and reversal turn them, in its loads.

// The chain of `words` stored words at `bytes`, fed as `layout` says, from
// `register_state`: on the fastest kernel this processor runs.
std::uint32_t crc_of_words(const prepared_generator& generator, std::uint32_t register_state, const char* bytes,
                           std::size_t words, word_layout layout = {});
