#include "crcwords_explain_chain.hpp"

#include "crc_kernels.hpp"
#include "explained_division.hpp"

#include <algorithm>
#include <array>
#include <span>

namespace {

// The pieces of a message, the words and then a padded word or the last
// bytes one each, made as they are asked for: a message of a million words
// holds no piece of its own for each.
class explained_pieces {
public:
    explained_pieces(const crc_unit& unit, const explained_message& message)
        : unit_(unit), message_(message), padded_(unit.tail == tail_rule::padded && !message.last_bytes.empty()),
          bytes_(unit.tail == tail_rule::bytes ? message.last_bytes.size() : 0)
    {
    }

    std::size_t size() const { return words() + bytes_; }
    // The pieces of 32 bits: the words, and the padded word.
    std::size_t words() const { return message_.words.size() + (padded_ ? 1 : 0); }
    std::size_t bytes() const { return bytes_; }

    numbered_piece operator[](std::size_t at) const
    {
        if (at < message_.words.size()) {
            return {{message_.words[at], 32, unit_.reversal}, piece_kind::word, at + 1, words()};
        }
        if (padded_) {
            return {{unit_.padded_word(message_.last_bytes), 32, unit_.reversal},
                    piece_kind::padded_word,
                    words(),
                    words()};
        }
        const std::size_t byte = at - message_.words.size();
        return {{message_.last_bytes[byte], 8, unit_.reversal}, piece_kind::last_byte, byte + 1, bytes_};
    }

private:
    const crc_unit& unit_;
    const explained_message& message_;
    bool padded_;
    std::size_t bytes_;
};

// The register after `words` from `register_state` on the bulk kernel.
std::uint32_t chained_words(const crc_unit& unit, std::span<const std::uint32_t> words, std::uint32_t register_state)
{
    // Copied a block at a time, each word least significant byte first, as
    // the kernel takes a binary file's.
    constexpr std::size_t block_words = 2048;
    std::array<char, 4 * block_words> block{};
    const prepared_generator prepared{unit.generator};
    const word_layout layout{.big_endian = false, .reversal = unit.reversal};
    for (std::size_t at = 0; at < words.size(); at += block_words) {
        const std::size_t count = std::min(block_words, words.size() - at);
        for (std::size_t word = 0; word < count; ++word) {
            for (unsigned byte = 0; byte < 4; ++byte) {
                block.at(4 * word + byte) = static_cast<char>(words[at + word] >> (8 * byte));
            }
        }
        register_state = crc_of_words(prepared, register_state, block.data(), count, layout);
    }
    return register_state;
}

// Enters one shown piece into the chain.
void enter_shown(explained_chain& chain, const crc_unit& unit, const numbered_piece& piece)
{
    chain.shown.push_back({piece, chain.register_after, chain.bit_count});
    chain.register_after = divided(piece.bits.entering(), chain.register_after, unit.generator).remainder;
    chain.bit_count += piece.bits.bit_count;
}

// Enters the pieces between the first and the last unshown: the message's
// words on the bulk kernel, then a padded word or bytes divided.
void enter_unshown(explained_chain& chain, const crc_unit& unit, const explained_message& message,
                   const explained_pieces& pieces)
{
    const std::size_t last = pieces.size() - 1;
    const std::size_t words = std::min(message.words.size(), last);
    chain.register_after = chained_words(unit, message.words.subspan(1, words - 1), chain.register_after);
    chain.bit_count += 32 * std::uint64_t{words - 1};
    for (std::size_t at = words; at < last; ++at) {
        const numbered_piece piece = pieces[at];
        chain.register_after = divided(piece.bits.entering(), chain.register_after, unit.generator).remainder;
        chain.bit_count += piece.bits.bit_count;
    }
    chain.skipped = true;
    // The last piece is shown: the unshown ones hold a byte where two or more are.
    chain.skipped_words_only = pieces.bytes() < 2;
}

}  // namespace

explained_chain chain_of(const crc_unit& unit, const explained_message& message)
{
    const explained_pieces pieces{unit, message};
    explained_chain chain;
    chain.piece_count = pieces.size();
    chain.byte_count = pieces.bytes();
    chain.register_after = unit.init;
    if (pieces.size() <= pieces_explained_in_full) {
        for (std::size_t at = 0; at < pieces.size(); ++at) {
            enter_shown(chain, unit, pieces[at]);
        }
        return chain;
    }
    enter_shown(chain, unit, pieces[0]);
    enter_unshown(chain, unit, message, pieces);
    enter_shown(chain, unit, pieces[pieces.size() - 1]);
    return chain;
}
