#pragma once

// crcwords over firmware images, and binary files placed at an address:
// the words of a range of addresses, gaps filled.

#include "crcwords_options.hpp"
#include "crcwords_reporter.hpp"
#include "file_engine.hpp"
#include "firmware_image.hpp"
#include "image_chain.hpp"
#include "platform.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

// The register after the words of an operand read by address, or, where
// its content is refused, where (the name, and the line to blame) and why.
struct address_run {
    file_run run;
    std::string where;
    std::string reason;
};

address_run crc_by_address(const options& chosen, const std::string& name, int descriptor);

// How the stored image is written: as records of a record format, as raw
// bytes, or as a copy of its ELF file.
struct written_format {
    enum class way : std::uint8_t { records, raw, elf_copy };
    way how = way::raw;
    image_format records = image_format::intel_hex;
};

// Where --store puts its word, and how the output is written: decided once,
// when the operand is read.
struct store_plan {
    std::uint64_t address = 0;
    written_format format;
};

// An operand read by address once, for chaining it in many configurations:
// its image and the range the words cover; with --store, where the word
// goes and how; with --force, the word that makes the range's CRC the
// forced value, as its four bytes in the unit's byte order; and its file
// as its reading began.
struct addressed_operand {
    firmware_image image;
    address_range range;
    std::optional<store_plan> store;
    std::optional<std::array<std::uint8_t, 4>> forced_word;
    file_shape shape;
};

// The operand read, or its refusal as crc_by_address() gives it, a store
// that cannot be made among the refusals. With --force, the range is
// chained around --store to find the forced word.
std::variant<addressed_operand, address_run> read_by_address(const options& chosen, const std::string& name,
                                                             int descriptor);

// The register after the words of an operand read by address; with a
// forced word, after the range chained again with the word in place.
file_run crc_of_operand(const options& chosen, const addressed_operand& operand, int descriptor);

// Writes the operand's image into --output with a word stored at --store,
// in the unit's byte order and the format that the output's name asks for,
// else the input's: `value` (the printed register, zero-extended to 32
// bits), or with --force the forced word, which is written only where
// `value`, the range's CRC with it in place, is the forced value. Nothing
// is written where the file changed since its reading began, by its shape
// or by its range chained again once the output is written. The reason,
// where it cannot.
std::optional<std::string> store_value(const options& chosen, const addressed_operand& operand, int descriptor,
                                       std::uint32_t value);

// Why an output file named `name` was not written, from its output_file's
// error, a system error or not_a_regular_file.
std::string unwritten_output(const std::string& name, int error);

// Warns where a binary file, whose reading began at `start`, begins as an
// image does: raw bytes may begin so by chance, so the result still stands,
// but -I reads such a file by address.
void warn_if_image(const std::string& name, int descriptor, std::uint64_t start, reporter& io);
