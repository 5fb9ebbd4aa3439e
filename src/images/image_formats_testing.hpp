#pragma once

// For the tests and the fuzz target: an image read from bytes in memory.

#include "firmware_image.hpp"

#include <cstdint>
#include <span>
#include <variant>

// As read_image() reads a file; ELF segments then get their bytes.
std::variant<firmware_image, image_refusal> read_image_bytes(std::span<const std::uint8_t> content,
                                                             const elf_reading& how = {});
