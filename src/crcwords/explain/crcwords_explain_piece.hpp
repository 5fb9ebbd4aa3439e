#pragma once

// One piece of an explained message, a word or a last byte: how its bits
// enter, the state on its first places, and its long division, or its bits
// through the shift register.

#include "explanation.hpp"
#include "explained_division.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

enum class piece_kind : std::uint8_t { word, padded_word, last_byte, own_crc };

// A piece of the message and which it is of how many of its kind.
struct numbered_piece {
    message_piece bits;
    piece_kind kind = piece_kind::word;
    std::size_t number = 1;
    std::size_t count = 1;
};

// What every part of an explanation writes with.
struct explanation_context {
    const crc_unit& unit;
    bool from_file_bytes = false;
    const explanation_request& request;
    std::ostream& out;
    std::optional<std::uint64_t> first_address;  // of a message read by address

    unsigned width() const { return unit.generator.width; }
    std::string value(std::uint32_t number, unsigned bits) const;
    std::string register_value(std::uint32_t register_state) const { return value(register_state, width()); }
};

// The piece's heading: which it is, its value, and where it lies (or how a
// file holds its bytes).
std::string piece_heading(const explanation_context& context, const numbered_piece& piece);

// How the piece's bits enter: in which order, by which reversal, and for a
// word read from a file or an image, its bytes in which order.
std::string entering_text(const explanation_context& context, const numbered_piece& piece);

// Why a word's bits enter in the order they do, reversal by reversal.
std::string_view reversal_reason(input_reversal reversal);

// Writes how `piece` enters from `state`, the unit's initial one where it is
// the `first`, and returns the register after it.
std::uint32_t write_piece(const explanation_context& context, const numbered_piece& piece,
                          std::uint32_t state, bool first);
