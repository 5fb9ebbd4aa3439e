#include "crc.hpp"
#include "crc_kernels.hpp"
#include "crc_kernels_testing.hpp"
#include "reference_crc.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

std::vector<bulk_kernel> kernels_that_run_here()
{
    std::vector<bulk_kernel> kernels;
    std::ranges::copy_if(built_kernels(), std::back_inserter(kernels), runs_here);
    return kernels;
}

constexpr std::array<word_layout, 8> every_layout{{
    {false, input_reversal::word},
    {false, input_reversal::none},
    {false, input_reversal::byte},
    {false, input_reversal::half},
    {true, input_reversal::word},
    {true, input_reversal::none},
    {true, input_reversal::byte},
    {true, input_reversal::half},
}};

// The calculator's generators, and of many widths others: random ones with
// their lowest term set, the fewest terms (x^W + 1) and the most.
std::vector<crc_generator> generators_to_try(std::mt19937& random)
{
    std::vector<crc_generator> generators;
    for (const unsigned width : {1U, 5U, 8U, 12U, 16U, 31U, 32U}) {
        const auto mask = static_cast<std::uint32_t>((std::uint64_t{1} << width) - 1);
        if (width % 8 == 0) {
            generators.push_back(builtin_generator(width));
        }
        generators.push_back({width, 1});
        generators.push_back({width, mask});
        generators.push_back({width, (static_cast<std::uint32_t>(random()) & mask) | 1U});
    }
    return generators;
}

// The chain one step after the other, the step dividing bit by bit: the
// definition every kernel must meet. `step` keeps its register between
// calls, so that a run of growing lengths is stepped once.
class stepped_chain {
public:
    stepped_chain(const crc_generator& generator, std::uint32_t state, word_layout layout)
        : generator_(generator), state_(state), layout_(layout)
    {
    }

    std::uint32_t state() const { return state_; }

    void step(const char* stored)
    {
        std::uint32_t written = word_at(stored);
        if (layout_.big_endian) {
            written = crc_detail::byte_swapped(written);
        }
        const std::uint32_t fed = fed_word(layout_.reversal, written);
        state_ = generator_step(generator_, state_, fed);
    }

private:
    crc_generator generator_;
    std::uint32_t state_;
    word_layout layout_;
};

std::string random_bytes(std::mt19937& random, std::size_t count)
{
    std::string bytes(count, '\0');
    std::generate(bytes.begin(), bytes.end(), [&random] { return static_cast<char>(random()); });
    return bytes;
}

// Every kernel, generator and layout, every length up to a few thousand
// words (every one up to where the longest loop has run several passes),
// at several alignments of the buffer.
TEST(CrcKernels, EveryKernelEqualsTheStepsForEveryLengthLayoutAndAlignment)
{
    std::mt19937 random{24};
    const std::string bytes = random_bytes(random, 4 * 3000 + 64);
    const std::vector<bulk_kernel> kernels = kernels_that_run_here();
    for (const crc_generator& generator : generators_to_try(random)) {
        const prepared_generator prepared{generator};
        for (const word_layout layout : every_layout) {
            for (const std::size_t offset : {0U, 1U, 3U, 17U}) {
                const char* const words_at = bytes.data() + offset;
                stepped_chain reference{generator, static_cast<std::uint32_t>(random()) & generator.mask(), layout};
                const std::uint32_t state = reference.state();
                for (std::size_t words = 0; words <= 3000; ++words) {
                    if (words < 640 || words % 97 == 0) {
                        for (const bulk_kernel kernel : kernels) {
                            ASSERT_EQ(crc_of_words_on(kernel, prepared, state, words_at, words, layout), reference.state())
                                << name_of(kernel) << " width " << generator.width << " poly " << std::hex
                                << generator.poly << std::dec << " big-endian " << layout.big_endian << " reversal "
                                << static_cast<int>(layout.reversal) << " offset " << offset << " words " << words;
                        }
                    }
                    reference.step(words_at + 4 * words);
                }
            }
        }
    }
}

TEST(CrcKernels, EveryKernelEquals64MegabytesOfTheSteps)
{
    std::mt19937 random{64};
    const std::string bytes = random_bytes(random, std::size_t{64} << 20U);
    const std::size_t words = bytes.size() / 4;
    for (const crc_generator& generator :
         {builtin_generator(8), builtin_generator(16), builtin_generator(32), crc_generator{32, 0x1EDC6F41}}) {
        for (const word_layout layout : {word_layout{}, word_layout{true, input_reversal::none}}) {
            stepped_chain reference{generator, 0x5A, layout};
            for (std::size_t at = 0; at < words; ++at) {
                reference.step(bytes.data() + 4 * at);
            }
            for (const bulk_kernel kernel : kernels_that_run_here()) {
                EXPECT_EQ(crc_of_words_on(kernel, prepared_generator{generator}, 0x5A, bytes.data(), words, layout),
                          reference.state())
                    << name_of(kernel) << " width " << generator.width << " poly " << std::hex << generator.poly;
            }
        }
    }
}

