#include "image_writers.hpp"

#include "hex_digits.hpp"

#include <algorithm>
#include <vector>

namespace {

constexpr std::size_t record_bytes = 16;

std::uint64_t end_of(const image_segment& segment)
{
    return segment.address + segment.size;
}

// Its last byte's address, which a segment that ends at 2^64 has too.
std::uint64_t last_address_of(const image_segment& segment)
{
    return segment.address + (segment.size - 1);
}

constexpr std::uint64_t last_record_address = 0xFFFFFFFF;

// The fewest address bytes of an S-record that holds `address`.
unsigned s_record_address_bytes(std::uint64_t address)
{
    return address > 0xFFFFFFU ? 4 : address > 0xFFFFU ? 3 : 2;
}

// The part of a segment from `begin` up to `end`, its bytes or its place in
// the file moved along.
image_segment part_of(const image_segment& segment, std::uint64_t begin, std::uint64_t end)
{
    image_segment part{.address = begin, .size = end - begin, .bytes = {}, .file_offset = 0};
    const std::uint64_t skipped = begin - segment.address;
    if (segment.bytes.empty()) {
        part.file_offset = segment.file_offset + skipped;
    } else {
        part.bytes.assign(segment.bytes.begin() + static_cast<std::ptrdiff_t>(skipped),
                          segment.bytes.begin() + static_cast<std::ptrdiff_t>(skipped + part.size));
    }
    return part;
}

// Hands every byte of the image to `take` a piece at a time, in address
// order, with the address of the piece's first byte.
template <class Take>
bool for_each_piece(const firmware_image& image, const file_bytes& read, Take take)
{
    std::vector<std::uint8_t> buffer;
    for (const image_segment& segment : image.segments) {
        for (std::uint64_t done = 0; done < segment.size;) {
            const auto length = static_cast<std::size_t>(std::min<std::uint64_t>(segment.size - done, 1U << 16U));
            std::span<const std::uint8_t> piece;
            if (segment.bytes.empty()) {
                buffer.resize(length);
                if (!read(segment.file_offset + done, buffer)) {
                    return false;
                }
                piece = buffer;
            } else {
                piece = std::span{segment.bytes}.subspan(static_cast<std::size_t>(done), length);
            }
            if (!take(segment.address + done, piece)) {
                return false;
            }
            done += length;
        }
    }
    return true;
}

void put_hex(std::string& line, std::uint32_t value, unsigned digits)
{
    line += hex_text(value, digits);
}

bool put_line(const put_bytes& put, const std::string& line)
{
    return put({reinterpret_cast<const std::uint8_t*>(line.data()), line.size()});
}

// ":LLAAAATT<data>CC", the checksum the two's complement of the bytes' sum.
bool put_hex_record(const put_bytes& put, std::uint8_t type, std::uint16_t address,
                    std::span<const std::uint8_t> data)
{
    std::string line = ":";
    unsigned sum = static_cast<unsigned>(data.size()) + (address >> 8U) + (address & 0xFFU) + type;
    put_hex(line, static_cast<std::uint32_t>(data.size()), 2);
    put_hex(line, address, 4);
    put_hex(line, type, 2);
    for (const std::uint8_t byte : data) {
        put_hex(line, byte, 2);
        sum += byte;
    }
    put_hex(line, (0x100U - (sum & 0xFFU)) & 0xFFU, 2);
    return put_line(put, line + '\n');
}

std::array<std::uint8_t, 4> big_endian_bytes(std::uint64_t value)
{
    return {static_cast<std::uint8_t>(value >> 24U), static_cast<std::uint8_t>(value >> 16U),
            static_cast<std::uint8_t>(value >> 8U), static_cast<std::uint8_t>(value)};
}

// "S<type><count><address><data><checksum>", the checksum the ones'
// complement of the low byte of the sum of count, address and data.
bool put_s_record(const put_bytes& put, unsigned type, unsigned address_bytes, std::uint64_t address,
                  std::span<const std::uint8_t> data)
{
    std::string line = "S";
    line += static_cast<char>('0' + type);
    const unsigned count = address_bytes + static_cast<unsigned>(data.size()) + 1;
    unsigned sum = count;
    put_hex(line, count, 2);
    const auto bytes = big_endian_bytes(address);
    for (std::size_t at = 4 - address_bytes; at < 4; ++at) {
        put_hex(line, bytes.at(at), 2);
        sum += bytes.at(at);
    }
    for (const std::uint8_t byte : data) {
        put_hex(line, byte, 2);
        sum += byte;
    }
    put_hex(line, ~sum & 0xFFU, 2);
    return put_line(put, line + '\n');
}

// Puts `bytes`, which belong at `offset` of the file, over the part of them
// that falls in `piece`, the file's bytes from `at`.
void overlay(std::span<std::uint8_t> piece, std::uint64_t at, std::uint64_t offset,
             std::span<const std::uint8_t> bytes)
{
    const std::uint64_t begin = std::max(at, offset);
    const std::uint64_t end = std::min(at + piece.size(), offset + bytes.size());
    if (begin < end) {
        std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(begin - offset), end - begin,
                    piece.begin() + static_cast<std::ptrdiff_t>(begin - at));
    }
}

}  // namespace

