#include "image_writers.hpp"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

namespace {

image_segment segment_of(std::uint64_t address, std::vector<std::uint8_t> bytes)
{
    const std::uint64_t size = bytes.size();
    return {.address = address, .size = size, .bytes = std::move(bytes), .file_offset = 0};
}

// What an image holds, byte by byte, as the tests compare it.
std::vector<std::pair<std::uint64_t, std::uint8_t>> bytes_of(const firmware_image& image)
{
    // One entry per byte leaves out how the bytes are split into segments, so images that differ
    // only in that compare equal.
    std::vector<std::pair<std::uint64_t, std::uint8_t>> bytes;
    for (const image_segment& segment : image.segments) {
        for (std::uint64_t at = 0; at < segment.size; ++at) {
            bytes.emplace_back(segment.address + at, segment.bytes.at(at));
        }
    }
    return bytes;
}

// Refuses to read, so a write that succeeds with it took its bytes from the segments themselves.
const file_bytes no_file = [](std::uint64_t, std::span<std::uint8_t>) { return false; };

std::string written(bool (*write)(const firmware_image&, const file_bytes&, const put_bytes&),
                    const firmware_image& image)
{
    std::string text;
    EXPECT_TRUE(write(image, no_file, [&](std::span<const std::uint8_t> bytes) {
        text.append(bytes.begin(), bytes.end());
        return true;
    }));
    return text;
}

firmware_image read_back(const std::string& text)
{
    const auto read = read_image_bytes({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
    if (const auto* const refused = std::get_if<image_refusal>(&read)) {
        ADD_FAILURE() << "line " << refused->line << ": " << refused->reason << "\n" << text;
        return {};
    }
    return std::get<firmware_image>(read);
}

firmware_image sample_image()
{
    firmware_image image;
    // From 0x0800FFF0, 70 bytes put 16 below the boundary at 0x08010000 and 54 above it, so the
    // written records need a new upper address in the middle of a segment.
    std::vector<std::uint8_t> long_run(70);
    for (std::size_t at = 0; at < long_run.size(); ++at) {
        long_run[at] = static_cast<std::uint8_t>(at * 7);
    }
    // A run that crosses a 64 KiB boundary, a gap, and bytes far above.
    image.segments.push_back(segment_of(0x0800FFF0, long_run));
    image.segments.push_back(segment_of(0x08020001, {1, 2, 3}));
    image.segments.push_back(segment_of(0x20000000, {9}));
    image.start_address = 0x08000101;
    return image;
}

}  // namespace

// An image written as records reads back as the same bytes at the same
// addresses, with its start address.
TEST(ImageWriters, RecordsReadBackAsTheImage)
{
    const firmware_image image = sample_image();
    for (const auto write : {write_intel_hex, write_s_records}) {
        const firmware_image back = read_back(written(write, image));
        EXPECT_EQ(bytes_of(back), bytes_of(image));
        EXPECT_EQ(back.start_address, image.start_address);
    }
}

TEST(ImageWriters, IntelHexRecordsAsWritten)
{
    firmware_image image;
    image.segments.push_back(segment_of(0x08000000, {'1', '2', '3', '4', '5', '6', '7', '8'}));
    // No start address is set, so no start record stands before the end record.
    EXPECT_EQ(written(write_intel_hex, image), ":020000040800F2\n:08000000313233343536373854\n:00000001FF\n");
    image.header = {'f', 'w'};
    image.address_bytes = 4;
    // Four address bytes bring an S3 and an S7 record, the latter with address 0 for want of a
    // start address. The S3 checksum is the complement of the sum's low byte: 0x0D + 0x08 + 0x1A4
    // = 0x1B9, and 0xFF - 0xB9 = 0x46.
    EXPECT_EQ(written(write_s_records, image),
              "S005000066771D\nS30D08000000313233343536373846\nS5030001FB\nS70500000000FA\n");
}

// A stored word replaces what was there, in a segment or across two, or
// stands on its own in a gap.
TEST(ImageWriters, StoredWordReplacesTheBytesThere)
{
    firmware_image image;
    image.segments.push_back(segment_of(0x100, {1, 2, 3, 4, 5, 6}));
    image.segments.push_back(segment_of(0x106, {7, 8}));
    // The word covers the last two bytes of the first segment and both of the second. The result
    // is a new image; the original is used again below.
    const firmware_image across = with_word(image, 0x104, {0xA, 0xB, 0xC, 0xD});
    const std::vector<std::pair<std::uint64_t, std::uint8_t>> expected{
        {0x100, 1}, {0x101, 2}, {0x102, 3}, {0x103, 4}, {0x104, 0xA}, {0x105, 0xB}, {0x106, 0xC}, {0x107, 0xD}};
    EXPECT_EQ(bytes_of(across), expected);
    const firmware_image apart = with_word(image, 0x200, {0xA, 0xB, 0xC, 0xD});
    ASSERT_EQ(apart.segments.size(), 3U);
    EXPECT_EQ(apart.segments.back().address, 0x200U);
}

TEST(ImageWriters, RawBytesOverARangeGapsFilled)
{
    firmware_image image;
    image.segments.push_back(segment_of(0x102, {1, 2}));
    image.segments.push_back(segment_of(0x108, {3, 4, 5}));
    std::vector<std::uint8_t> raw;
    // The end of the range is exclusive: 0x100 to 0x109 gives ten bytes, and the 5 at 0x10A is
    // left out. The fill stands before the first segment as well as between the two.
    EXPECT_TRUE(write_raw(image, {0x100, 0x10A}, 0xFF, no_file, [&](std::span<const std::uint8_t> bytes) {
        raw.insert(raw.end(), bytes.begin(), bytes.end());
        return true;
    }));
    EXPECT_EQ(raw, (std::vector<std::uint8_t>{0xFF, 0xFF, 1, 2, 0xFF, 0xFF, 0xFF, 0xFF, 3, 4}));
}

// A file copied with a word in place, from where the image begins in it:
// the bytes around the word are the file's, and those before the image's
// first byte are no part of the copy.
TEST(ImageWriters, FileCopiedWithTheWordInPlace)
{
    std::vector<std::uint8_t> file(200000);
    for (std::size_t at = 0; at < file.size(); ++at) {
        file[at] = static_cast<std::uint8_t>(at);
    }
    firmware_image image;
    image.segments.push_back({.address = 0x08000000, .size = 100000, .bytes = {}, .file_offset = 65534});
    const auto offset = file_offset_of(image, 0x08000000);
    ASSERT_TRUE(offset);
    EXPECT_FALSE(file_offset_of(image, 0x08000000 + 99998));
    const file_bytes read = [&](std::uint64_t at, std::span<std::uint8_t> into) {
        std::copy_n(file.begin() + static_cast<std::ptrdiff_t>(at), into.size(), into.begin());
        return true;
    };
    for (const std::uint64_t begin : {0U, 100U}) {
        SCOPED_TRACE(begin);
        std::vector<std::uint8_t> copy;
        EXPECT_TRUE(copy_with_word({begin, file.size()}, *offset, {0xA, 0xB, 0xC, 0xD}, read,
                                   [&](std::span<const std::uint8_t> bytes) {
                                       copy.insert(copy.end(), bytes.begin(), bytes.end());
                                       return true;
                                   }));
        std::vector<std::uint8_t> expected = file;
        std::copy_n(std::array<std::uint8_t, 4>{0xA, 0xB, 0xC, 0xD}.begin(), 4, expected.begin() + 65534);
        expected.erase(expected.begin(), expected.begin() + static_cast<std::ptrdiff_t>(begin));
        EXPECT_EQ(copy, expected);
    }
}
