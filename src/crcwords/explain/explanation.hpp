#pragma once

// What an explanation is asked for, and of: the view, the message as the
// unit is given it, and where its words lie.

#include "crcwords_options.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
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
