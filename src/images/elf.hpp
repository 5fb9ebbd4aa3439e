#pragma once

// ELF files: their loadable segments, or their allocated sections, read as
// an image, their symbols, and a copy of the file with words in place.

#include "firmware_image.hpp"
#include "image_io.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

// An ELF in memory, read as `how` says; its segments get their bytes.
std::variant<firmware_image, image_refusal> read_elf_bytes(std::span<const std::uint8_t> content,
                                                           const elf_reading& how = {});

// An ELF on a regular file, from `start` to `end`, read in place; its
// segments' offsets are the file's.
std::variant<firmware_image, image_refusal> read_elf_file(int descriptor, std::uint64_t start, std::uint64_t end,
                                                          const elf_reading& how = {});

// An ELF on a stream whose first bytes, `prefix`, are read already: read
// into memory, its segments get their bytes.
std::variant<firmware_image, image_refusal> read_elf_stream(int descriptor, std::span<const char> prefix,
                                                            const elf_reading& how = {});

// The address that `name` stands for among `symbols`, or why none does: it
// is not among them, or it stands for several addresses.
std::variant<std::uint64_t, std::string> address_of_symbol(std::span<const image_symbol> symbols,
                                                           std::string_view name);

// Where in an ELF file the four bytes at `address` lie: inside one
// segment's file bytes; none elsewhere.
std::optional<std::uint64_t> file_offset_of(const firmware_image& image, std::uint64_t address);

// The bytes of an ELF file from `begin` up to `end`, as the file holds them
// (not from its first byte where it begins further on).
struct file_extent {
    std::uint64_t begin = 0;
    std::uint64_t end = 0;
};

// Four bytes of the file and the word put in their place.
struct file_word {
    std::uint64_t offset = 0;
    std::array<std::uint8_t, 4> bytes{};
};

// The file's bytes over `extent` copied, each of `words` in place of the
// bytes at its offset.
bool copy_with_words(const file_extent& extent, std::span<const file_word> words, const file_bytes& read,
                     const put_bytes& put);
