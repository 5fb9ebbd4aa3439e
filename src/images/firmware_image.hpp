#pragma once

// A firmware image as the linker and the flash tools write it, in memory,
// whatever its format, and why one is refused.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Its bytes by address, read from an ELF file, an Intel HEX file or a
// Motorola S-record file.
struct image_segment {
    std::uint64_t address = 0;        // the load address of its first byte
    std::uint64_t size = 0;           // its bytes
    std::vector<std::uint8_t> bytes;  // the bytes, for records; empty where they lie in the file at file_offset
    std::uint64_t file_offset = 0;    // an ELF's: where its bytes lie in the file
};

enum class image_format : std::uint8_t { elf, intel_hex, s_record };

// How an ELF is read: by its loadable segments, as a flash tool loads it,
// or by its allocated sections with bytes in the file, as objcopy writes its
// HEX, S-record and binary output of it; and whether its symbol table is
// read as well. Other formats have neither.
struct elf_reading {
    bool by_sections = false;
    bool symbols = false;
};

// A name of an ELF's symbol table and the address it stands for, where the
// image holds it: a symbol of a section that runs elsewhere than it loads
// (an initialised .data) at its load address.
struct image_symbol {
    std::string name;
    std::uint64_t address = 0;
};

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

// How a record file's lines were laid out, kept for writing the image back
// as its tools wrote it: their line ends (a file made on Windows ends them
// in CR LF) and the data bytes of its longest data record.
struct record_layout {
    std::string_view line_end = "\n";  // the first record's line end, "\n" or "\r\n"
    std::size_t data_bytes = 0;  // of the longest data record; 0 where it had none, for the writers' own 16
};

struct firmware_image {
    image_format format = image_format::intel_hex;
    std::vector<image_segment> segments;  // by address; none empty, none overlapping; adjacent records merged into one
    std::optional<std::uint64_t> start_address;  // a HEX start record (type 03 or 05), an S7/S8/S9, an ELF's e_entry
    hex_start start_record = hex_start::linear;  // Intel HEX: the type of its start record, kept for writing it back
    unsigned address_bytes = 0;  // S-record: 2, 3 or 4, the widest address of its data and end records
    std::vector<std::uint8_t> header;  // S-record: the S0 record's data; kept for writing the image back
    record_layout layout;              // Intel HEX and S-record: the file's lines, kept for writing them back
    std::vector<file_header_span> file_headers;  // ELF: its file header, program and section header tables
    // ELF read by its segments: the bytes of a segment that no allocated
    // section holds (the linker's fill between sections), by address; none
    // where the file has no section headers.
    std::vector<image_segment> section_fill;
    // ELF read with its symbols: its symbol table's names; none where the
    // file has no symbol table.
    std::optional<std::vector<image_symbol>> symbols;
};

// Why an image is refused: the line of the record (0 where no line is to blame) and the reason,
// e.g. {17, "checksum 0x3A, expected 0x3B"}.
struct image_refusal {
    std::uint64_t line = 0;
    std::string reason;
};

// The address after a segment's last byte, and its last byte's, which a
// segment that ends at 2^64 has too.
inline std::uint64_t end_of(const image_segment& segment)
{
    return segment.address + segment.size;
}

inline std::uint64_t last_address_of(const image_segment& segment)
{
    return segment.address + (segment.size - 1);
}

// `value` in hexadecimal as the images' messages write it: "0x" and
// upper-case digits, at least `digits` of them.
std::string message_hex(std::uint64_t value, std::size_t digits);
