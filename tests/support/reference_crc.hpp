#pragma once

// The independent reference for every test, fuzz target and benchmark: the
// standard parametric CRC with refin true, refout false and xorout 0, written
// as the plain shift register over bytes, each fed least significant bit
// first, the feedback being the register's top bit XOR the input bit.

#include <cstdint>
#include <string_view>
#include <vector>

inline std::uint32_t reference_crc(unsigned width, std::uint32_t poly, std::uint32_t init,
                                   const std::vector<std::uint8_t>& bytes)
{
    const std::uint64_t mask = (std::uint64_t{1} << width) - 1;
    std::uint64_t crc = init & mask;
    for (const std::uint8_t byte : bytes) {
        for (unsigned bit = 0; bit < 8; ++bit) {
            const bool feedback = (((crc >> (width - 1)) ^ (byte >> bit)) & 1U) != 0;
            crc = (crc << 1U) & mask;
            if (feedback) {
                crc ^= poly;
            }
        }
    }
    return static_cast<std::uint32_t>(crc);
}

// The words' bytes, each word least significant byte first.
inline std::vector<std::uint8_t> bytes_of(const std::vector<std::uint32_t>& words)
{
    std::vector<std::uint8_t> bytes;
    bytes.reserve(4 * words.size());
    for (const std::uint32_t word : words) {
        for (unsigned shift = 0; shift < 32; shift += 8) {
            bytes.push_back(static_cast<std::uint8_t>(word >> shift));
        }
    }
    return bytes;
}

inline std::uint32_t poly_of_width(unsigned width)
{
    return width == 8 ? 0x1DU : width == 16 ? 0x1021U : 0x04C11DB7U;
}

// The chain of the words from `init` for the CRC of `width`.
inline std::uint32_t reference_chain(unsigned width, std::uint32_t init,
                                     const std::vector<std::uint32_t>& words)
{
    return reference_crc(width, poly_of_width(width), init, bytes_of(words));
}

// A word-fed hardware unit as a plain shift register: each word's 32 bits
// enter at the top in the order of `reversal` (as crcwords' --reverse-in
// names it: "word" bit 0 first, "none" bit 31 first, "byte" byte 3 first and
// each byte's bit 0 first, "half" the upper half first and each half's bit 0
// first).
inline unsigned entering_bit(const char* reversal, unsigned k)
{
    const std::string_view mode{reversal};
    if (mode == "none") {
        return 31 - k;
    }
    if (mode == "byte") {
        return 8 * (3 - k / 8) + k % 8;
    }
    if (mode == "half") {
        return 16 * (1 - k / 16) + k % 16;
    }
    return k;
}

inline std::uint32_t unit_register(unsigned width, std::uint32_t poly, std::uint32_t state,
                                   const char* reversal, const std::vector<std::uint32_t>& words)
{
    const std::uint64_t mask = (std::uint64_t{1} << width) - 1;
    std::uint64_t crc = state & mask;
    for (const std::uint32_t word : words) {
        for (unsigned k = 0; k < 32; ++k) {
            const bool feedback = (((crc >> (width - 1)) ^ (word >> entering_bit(reversal, k))) & 1U) != 0;
            crc = (crc << 1U) & mask;
            if (feedback) {
                crc ^= poly;
            }
        }
    }
    return static_cast<std::uint32_t>(crc);
}
