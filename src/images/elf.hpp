#pragma once

// ELF files: their loadable segments read as an image, and a copy of the
// file with a word in place.

#include "firmware_image.hpp"
#include "image_io.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <variant>

// An ELF in memory; its segments get their bytes.
std::variant<firmware_image, image_refusal> read_elf_bytes(std::span<const std::uint8_t> content);

// An ELF on a regular file, from `start` to `end`, read in place; its
// segments' offsets are the file's.
std::variant<firmware_image, image_refusal> read_elf_file(int descriptor, std::uint64_t start, std::uint64_t end);

// An ELF on a stream whose first bytes, `prefix`, are read already: read
// into memory, its segments get their bytes.
std::variant<firmware_image, image_refusal> read_elf_stream(int descriptor, std::span<const char> prefix);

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
bool copy_with_word(const file_extent& extent, std::uint64_t offset, const std::array<std::uint8_t, 4>& word,
                    const file_bytes& read, const put_bytes& put);
