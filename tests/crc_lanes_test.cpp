/*
 * Holds the bulk CRC kernels to the register that stepping through the words one at a time leaves.
 * A table wraps the kernels in one signature, so a test can start them from the same state and
 * compare each result with the stepped one; a false return means there is nothing to compare. Two
 * further tests set the dispatched kernel against the reference register, and the choice of kernel
 * against what the processor supports.
 */
#include "crc.hpp"
#include "crc_lanes.hpp"
#include "reference_crc.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

// The chain one step after the other: the definition the lanes must meet.
std::uint32_t stepped(unsigned width, std::uint32_t state, const char* bytes, std::size_t words)
{
    // Turns the run-time width into a model type, so that the loop is instantiated with that
    // width's own step and register type.
    return with_model(width, [&]<class Model>(Model) -> std::uint32_t {
        auto register_state = static_cast<typename Model::register_type>(state);
        for (std::size_t at = 0; at < words; ++at) {
            register_state = crc_step<Model>(register_state, word_at(bytes + 4 * at));
        }
        return register_state;
    });
}

struct kernel {
    const char* name;
    // Updates state in place. Where it returns false the tests skip the comparison, so a kernel
    // that does not run is no failure.
    bool (*run)(unsigned width, std::uint32_t& state, const char* bytes, std::size_t words);
};

const std::vector<kernel>& kernels()
{
    static const std::vector<kernel> all = {
        {"portable",
         [](unsigned width, std::uint32_t& state, const char* bytes, std::size_t words) {
             state = crc_of_words_portable(width, state, bytes, words);
             return true;
         }},
        {"avx2", crc_of_words_avx2},
        {"chosen",
         [](unsigned width, std::uint32_t& state, const char* bytes, std::size_t words) {
             state = crc_of_words(builtin_generator(width), state, bytes, words);
             return true;
         }},
    };
    return all;
}

std::string random_bytes(std::mt19937& random, std::size_t count)
{
    std::string bytes(count, '\0');
    std::generate(bytes.begin(), bytes.end(), [&random] { return static_cast<char>(random()); });
    return bytes;
}

// Every length up to a few thousand words, lanes and tails included, at
// every alignment of the buffer.
TEST(CrcLanes, EqualTheStepsForEveryLengthAndAlignment)
{
    std::mt19937 random{14};
    // The 3 spare bytes leave room for the largest offset: 5000 words read from offset 3 end at
    // byte 20003.
    const std::string bytes = random_bytes(random, 4 * 5000 + 3);
    for (const unsigned width : {8U, 16U, 32U}) {
        // From 700 words on the step is 37, and 37 % 4 is 1, so the offset still moves through all
        // four alignments.
        for (std::size_t words = 0; words <= 5000; words += words < 700 ? 1 : 37) {
            const std::size_t offset = words % 4;
            // Width 32 needs its own case, because shifting a 32-bit 1 by 32 is undefined; width 8
            // gives the mask 0xFF.
            const auto state = static_cast<std::uint32_t>(random()) & (width == 32 ? ~0U : (1U << width) - 1);
            const std::uint32_t expected = stepped(width, state, bytes.data() + offset, words);
            for (const kernel& each : kernels()) {
                std::uint32_t crc = state;
                if (each.run(width, crc, bytes.data() + offset, words)) {
                    ASSERT_EQ(crc, expected) << each.name << " width " << width << " words " << words;
                }
            }
        }
    }
}

TEST(CrcLanes, Equal64MegabytesOfTheReference)
{
    std::mt19937 random{64};
    const std::string bytes = random_bytes(random, std::size_t{64} << 20U);
    const std::size_t words = bytes.size() / 4;
    for (const unsigned width : {8U, 16U, 32U}) {
        // 0x5A fits in 8 bits, so one start value serves the three widths without a mask.
        const std::uint32_t expected = stepped(width, 0x5A, bytes.data(), words);
        for (const kernel& each : kernels()) {
            std::uint32_t crc = 0x5A;
            if (each.run(width, crc, bytes.data(), words)) {
                EXPECT_EQ(crc, expected) << each.name << " width " << width;
            }
        }
    }
}

// The check values of the bytes "12345678", from the reference register.
TEST(CrcLanes, CheckValues)
{
    const std::string digits = "12345678";
    for (const unsigned width : {8U, 16U, 32U}) {
        const std::uint32_t ones = width == 32 ? ~0U : (1U << width) - 1;
        EXPECT_EQ(crc_of_words(builtin_generator(width), ones, digits.data(), 2),
                  reference_crc(width, poly_of_width(width), ones, {digits.begin(), digits.end()}));
    }
}

// The dispatcher takes the vector kernel wherever the processor runs it.
TEST(CrcLanes, TheVectorKernelRunsWhereTheProcessorHasIt)
{
    const bool vector = avx2_kernel_built() && __builtin_cpu_supports("avx2") != 0;
    EXPECT_EQ(active_lanes_kernel(), vector ? lanes_kernel::avx2 : lanes_kernel::portable);
}

}  // namespace
