#pragma once

// A word-fed CRC unit as one value: its generator, how a word's bits enter
// it, the byte order of a file's words, what it does with a file's last 1 to
// 3 bytes, its initial state, and what it does to the register before
// printing it. The catalogue's models map to units and back through one rule.

#include "crc.hpp"
#include "crc_catalogue.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>

// What becomes of the bytes after a file's last whole word: a partial file
// is refused, its last word is filled up with a pad byte, or the bytes
// enter one by one, 8 bits each, as a catalogue model takes them.
enum class tail_rule : std::uint8_t { refused, padded, bytes };

// Bits as the shift register takes them: the `count` low bits of `bits`,
// the highest of them first.
struct entered_bits {
    std::uint32_t bits = 0;
    unsigned count = 0;
};

// At most three pieces: a padded word, or up to three bytes.
class tail_pieces {
public:
    constexpr void add(entered_bits piece) { pieces_.at(count_++) = piece; }
    // Of a named value only: a temporary's pieces would end before the loop
    // over them.
    constexpr std::span<const entered_bits> entered() const& { return std::span{pieces_}.first(count_); }
    std::span<const entered_bits> entered() const&& = delete;

private:
    std::array<entered_bits, 3> pieces_{};
    std::size_t count_ = 0;
};

struct crc_unit {
    crc_generator generator = builtin_generator(32);
    input_reversal reversal = input_reversal::word;
    bool big_endian = false;
    tail_rule tail = tail_rule::refused;
    std::uint8_t pad = 0;
    std::uint32_t init = 0;
    bool reverse_out = false;
    std::uint32_t xor_out = 0;

    // The register as the unit prints it: reversed over its W bits if it
    // says so, then XORed.
    constexpr std::uint32_t printed(std::uint32_t register_state) const
    {
        const std::uint32_t reversed =
            reverse_out ? crc_detail::reverse_low_bits(register_state, generator.width) : register_state;
        return reversed ^ xor_out;
    }

    // The last word as stored, its missing bytes filled up with the pad byte,
    // in the unit's byte order: the word that the padded tail writes.
    constexpr std::uint32_t padded_word(std::span<const std::uint8_t> last_bytes) const
    {
        std::array<std::uint8_t, 4> bytes{pad, pad, pad, pad};
        std::copy_n(last_bytes.begin(), std::min<std::size_t>(last_bytes.size(), 3), bytes.begin());
        const std::uint32_t little = bytes[0] | (std::uint32_t{bytes[1]} << 8U) |
                                     (std::uint32_t{bytes[2]} << 16U) | (std::uint32_t{bytes[3]} << 24U);
        return big_endian ? crc_detail::byte_swapped(little) : little;
    }

    // The pieces that a file's last 1 to 3 bytes make, in the order they
    // enter: the last word filled up with the pad byte and fed as any word;
    // or each byte, 8 bits from bit 0 (from bit 7 where the unit reverses no
    // bits), as a catalogue model takes it; none where the unit refuses them.
    constexpr tail_pieces pieces_of_tail(std::span<const std::uint8_t> last_bytes) const
    {
        tail_pieces pieces;
        if (last_bytes.empty() || tail == tail_rule::refused) {
            return pieces;
        }
        if (tail == tail_rule::padded) {
            pieces.add({crc_detail::reverse_bits(fed_word(reversal, padded_word(last_bytes))), 32});
            return pieces;
        }
        for (const std::uint8_t byte : last_bytes.first(std::min<std::size_t>(last_bytes.size(), 3))) {
            pieces.add({reversal == input_reversal::none ? byte : crc_detail::reverse_bits(byte) >> 24U, 8});
        }
        return pieces;
    }

    // The register after a file's last bytes, as the tail rule takes them.
    constexpr std::uint32_t after_tail(std::uint32_t register_state, std::span<const std::uint8_t> last_bytes) const
    {
        const tail_pieces pieces = pieces_of_tail(last_bytes);
        for (const entered_bits& piece : pieces.entered()) {
            register_state = shift_in_bits(generator, register_state, piece.bits, piece.count);
        }
        return register_state;
    }

    constexpr bool operator==(const crc_unit&) const = default;
};

// The unit that a catalogue model is over a file of bytes in order (or its
// own little-endian words): refin true enters each word bit 0 first from
// least significant bytes, refin false bit 31 first from most significant
// ones; the last bytes enter as bytes.
constexpr crc_unit unit_of(const catalogue_model& model)
{
    return {.generator = {model.width, model.poly},
            .reversal = model.refin ? input_reversal::word : input_reversal::none,
            .big_endian = model.big_endian_files(),
            .tail = tail_rule::bytes,
            .pad = 0,
            .init = model.init,
            .reverse_out = model.refout,
            .xor_out = model.xorout};
}

// The first catalogue model that is `unit`, or none; where `byte_order_free`
// (words given as numbers, a data file's tokens), the byte order does not count.
const catalogue_model* model_of(const crc_unit& unit, bool byte_order_free);
