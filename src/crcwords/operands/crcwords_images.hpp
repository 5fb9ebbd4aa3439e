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
#include <functional>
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
    unsigned address_bytes = 0;  // S-records: those of the type the output's name asks for; 0 for the image's
};

// The word of --store-length: where it goes, the range's length as its
// four bytes in the unit's byte order, and where it lies in an ELF file
// that is copied with it in place.
struct length_word {
    std::uint64_t address = 0;
    std::array<std::uint8_t, 4> bytes{};
    std::uint64_t file_offset = 0;
};

// Where --store puts its word (none with --store-length alone), the length
// word, and how the output is written: decided once, when the operand is
// read.
struct store_plan {
    std::optional<std::uint64_t> address;
    std::optional<length_word> length;
    written_format format;
};

// An operand read by address once, for chaining it in many configurations:
// its image (with --store-length, the length word in place, so that the
// range's CRC covers it where it lies inside) and the range the words
// cover; with --store or --store-length, where the words go and how; with
// --force, the word that makes the range's CRC the forced value, as its
// four bytes in the unit's byte order; and its file as its reading began.
struct addressed_operand {
    firmware_image image;
    address_range range;
    std::optional<store_plan> store;
    std::optional<std::array<std::uint8_t, 4>> forced_word;
    file_shape shape;
    // What the reader should know of the range's bytes, none where nothing:
    // an ELF's fill between sections, which objcopy's output leaves out.
    std::string warning;
};

// The operand read, or its refusal as crc_by_address() gives it, a store
// that cannot be made among the refusals. With --force, the range is
// chained around --store to find the forced word.
std::variant<addressed_operand, address_run> read_by_address(const options& chosen, const std::string& name,
                                                             int descriptor);

// Writes the operand's warning, where it has one, on standard error.
void warn_of(const addressed_operand& operand, const std::string& name, reporter& io);

// The register after the words of an operand read by address; with a
// forced word, after the range chained again with the word in place.
file_run crc_of_operand(const options& chosen, const addressed_operand& operand, int descriptor);

// The same words, each handed to `step` in order with its address, as -e
// prints them; the run stops where `step` returns false.
using addressed_step = std::function<bool(std::uint64_t address, std::uint32_t stored, std::uint32_t register_after)>;
file_run step_through_operand(const options& chosen, const addressed_operand& operand, int descriptor,
                              const addressed_step& step);

// Writes the operand's image into --output with a word stored at --store,
// beside the length word of --store-length,
// in the unit's byte order and the format that the output's name asks for,
// else the input's: `value` (the printed register, zero-extended to 32
// bits), or with --force the forced word, which is written only where
// `value`, the range's CRC with it in place, is the forced value. Nothing
// is written where the file changed since its reading began, by its shape
// or by its range chained again once the output is written. The input,
// named `name`, is then closed, before the output takes its name, which may
// be the input's. The reason, where it cannot.
std::optional<std::string> store_value(const options& chosen, const addressed_operand& operand,
                                       const std::string& name, input_file& input, std::uint32_t value);

// Resolves the options' symbols' names by the symbol table of the ELF that
// --symbols names, read before any operand; where it cannot be read, is no
// ELF, has no symbol table or does not give every name its one address,
// the refusal, naming the file. Nothing where --symbols is not given.
std::optional<address_run> resolve_lent_symbols(options& chosen);

// Why an output file named `name` was not written, from its output_file's
// error, a system error or not_a_regular_file.
std::string unwritten_output(const std::string& name, int error);

// Warns where a binary file, whose reading began at `start`, begins as an
// image does: raw bytes may begin so by chance, so the result still stands,
// but -I reads such a file by address.
void warn_if_image(const std::string& name, int descriptor, std::uint64_t start, reporter& io);
