#pragma once

// crcwords --explain: the CRC of the words written out as it is worked by
// hand, for any width, generator and unit configuration: the generator as a
// polynomial, the order in which each word's bits enter, the state on the
// message's first bits, the long division row by row (or the shift register
// bit by bit), and the register turned into the printed value; with
// --verify, the receiver's division of the message followed by its CRC.

#include "crc_unit.hpp"
#include "crcwords_options.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <ostream>
#include <span>

struct explanation_request {
    explained_view view = explained_view::division;
    bool verify = false;
    char notation = 'x';  // of the values: words, states, registers; not of the rows of bits
};

// Where the words of a message read by address lie: the first word's
// address, the last's end, and the byte read where nothing is held.
struct explained_addresses {
    std::uint64_t begin = 0;
    std::uint64_t end = 0;
    std::uint8_t fill = 0xFF;
};

// What the unit is given, in order: the words as written to it (those of a
// binary file read in the unit's byte order, `from_file_bytes` then set, so
// that each word's bytes are shown as the file holds them, or, read by
// address, as they lie at `addresses`), and a binary file's 1 to 3 bytes
// after its last whole word, which enter as the unit's tail rule says (a
// unit that refuses them is given none).
struct explained_message {
    std::span<const std::uint32_t> words;
    std::span<const std::uint8_t> last_bytes;
    bool from_file_bytes = false;
    std::optional<explained_addresses> addresses;
};

// Beyond this many pieces (the words, and the last bytes one each), only
// the first and the last are explained, the others chained unshown.
constexpr std::size_t pieces_explained_in_full = 64;

// Writes the explanation of `message`, chained from `unit.init`, to `out`:
// it ends in the rows from the register to the printed value, or, with
// `verify`, in the check's, and the result line that crcwords prints without
// --explain is to follow it. Returns the printed value, which the
// explanation computes on its own bits, apart from the step.
std::uint32_t explain_words(const crc_unit& unit, const explained_message& message,
                            const explanation_request& request, std::ostream& out);
