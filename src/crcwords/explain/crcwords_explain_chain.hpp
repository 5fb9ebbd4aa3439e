#pragma once

// The pieces of an explained message in the order the unit takes them, and
// which of them an explanation shows: each shown piece with the register it
// starts from and the number of the message's bits before it, those between
// the first and the last of a long message chained unshown. The text and
// the page of --explain both lay out this one chain.

#include "crc_unit.hpp"
#include "crcwords_explain_piece.hpp"
#include "explanation.hpp"

#include <cstddef>
#include <cstdint>
#include <vector>

struct shown_piece {
    numbered_piece piece;
    std::uint32_t state = 0;        // the register before its first bit
    std::uint64_t bits_before = 0;  // the message's bits that entered before it
};

struct explained_chain {
    std::size_t piece_count = 0;
    std::size_t byte_count = 0;  // of the pieces, a binary file's last bytes
    std::vector<shown_piece> shown;
    // The pieces chained unshown lie between the first shown and the
    // second; whether they are all whole words.
    bool skipped = false;
    bool skipped_words_only = true;
    std::uint32_t register_after = 0;  // the register after the whole message
    std::uint64_t bit_count = 0;       // the message's bits
};

explained_chain chain_of(const crc_unit& unit, const explained_message& message);
