/*
 * Checks crc_of_image_range, which computes a CRC over an address range of a firmware image,
 * against slower or hand-built answers. Random images are flattened by flat_words and fed to a
 * reference register; a 4 GiB range is compared with a chain put together from its gap and its
 * words. Further tests compare segments read from a file with the same bytes in memory, and pin
 * down the range edges that image_extent and holds_any work with.
 */
#include "image_chain.hpp"

#include "file_fixture.hpp"
#include "platform.hpp"
#include "reference_crc.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <string>
#include <vector>

namespace {

// The range's bytes written out in full, gaps filled, as its words in the
// chain's byte order: what the image's chain must equal.
std::vector<std::uint32_t> flat_words(const firmware_image& image, const address_range& range, std::uint8_t fill,
                                      bool big_endian)
{
    // Starting from fill means that addresses no segment covers need no further handling.
    std::vector<std::uint8_t> flat(range.size(), fill);
    for (const image_segment& segment : image.segments) {
        for (std::uint64_t at = 0; at < segment.size; ++at) {
            const std::uint64_t address = segment.address + at;
            // Segments may start before the range or run past its end; only the bytes inside the
            // half-open range are copied.
            if (address >= range.begin && address < range.end) {
                flat[address - range.begin] = segment.bytes[at];
            }
        }
    }
    std::vector<std::uint32_t> words;
    for (std::size_t at = 0; at + 4 <= flat.size(); at += 4) {
        std::uint32_t word = 0;
        for (unsigned byte = 0; byte < 4; ++byte) {
            // Bytes 01 02 03 04 become 0x01020304 when big-endian and 0x04030201 otherwise.
            word |= std::uint32_t{flat[at + (big_endian ? 3 - byte : byte)]} << (8 * byte);
        }
        words.push_back(word);
    }
    return words;
}

// Makes a segment whose bytes are held in memory, so tests that use only such segments pass -1 for
// the file descriptor.
image_segment segment_of(std::uint64_t address, std::vector<std::uint8_t> bytes)
{
    const std::uint64_t size = bytes.size();
    return {.address = address, .size = size, .bytes = std::move(bytes), .file_offset = 0};
}

}  // namespace

// Random images of a few segments at unaligned addresses, over ranges that
// cut them anywhere, in every byte order and reversal: the shift register
// over the range written out in full.
TEST(ImageChain, EqualsTheRangeWrittenOutInFull)
{
    // The fixed seed repeats the same images on each run, so the round number in a failure's trace
    // is enough to find it again.
    std::mt19937 random{20261224};
    // The two arrays run in parallel: one index must pick the same reversal for the reference and
    // for the chain.
    constexpr std::array<const char*, 4> reversals{"word", "none", "byte", "half"};
    constexpr std::array<input_reversal, 4> modes{input_reversal::word, input_reversal::none, input_reversal::byte,
                                                  input_reversal::half};
    for (int round = 0; round != 200; ++round) {
        firmware_image image;
        std::uint64_t address = 0x08000000U + random() % 7;
        const unsigned segments = 1 + static_cast<unsigned>(random() % 4);
        for (unsigned segment = 0; segment != segments; ++segment) {
            std::vector<std::uint8_t> bytes(1 + random() % 40);
            std::generate(bytes.begin(), bytes.end(), [&random] { return static_cast<std::uint8_t>(random()); });
            image.segments.push_back(segment_of(address, bytes));
            // The next segment starts 0 to 22 bytes after this one ends, so segments can touch but
            // stay in ascending order without overlapping.
            address += bytes.size() + random() % 23;
        }
        // The range begins between 8 bytes before the first segment and 7 after its start, and
        // spans 0 to 39 whole words, so empty ranges occur too and flat_words has no partial word
        // to drop.
        const std::uint64_t begin = image.segments.front().address - 8 + random() % 16;
        const address_range range{begin, begin + 4 * (random() % 40)};
        const auto mode = static_cast<unsigned>(random() % 4);
        const bool big_endian = random() % 2 == 0;
        const std::uint8_t fill = random() % 2 == 0 ? 0xFF : 0x00;
        const word_chain chain{builtin_generator(32), big_endian, modes.at(mode)};
        SCOPED_TRACE("round " + std::to_string(round));
        const file_run run = crc_of_image_range(chain, image, -1, range, fill, 0xFFFFFFFF);
        EXPECT_EQ(run.error, file_error::none);
        EXPECT_EQ(run.words, range.size() / 4);
        EXPECT_EQ(run.crc, unit_register(32, 0x04C11DB7, 0xFFFFFFFF, reversals.at(mode),
                                         flat_words(image, range, fill, big_endian)));
    }
}

