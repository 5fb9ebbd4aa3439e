#pragma once

// Motorola S-record files: their records read, and an image written as them.

#include "firmware_image.hpp"
#include "image_io.hpp"

#include <cstdint>
#include <memory>
#include <string_view>

namespace image_records {
class record_reader;
}

// A reader of an S-record file's records.
std::unique_ptr<image_records::record_reader> s_record_reader();

// The address bytes of the S-records that a file's name asks for: 2 (S1)
// for .s19, 3 (S2) for .s28, 4 (S3) for .s37, in either case; 0 for any
// other name, which leaves them to the image.
unsigned s_record_address_bytes_named_by(std::string_view name);

// The fewest address bytes of an S-record that holds `address`: 2, 3 or 4.
unsigned s_record_address_bytes(std::uint64_t address);

// The fewest address bytes of S-records that hold the image's bytes and
// its start address.
unsigned s_record_address_bytes_needed(const firmware_image& image);

// The image as S-records of the image's address size or the least that its
// addresses and start address need, as many data bytes each as its layout
// says, its line ends, with its header, a count record and,
// where it has a start address, the S7, S8 or S9 record of that size. For
// an image that records_cannot_hold() refuses, nothing is written and the
// result is false.
bool write_s_records(const firmware_image& image, const file_bytes& read, const put_bytes& put);
