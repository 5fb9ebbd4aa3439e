#pragma once

// Motorola S-record files: their records read, and an image written as them.

#include "firmware_image.hpp"
#include "image_io.hpp"

#include <memory>

namespace image_records {
class record_reader;
}

// A reader of an S-record file's records.
std::unique_ptr<image_records::record_reader> s_record_reader();

// The image as S-records of the image's address size or the least that its
// addresses and start address need, with its header, a count record and,
// where it has a start address, the S7, S8 or S9 record of that size. For
// an image that records_cannot_hold() refuses, nothing is written and the
// result is false.
bool write_s_records(const firmware_image& image, const file_bytes& read, const put_bytes& put);
