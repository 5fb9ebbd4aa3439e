/*
 * Stores a four-byte word into an image, checks that an image's addresses fit in 32 bits, and
 * streams its bytes out. for_each_piece fetches segment contents, from memory or through the read
 * callback, and hands them on in pieces; write_raw sits on top of it, cuts the pieces to a range
 * and pads the holes. Segments must be in ascending address order: the address check looks only at
 * the last one, and write_raw's position only moves forward.
 */
#include "image_writers.hpp"

#include <algorithm>
#include <vector>

namespace {

constexpr std::uint64_t last_record_address = 0xFFFFFFFF;

// The part of a segment from `begin` up to `end`, its bytes or its place in
// the file moved along.
image_segment part_of(const image_segment& segment, std::uint64_t begin, std::uint64_t end)
{
    image_segment part{.address = begin, .size = end - begin, .bytes = {}, .file_offset = 0};
    const std::uint64_t skipped = begin - segment.address;
    // No bytes in memory means the contents lie in the file: for a segment at 0x1000 with file
    // offset 0x200, a part from 0x1010 gets offset 0x210.
    if (segment.bytes.empty()) {
        part.file_offset = segment.file_offset + skipped;
    } else {
        part.bytes.assign(segment.bytes.begin() + static_cast<std::ptrdiff_t>(skipped),
                          segment.bytes.begin() + static_cast<std::ptrdiff_t>(skipped + part.size));
    }
    return part;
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
        // A segment around the word leaves a part on each side: with one from 0x100 up to 0x110
        // and a word at 0x104, they run from 0x100 up to 0x104 and from 0x108 up to 0x110. A
        // segment wholly under the word leaves none.
        if (segment.address < address) {
            stored.segments.push_back(part_of(segment, segment.address, address));
        }
        if (end_of(segment) > end) {
            stored.segments.push_back(part_of(segment, end, end_of(segment)));
        }
    }
    stored.segments.push_back({.address = address, .size = word.size(), .bytes = {word.begin(), word.end()},
                               .file_offset = 0});
    // The word was appended last, so the address order that other functions depend on has to be
    // restored.
    std::ranges::sort(stored.segments, {}, &image_segment::address);
    return stored;
}

std::optional<std::string> records_cannot_hold(const firmware_image& image)
{
    if (!image.segments.empty() && last_address_of(image.segments.back()) > last_record_address) {
        return "the image holds addresses past 0xFFFFFFFF, which a HEX or S-record file cannot";
    }
    if (image.start_address && *image.start_address > last_record_address) {
        return "the start address " + message_hex(*image.start_address, 8) +
               " is past 0xFFFFFFFF, which no HEX or S-record start record holds";
    }
    return std::nullopt;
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
        // Drops bytes before the range and those below `at`, which an earlier piece or fill has
        // covered, so no address is put twice.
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
    // Pads from the last byte put to the end; an image with nothing in the range comes out as fill
    // alone.
    return written && put_gap(range.end);
}

bool for_each_piece(const firmware_image& image, const file_bytes& read, const take_piece& take)
{
    // Reused for each read, so a piece handed to `take` may be overwritten once that call returns.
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
