#include "image_chain.hpp"

#include "file_fixture.hpp"
#include "image_formats_testing.hpp"
#include "platform.hpp"
#include "reference_crc.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <string>
#include <variant>
#include <vector>

namespace {

// The range's bytes written out in full, gaps filled, as its words in the
// chain's byte order: what the image's chain must equal.
std::vector<std::uint32_t> flat_words(const firmware_image& image, const address_range& range, std::uint8_t fill,
                                      bool big_endian)
{
    std::vector<std::uint8_t> flat(range.size(), fill);
    for (const image_segment& segment : image.segments) {
        for (std::uint64_t at = 0; at < segment.size; ++at) {
            const std::uint64_t address = segment.address + at;
            if (address >= range.begin && address < range.end) {
                flat[address - range.begin] = segment.bytes[at];
            }
        }
    }
    std::vector<std::uint32_t> words;
    for (std::size_t at = 0; at + 4 <= flat.size(); at += 4) {
        std::uint32_t word = 0;
        for (unsigned byte = 0; byte < 4; ++byte) {
            word |= std::uint32_t{flat[at + (big_endian ? 3 - byte : byte)]} << (8 * byte);
        }
        words.push_back(word);
    }
    return words;
}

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
    std::mt19937 random{20261224};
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
            address += bytes.size() + random() % 23;
        }
        const std::uint64_t begin = image.segments.front().address - 8 + random() % 16;
        const address_range range{begin, begin + 4 * (random() % 40)};
        const auto mode = static_cast<unsigned>(random() % 4);
        const bool big_endian = random() % 2 == 0;
        const std::uint8_t fill = random() % 2 == 0 ? 0xFF : 0x00;
        const chain_plan chain{builtin_generator(32), big_endian, modes.at(mode)};
        SCOPED_TRACE("round " + std::to_string(round));
        const std::vector<std::uint32_t> flat = flat_words(image, range, fill, big_endian);
        const file_run run = crc_of_image_range(chain, image, -1, range, fill, 0xFFFFFFFF);
        EXPECT_EQ(run.error, file_error::none);
        EXPECT_EQ(run.words, range.size() / 4);
        EXPECT_EQ(run.crc, unit_register(32, 0x04C11DB7, 0xFFFFFFFF, reversals.at(mode), flat));
        // Stepped through, the same words come one by one, as stored.
        std::vector<std::uint32_t> stepped;
        const word_step step = [&](std::uint32_t& register_state, std::uint32_t stored) {
            stepped.push_back(stored);
            register_state = generator_step(chain.generator, register_state, fed_word(chain.reversal, stored));
            return true;
        };
        const file_run stepped_run = step_through_image_range(chain, image, -1, range, fill, 0xFFFFFFFF, step);
        EXPECT_EQ(stepped, flat);
        EXPECT_EQ(stepped_run.error, file_error::none);
        EXPECT_EQ(stepped_run.crc, run.crc);
        EXPECT_EQ(stepped_run.words, run.words);
    }
}

// A step that asks to stop ends the run at once, in a segment's bytes or
// inside a gap of 2^34 words, which it would take hours to step through.
TEST(ImageChain, SteppingStopsWhereTheStepAsks)
{
    firmware_image image;
    image.segments.push_back(segment_of(0, {1, 2, 3, 4, 5, 6, 7, 8}));
    image.segments.push_back(segment_of(std::uint64_t{1} << 36U, {1, 2, 3, 4}));
    const chain_plan chain{builtin_generator(32), false, input_reversal::word};
    for (const std::size_t taken : {std::size_t{1}, std::size_t{5}}) {
        SCOPED_TRACE(testing::Message() << taken << " words taken");
        std::size_t steps = 0;
        const word_step step = [&](std::uint32_t& /*register_state*/, std::uint32_t /*stored*/) {
            return ++steps <= taken;
        };
        const file_run run = step_through_image_range(chain, image, -1, *image_extent(image), 0xFF, 0, step);
        EXPECT_EQ(run.error, file_error::output_lost);
        EXPECT_EQ(steps, taken + 1);
    }
}

// A range of 4 GiB that is gap but for one word costs no time and no memory.
TEST(ImageChain, LongGapsAreJoined)
{
    firmware_image image;
    image.segments.push_back(segment_of(0xFFFFFFF8U, {1, 2, 3, 4}));
    const chain_plan chain{builtin_generator(32), false, input_reversal::none};
    const file_run run = crc_of_image_range(chain, image, -1, {0, std::uint64_t{1} << 32U}, 0xFF, 0);
    const std::uint32_t gap = chain_of_repeated_word(chain.generator, 0, fed_word(input_reversal::none, 0xFFFFFFFF),
                                                     (0xFFFFFFF8U / 4));
    const std::uint32_t word = shift_in_bits(chain.generator, gap, 0x04030201U, 32);
    EXPECT_EQ(run.crc, shift_in_bits(chain.generator, word, 0xFFFFFFFFU, 32));
    EXPECT_EQ(run.words, std::uint64_t{1} << 30U);
}

