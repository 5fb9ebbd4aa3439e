#pragma once

// The samples that crcwords --find reads: the words, or each file, every
// one read once, with its chain for each candidate chain.

#include "crcwords_options.hpp"
#include "crcwords_reporter.hpp"
#include "file_engine.hpp"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// One sample's chain of all its words from state 0, or from a data file's
// own state, with the bytes after its last whole word.
struct chained {
    std::uint32_t crc = 0;
    std::uint64_t words = 0;
    std::array<std::uint8_t, 3> tail{};
    unsigned tail_bytes = 0;
};

// A sample: the words, or one file, with the value it should give and its
// chain for each candidate chain, in their order. A binary file's bytes are
// kept, up to a bound, to solve for a generator from.
struct sample {
    std::uint32_t value = 0;
    std::vector<chained> chains;
    std::string name;
    std::string bytes;
    bool bytes_kept = true;
};

// Solving takes time that grows by about 2.5 times as the samples' length
// doubles (the half-GCD, a logarithmic number of Karatsuba products, each
// in n^1.58): two samples of this length take about as long as two of
// 64 KiB took Euclid's loop.
inline constexpr std::size_t longest_solved_sample = std::size_t{256} << 10U;

// The words as one sample, and the file `name` as another, each chained
// for every one of `chains`, its value the one --find gives for it; the
// exit status, a failure reported.
int read_word_sample(const options& chosen, reporter& io, std::span<const chain_plan> chains, sample& words);
int read_file_sample(const options& chosen, reporter& io, const std::string& name, std::span<const chain_plan> chains,
                     sample& read);
