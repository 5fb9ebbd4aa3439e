#pragma once

// Firmware images written back: the image with a word stored at an address,
// and its bytes as Intel HEX records, S-records, raw bytes over a range, or
// an ELF file copied with the word's four bytes replaced in place.

#include "image_chain.hpp"
#include "image_formats.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

// Takes the next bytes of the output; false when they cannot be written.
using put_bytes = std::function<bool(std::span<const std::uint8_t>)>;

// The bytes at `offset` of an image's file, for segments that lie in it;
// false when they cannot be read.
using file_bytes = std::function<bool(std::uint64_t offset, std::span<std::uint8_t> into)>;

// The image with `word` at `address`, over whatever was there: where the
// four bytes fall in a segment they replace its bytes; elsewhere they are a
// segment of their own.
firmware_image with_word(const firmware_image& image, std::uint64_t address, const std::array<std::uint8_t, 4>& word);

// Why the image cannot be written as Intel HEX or S-records, whose
// addresses have 32 bits: a byte or the start address past 0xFFFFFFFF
// ("the image holds addresses past 0xFFFFFFFF, ..."); none where it can.
std::optional<std::string> records_cannot_hold(const firmware_image& image);

// The image as Intel HEX records of 16 data bytes, none across a 64 KiB
// boundary, with the extended linear address records they need and the
// start address, if any, in its record's type (03 or 05); or as S-records
// of the image's address size or the least that its addresses and start
// address need, with its header, a count record and, where it has a start
// address, the S7, S8 or S9 record of that size. For an image that
// records_cannot_hold() refuses, nothing is written and the result is false.
bool write_intel_hex(const firmware_image& image, const file_bytes& read, const put_bytes& put);
bool write_s_records(const firmware_image& image, const file_bytes& read, const put_bytes& put);

// The bytes of `range`, `fill` wherever the image holds none.
bool write_raw(const firmware_image& image, const address_range& range, std::uint8_t fill, const file_bytes& read,
               const put_bytes& put);

// Where in an ELF file the four bytes at `address` lie: inside one
// segment's file bytes; none elsewhere.
std::optional<std::uint64_t> file_offset_of(const firmware_image& image, std::uint64_t address);

// The bytes of an ELF file from `begin` up to `end`, as the file holds them
// (not from its first byte where it begins further on).
struct file_extent {
    std::uint64_t begin = 0;
    std::uint64_t end = 0;
};

// The file's bytes over `extent` copied, the four bytes of `word` in place
// of those at `offset`.
bool copy_with_word(const file_extent& extent, std::uint64_t offset,
                    const std::array<std::uint8_t, 4>& word, const file_bytes& read, const put_bytes& put);
