#include "image_formats.hpp"
#include "elf.hpp"

#include "file_fixture.hpp"
#include "image_formats_testing.hpp"
#include "platform.hpp"
#include "test_system.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <iterator>
#include <numeric>
#include <iomanip>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using bytes = std::vector<std::uint8_t>;
using read_result = std::variant<firmware_image, image_refusal>;
// A segment's address and bytes.
using placed_bytes = std::pair<std::uint64_t, bytes>;

read_result read_text(std::string_view text)
{
    return read_image_bytes({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

firmware_image image_of(read_result read)
{
    if (const auto* refused = std::get_if<image_refusal>(&read)) {
        ADD_FAILURE() << "refused on line " << refused->line << ": " << refused->reason;
        return {};
    }
    return std::get<firmware_image>(std::move(read));
}

std::pair<std::uint64_t, std::string> refusal_of(const read_result& read)
{
    if (const auto* refused = std::get_if<image_refusal>(&read)) {
        return {refused->line, refused->reason};
    }
    return {0, "accepted"};
}

std::vector<placed_bytes> segments_of(const firmware_image& image)
{
    std::vector<placed_bytes> segments;
    for (const image_segment& segment : image.segments) {
        EXPECT_EQ(segment.size, segment.bytes.size());
        segments.emplace_back(segment.address, segment.bytes);
    }
    return segments;
}

bytes counting(std::uint8_t first, std::size_t count)
{
    bytes run(count);
    std::iota(run.begin(), run.end(), first);
    return run;
}

// One data record at a 16-bit address, for files of many records.
std::string hex_record(std::uint16_t address, const bytes& data)
{
    bytes record{static_cast<std::uint8_t>(data.size()), static_cast<std::uint8_t>(address >> 8U),
                 static_cast<std::uint8_t>(address), 0};
    record.insert(record.end(), data.begin(), data.end());
    record.push_back(static_cast<std::uint8_t>(0x100U - std::accumulate(record.begin(), record.end(), 0U)));
    std::string line = ":";
    for (const std::uint8_t byte : record) {
        line += "0123456789ABCDEF"[byte >> 4U];
        line += "0123456789ABCDEF"[byte & 15U];
    }
    return line + "\n";
}

// Each text with the line and the reason of its refusal.
void expect_refusals(const std::vector<std::tuple<std::string, std::uint64_t, std::string>>& cases)
{
    for (const auto& [text, line, reason] : cases) {
        SCOPED_TRACE(text.substr(0, 80));
        EXPECT_EQ(refusal_of(read_text(text)), std::make_pair(line, reason));
    }
}

TEST(IntelHex, ReadsDataByItsExtendedAddressesAndTheStart)
{
    const firmware_image image =
        image_of(read_text(":020000040800F2\r\n"
                           ":10000000000102030405060708090A0B0C0D0E0F78\r\n"
                           ":10001000101112131415161718191a1b1c1d1e1f68\n"
                           "\n"
                           ":020000021000EC\n"
                           ":04002000A1A2A3A452\n"
                           ":0400000508000131BD\n"
                           ":0400000508000131BD\n"
                           ":00000001FF\n"
                           "\n"));
    EXPECT_EQ(image.format, image_format::intel_hex);
    EXPECT_EQ(segments_of(image), (std::vector<placed_bytes>{{0x10020, {0xA1, 0xA2, 0xA3, 0xA4}},
                                                             {0x08000000, counting(0, 32)}}));
    EXPECT_EQ(image.start_address, 0x08000131U);
}

// And a start segment record gives CS:IP as 32 bits; blank lines and DOS end marks may follow the end record.
TEST(IntelHex, RecordsInAnyOrderAreJoinedByAddressAndTheSameBytesTwiceAccepted)
{
    const firmware_image image =
        image_of(read_text(":10002000202122232425262728292A2B2C2D2E2F58\n"
                           ":02010000EEFF10\n"
                           ":0400000312345678E5\n"
                           ":10000000000102030405060708090A0B0C0D0E0F78\n"
                           ":1000080008090A0B0C0D0E0F1011121314151617F0\n"
                           ":10001000101112131415161718191A1B1C1D1E1F68\n"
                           ":00000001FF\n"
                           "\n\x1A\n"));
    EXPECT_EQ(segments_of(image), (std::vector<placed_bytes>{{0, counting(0, 0x30)}, {0x100, {0xEE, 0xFF}}}));
    EXPECT_EQ(image.start_address, 0x12345678U);
    EXPECT_EQ(image.start_record, hex_start::segment);
}

// The last address a record can name is 0xFFFFFFFF.
TEST(IntelHex, DataMayEndAtTheLastAddress)
{
    const firmware_image image = image_of(read_text(":02000004FFFFFC\n:08FFF8000001020304050607E5\n:00000001FF\n"));
    EXPECT_EQ(segments_of(image), (std::vector<placed_bytes>{{0xFFFFFFF8, counting(0, 8)}}));
}

// Records of many lengths at random places, in random order, some after
// runs of blank lines: the segments are the runs of addresses that they
// cover, and a record that disagrees with them at one address names the
// first line that gave its byte, as a model of the addresses apart from the
// reader has it.
TEST(IntelHex, RecordsInRandomOrderJoinAsTheyComeAndADisagreementNamesTheFirstLine)
{
    constexpr std::size_t window = 8192;
    const auto byte_at = [](std::size_t address) { return static_cast<std::uint8_t>(address * 13 + 7); };
    for (const unsigned seed : {1U, 2U, 3U}) {
        SCOPED_TRACE(seed);
        std::mt19937 random{seed};
        std::string text;
        std::uint64_t line = 0;
        std::vector<std::uint64_t> first_line(window, 0);  // 0 where no record gives the address a byte
        for (std::size_t record = 0; record < 800; ++record) {
            const std::size_t blank = record != 0 && random() % 8 == 0 ? random() % 300 : 0;
            text.append(blank, '\n');
            line += blank + 1;
            const std::size_t length = 1 + random() % 24;
            const std::size_t address = random() % (window - length);
            bytes data(length);
            for (std::size_t at = 0; at < length; ++at) {
                data[at] = byte_at(address + at);
                first_line[address + at] = first_line[address + at] != 0 ? first_line[address + at] : line;
            }
            text += hex_record(static_cast<std::uint16_t>(address), data);
        }
        std::vector<placed_bytes> expected;
        for (std::size_t address = 0; address < window; ++address) {
            if (first_line[address] == 0) {
                continue;
            }
            if (expected.empty() || expected.back().first + expected.back().second.size() != address) {
                expected.emplace_back(address, bytes{});
            }
            expected.back().second.push_back(byte_at(address));
        }
        EXPECT_EQ(segments_of(image_of(read_text(text + ":00000001FF\n"))), expected);

        // A record that agrees with them but at one address that they give.
        for (std::size_t disagreement = 0; disagreement < 40; ++disagreement) {
            const std::size_t length = 1 + random() % 64;
            const std::size_t begin = random() % (window - length);
            std::vector<std::size_t> given;
            for (std::size_t address = begin; address < begin + length; ++address) {
                if (first_line[address] != 0) {
                    given.push_back(address);
                }
            }
            if (given.empty()) {
                continue;
            }
            const std::size_t address = given[random() % given.size()];
            bytes data(length);
            for (std::size_t at = 0; at < length; ++at) {
                data[at] = byte_at(begin + at);
            }
            data[address - begin] ^= 0x5A;
            std::ostringstream reason;
            reason << std::hex << std::uppercase << std::setfill('0') << "address 0x" << std::setw(8) << address
                   << " has 0x" << std::setw(2) << unsigned{byte_at(address)} << " on line " << std::dec
                   << first_line[address] << std::hex << " and 0x" << std::setw(2)
                   << unsigned{data[address - begin]} << " on line " << std::dec << line + 1;
            SCOPED_TRACE(reason.str());
            EXPECT_EQ(refusal_of(read_text(text + hex_record(static_cast<std::uint16_t>(begin), data))),
                      std::make_pair(line + 1, reason.str()));
        }
    }
}

TEST(IntelHex, RefusalsNameTheLineAndTheReason)
{
    const std::string overlapping = ":0400100012121212A4\n";
    expect_refusals({
        {overlapping + ":04000E0000001234A8\n:00000001FF\n", 2,
         "address 0x00000011 has 0x12 on line 1 and 0x34 on line 2"},
        {overlapping + ":0100120034B9\n:00000001FF\n", 2,
         "address 0x00000012 has 0x12 on line 1 and 0x34 on line 2"},
        {":080000000001020304050607DC\n:080004000405060708090A0BB8\n:01000A00AA4B\n:00000001FF\n", 3,
         "address 0x0000000A has 0x0A on line 2 and 0xAA on line 3"},
        {":0400100012121212A5\n", 1, "checksum 0xA5, expected 0xA4"},
        // Files joined one after the other would give the first one's image alone.
        {":00000001FF\r\n\r\n:0400100012121212A5\n", 3, "a line after the end record on line 1"},
        {":00000001FF\ngarbage\n", 2, "a line after the end record on line 1"},
        {":020000001234B8\n\n:0400100012121212A5\n", 3, "checksum 0xA5, expected 0xA4"},
        {":04001000121G1212A4\n", 1, "'G' in column 13 is not a hexadecimal digit"},
        {":0400100012121212A4 \n", 1, "' ' in column 20 is not a hexadecimal digit"},
        {":0400100012121212\n", 1, "the record has 16 hex digits where its length byte 0x04 calls for 18"},
        {":0400100012121212A4A4\n", 1,
         "the record has 20 hex digits where its length byte 0x04 calls for 18"},
        // A first line must begin as a record does to be told a HEX file.
        {":0400100012121212A4\n:\n", 2, "the record has 0 hex digits where its length byte 0x00 calls for 10"},
        {":\n", 0, "not an ELF, Intel HEX or S-record image"},
        {":00000006FA\n", 1, "unknown record type 0x06"},
        {":03000004010203F3\n", 1, "a type 04 record has 2 data bytes, this one 3"},
        {":0100000101FD\n", 1, "a type 01 record has 0 data bytes, this one 1"},
        {":02000004FFFFFC\n:10FFF800000102030405060708090A0B0C0D0E0F81\n:00000001FF\n", 2,
         "data at 0xFFFFFFF8 runs past 0xFFFFFFFF"},
        {":0400000500000001F6\n:0400000500000002F5\n:00000001FF\n", 2,
         "start address 0x00000002 differs from 0x00000001 on line 1"},
        {":020000001234B8\nS1031000EC\n", 2, "not a record: it begins with 'S', not ':'"},
        {":020000001234B8\n\x01\n", 2, "not a record: it begins with byte 0x01, not ':'"},
        {":020000001234B8\n", 0, "no end-of-file record (type 01): if the file is whole, append the line :00000001FF"},
        {":020000001234B8\n:" + std::string(5000, '0') + "\n", 2, "a line longer than 4096 characters"},
        {"", 0, "not an ELF, Intel HEX or S-record image"},
        {"\n:00000001FF\n", 0, "not an ELF, Intel HEX or S-record image"},
        {"\177EL", 0, "not an ELF, Intel HEX or S-record image"},
    });
}

TEST(SRecords, ReadsTheHeaderMixedDataRecordsTheCountAndTheStart)
{
    const firmware_image image =
        image_of(read_text("S0070000626F6F7444\n"
                           "S10B10000001020304050607C8\n"
                           "S20C02100808090A0B0C0D0E0F7D\n"
                           "S10b1008101112131415161740\n"
                           "S30708000000C0C16F\r\n"
                           "S5030004F8\n"
                           "S70508000101F0\n"));
    EXPECT_EQ(image.format, image_format::s_record);
    EXPECT_EQ(image.header, (bytes{'b', 'o', 'o', 't'}));
    const bytes joined{0, 1, 2, 3, 4, 5, 6, 7, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17};
    EXPECT_EQ(segments_of(image),
              (std::vector<placed_bytes>{
                  {0x1000, joined}, {0x021008, counting(8, 8)}, {0x08000000, {0xC0, 0xC1}}}));
    EXPECT_EQ(image.address_bytes, 4U);
    EXPECT_EQ(image.start_address, 0x08000101U);
}

// The address size is the widest of the data and end records'.
TEST(SRecords, TheAddressSizeIsTheWidestRecords)
{
    const std::vector<std::tuple<std::string, unsigned, std::optional<std::uint64_t>>> cases{
        {"S10B10000001020304050607C8\nS9031000EC\n", 2, 0x1000},
        {"S804021000E9\n", 3, 0x021000},
        {"S30D000010000001020304050607C6\nS70500001000EA\n", 4, 0x1000},
        {"S10B10000001020304050607C8\nS70508000101F0\n", 4, 0x08000101},
        {"S30D000010000001020304050607C6\nS9031000EC\n", 4, 0x1000},
    };
    for (const auto& [text, address_bytes, start] : cases) {
        SCOPED_TRACE(text);
        const firmware_image image = image_of(read_text(text));
        EXPECT_EQ(image.address_bytes, address_bytes);
        EXPECT_EQ(image.start_address, start);
    }
}

// Tools write no S7, S8 or S9 for an image without a start address; a
// count record may stand last, and data may end at the last address.
TEST(SRecords, TheRecordsMayEndWithoutAnEndRecord)
{
    for (const char* const ending : {"", "S5030001FB\n", "S5030001FB\n\n"}) {
        SCOPED_TRACE(ending);
        const firmware_image image =
            image_of(read_text(std::string("S0070000626F6F7444\nS30DFFFFFFF80001020304050607E1\n") + ending));
        EXPECT_EQ(segments_of(image), (std::vector<placed_bytes>{{0xFFFFFFF8, counting(0, 8)}}));
        EXPECT_EQ(image.start_address, std::nullopt);
        EXPECT_EQ(image.address_bytes, 4U);
    }
}

TEST(SRecords, RefusalsNameTheLineAndTheReason)
{
    const std::string data = "S10B10000001020304050607C8\n";
    expect_refusals({
        {"S10B10000001020304050607C9\n", 1, "checksum 0xC9, expected 0xC8"},
        {"S10C10000001020304050607C8\n", 1,
         "the record has 24 hex digits where its length byte 0x0C calls for 26"},
        {"S4030000FC\n", 1, "unknown record type: 'S' followed by '4'"},
        {data + "Sx\n", 2, "unknown record type: 'S' followed by 'x'"},
        {data + "S\n", 2, "unknown record type: 'S' followed by nothing"},
        {"S100\n", 1,
         "a count of 0x00 leaves no room for the 2-byte address and the checksum of an S1 record"},
        {"S3030000FC\n", 1,
         "a count of 0x03 leaves no room for the 4-byte address and the checksum of an S3 record"},
        {data + "S5030002FA\nS9031000EC\n", 2, "record count 2, but the data records before it number 1"},
        {data + "S604000002F9\nS9031000EC\n", 2, "record count 2, but the data records before it number 1"},
        {"S0070000626F6F7444\nS0070000626F6F7444\n", 2, "a second S0 header record; the first is on line 1"},
        {"S10CFFF8000102030405060708D8\n", 1, "data at 0xFFF8 runs past 0xFFFF"},
        {data + "S106100404056676\nS9031000EC\n", 2,
         "address 0x00001006 has 0x06 on line 1 and 0x66 on line 2"},
        {data + "S5030002FA\n", 2, "record count 2, but the data records before it number 1"},
        {data + "S5030001FB\nS10B20000001020304050607B8\n", 3, "a data record after the count record on line 2"},
        {data + "S30DFFFFFFFC0001020304050607DD\n", 2, "data at 0xFFFFFFFC runs past 0xFFFFFFFF"},
        {data + "S9031000EC\nS10B20000001020304050607B8\n", 3, "a line after the end record on line 2"},
        {data + ":00000001FF\n", 2, "not a record: it begins with ':', not 'S'"},
    });
}

// A program header as the fixture writes it.
struct program_header {
    std::uint32_t type = 1;
    std::uint64_t offset = 0;
    std::uint64_t virtual_address = 0;
    std::uint64_t physical_address = 0;
    std::uint64_t file_size = 0;
    std::uint64_t memory_size = 0;
};

// A firmware's ELF, written byte by byte: the file header, the program
// headers right after it, and at 0x200 the bytes of .text (16) and of
// .data (8), which is loaded from flash after .text and runs in RAM.
struct elf_fixture {
    bool wide = false;
    bool big_endian = false;
    std::uint8_t elf_class = 0;    // 0: the one `wide` says
    std::uint8_t encoding = 0;     // 0: the one `big_endian` says
    std::uint64_t entry_size = 0;  // 0: a program header's
    std::uint64_t entries = 4;
    std::uint64_t table = 0;       // 0: right after the file header
    std::size_t length = 0x218;
    std::vector<program_header> headers{
        {1, 0x210, 0x20000000, 0x08000010, 8, 0x20},   // .data, with zeroed variables after it
        {1, 0x200, 0x08000000, 0x08000000, 16, 16},    // .text
        {1, 0x218, 0x20000020, 0x20000020, 0, 0x100},  // .bss
        {4, 0x200, 0, 0, 16, 16},                      // a note
    };

    std::string written() const
    {
        std::string file(0x218, '\0');
        const auto put = [&](std::size_t at, std::uint64_t value, std::size_t width) {
            for (std::size_t i = 0; i < width; ++i) {
                file[big_endian ? at + width - 1 - i : at + i] = static_cast<char>(value >> (8 * i));
            }
        };
        const std::size_t word = wide ? 8 : 4;
        const std::size_t header_size = wide ? 64 : 52;
        const std::size_t stride = wide ? 56 : 32;
        std::copy_n("\177ELF", 4, file.begin());
        file[4] = static_cast<char>(elf_class != 0 ? elf_class : wide ? 2 : 1);
        file[5] = static_cast<char>(encoding != 0 ? encoding : big_endian ? 2 : 1);
        file[6] = 1;
        put(16, 2, 2);  // an executable
        put(20, 1, 4);
        put(24, 0x08000101, word);              // e_entry
        put(24 + word, table != 0 ? table : header_size, word);  // e_phoff
        put(header_size - 12, header_size, 2);  // e_ehsize
        put(header_size - 10, entry_size != 0 ? entry_size : stride, 2);
        put(header_size - 8, entries, 2);
        for (std::size_t at = 0; at < headers.size(); ++at) {
            const program_header& h = headers[at];
            put(header_size + at * stride, h.type, 4);
            std::size_t field_at = header_size + at * stride + (wide ? 8 : 4);
            for (const std::uint64_t value :
                 {h.offset, h.virtual_address, h.physical_address, h.file_size, h.memory_size}) {
                put(field_at, value, word);
                field_at += word;
            }
        }
        std::iota(file.begin() + 0x200, file.begin() + 0x210, static_cast<char>(0xA0));
        std::iota(file.begin() + 0x210, file.begin() + 0x218, static_cast<char>(0xD0));
        file.resize(length);
        return file;
    }
};

const std::vector<placed_bytes> firmware_segments{{0x08000000, counting(0xA0, 16)},
                                                  {0x08000010, counting(0xD0, 8)}};

TEST(Elf, ReadsTheLoadableSegmentsAtTheirPhysicalAddressesInEachClassAndByteOrder)
{
    for (const auto& [wide, big_endian] :
         {std::pair{false, false}, {true, true}, {false, true}, {true, false}}) {
        SCOPED_TRACE(std::to_string(wide ? 64 : 32) +
                     (big_endian ? " bits, big endian" : " bits, little endian"));
        const firmware_image image = image_of(read_text(elf_fixture{wide, big_endian}.written()));
        EXPECT_EQ(image.format, image_format::elf);
        EXPECT_EQ(segments_of(image), firmware_segments);
        EXPECT_EQ(image.start_address, 0x08000101U);
    }
    elf_fixture above_4_gib{true, true};
    above_4_gib.headers[1].physical_address = 0x100000000;
    const firmware_image image = image_of(read_text(above_4_gib.written()));
    ASSERT_EQ(image.segments.size(), 2U);
    EXPECT_EQ(image.segments[1].address, 0x100000000U);
}

// A segment's last byte may be the last address of its class.
TEST(Elf, SegmentsMayEndAtTheLastAddress)
{
    for (const auto& [wide, last] : {std::pair<bool, std::uint64_t>{false, 0xFFFFFFFF}, {true, ~std::uint64_t{0}}}) {
        SCOPED_TRACE(wide ? "64 bits" : "32 bits");
        elf_fixture elf{wide, false};
        elf.headers[0].physical_address = last - 7;
        EXPECT_EQ(segments_of(image_of(read_text(elf.written()))),
                  (std::vector<placed_bytes>{{0x08000000, counting(0xA0, 16)}, {last - 7, counting(0xD0, 8)}}));
    }
}

TEST(Elf, RefusalsSayWhatDoesNotAddUp)
{
    const std::vector<std::pair<std::string, std::function<void(elf_fixture&)>>> cases{
        {"the ELF header is cut short: 5 bytes of 52", [](elf_fixture& elf) { elf.length = 5; }},
        {"the ELF header is cut short: 60 bytes of 64",
         [](elf_fixture& elf) {
             elf.wide = true;
             elf.length = 60;
         }},
        {"ELF class 3 is neither 32-bit (1) nor 64-bit (2)", [](elf_fixture& elf) { elf.elf_class = 3; }},
        {"ELF data encoding 3 is neither little endian (1) nor big endian (2)",
         [](elf_fixture& elf) { elf.encoding = 3; }},
        {"e_phentsize 16 is smaller than a program header (32 bytes)",
         [](elf_fixture& elf) { elf.entry_size = 16; }},
        {"the program header table (200 entries of 32 bytes at 0x34) runs past the file's end at 0x218",
         [](elf_fixture& elf) { elf.entries = 200; }},
        {"the program header table (16 entries of 32 bytes at 0x34) runs past the file's end at 0x218",
         [](elf_fixture& elf) { elf.entries = 16; }},
        {"the program header table (4 entries of 32 bytes at 0x1000) runs past the file's end at 0x218",
         [](elf_fixture& elf) { elf.table = 0x1000; }},
        {"e_phnum 0xFFFF: the count lies in a section header, which is not read",
         [](elf_fixture& elf) { elf.entries = 0xFFFF; }},
        {"no program headers: an object file, not a linked program",
         [](elf_fixture& elf) { elf.entries = 0; }},
        {"no loadable segment with bytes in the file",
         [](elf_fixture& elf) { elf.headers[0].type = elf.headers[1].type = 6; }},
        {"segment 0 (256 bytes at 0x210) runs past the file's end at 0x218",
         [](elf_fixture& elf) { elf.headers[0].file_size = 0x100; }},
        {"segment 0: p_filesz 0x8 exceeds p_memsz 0x4",
         [](elf_fixture& elf) { elf.headers[0].memory_size = 4; }},
        {"segments 0 and 1 overlap at 0x08000008",
         [](elf_fixture& elf) { elf.headers[0].physical_address = 0x08000008; }},
        {"segments 0 and 1 share the file's bytes at 0x208",
         [](elf_fixture& elf) { elf.headers[0].offset = 0x208; }},
        {"segment 1 at 0xFFFFFFF8 runs past the end of the address space",
         [](elf_fixture& elf) { elf.headers[1].physical_address = 0xFFFFFFF8; }},
    };
    for (const auto& [reason, change] : cases) {
        SCOPED_TRACE(reason);
        elf_fixture elf;
        change(elf);
        EXPECT_EQ(refusal_of(read_text(elf.written())), std::make_pair(std::uint64_t{0}, reason));
    }
}

// The firmware's ELF with its section headers, a symbol table and its
// strings after the segments' bytes: .text and .rodata in the flash
// segment, the 4 bytes of the linker's fill between them at x08000008;
// .data in the segment loaded at x08000010 that runs at x20000000; .bss.
struct sectioned_elf {
    bool wide = false;
    bool big_endian = false;
    std::uint64_t section_entry_size = 0;  // 0: a section header's
    std::uint64_t symbol_entry_size = 0;   // 0: a symbol's
    std::uint64_t symbols_link = 6;        // the string table's section
    std::uint64_t rodata_offset = 0x20C;
    std::uint64_t rodata_size = 4;
    std::uint64_t data_name = 7;           // where "data_word" begins in the strings

    std::string written() const
    {
        std::string file = elf_fixture{wide, big_endian}.written();
        const std::string strings("\0reset\0data_word\0_crc\0ext\0", 26);
        const std::size_t strings_at = file.size();
        file += strings;
        file.resize(0x238, '\0');
        const std::size_t word = wide ? 8 : 4;
        const std::size_t symbol_size = wide ? 24 : 16;
        const std::size_t header_size = wide ? 64 : 40;
        const auto put = [&](std::size_t at, std::uint64_t value, std::size_t width) {
            if (file.size() < at + width) {
                file.resize(at + width, '\0');
            }
            for (std::size_t i = 0; i < width; ++i) {
                file[big_endian ? at + width - 1 - i : at + i] = static_cast<char>(value >> (8 * i));
            }
        };
        // name, value, info, section: a symbol of .text, one of .data, an
        // absolute one, a section's, an undefined one.
        const std::vector<std::array<std::uint64_t, 4>> symbols{
            {0, 0, 0, 0}, {1, 0x08000000, 0x10, 1}, {data_name, 0x20000004, 0x11, 3},
            {17, 0x12345678, 0x10, 0xFFF1}, {0, 0x20000000, 3, 3}, {22, 0, 0x10, 0}};
        const std::size_t symbols_at = 0x238;
        for (std::size_t at = 0; at < symbols.size(); ++at) {
            const std::size_t entry = symbols_at + at * symbol_size;
            put(entry, symbols[at][0], 4);
            put(entry + (wide ? 8 : 4), symbols[at][1], word);
            put(entry + (wide ? 4 : 12), symbols[at][2], 1);
            put(entry + (wide ? 6 : 14), symbols[at][3], 2);
        }
        const std::size_t symbols_size = symbols.size() * symbol_size;
        const std::size_t table_at = symbols_at + symbols_size;
        // type, flags, address, offset, size, link, entry size
        const std::vector<std::array<std::uint64_t, 7>> sections{
            {0, 0, 0, 0, 0, 0, 0},
            {1, 6, 0x08000000, 0x200, 8, 0, 0},
            {1, 2, 0x0800000C, rodata_offset, rodata_size, 0, 0},
            {1, 3, 0x20000000, 0x210, 8, 0, 0},
            {8, 3, 0x20000008, 0x218, 0x20, 0, 0},
            {2, 0, 0, symbols_at, symbols_size, symbols_link, symbol_entry_size != 0 ? symbol_entry_size : symbol_size},
            {3, 0, 0, strings_at, strings.size(), 0, 0}};
        for (std::size_t at = 0; at < sections.size(); ++at) {
            const std::size_t entry = table_at + at * header_size;
            const auto& s = sections[at];
            put(entry + 4, s[0], 4);
            put(entry + 8, s[1], word);
            put(entry + (wide ? 16 : 12), s[2], word);
            put(entry + (wide ? 24 : 16), s[3], word);
            put(entry + (wide ? 32 : 20), s[4], word);
            put(entry + (wide ? 40 : 24), s[5], 4);
            put(entry + (wide ? 56 : 36), s[6], word);
        }
        put(wide ? 40 : 32, table_at, word);  // e_shoff
        put(wide ? 58 : 46, section_entry_size != 0 ? section_entry_size : header_size, 2);
        put(wide ? 60 : 48, sections.size(), 2);
        return file;
    }
};

read_result read_with(const std::string& file, const elf_reading& how)
{
    return read_image_bytes({reinterpret_cast<const std::uint8_t*>(file.data()), file.size()}, how);
}

constexpr elf_reading by_sections_with_symbols{.by_sections = true, .symbols = true};

// By its sections, an ELF is what objcopy's output of it holds: each
// allocated section with bytes at its load address, the fill between them
// and .bss left out; by its segments, the fill is known by its addresses.
TEST(ElfSections, SectionsLoadWhereTheirSegmentsDoAndTheFillBetweenThemIsKnown)
{
    for (const auto& [wide, big_endian] : {std::pair{false, false}, {true, true}, {false, true}, {true, false}}) {
        SCOPED_TRACE(std::to_string(wide ? 64 : 32) + (big_endian ? " bits, big endian" : " bits, little endian"));
        const std::string file = sectioned_elf{.wide = wide, .big_endian = big_endian}.written();
        EXPECT_EQ(segments_of(image_of(read_with(file, by_sections_with_symbols))),
                  (std::vector<placed_bytes>{{0x08000000, counting(0xA0, 8)},
                                             {0x0800000C, counting(0xAC, 4)},
                                             {0x08000010, counting(0xD0, 8)}}));
        const firmware_image by_segments = image_of(read_with(file, {}));
        EXPECT_EQ(segments_of(by_segments), firmware_segments);
        ASSERT_EQ(by_segments.section_fill.size(), 1U);
        EXPECT_EQ(by_segments.section_fill[0].address, 0x08000008U);
        EXPECT_EQ(by_segments.section_fill[0].size, 4U);
        EXPECT_FALSE(by_segments.symbols);
    }
    EXPECT_TRUE(image_of(read_text(elf_fixture{}.written())).section_fill.empty());
}

// A symbol of .data stands for its load address; an absolute one for its
// value; those of a section and the undefined ones for none.
TEST(ElfSections, SymbolsStandForWhereTheImageHoldsThem)
{
    for (const bool wide : {false, true}) {
        SCOPED_TRACE(wide ? "64 bits" : "32 bits");
        const firmware_image image =
            image_of(read_with(sectioned_elf{.wide = wide, .big_endian = wide}.written(), by_sections_with_symbols));
        ASSERT_TRUE(image.symbols);
        std::vector<std::pair<std::string, std::uint64_t>> symbols;
        for (const image_symbol& symbol : *image.symbols) {
            symbols.emplace_back(symbol.name, symbol.address);
        }
        EXPECT_EQ(symbols, (std::vector<std::pair<std::string, std::uint64_t>>{
                               {"reset", 0x08000000}, {"data_word", 0x08000014}, {"_crc", 0x12345678}}));
        EXPECT_EQ(std::get<std::uint64_t>(address_of_symbol(*image.symbols, "data_word")), 0x08000014U);
        EXPECT_EQ(std::get<std::string>(address_of_symbol(*image.symbols, "ext")),
                  "no symbol 'ext' in the symbol table");
    }
    const std::vector<image_symbol> twice{{"a", 4}, {"a", 4}, {"b", 4}, {"b", 8}};
    EXPECT_EQ(std::get<std::uint64_t>(address_of_symbol(twice, "a")), 4U);
    EXPECT_EQ(std::get<std::string>(address_of_symbol(twice, "b")),
              "the symbol 'b' stands for several addresses: 0x00000004 0x00000008");
    EXPECT_FALSE(image_of(read_with(elf_fixture{}.written(), {.by_sections = false, .symbols = true})).symbols);
    // An entry size as large as an offset can be leaves no entry after the first.
    const firmware_image far_apart = image_of(read_with(
        sectioned_elf{.wide = true, .symbol_entry_size = 0xFFFFFFFFFFFFFFF8U}.written(), by_sections_with_symbols));
    ASSERT_TRUE(far_apart.symbols);
    EXPECT_TRUE(far_apart.symbols->empty());
}

// Sections and symbols that do not add up are refused where they are asked
// for; by its segments alone, an ELF is read whatever its section headers.
TEST(ElfSections, RefusalsSayWhatDoesNotAddUp)
{
    const std::vector<std::pair<std::string, std::function<void(sectioned_elf&)>>> cases{
        {"e_shentsize 20 is smaller than a section header (40 bytes)",
         [](sectioned_elf& elf) { elf.section_entry_size = 20; }},
        {"section 2 (4096 bytes at 0x20C) runs past the file's end at 0x3B0",
         [](sectioned_elf& elf) { elf.rodata_size = 0x1000; }},
        {"sections 1 and 2 share the file's bytes at 0x204", [](sectioned_elf& elf) { elf.rodata_offset = 0x204; }},
        {"the symbol table's sh_link 3 names no string table", [](sectioned_elf& elf) { elf.symbols_link = 3; }},
        {"the symbol table's sh_entsize 8 is smaller than a symbol (16 bytes)",
         [](sectioned_elf& elf) { elf.symbol_entry_size = 8; }},
        {"symbol 2's name at 0x100 does not end within its string table",
         [](sectioned_elf& elf) { elf.data_name = 0x100; }},
    };
    for (const auto& [reason, change] : cases) {
        SCOPED_TRACE(reason);
        sectioned_elf elf;
        change(elf);
        const std::string file = elf.written();
        EXPECT_EQ(refusal_of(read_with(file, by_sections_with_symbols)), std::make_pair(std::uint64_t{0}, reason));
        EXPECT_EQ(segments_of(image_of(read_with(file, {}))), firmware_segments);
    }
    EXPECT_EQ(refusal_of(read_with(elf_fixture{}.written(), {.by_sections = true, .symbols = false})),
              std::make_pair(std::uint64_t{0}, std::string("no section headers, by which the sections are read")));
}

// What read_image makes of `content` written to a pipe, then closed.
read_result read_through_pipe(const std::string& content)
{
    std::array<int, 2> ends{};
    if (!test_system::make_pipe(ends)) {
        return image_refusal{0, "no pipe"};
    }
    EXPECT_EQ(test_system::write_to(ends[1], content.data(), content.size()),
              static_cast<std::ptrdiff_t>(content.size()));
    test_system::close_descriptor(ends[1]);
    read_result read = read_image(ends[0]);
    test_system::close_descriptor(ends[0]);
    return read;
}

using ImageFile = FileFixture;

TEST_F(ImageFile, AnElfOnAFileLeavesItsSegmentsThereFromWhereTheDescriptorStands)
{
    const input_file file{file_with("lead" + elf_fixture{}.written())};
    ASSERT_EQ(test_system::seek_to(file.descriptor(), 4), 4);
    const firmware_image image = image_of(read_image(file.descriptor()));
    std::vector<std::tuple<std::uint64_t, std::uint64_t, std::uint64_t, bool>> in_place;
    std::transform(
        image.segments.begin(), image.segments.end(), std::back_inserter(in_place),
        [](const image_segment& segment) {
            return std::tuple{segment.address, segment.size, segment.file_offset, segment.bytes.empty()};
        });
    EXPECT_EQ(in_place, (decltype(in_place){{0x08000000, 16, 0x204, true}, {0x08000010, 8, 0x214, true}}));
}

TEST_F(ImageFile, AFileOfManyRecordsIsReadAcrossItsBuffersInAnyOrder)
{
    std::string backwards;
    for (std::uint16_t record = 0; record < 1000; ++record) {
        const auto address = static_cast<std::uint16_t>((999 - record) * 16);
        backwards += hex_record(address, counting(static_cast<std::uint8_t>(address), 16));
    }
    const input_file file{file_with(backwards + ":00000001FF\n")};
    const firmware_image image = image_of(read_image(file.descriptor()));
    EXPECT_EQ(segments_of(image), (std::vector<placed_bytes>{{0, counting(0, 16000)}}));
}

TEST(ImagePipe, AnElfOnAStreamIsReadIntoMemoryAndRecordsAsOnAFile)
{
    EXPECT_EQ(segments_of(image_of(read_through_pipe(elf_fixture{true, true}.written()))), firmware_segments);
    EXPECT_EQ(segments_of(image_of(read_through_pipe("S10B10000001020304050607C8\nS9031000EC\n"))),
              (std::vector<placed_bytes>{{0x1000, counting(0, 8)}}));
    EXPECT_EQ(refusal_of(read_through_pipe(elf_fixture{}.written().substr(0, 0x214))),
              std::make_pair(std::uint64_t{0},
                             std::string("segment 0 (8 bytes at 0x210) runs past the file's end at 0x214")));
}

}  // namespace

namespace {

// An output's name asks for a record format by its ending, in either case,
// with something before it.
TEST(ImageFormats, OutputNamesAskForRecordFormatsInEitherCase)
{
    const std::vector<std::pair<std::string, std::optional<image_format>>> names{
        {"fw.hex", image_format::intel_hex}, {"FW.HEX", image_format::intel_hex},
        {"fw.S19", image_format::s_record},  {"fw.mot", image_format::s_record},
        {".hex", std::nullopt},              {"fw.hexx", std::nullopt},
        {"fw.elf", std::nullopt},            {"fw.bin", std::nullopt},
    };
    for (const auto& [name, format] : names) {
        EXPECT_EQ(records_named_by(name), format) << name;
    }
    EXPECT_TRUE(name_ends_in("o.BIN", ".bin"));
    EXPECT_FALSE(name_ends_in(".bin", ".bin"));
}

}  // namespace
