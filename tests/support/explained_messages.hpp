#pragma once

// The messages that the tests of crcwords --explain give it, random ones of
// every configuration, and what the step, apart from the explanation, makes
// of them: the pieces, the register after each, and the dividend that a hand
// division begins with.

#include "crc_unit.hpp"
#include "crcwords_explain.hpp"
#include "reference_crc.hpp"
#include "unit_configurations.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <vector>

// A message as the test sees it: its words, then a binary file's last
// bytes as the unit's tail rule takes them.
struct message_under_test {
    std::vector<std::uint32_t> words;
    std::vector<std::uint8_t> last_bytes;
    bool from_file_bytes = false;

    explained_message explained() const { return {words, last_bytes, from_file_bytes, {}}; }
};

// A piece of the message: a word of 32 bits, or a last byte of 8.
struct piece {
    std::uint32_t value;
    unsigned bits;
};

inline std::vector<piece> pieces_of(const crc_unit& unit, const message_under_test& message)
{
    std::vector<piece> pieces;
    std::ranges::transform(message.words, std::back_inserter(pieces), [](std::uint32_t word) {
        return piece{word, 32};
    });
    if (!message.last_bytes.empty() && unit.tail == tail_rule::padded) {
        pieces.push_back({unit.padded_word(message.last_bytes), 32});
    } else if (unit.tail == tail_rule::bytes) {
        std::ranges::transform(message.last_bytes, std::back_inserter(pieces), [](std::uint8_t byte) {
            return piece{byte, 8};
        });
    }
    return pieces;
}

// The register after `each`, as the step and the unit's tail compute it.
inline std::uint32_t stepped(const crc_unit& unit, std::uint32_t register_state, const piece& each)
{
    if (each.bits == 8) {
        const std::array<std::uint8_t, 1> byte{static_cast<std::uint8_t>(each.value)};
        return unit.after_tail(register_state, byte);
    }
    return generator_step(unit.generator, register_state, fed_word(unit.reversal, each.value));
}

// The dividend that a hand division of `each` from `state` begins with: its
// bits in the order the manual gives, W zeros, the state on the first W.
inline std::string dividend_by_hand(const crc_unit& unit, const char* reversal, const piece& each,
                                    std::uint32_t state)
{
    const unsigned width = unit.generator.width;
    std::string digits;
    for (unsigned place = 0; place < each.bits; ++place) {
        const unsigned bit = each.bits == 32                        ? entering_bit(reversal, place)
                             : std::string_view{reversal} == "none" ? 7 - place
                                                                    : place;
        digits += ((each.value >> bit) & 1U) != 0 ? '1' : '0';
    }
    digits += std::string(width, '0');
    for (unsigned place = 0; place < width; ++place) {
        if (((state >> (width - 1 - place)) & 1U) != 0) {
            digits[place] = digits[place] == '1' ? '0' : '1';
        }
    }
    return digits;
}

inline crc_unit random_unit(const crc_generator& generator, const reversal_case& mode, std::mt19937& random)
{
    crc_unit unit;
    unit.generator = generator;
    unit.reversal = mode.reversal;
    unit.init = random() % 4 == 0 ? 0 : static_cast<std::uint32_t>(random()) & generator.mask();
    unit.reverse_out = random() % 2 == 0;
    unit.xor_out = random() % 3 == 0 ? 0 : static_cast<std::uint32_t>(random()) & generator.mask();
    unit.big_endian = random() % 2 == 0;
    constexpr std::array<tail_rule, 3> tails{tail_rule::refused, tail_rule::padded, tail_rule::bytes};
    unit.tail = tails.at(random() % tails.size());
    unit.pad = static_cast<std::uint8_t>(random());
    return unit;
}

inline message_under_test random_message(const crc_unit& unit, std::mt19937& random)
{
    message_under_test message;
    message.words.resize(random() % 4);
    std::generate(message.words.begin(), message.words.end(),
                  [&random] { return static_cast<std::uint32_t>(random()); });
    message.from_file_bytes = unit.tail != tail_rule::refused || random() % 2 == 0;
    if (unit.tail != tail_rule::refused) {
        message.last_bytes.resize(random() % 4);
        std::generate(message.last_bytes.begin(), message.last_bytes.end(),
                      [&random] { return static_cast<std::uint8_t>(random()); });
    }
    return message;
}

inline std::string described(const crc_unit& unit, const char* reversal, const message_under_test& message)
{
    return (testing::Message() << "width " << unit.generator.width << " poly " << std::hex
                               << unit.generator.poly << " reversal " << reversal << " init " << unit.init
                               << " reverse_out " << unit.reverse_out << " xor_out " << unit.xor_out
                               << " big_endian " << unit.big_endian << " words " << message.words.size()
                               << " last bytes " << message.last_bytes.size())
        .GetString();
}
