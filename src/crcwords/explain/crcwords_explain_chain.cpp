#include "crcwords_explain_chain.hpp"

#include "explained_division.hpp"

namespace {

std::vector<numbered_piece> pieces_of(const crc_unit& unit, const explained_message& message)
{
    const bool padded = unit.tail == tail_rule::padded && !message.last_bytes.empty();
    const std::size_t word_count = message.words.size() + (padded ? 1 : 0);
    std::vector<numbered_piece> pieces;
    for (const std::uint32_t word : message.words) {
        pieces.push_back({{word, 32, unit.reversal}, piece_kind::word, pieces.size() + 1, word_count});
    }
    if (padded) {
        pieces.push_back({{unit.padded_word(message.last_bytes), 32, unit.reversal},
                          piece_kind::padded_word,
                          word_count,
                          word_count});
    } else if (unit.tail == tail_rule::bytes) {
        for (std::size_t at = 0; at < message.last_bytes.size(); ++at) {
            pieces.push_back({{message.last_bytes[at], 8, unit.reversal},
                              piece_kind::last_byte,
                              at + 1,
                              message.last_bytes.size()});
        }
    }
    return pieces;
}

}  // namespace

explained_chain chain_of(const crc_unit& unit, const explained_message& message)
{
    const std::vector<numbered_piece> pieces = pieces_of(unit, message);
    explained_chain chain;
    chain.piece_count = pieces.size();
    chain.register_after = unit.init;
    for (std::size_t at = 0; at < pieces.size(); ++at) {
        const numbered_piece& piece = pieces[at];
        if (pieces.size() <= pieces_explained_in_full || at == 0 || at + 1 == pieces.size()) {
            chain.shown.push_back({piece, chain.register_after, chain.bit_count});
        } else {
            chain.skipped = true;
            chain.skipped_words_only = chain.skipped_words_only && piece.bits.bit_count == 32;
        }
        chain.register_after = divided(piece.bits.entering(), chain.register_after, unit.generator).remainder;
        chain.bit_count += piece.bits.bit_count;
        chain.byte_count += piece.bits.bit_count == 8 ? 1 : 0;
    }
    return chain;
}