// A range of 4 GiB that is gap but for one word costs no time and no memory.
TEST(ImageChain, LongGapsAreJoined)
{
    firmware_image image;
    // The segment ends at 0xFFFFFFFC, which leaves exactly one gap word before the end of the
    // range.
    image.segments.push_back(segment_of(0xFFFFFFF8U, {1, 2, 3, 4}));
    const word_chain chain{builtin_generator(32), false, input_reversal::none};
    const file_run run = crc_of_image_range(chain, image, -1, {0, std::uint64_t{1} << 32U}, 0xFF, 0);
    // The gap ahead of the segment is 0xFFFFFFF8 / 4 = 0x3FFFFFFE words; with the data word and
    // the last gap word that makes the 2^30 words expected below.
    const std::uint32_t gap = chain_of_repeated_word(chain.generator, 0, chain_word(input_reversal::none, 0xFFFFFFFF),
                                                     (0xFFFFFFF8U / 4));
    const std::uint32_t word = shift_in_bits(chain.generator, gap, 0x04030201U, 32);
    EXPECT_EQ(run.crc, shift_in_bits(chain.generator, word, 0xFFFFFFFFU, 32));
    EXPECT_EQ(run.words, std::uint64_t{1} << 30U);
}

// A suite name of its own is needed because gtest does not let TEST and TEST_F share one.
class ImageChainFile : public FileFixture {};

// Segments that lie in the file are read from it, and a file that ends
// before them is a file that changed.
TEST_F(ImageChainFile, SegmentsReadFromTheFile)
{
    const input_file opened{file_with("headerABCDEFGH")};
    ASSERT_TRUE(opened.is_open());
    firmware_image in_file;
    // Offset 6 skips "header", and the 8 bytes from there reach the exact end of the 14-byte file.
    in_file.segments.push_back({.address = 0x100, .size = 8, .bytes = {}, .file_offset = 6});
    firmware_image in_memory;
    in_memory.segments.push_back(segment_of(0x100, {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H'}));
    const word_chain chain{builtin_generator(16), false, input_reversal::word};
    // One gap word lies on each side of the data, at 0xFC and at 0x108.
    const address_range range{0xFC, 0x10C};
    EXPECT_EQ(crc_of_image_range(chain, in_file, opened.descriptor(), range, 0, 0).crc,
              crc_of_image_range(chain, in_memory, -1, range, 0, 0).crc);
    // From offset 10 only 4 of the 8 bytes are left in the file.
    in_file.segments.front().file_offset = 10;
    EXPECT_EQ(crc_of_image_range(chain, in_file, opened.descriptor(), range, 0, 0).error, file_error::changed);
}

TEST(ImageChain, ExtentEndsOnAWholeWord)
{
    firmware_image image;
    image.segments.push_back(segment_of(0x1001, {1, 2}));
    image.segments.push_back(segment_of(0x1009, {3}));
    const auto extent = image_extent(image);
    ASSERT_TRUE(extent);
    EXPECT_EQ(extent->begin, 0x1001U);
    // The data ends at 0x100A, 9 bytes after the beginning; the length is rounded up to 12,
    // counted from 0x1001 and not from an aligned address.
    EXPECT_EQ(extent->end, 0x100DU);
    EXPECT_TRUE(holds_any(image, {0x1008, 0x100C}));
    // Both ends just miss: the first segment's last byte is at 0x1002, and the range stops before
    // 0x1009.
    EXPECT_FALSE(holds_any(image, {0x1003, 0x1009}));
    EXPECT_FALSE(image_extent(firmware_image{}));
}
