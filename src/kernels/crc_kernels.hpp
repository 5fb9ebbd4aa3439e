#pragma once

#include "prepared_generator.hpp"

#include <cstddef>
#include <cstdint>
#include <string>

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

// What is wrong with the kernel that the environment variable CRCCALC_KERNEL
// forces: a name of no kernel of this build, or of one that this processor
// cannot run; empty where it is unset, empty, or names one that runs. The programs
// refuse to start on such a name, so that a measurement never runs on
// another kernel than the one it names.
std::string forced_kernel_refusal();
