#include "image_writers.hpp"

#include "elf.hpp"
#include "image_formats_testing.hpp"
#include "intel_hex.hpp"
#include "s_records.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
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
    std::vector<std::pair<std::uint64_t, std::uint8_t>> bytes;
    for (const image_segment& segment : image.segments) {
        for (std::uint64_t at = 0; at < segment.size; ++at) {
            bytes.emplace_back(segment.address + at, segment.bytes.at(at));
        }
    }
    return bytes;
}

const file_bytes no_file = [](std::uint64_t, std::span<std::uint8_t>) { return false; };

using record_writer = bool (*)(const firmware_image&, const file_bytes&, const put_bytes&);

// Whether the writer wrote the image, and what it put.
std::pair<bool, std::string> attempt(record_writer write, const firmware_image& image)
{
    std::string text;
    const bool wrote = write(image, no_file, [&](std::span<const std::uint8_t> bytes) {
        text.append(bytes.begin(), bytes.end());
        return true;
    });
    return {wrote, text};
}

std::string written(record_writer write, const firmware_image& image)
{
    const auto [wrote, text] = attempt(write, image);
    EXPECT_TRUE(wrote);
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
    EXPECT_EQ(written(write_intel_hex, image), ":020000040800F2\n:08000000313233343536373854\n:00000001FF\n");
    image.header = {'f', 'w'};
    image.address_bytes = 4;
    EXPECT_EQ(written(write_s_records, image), "S005000066771D\nS30D08000000313233343536373846\nS5030001FB\n");
    image.start_address = 0;
    EXPECT_EQ(written(write_s_records, image),
              "S005000066771D\nS30D08000000313233343536373846\nS5030001FB\nS70500000000FA\n");
}

// A file read and written again is the same file: its start record's
// type, its address size, no end record where it had none, its line ends
// and the length of its longest data record.
TEST(ImageWriters, RecordsWrittenBackAsTheyWereRead)
{
    const std::vector<std::pair<record_writer, std::string>> cases{
        {write_intel_hex, ":020000040000FA\n:10000000000102030405060708090A0B0C0D0E0F78\n"
                          ":0400000312345678E5\n:00000001FF\n"},
        {write_intel_hex, ":020000040000FA\n:10000000000102030405060708090A0B0C0D0E0F78\n"
                          ":0400000508000101ED\n:00000001FF\n"},
        {write_intel_hex, ":02000004FFFFFC\n:08FFF8000001020304050607E5\n:00000001FF\n"},
        {write_s_records, "S0030000FC\nS30D000010000001020304050607C6\nS5030001FB\nS70500001000EA\n"},
        {write_s_records, "S0030000FC\nS10B10000001020304050607C8\nS5030001FB\nS9031000EC\n"},
        {write_s_records, "S0070000626F6F7444\nS10B10000001020304050607C8\nS5030001FB\n"},
        {write_s_records, "S0030000FC\nS30DFFFFFFF80001020304050607E1\nS5030001FB\n"},
        {write_intel_hex, ":020000040000FA\r\n"
                          ":20000000000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1FF0\r\n"
                          ":080020002021222324252627BC\r\n:00000001FF\r\n"},
        {write_s_records, "S005000066771D\r\nS10810000001020304DD\r\nS10810050506070809BF\r\n"
                          "S105100A0A0BCB\r\nS5030003F9\r\n"},
    };
    for (const auto& [write, text] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(written(write, read_back(text)), text);
    }
}

// Records longer than the other format's length byte counts are written
// as long as it counts: 255 data bytes of a HEX record, as S3 records 250.
TEST(ImageWriters, RecordLengthsKeptWithinTheFormat)
{
    firmware_image image;
    image.segments.push_back(segment_of(0x08000000, std::vector<std::uint8_t>(300, 0xA5)));
    image.layout.data_bytes = 255;
    const std::string text = written(write_s_records, image);
    EXPECT_EQ(text.substr(text.find('\n') + 1, 4), "S3FF");
    EXPECT_EQ(read_back(text).layout.data_bytes, 250U);
    EXPECT_EQ(bytes_of(read_back(text)), bytes_of(image));
    EXPECT_EQ(read_back(written(write_intel_hex, image)).layout.data_bytes, 255U);
}

