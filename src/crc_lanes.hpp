#pragma once

#include "crc_model.hpp"

#include <cstddef>
#include <cstdint>

// A second evaluation of the chain of steps, for long runs of words where no
// pass is shown: the register is kept bit-reversed, and each step is a
// Barrett reduction of shifts and XORs, on 16 pieces of the run side by side
// in vector lanes, joined in order. Equal to the steps for every run.

// The word whose four bytes, least significant first, begin at `bytes`.
inline std::uint32_t word_at(const char* bytes)
{
    const auto byte = [bytes](unsigned at) { return std::uint32_t{static_cast<unsigned char>(bytes[at])}; };
    return byte(0) | (byte(1) << 8U) | (byte(2) << 16U) | (byte(3) << 24U);
}

// The chain of `words` little-endian 32-bit words at `bytes` from
// `register_state`, for the CRC of `generator`: on the fastest kernel this
// processor runs for the calculator's three generators, through a table of
// byte steps for any other.
std::uint32_t crc_of_words(const crc_generator& generator, std::uint32_t register_state, const char* bytes,
                           std::size_t words);

// The kernel that crc_of_words runs the calculator's generators on: the
// AVX2 one where the build has it and the processor runs it, else the
// portable one. A build configured with CRCCALC_PORTABLE_KERNEL has the
// portable one alone.
enum class lanes_kernel : std::uint8_t { portable, avx2 };
lanes_kernel active_lanes_kernel();
bool avx2_kernel_built();

// The kernels themselves, for the tests: the portable one, and the AVX2 one
// where the processor has it (false otherwise, the result untouched).
std::uint32_t crc_of_words_portable(unsigned width, std::uint32_t register_state, const char* bytes,
                                    std::size_t words);
bool crc_of_words_avx2(unsigned width, std::uint32_t& register_state, const char* bytes, std::size_t words);
