#pragma once

// Firmware images read, their format told by their first bytes, and the
// formats in one table: a new format is a file of its own and a row.

#include "firmware_image.hpp"
#include "image_io.hpp"

#include <optional>
#include <string_view>
#include <variant>

// Reads the image on `descriptor`, its format told by its first bytes as
// format_shown_by() tells it; anything else is refused ("not an ELF, Intel
// HEX or S-record image").
// Text formats are read through a small bounded buffer (lines of at most a few KB; longer is refused),
// with read_retrying; an ELF on a regular file is read with read_at (segments stay in the file:
// file_offset), an ELF on a stream (pipe) is read into memory (segments get bytes).
// An ELF is read as `how` says.
std::variant<firmware_image, image_refusal> read_image(int descriptor, const elf_reading& how = {});


// The format that an image's first bytes (up to four) show: \x7fELF, ':'
// and a hexadecimal digit, 'S' and a digit; none for any others. -I reads
// an image so, and a binary file that begins so is warned of.
std::optional<image_format> format_shown_by(std::string_view first);

// How messages name a file of the format: "an ELF file", ...
std::string_view described(image_format format);

// Whether a file's name ends in `ending` after something, in either case, as
// toolchains on Windows write .HEX and .S19.
bool name_ends_in(std::string_view name, std::string_view ending);

// The record format whose file names end as `name` does (.hex, .srec,
// .s19, ...); none for other names.
std::optional<image_format> records_named_by(std::string_view name);

// Writes the image as records of `format`, a record format, through `put`;
// false where a read or a write fails.
bool write_records(image_format format, const firmware_image& image, const file_bytes& read, const put_bytes& put);
