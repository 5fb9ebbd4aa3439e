/*
 * Measures CRC throughput over one block of pseudo-random words and prints medians as tables in
 * GB/s. main fills the words once, then calls one_round for the three widths in turn, round after
 * round; each call appends its times to that width's timings and counts results that disagree with
 * the plain loop. Medians are taken only at printing, after all rounds. in_cache_table runs last,
 * over the front of the same words. A disagreement anywhere in one_round turns the exit status to
 * 1.
 */
#include "crc.hpp"
#include "crc_kernels.hpp"
#include "crc_kernels_testing.hpp"
#include "timing.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <span>
#include <string>
#include <vector>

// One worker's inner loop: each bulk kernel that runs here, for every
// width, over the same words in memory, against the step chained in a plain
// loop; a generator other than the calculator's and a layout other than the
// default on the fastest kernel; and each kernel on buffers of 64 KiB and
// 1 MiB that stay in the caches. Alternating rounds, medians.

namespace {

struct timings {
    std::vector<double> plain;
    // Indexed in the order of built_kernels(). A kernel that cannot run here keeps an empty list,
    // which the tables print as "-"; median must not be given an empty list, since it reads the
    // middle element.
    std::vector<std::vector<double>> kernels = std::vector<std::vector<double>>(built_kernels().size());
    std::vector<double> other_generator, other_layout;
    // Grows by one for each kernel and round whose CRC is not the plain loop's.
    unsigned differences = 0;
};

constexpr crc_generator other_generator(unsigned width)
{
    return width == 8 ? crc_generator{8, 0x07} : width == 16 ? crc_generator{16, 0x8005} : crc_generator{32, 0x1EDC6F41};
}

template <class Model>
void one_round(const std::vector<std::uint32_t>& words, timings& times)
{
    const auto* const bytes = reinterpret_cast<const char*>(words.data());
    typename Model::register_type plain = 0;
    // The plain loop goes first because its result is what the kernels below are compared with.
    times.plain.push_back(seconds_of([&] {
        for (const std::uint32_t word : words) {
            plain = crc_step<Model>(plain, word);
        }
    }));
    const std::span<const bulk_kernel> kernels = built_kernels();
    for (std::size_t at = 0; at < kernels.size(); ++at) {
        if (!runs_here(kernels[at])) {
            // Skipping still advances the index, so later kernels keep their own lists.
            continue;
        }
        std::uint32_t crc = 0;
        times.kernels[at].push_back(seconds_of(
            [&] { crc = crc_of_words_on(kernels[at], prepared_of<Model>, 0, bytes, words.size()); }));
        times.differences += crc == plain ? 0U : 1U;
    }
    // Prepared outside the timed call, so the cost of preparing is not in the figure.
    const prepared_generator other{other_generator(Model::width)};
    times.other_generator.push_back(
        seconds_of([&] { static_cast<void>(crc_of_words(other, 0, bytes, words.size())); }));
    // This result and the one above are dropped: the two runs are timed but do not count towards
    // differences.
    times.other_layout.push_back(seconds_of([&] {
        static_cast<void>(crc_of_words(prepared_of<Model>, 0, bytes, words.size(), {true, input_reversal::none}));
    }));
}

// Each kernel that runs here on a buffer that stays in the caches, chained
// again and again, so that the kernel alone sets the pace: CRC-32, GB/s,
// medians of `rounds`, the kernels alternating in each round.
void in_cache_table(const std::vector<std::uint32_t>& words, int rounds)
{
    const std::span<const bulk_kernel> kernels = built_kernels();
    std::printf("\nin the caches, CRC-32, %d rounds, medians in GB/s\n%-10s", rounds, "buffer");
    for (const bulk_kernel kernel : kernels) {
        std::printf("  %14s", std::string(name_of(kernel)).c_str());
    }
    std::printf("\n");
    for (const std::size_t buffer_bytes : {std::size_t{1} << 16U, std::size_t{1} << 20U}) {
        constexpr std::size_t bytes_per_round = std::size_t{1} << 28U;
        // 4096 passes over 64 KiB or 256 over 1 MiB. Both sizes divide the bytes of a round
        // exactly, so the rate printed below needs no correction for a remainder.
        const std::size_t passes = bytes_per_round / buffer_bytes;
        const auto* const bytes = reinterpret_cast<const char*>(words.data());
        std::vector<std::vector<double>> times(kernels.size());
        for (int round = 0; round < rounds; ++round) {
            for (std::size_t at = 0; at < kernels.size(); ++at) {
                if (!runs_here(kernels[at])) {
                    continue;
                }
                std::uint32_t crc = 0;
                times[at].push_back(seconds_of([&] {
                    for (std::size_t pass = 0; pass < passes; ++pass) {
                        // Each pass starts from the CRC of the pass before, so the passes form one
                        // dependent chain. The larger buffer takes 262144 words, which the
                        // caller's vector must hold.
                        crc = crc_of_words_on(kernels[at], prepared_of<crc32_model>, crc, bytes, buffer_bytes / 4);
                    }
                }));
                static_cast<void>(crc);
            }
        }
        std::printf("%4zu KiB   ", buffer_bytes >> 10U);
        for (const auto& kernel_times : times) {
            if (kernel_times.empty()) {
                std::printf("  %14s", "-");
            } else {
                // A round covers about 0.268 GB, so a median of 0.01 s prints as 26.84.
                std::printf("  %14.2f", static_cast<double>(bytes_per_round) / 1e9 / median(kernel_times));
            }
        }
        std::printf("\n");
    }
}

}  // namespace

int main()
{
    // A refusal ends the run before anything is timed, with a status distinct from the 1 for
    // differing results.
    if (const std::string refusal = forced_kernel_refusal(); !refusal.empty()) {
        static_cast<void>(std::fprintf(stderr, "chains: %s\n", refusal.c_str()));
        return 2;
    }
    // 2^24 words of 4 bytes are 67108864 bytes, printed as 67 MB.
    constexpr std::size_t word_count = std::size_t{1} << 24U;
    // An odd number, so that median's element at index 7 of the 15 sorted times is the true
    // middle.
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
    const double gigabytes = static_cast<double>(word_count) * 4 / 1e9;
    const unsigned differences = crc8.differences + crc16.differences + crc32.differences;
    std::printf("%zu words (%.0f MB) in memory, %d rounds, medians in GB/s; the dispatcher takes %s%s\n",
                word_count, gigabytes * 1000, rounds, std::string(name_of(active_bulk_kernel())).c_str(),
                differences == 0 ? "" : " -- RESULTS DIFFER");
    std::printf("        plain loop");
    for (const bulk_kernel kernel : built_kernels()) {
        std::printf("  %14s", std::string(name_of(kernel)).c_str());
    }
    std::printf("  other generator  big-endian none\n");
    // Pointers, so the lists of times are not copied into the pairs.
    for (const auto& [name, times] : {std::pair{"CRC-32", &crc32}, {"CRC-16", &crc16}, {"CRC-8 ", &crc8}}) {
        std::printf("%s  %10.2f", name, gigabytes / median(times->plain));
        for (const auto& kernel_times : times->kernels) {
            if (kernel_times.empty()) {
                std::printf("  %14s", "-");
            } else {
                std::printf("  %14.2f", gigabytes / median(kernel_times));
            }
        }
        std::printf("  %15.2f  %15.2f\n", gigabytes / median(times->other_generator),
                    gigabytes / median(times->other_layout));
    }
    in_cache_table(words, rounds);
    return differences == 0 ? 0 : 1;
}
