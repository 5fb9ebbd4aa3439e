#pragma once

// For the tests, the fuzz target and the benchmarks, not for the programs:
// the kernels by name, and each one called directly.

#include "prepared_generator.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

// The kernels, fastest last. The dispatcher takes the fastest that the
// build has and the processor runs, or the one that the environment
// variable CRCCALC_KERNEL names, where it runs: the tests run under each.
enum class bulk_kernel : std::uint8_t { portable_lanes, avx2_lanes, fold_128, fold_256, fold_512 };

// The kernels this build has, fastest last, from the dispatcher's table:
// the tests, the fuzz target and the benchmark go through them.
std::span<const bulk_kernel> built_kernels();
std::string_view name_of(bulk_kernel kernel);
std::optional<bulk_kernel> kernel_named(std::string_view name);
bool runs_here(bulk_kernel kernel);
bulk_kernel active_bulk_kernel();

// One kernel, chosen by the caller: for the tests and the benchmarks. The
// kernel must run here.
std::uint32_t crc_of_words_on(bulk_kernel kernel, const prepared_generator& generator, std::uint32_t register_state,
                              const char* bytes, std::size_t words, word_layout layout = {});