// The check values of the bytes "12345678", from the reference register.
TEST(CrcKernels, CheckValues)
{
    const std::string digits = "12345678";
    for (const unsigned width : {8U, 16U, 32U}) {
        const crc_generator generator = builtin_generator(width);
        EXPECT_EQ(crc_of_words(prepared_generator{generator}, generator.mask(), digits.data(), 2),
                  reference_crc(width, generator.poly, generator.mask(), {digits.begin(), digits.end()}));
    }
}

// The fold and Barrett constants of the two published 32-bit ones. CRC-32's
// are published as here, reflected in 33 bits; CRC-32C's as 32-bit
// reversals of x^(e - 1) mod P, one factor x short of x^e.
TEST(CrcKernels, ConstantsAreThePublishedOnes)
{
    const fold_constants crc32 = prepared_generator{{32, 0x04C11DB7}}.folding();
    EXPECT_EQ(crc32.by_128.low_half, 0x1751997D0U);
    EXPECT_EQ(crc32.by_128.high_half, 0x0CCAA009EU);
    EXPECT_EQ(crc32.by_512.low_half, 0x154442BD4U);
    EXPECT_EQ(crc32.by_512.high_half, 0x1C6E41596U);
    EXPECT_EQ(crc32.quotient, 0x1F7011641U);
    EXPECT_EQ(crc32.generator, 0x1DB710641U);

    const crc_generator castagnoli{32, 0x1EDC6F41};
    const fold_constants crc32c = prepared_generator{castagnoli}.folding();
    const auto times_x = [&](std::uint32_t published) {
        return crc_detail::reflected_33(crc_detail::times_x(castagnoli, crc_detail::reverse_bits(published)));
    };
    EXPECT_EQ(crc32c.by_128.low_half, times_x(0xF20C0DFE));
    EXPECT_EQ(crc32c.by_128.high_half, times_x(0x493C7D27));
    EXPECT_EQ(crc32c.by_512.low_half, times_x(0x740EEF02));
    EXPECT_EQ(crc32c.by_512.high_half, times_x(0x9E4ADDF8));
    EXPECT_EQ(crc32c.quotient, 0x0DEA713F1U);
    EXPECT_EQ(crc32c.generator, 0x105EC76F1U);
}

// Every fold distance's pair, for generators of every width, from the
// remainders of a long division one bit at a time: they hold the kernels'
// constants where this processor runs none of the kernels that take them.
TEST(CrcKernels, FoldConstantsAreTheRemaindersOfTheDivision)
{
    std::mt19937 random{2048};
    const auto divided = [](const crc_generator& scaled, unsigned exponent) {
        std::uint32_t remainder = 1;
        for (unsigned at = 0; at < exponent; ++at) {
            remainder = crc_detail::times_x(scaled, remainder);
        }
        return crc_detail::reflected_33(remainder);
    };
    for (const crc_generator& generator : generators_to_try(random)) {
        const crc_generator scaled = crc_detail::scaled_to_32(generator);
        const fold_constants folding = prepared_generator{generator}.folding();
        for (const auto& [pair, distance] : {std::pair{folding.by_128, 128U}, {folding.by_256, 256U},
                                             {folding.by_512, 512U}, {folding.by_1024, 1024U},
                                             {folding.by_2048, 2048U}}) {
            EXPECT_EQ(pair.low_half, divided(scaled, distance + 32))
                << "width " << generator.width << " poly " << std::hex << generator.poly << std::dec << " by "
                << distance;
            EXPECT_EQ(pair.high_half, divided(scaled, distance - 32))
                << "width " << generator.width << " poly " << std::hex << generator.poly << std::dec << " by "
                << distance;
        }
    }
}

// The dispatcher takes the kernel that CRCCALC_KERNEL names where it runs
// here, and else the fastest that runs. CTest runs this test once with the
// variable naming each kernel in turn.
TEST(CrcKernels, TheDispatcherTakesTheForcedOrTheFastestKernel)
{
    const char* const forced = std::getenv("CRCCALC_KERNEL");
    const auto named = forced != nullptr ? kernel_named(forced) : std::nullopt;
    if (named && runs_here(*named)) {
        EXPECT_EQ(name_of(active_bulk_kernel()), forced);
    } else {
        EXPECT_EQ(active_bulk_kernel(), kernels_that_run_here().back());
    }
    for (const bulk_kernel kernel : built_kernels()) {
        EXPECT_EQ(kernel_named(name_of(kernel)), kernel);
    }
    EXPECT_FALSE(kernel_named("fold-1024"));
}

}  // namespace