firmware_image with_word(const firmware_image& image, std::uint64_t address, const std::array<std::uint8_t, 4>& word)
{
    firmware_image stored = image;
    stored.segments.clear();
    const std::uint64_t end = address + word.size();
    for (const image_segment& segment : image.segments) {
        if (end_of(segment) <= address || segment.address >= end) {
            stored.segments.push_back(segment);
            continue;
        }
        if (segment.address < address) {
            stored.segments.push_back(part_of(segment, segment.address, address));
        }
        if (end_of(segment) > end) {
            stored.segments.push_back(part_of(segment, end, end_of(segment)));
        }
    }
    stored.segments.push_back({.address = address, .size = word.size(), .bytes = {word.begin(), word.end()},
                               .file_offset = 0});
    std::ranges::sort(stored.segments, {}, &image_segment::address);
    return stored;
}

std::optional<std::string> records_cannot_hold(const firmware_image& image)
{
    if (!image.segments.empty() && last_address_of(image.segments.back()) > last_record_address) {
        return "the image holds addresses past 0xFFFFFFFF, which a HEX or S-record file cannot";
    }
    if (image.start_address && *image.start_address > last_record_address) {
        return "the start address " + image_parts::hex(*image.start_address, 8) +
               " is past 0xFFFFFFFF, which no HEX or S-record start record holds";
    }
    return std::nullopt;
}

bool write_intel_hex(const firmware_image& image, const file_bytes& read, const put_bytes& put)
{
    if (records_cannot_hold(image)) {
        return false;
    }
    std::optional<std::uint64_t> upper;
    const bool written = for_each_piece(image, read, [&](std::uint64_t address, std::span<const std::uint8_t> piece) {
        while (!piece.empty()) {
            // A record stays within one 64 KiB block of its extended address.
            const auto length = static_cast<std::size_t>(
                std::min<std::uint64_t>({piece.size(), record_bytes, 0x10000U - (address & 0xFFFFU)}));
            if (upper != address >> 16U) {
                upper = address >> 16U;
                const std::array<std::uint8_t, 2> base{static_cast<std::uint8_t>(*upper >> 8U),
                                                       static_cast<std::uint8_t>(*upper)};
                if (!put_hex_record(put, 0x04, 0, base)) {
                    return false;
                }
            }
            if (!put_hex_record(put, 0x00, static_cast<std::uint16_t>(address & 0xFFFFU), piece.first(length))) {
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
    if (image.start_address && !put_hex_record(put, start_type, 0, big_endian_bytes(*image.start_address))) {
        return false;
    }
    return put_hex_record(put, 0x01, 0, {});
}

bool write_s_records(const firmware_image& image, const file_bytes& read, const put_bytes& put)
{
    if (records_cannot_hold(image)) {
        return false;
    }
    const std::uint64_t highest = image.segments.empty() ? 0 : last_address_of(image.segments.back());
    const unsigned address_bytes = std::max({image.address_bytes, s_record_address_bytes(highest),
                                             s_record_address_bytes(image.start_address.value_or(0))});
    if (!put_s_record(put, 0, 2, 0, image.header)) {
        return false;
    }
    std::uint64_t records = 0;
    const bool written = for_each_piece(image, read, [&](std::uint64_t address, std::span<const std::uint8_t> piece) {
        for (; !piece.empty(); ++records) {
            const std::size_t length = std::min(piece.size(), record_bytes);
            if (!put_s_record(put, address_bytes - 1, address_bytes, address, piece.first(length))) {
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
    if (records <= 0xFFFFFFU && !put_s_record(put, records <= 0xFFFFU ? 5 : 6, records <= 0xFFFFU ? 2 : 3, records, {})) {
        return false;
    }
    return !image.start_address || put_s_record(put, 11 - address_bytes, address_bytes, *image.start_address, {});
}

bool write_raw(const firmware_image& image, const address_range& range, std::uint8_t fill, const file_bytes& read,
               const put_bytes& put)
{
    std::uint64_t at = range.begin;
    const std::vector<std::uint8_t> gap(1U << 16U, fill);
    const auto put_gap = [&](std::uint64_t until) {
        for (; at < until;) {
            const auto length = static_cast<std::size_t>(std::min<std::uint64_t>(until - at, gap.size()));
            if (!put(std::span{gap}.first(length))) {
                return false;
            }
            at += length;
        }
        return true;
    };
    const bool written = for_each_piece(image, read, [&](std::uint64_t address, std::span<const std::uint8_t> piece) {
        const std::uint64_t begin = std::max(address, at);
        const std::uint64_t end = std::min(address + piece.size(), range.end);
        if (begin >= end) {
            return true;
        }
        if (!put_gap(begin)) {
            return false;
        }
        at = end;
        return put(piece.subspan(static_cast<std::size_t>(begin - address), static_cast<std::size_t>(end - begin)));
    });
    return written && put_gap(range.end);
}

std::optional<std::uint64_t> file_offset_of(const firmware_image& image, std::uint64_t address)
{
    const auto holding = std::ranges::find_if(image.segments, [address](const image_segment& segment) {
        return segment.bytes.empty() && address >= segment.address && address + 4 <= end_of(segment);
    });
    if (holding == image.segments.end()) {
        return std::nullopt;
    }
    return holding->file_offset + (address - holding->address);
}

bool copy_with_word(const file_extent& extent, std::uint64_t offset,
                    const std::array<std::uint8_t, 4>& word, const file_bytes& read, const put_bytes& put)
{
    std::vector<std::uint8_t> buffer(1U << 16U);
    for (std::uint64_t at = extent.begin; at < extent.end;) {
        const auto length = static_cast<std::size_t>(std::min<std::uint64_t>(extent.end - at, buffer.size()));
        const std::span<std::uint8_t> piece = std::span{buffer}.first(length);
        if (!read(at, piece)) {
            return false;
        }
        overlay(piece, at, offset, word);
        if (!put(piece)) {
            return false;
        }
        at += length;
    }
    return true;
}
