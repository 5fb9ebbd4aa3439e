#include "crc.hpp"
#include "crc_lanes.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <vector>

// One worker's inner loop: the lanes kernel, as the engine chooses it and
// its portable build alone, against the step chained in a plain loop, for
// every width, over the same words in memory, alternating, medians of the
// rounds.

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

struct timings {
    std::vector<double> plain, chosen, portable, other;
    unsigned differences = 0;
};

// A generator of the width other than the calculator's, which goes through
// the table of byte steps.
constexpr crc_generator other_generator(unsigned width)
{
    return width == 8    ? crc_generator{8, 0x07}
           : width == 16 ? crc_generator{16, 0x8005}
                         : crc_generator{32, 0x1EDC6F41};
}

template <class Model>
void one_round(const std::vector<std::uint32_t>& words, timings& times)
{
    const auto* const bytes = reinterpret_cast<const char*>(words.data());
    typename Model::register_type plain = 0;
    std::uint32_t chosen = 0;
    std::uint32_t portable = 0;
    times.plain.push_back(seconds_of([&] {
        for (const std::uint32_t word : words) {
            // cppcheck-suppress useStlAlgorithm ; the plain loop is what is measured
            plain = crc_step<Model>(plain, word);
        }
    }));
    times.chosen.push_back(
        seconds_of([&] { chosen = crc_of_words(generator_of<Model>, 0, bytes, words.size()); }));
    times.portable.push_back(
        seconds_of([&] { portable = crc_of_words_portable(Model::width, 0, bytes, words.size()); }));
    times.other.push_back(seconds_of(
        [&] { static_cast<void>(crc_of_words(other_generator(Model::width), 0, bytes, words.size())); }));
    times.differences += (plain == chosen ? 0U : 1U) + (plain == portable ? 0U : 1U);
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
    timings crc8, crc16, crc32;
    for (int round = 0; round < rounds; ++round) {
        one_round<crc32_model>(words, crc32);
        one_round<crc16_model>(words, crc16);
        one_round<crc8_model>(words, crc8);
    }
    const double megabytes = static_cast<double>(word_count) * 4 / 1e6;
    const unsigned differences = crc8.differences + crc16.differences + crc32.differences;
    std::printf("%zu words (%.0f MB) in memory, %d rounds, medians%s\n", word_count, megabytes, rounds,
                differences == 0 ? "" : " -- RESULTS DIFFER");
    for (const auto& [name, times] : {std::pair{"CRC-32", &crc32}, {"CRC-16", &crc16}, {"CRC-8 ", &crc8}}) {
        const double plain = median(times->plain);
        std::printf(
            "%s  plain loop %7.1f MB/s   lanes %8.1f MB/s %6.2f x   portable lanes %8.1f MB/s %6.2f x"
            "   other generator %7.1f MB/s %5.2f x\n",
            name, megabytes / plain, megabytes / median(times->chosen), plain / median(times->chosen),
            megabytes / median(times->portable), plain / median(times->portable),
            megabytes / median(times->other), plain / median(times->other));
    }
    return differences == 0 ? 0 : 1;
}
