#pragma once

// Firmware images written back: the image with a word stored at an address,
// whether records can hold it, and its bytes raw over a range. The formats'
// own writers are theirs (intel_hex.hpp, s_records.hpp, elf.hpp).

#include "firmware_image.hpp"
#include "image_chain.hpp"
#include "image_io.hpp"

#include <array>
#include <functional>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

// The image with `word` at `address`, over whatever was there: where the
// four bytes fall in a segment they replace its bytes; elsewhere they are a
// segment of their own.
firmware_image with_word(const firmware_image& image, std::uint64_t address, const std::array<std::uint8_t, 4>& word);

// Why the image cannot be written as Intel HEX or S-records, whose
// addresses have 32 bits: a byte or the start address past 0xFFFFFFFF
// ("the image holds addresses past 0xFFFFFFFF, ..."); none where it can.
std::optional<std::string> records_cannot_hold(const firmware_image& image);

// The bytes of `range`, `fill` wherever the image holds none.
bool write_raw(const firmware_image& image, const address_range& range, std::uint8_t fill, const file_bytes& read,
               const put_bytes& put);

// Takes a piece of the image's bytes and the address of its first byte;
// false to stop.
using take_piece = std::function<bool(std::uint64_t address, std::span<const std::uint8_t> piece)>;

// Hands every byte of the image to `take` a piece at a time, in address
// order; false where a read fails or `take` stops.
bool for_each_piece(const firmware_image& image, const file_bytes& read, const take_piece& take);
