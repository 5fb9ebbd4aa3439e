/*
 * Turns Intel HEX lines into an image and an image back into such lines. When reading, each line
 * is decoded and its checksum checked before take_record acts on it: data goes to a collector at
 * an absolute address, and other types move the base, note the start address or mark the end;
 * finish then fills in the image. Lines must arrive in file order, because a data record's address
 * depends on the base set before it. Writing cuts the pieces from for_each_piece into records and
 * closes with the start and end records.
 */
#include "intel_hex.hpp"

#include "image_records_internal.hpp"
#include "image_writers.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

using namespace image_records;

namespace {

// Intel HEX: data records at an offset from a base that the extended
// address records set. A record that crosses 64 KiB goes on at the next
// address, as linkers mean it, rather than wrapping within its segment.
class hex_records final : public record_reader {
public:
    bool ended() const override { return ended_; }

    std::optional<image_refusal> take(std::string_view line, std::uint64_t number) override
    {
        record_bytes record;
        reason wrong = line[0] != ':' ? "not a record: it begins with " + shown(line[0]) + ", not ':'"
                                      : decode_record(line.substr(1), 2, 4, record);
        if (!wrong) {
            wrong = check_sum(record, false);
        }
        if (!wrong) {
            // The bytes are count, two of address, type, data and checksum, so five are not data:
            // ":0300300002337A1E" decodes to 8 bytes, of which 3 are data, at offset 0x0030.
            wrong = take_record({record.bytes.data() + 4, record.size - 5}, record.bytes[3],
                                big_endian({record.bytes.data() + 1, 2}), number);
        }
        if (wrong) {
            return image_refusal{number, std::move(*wrong)};
        }
        return std::nullopt;
    }

    // A file cut short at a line end would otherwise pass for a whole one.
    std::optional<image_refusal> without_end_record() const override
    {
        return image_refusal{0, "no end-of-file record (type 01): if the file is whole, append the line :00000001FF"};
    }

    std::optional<image_refusal> finish(firmware_image& image) override
    {
        image.format = image_format::intel_hex;
        image.start_address = start_;
        image.start_record = start_record_;
        image.layout.data_bytes = data_.longest_record();
        data_.segments_into(image.segments);
        return std::nullopt;
    }

private:
    reason take_record(std::span<const std::uint8_t> data, std::uint8_t type, std::uint64_t offset,
                       std::uint64_t number)
    {
        constexpr std::array<std::size_t, 6> sizes{0, 0, 2, 4, 2, 4};  // of each type's data; type 00 any
        if (type >= sizes.size()) {
            return "unknown record type " + message_hex(type, 2);
        }
        if (type != 0 && data.size() != sizes[type]) {
            return "a type " + message_hex(type, 2).substr(2) + " record has " +
                   std::to_string(sizes[type]) + " data bytes, this one " + std::to_string(data.size());
        }
        // Only types 2 to 5 use this value, and their data was just checked to be 2 or 4 bytes
        // long.
        const std::uint64_t value = big_endian(data);
        // The sum is taken in 64 bits, so it does not wrap. The limit is exclusive: 16 bytes at
        // 0xFFFFFFF0 still fit, 17 do not.
        if (type == 0 && base_ + offset + data.size() > std::uint64_t{1} << 32U) {
            return "data at " + message_hex(base_ + offset, 8) + " runs past 0xFFFFFFFF";
        }
        if (type == 0) {
            return data_.add({base_ + offset, data, number});
        }
        if (type == 1) {
            ended_ = true;
        } else if (type == 2 || type == 4) {
            // Either type replaces the base outright: 0x1234 gives 0x12340 as type 2 and
            // 0x12340000 as type 4.
            base_ = type == 2 ? value << 4U : value << 16U;
        } else if (start_ && *start_ != value) {
            return "start address " + message_hex(value, 8) + " differs from " +
                   message_hex(*start_, 8) + " on line " + std::to_string(start_line_);
        } else {
            // Types 3 and 5 both end up here, with the four bytes kept as one number; a type 3
            // segment and offset are not added together, so 1000:0100 is held as 0x10000100. A
            // repeat of the same value is accepted, and its type and line replace the earlier
            // ones.
            start_ = value;
            start_record_ = type == 3 ? hex_start::segment : hex_start::linear;
            start_line_ = number;
        }
        return std::nullopt;
    }

    image_collector data_;
    // Stays in force from line to line until the next type 2 or 4 record; a file without either is
    // read from address 0.
    std::uint64_t base_ = 0;
    std::optional<std::uint64_t> start_;
    hex_start start_record_ = hex_start::linear;
    std::uint64_t start_line_ = 0;
    bool ended_ = false;
};

// ":LLAAAATT<data>CC", the checksum the two's complement of the bytes' sum.
bool put_hex_record(const put_bytes& put, std::string_view line_end, std::uint8_t type, std::uint16_t address,
                    std::span<const std::uint8_t> data)
{
    const std::array<std::uint8_t, 4> fields{static_cast<std::uint8_t>(data.size()),
                                             static_cast<std::uint8_t>(address >> 8U),
                                             static_cast<std::uint8_t>(address), type};
    // A sum of 0xE2 gives 0x1E. A sum whose low byte is 0 gives 0x100, so only the low eight bits
    // of the result are the checksum.
    return put_record(put, ":", fields, data, [](unsigned sum) { return 0x100U - (sum & 0xFFU); },
                      line_end);
}

}  // namespace

std::unique_ptr<record_reader> intel_hex_reader()
{
    return std::make_unique<hex_records>();
}

bool write_intel_hex(const firmware_image& image, const file_bytes& read, const put_bytes& put)
{
    if (records_cannot_hold(image)) {
        return false;
    }
    const std::string_view line_end = image.layout.line_end;
    const std::size_t per_record = record_data_bytes(image.layout, 0xFF);
    // The upper 16 address bits last announced, kept across pieces. Being empty at first, it
    // differs from every address, so even data at address 0 gets a type 04 record before it.
    std::optional<std::uint64_t> upper;
    const bool written = for_each_piece(image, read, [&](std::uint64_t address, std::span<const std::uint8_t> piece) {
        // With 16 bytes per record and 16 bytes left at 0x1FFF8, the first record takes the 8
        // bytes up to 0x20000; the next round announces 0x0002 and writes the other 8 at offset 0.
        while (!piece.empty()) {
            // A record stays within one 64 KiB block of its extended address.
            const auto length = static_cast<std::size_t>(
                std::min<std::uint64_t>({piece.size(), per_record, 0x10000U - (address & 0xFFFFU)}));
            if (upper != address >> 16U) {
                upper = address >> 16U;
                const std::array<std::uint8_t, 2> base{static_cast<std::uint8_t>(*upper >> 8U),
                                                       static_cast<std::uint8_t>(*upper)};
                if (!put_hex_record(put, line_end, 0x04, 0, base)) {
                    return false;
                }
            }
            if (!put_hex_record(put, line_end, 0x00, static_cast<std::uint16_t>(address & 0xFFFFU), piece.first(length))) {
                return false;
            }
            address += length;
            piece = piece.subspan(length);
        }
        return true;
    });
    if (!written) {
        return false;
    }
    const std::uint8_t start_type = image.start_record == hex_start::segment ? 0x03 : 0x05;
    if (image.start_address && !put_hex_record(put, line_end, start_type, 0, big_endian_bytes(*image.start_address))) {
        return false;
    }
    // Has to come last, and is written even for an image without data: the reader above refuses a
    // file that lacks it.
    return put_hex_record(put, line_end, 0x01, 0, {});
}
