#pragma once

// How the image writers take their bytes and give them, so that they write
// to any output and read an image's file bytes from anywhere.

#include <cstdint>
#include <functional>
#include <span>

// Takes the next bytes of the output; false when they cannot be written.
using put_bytes = std::function<bool(std::span<const std::uint8_t>)>;

// The bytes at `offset` of an image's file, for segments that lie in it;
// false when they cannot be read.
using file_bytes = std::function<bool(std::uint64_t offset, std::span<std::uint8_t> into)>;
