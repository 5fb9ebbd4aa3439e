#pragma once

// Intel HEX files: their records read, and an image written as them.

#include "firmware_image.hpp"
#include "image_io.hpp"

#include <memory>

namespace image_records {
class record_reader;
}

// A reader of an Intel HEX file's records.
std::unique_ptr<image_records::record_reader> intel_hex_reader();

// The image as Intel HEX records of as many data bytes as its layout says,
// with its line ends, none across a 64 KiB
// boundary, with the extended linear address records they need and the
// start address, if any, in its record's type (03 or 05). For an image that
// records_cannot_hold() refuses, nothing is written and the result is false.
bool write_intel_hex(const firmware_image& image, const file_bytes& read, const put_bytes& put);