// An output's name asks for an S-record type by its ending, in either case;
// any other name leaves it to the image.
TEST(ImageWriters, SRecordTypesNamedByTheOutput)
{
    const std::vector<std::pair<std::string, unsigned>> names{
        {"fw.s19", 2}, {"FW.S28", 3}, {"fw.s37", 4}, {"fw.srec", 0}, {"fw.mot", 0}, {".s19", 0}, {"fw.hex", 0},
    };
    for (const auto& [name, address_bytes] : names) {
        EXPECT_EQ(s_record_address_bytes_named_by(name), address_bytes) << name;
    }
    firmware_image image;
    image.segments.push_back(segment_of(0x1000, {1, 2, 3, 4}));
    image.address_bytes = 3;
    EXPECT_EQ(written(write_s_records, image), "S0030000FC\nS20800100001020304DD\nS5030001FB\n");
    EXPECT_EQ(s_record_address_bytes_needed(image), 2U);
    image.start_address = 0x01000000;
    EXPECT_EQ(s_record_address_bytes_needed(image), 4U);
}

// An ELF's entry point takes the S-record size that holds it, and the data
// records that size too.
TEST(ImageWriters, SRecordsOfTheSizeThatHoldsTheStartAddress)
{
    firmware_image image;
    image.format = image_format::elf;
    image.segments.push_back(segment_of(0, {1, 2, 3, 4}));
    image.start_address = 0x08000101;
    EXPECT_EQ(written(write_s_records, image), "S0030000FC\nS3090000000001020304EC\nS5030001FB\nS70508000101F0\n");
}

// No record holds an address past 0xFFFFFFFF: such an image is written
// in neither format, and nothing of it is put.
TEST(ImageWriters, AddressesPast4GiBAreRefusedInEitherFormat)
{
    const std::string too_high = "the image holds addresses past 0xFFFFFFFF, which a HEX or S-record file cannot";
    firmware_image wide_entry;
    wide_entry.segments.push_back(segment_of(0x08000000, {1, 2, 3, 4}));
    wide_entry.start_address = 0x123456789;
    firmware_image above = sample_image();
    above.segments.push_back(segment_of(0x100000000, {5}));
    firmware_image at_the_top;
    at_the_top.segments.push_back(segment_of(0xFFFFFFFFFFFFFFF8, {1, 2, 3, 4, 5, 6, 7, 8}));
    firmware_image last_byte;
    last_byte.segments.push_back(segment_of(0xFFFFFFFF, {1}));
    const std::vector<std::pair<firmware_image, std::optional<std::string>>> cases{
        {wide_entry, "the start address 0x123456789 is past 0xFFFFFFFF, which no HEX or S-record start record holds"},
        {above, too_high},
        {at_the_top, too_high},
        {last_byte, std::nullopt},
    };
    for (const auto& [image, reason] : cases) {
        SCOPED_TRACE(reason.value_or("written"));
        EXPECT_EQ(records_cannot_hold(image), reason);
        for (const auto write : {write_intel_hex, write_s_records}) {
            const auto [wrote, text] = attempt(write, image);
            EXPECT_EQ(wrote, !reason);
            EXPECT_EQ(text.empty(), reason.has_value());
        }
    }
}

// Each HEX data record lies within the 64 KiB block of the extended
// address before it, so that no reader wraps one around its block.
TEST(ImageWriters, IntelHexRecordsStayWithinTheirBlock)
{
    firmware_image image;
    image.segments.push_back(segment_of(0x0800FFF8, std::vector<std::uint8_t>(20, 0xA5)));
    const std::string text = written(write_intel_hex, image);
    std::size_t data_records = 0;
    for (std::size_t at = 0; at < text.size(); at = text.find('\n', at) + 1) {
        if (text.compare(at + 7, 2, "00") == 0) {
            ++data_records;
            const unsigned long length = std::stoul(text.substr(at + 1, 2), nullptr, 16);
            const unsigned long offset = std::stoul(text.substr(at + 3, 4), nullptr, 16);
            EXPECT_LE(offset + length, 0x10000U) << text.substr(at, text.find('\n', at) - at);
        }
    }
    EXPECT_EQ(data_records, 2U);
}

// A stored word replaces what was there, in a segment or across two, or
// stands on its own in a gap.
TEST(ImageWriters, StoredWordReplacesTheBytesThere)
{
    firmware_image image;
    image.segments.push_back(segment_of(0x100, {1, 2, 3, 4, 5, 6}));
    image.segments.push_back(segment_of(0x106, {7, 8}));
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
        const std::array<file_word, 1> words{{{*offset, {0xA, 0xB, 0xC, 0xD}}}};
        EXPECT_TRUE(copy_with_words({begin, file.size()}, words, read,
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
