#pragma once

#include <bit>
#include <cstdint>

// The orders of a 32-bit word's bits and bytes, and how a word written to a
// hardware unit enters its register.

namespace crc_detail {

constexpr std::uint32_t reverse_bits(std::uint32_t value)
{
    value = ((value >> 1U) & 0x55555555U) | ((value & 0x55555555U) << 1U);
    value = ((value >> 2U) & 0x33333333U) | ((value & 0x33333333U) << 2U);
    value = ((value >> 4U) & 0x0F0F0F0FU) | ((value & 0x0F0F0F0FU) << 4U);
    value = ((value >> 8U) & 0x00FF00FFU) | ((value & 0x00FF00FFU) << 8U);
    return (value >> 16U) | (value << 16U);
}

// The low `width` bits of `value` in reverse order, for a register of
// `width` bits.
constexpr std::uint32_t reverse_low_bits(std::uint32_t value, unsigned width)
{
    return reverse_bits(value) >> (32 - width);
}

constexpr std::uint32_t byte_swapped(std::uint32_t value)
{
    return (value >> 24U) | ((value >> 8U) & 0xFF00U) | ((value << 8U) & 0xFF0000U) | (value << 24U);
}

}  // namespace crc_detail

// How the 32 bits of a word written to a hardware unit enter its shift
// register, which takes them top first: `word` reversed as a whole (bit 0
// first, as every chain here takes them), `none` (bit 31 first), `byte` (the
// bits of each byte reversed in place) or `half` (those of each 16-bit half).
enum class input_reversal : std::uint8_t { word, none, byte, half };

// Each mode is a permutation of the word's bits; the word that the chain,
// bit 0 first, takes for the same bits in the same order is another one.
constexpr std::uint32_t fed_word(input_reversal reversal, std::uint32_t written_word)
{
    switch (reversal) {
    case input_reversal::word:
        break;
    case input_reversal::none:
        return crc_detail::reverse_bits(written_word);
    case input_reversal::byte:
        return crc_detail::byte_swapped(written_word);
    case input_reversal::half:
        return std::rotl(written_word, 16);
    }
    return written_word;
}

// The word whose four bytes, least significant first, begin at `bytes`.
inline std::uint32_t word_at(const char* bytes)
{
    const auto byte = [bytes](unsigned at) { return std::uint32_t{static_cast<unsigned char>(bytes[at])}; };
    return byte(0) | (byte(1) << 8U) | (byte(2) << 16U) | (byte(3) << 24U);
}