// A 64-bit ELF file of two loadable segments, little-endian: the four
// bytes "1234" at the address 0 and "5678" at 2^36, 2^34 - 1 words above
// the end of the first.
std::vector<std::uint8_t> elf_with_data_at_0_and_2_to_36()
{
    std::vector<std::uint8_t> file(0xB8, 0);
    const auto put = [&file](std::size_t at, std::uint64_t value, std::size_t width) {
        for (std::size_t byte = 0; byte < width; ++byte) {
            file[at + byte] = static_cast<std::uint8_t>(value >> (8 * byte));
        }
    };
    const std::array<std::uint8_t, 4> magic{0x7F, 'E', 'L', 'F'};
    std::copy(magic.begin(), magic.end(), file.begin());
    file[4] = 2;  // 64-bit
    file[5] = 1;  // little-endian
    file[6] = 1;
    put(16, 2, 2);   // an executable
    put(20, 1, 4);   // e_version
    put(32, 64, 8);  // e_phoff
    put(52, 64, 2);  // e_ehsize
    put(54, 56, 2);  // e_phentsize
    put(56, 2, 2);   // e_phnum
    struct loaded {
        std::size_t header;
        std::uint64_t offset;
        std::uint64_t address;
    };
    for (const loaded& segment : {loaded{64, 0xB0, 0}, loaded{120, 0xB4, std::uint64_t{1} << 36U}}) {
        put(segment.header, 1, 4);  // PT_LOAD
        put(segment.header + 8, segment.offset, 8);
        put(segment.header + 16, segment.address, 8);  // p_vaddr
        put(segment.header + 24, segment.address, 8);  // p_paddr
        put(segment.header + 32, 4, 8);                // p_filesz
        put(segment.header + 40, 4, 8);                // p_memsz
    }
    const std::string data = "12345678";
    std::copy(data.begin(), data.end(), file.begin() + 0xB0);
    return file;
}

// A gap of 2^32 words or more is chained with its whole count. The
// expected value comes from the generator's period: x^8 + x^4 + x^3 + x^2 +
// 1 is primitive, x's period modulo it 255, so that 255 words of fill
// bring any register back to itself (checked here on the shift register)
// and a gap of 2^34 - 1 words, 3 modulo 255, chains as 3 words do.
TEST(ImageChain, GapsOf2To32WordsOrMoreChainWithTheirWholeCount)
{
    const std::vector<std::uint8_t> file = elf_with_data_at_0_and_2_to_36();
    const auto read = read_image_bytes(file);
    ASSERT_TRUE(std::holds_alternative<firmware_image>(read));
    const auto& image = std::get<firmware_image>(read);
    const auto extent = image_extent(image);
    ASSERT_TRUE(extent);
    EXPECT_EQ(extent->size(), (std::uint64_t{1} << 36U) + 4);
    const std::uint32_t first = 0x34333231;
    const std::uint32_t last = 0x38373635;
    const std::uint32_t fill_word = 0xFFFFFFFF;
    const std::uint32_t after_first = unit_register(8, 0x1D, 0x5A, "word", {first});
    ASSERT_EQ(unit_register(8, 0x1D, after_first, "word", std::vector<std::uint32_t>(255, fill_word)), after_first);
    const chain_plan chain{builtin_generator(8), false, input_reversal::word};
    const file_run run = crc_of_image_range(chain, image, -1, *extent, 0xFF, 0x5A);
    EXPECT_EQ(run.crc, unit_register(8, 0x1D, 0x5A, "word", {first, fill_word, fill_word, fill_word, last}));
    EXPECT_EQ(run.words, (std::uint64_t{1} << 34U) + 1);
    // The join itself, for counts at and past 2^32: 2^32 is 1 modulo 255.
    for (const std::uint64_t above : {0U, 1U, 5U, 254U}) {
        SCOPED_TRACE(testing::Message() << "2^32 + " << above << " words");
        const std::vector<std::uint32_t> same_words((1 + above) % 255, fill_word);
        EXPECT_EQ(chain_of_repeated_word(chain.generator, after_first, fed_word(input_reversal::word, fill_word),
                                         (std::uint64_t{1} << 32U) + above),
                  unit_register(8, 0x1D, after_first, "word", same_words));
    }
}

class ImageChainFile : public FileFixture {};

// Segments that lie in the file are read from it, and a file that ends
// before them is a file that changed.
TEST_F(ImageChainFile, SegmentsReadFromTheFile)
{
    const input_file opened{file_with("headerABCDEFGH")};
    ASSERT_TRUE(opened.is_open());
    firmware_image in_file;
    in_file.segments.push_back({.address = 0x100, .size = 8, .bytes = {}, .file_offset = 6});
    firmware_image in_memory;
    in_memory.segments.push_back(segment_of(0x100, {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H'}));
    const chain_plan chain{builtin_generator(16), false, input_reversal::word};
    const address_range range{0xFC, 0x10C};
    EXPECT_EQ(crc_of_image_range(chain, in_file, opened.descriptor(), range, 0, 0).crc,
              crc_of_image_range(chain, in_memory, -1, range, 0, 0).crc);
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
    EXPECT_EQ(extent->end, 0x100DU);
    EXPECT_TRUE(holds_any(image, {0x1008, 0x100C}));
    EXPECT_FALSE(holds_any(image, {0x1003, 0x1009}));
    EXPECT_FALSE(image_extent(firmware_image{}));
}
