#include "crc.hpp"
#include "dialogue.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <vector>

// One worker's inner loop: crc_words, two interleaved chains joined
// afterwards, against CRC_32_LE and CRC_16_LE chained in a plain loop, over
// the same words in memory, alternating, medians of the rounds.

namespace {

template <class Function>
double seconds_of(Function function)
{
    const auto start = std::chrono::steady_clock::now();
    function();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main()
{
    constexpr std::size_t word_count = std::size_t{1} << 24U;
    constexpr int rounds = 15;
    std::vector<std::uint32_t> words(word_count);
    // The same words in every run, so that runs compare.
    std::mt19937 random{2026};  // NOLINT(cert-msc32-c,cert-msc51-cpp)
    std::generate(words.begin(), words.end(), [&random] { return static_cast<std::uint32_t>(random()); });
    std::vector<double> plain32, chains32, plain16, chains16;
    std::uint32_t checks = 0;
    for (int round = 0; round < rounds; ++round) {
        std::uint32_t a = 0xFFFFFFFF, b = 0;
        std::uint16_t c = 0xFFFF, d = 0;
        plain32.push_back(seconds_of([&] {
            for (const std::uint32_t word : words) {
                // cppcheck-suppress useStlAlgorithm ; the plain loop is what is measured
                a = CRC_32_LE(a, word, 1);
            }
        }));
        chains32.push_back(seconds_of([&] { b = crc_words<crc32_model>(0xFFFFFFFF, words); }));
        plain16.push_back(seconds_of([&] {
            for (const std::uint32_t word : words) {
                // cppcheck-suppress useStlAlgorithm ; the plain loop is what is measured
                c = CRC_16_LE(c, word, 1);
            }
        }));
        chains16.push_back(seconds_of([&] { d = crc_words<crc16_model>(0xFFFF, words); }));
        checks += (a == b ? 0U : 1U) + (c == d ? 0U : 1U);
    }
    const double megabytes = static_cast<double>(word_count) * 4 / 1e6;
    std::printf("%zu words (%.0f MB) in memory, %d rounds, medians%s\n", word_count, megabytes, rounds,
                checks == 0 ? "" : " -- RESULTS DIFFER");
    std::printf("CRC-32  plain loop %7.1f MB/s   crc_words %7.1f MB/s   %.2f x\n",
                megabytes / median(plain32), megabytes / median(chains32),
                median(plain32) / median(chains32));
    std::printf("CRC-16  plain loop %7.1f MB/s   crc_words %7.1f MB/s   %.2f x\n",
                megabytes / median(plain16), megabytes / median(chains16),
                median(plain16) / median(chains16));
    return checks == 0 ? 0 : 1;
}
