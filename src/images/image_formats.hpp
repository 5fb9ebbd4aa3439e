#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// A firmware image as the linker and the flash tools write it: its bytes by
// address, read from an ELF file, an Intel HEX file or a Motorola S-record file.
struct image_segment {
    std::uint64_t address = 0;        // the load address of its first byte
    std::uint64_t size = 0;           // its bytes
    std::vector<std::uint8_t> bytes;  // the bytes, for records; empty where they lie in the file at file_offset
    std::uint64_t file_offset = 0;    // an ELF's: where its bytes lie in the file
};

enum class image_format : std::uint8_t { elf, intel_hex, s_record };

// Where one of an ELF's headers lies in its file, from `begin` up to `end`,
// and what it is ("the ELF header", ...): bytes that a copy of the file
// keeps as they are, or it is no longer the same ELF.
struct file_header_span {
    std::string_view what;
    std::uint64_t begin = 0;
    std::uint64_t end = 0;
};

// The Intel HEX record that gives the start address: type 05, a 32-bit
// linear address, or type 03, the 16-bit segment and offset (CS:IP) of a
// real-mode processor, kept as CS in the high half and IP in the low one.
enum class hex_start : std::uint8_t { linear, segment };

struct firmware_image {
    image_format format = image_format::intel_hex;
    std::vector<image_segment> segments;  // by address; none empty, none overlapping; adjacent records merged into one
    std::optional<std::uint64_t> start_address;  // a HEX start record (type 03 or 05), an S7/S8/S9, an ELF's e_entry
    hex_start start_record = hex_start::linear;  // Intel HEX: the type of its start record, kept for writing it back
    unsigned address_bytes = 0;  // S-record: 2, 3 or 4, the widest address of its data and end records
    std::vector<std::uint8_t> header;  // S-record: the S0 record's data; kept for writing the image back
    std::vector<file_header_span> file_headers;  // ELF: its file header, program and section header tables
};

// Why an image is refused: the line of the record (0 where no line is to blame) and the reason,
// e.g. {17, "checksum 0x3A, expected 0x3B"}.
struct image_refusal {
    std::uint64_t line = 0;
    std::string reason;
};

// Reads the image on `descriptor`, its format told by its content: \x7fELF, a first line
// beginning with ':' (Intel HEX) or 'S' (S-record); anything else is refused ("not an ELF, Intel HEX or S-record image").
// Text formats are read through a small bounded buffer (lines of at most a few KB; longer is refused),
// with read_retrying; an ELF on a regular file is read with read_at (segments stay in the file:
// file_offset), an ELF on a stream (pipe) is read into memory (segments get bytes).
std::variant<firmware_image, image_refusal> read_image(int descriptor);

// For tests and the fuzz target: the same from bytes in memory (ELF segments then get their bytes).
std::variant<firmware_image, image_refusal> read_image_bytes(std::span<const std::uint8_t> content);

// Between the readers' files: image_formats.cpp tells the format and
// reads the lines, image_records.cpp takes the records on them,
// image_elf.cpp reads an ELF.
namespace image_parts {

// One record format's reader, given the image's lines one by one, blank
// lines left out, until it has read its end record or the lines end.
class record_reader {
public:
    record_reader() = default;
    record_reader(const record_reader&) = delete;
    record_reader& operator=(const record_reader&) = delete;
    virtual ~record_reader() = default;

    virtual std::optional<image_refusal> take(std::string_view line, std::uint64_t number) = 0;
    virtual bool ended() const = 0;
    // Why the lines may not end before the end record; none where they may.
    virtual std::optional<image_refusal> without_end_record() const = 0;
    // The image, with its data joined into segments.
    virtual std::optional<image_refusal> finish(firmware_image& image) = 0;
};

std::unique_ptr<record_reader> hex_record_reader();
std::unique_ptr<record_reader> s_record_reader();

// `value` in hexadecimal: "0x" and upper-case digits, at least `digits` of them.
std::string hex(std::uint64_t value, std::size_t digits);

// An ELF in memory; its segments get their bytes.
std::variant<firmware_image, image_refusal> read_elf_bytes(std::span<const std::uint8_t> content);

// An ELF on a regular file, from `start` to `end`, read in place; its
// segments' offsets are the file's.
std::variant<firmware_image, image_refusal> read_elf_file(int descriptor, std::uint64_t start, std::uint64_t end);

// An ELF on a stream whose first bytes, `prefix`, are read already: read
// into memory, its segments get their bytes.
std::variant<firmware_image, image_refusal> read_elf_stream(int descriptor, std::span<const char> prefix);

}  // namespace image_parts
