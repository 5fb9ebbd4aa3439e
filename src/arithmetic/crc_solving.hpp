#pragma once

// Solving for a generator from messages and the CRCs a unit printed for
// them: a sample's register is (S·x^n + M·x^W) mod G, with M the message's
// n bits in the order they enter and S the state, so G divides
// S·x^n + M·x^W + R, R the register, for every sample, and so their
// greatest common divisor, whose factors of degree W are the candidates.
// Pure functions, no I/O.

#include "crc_unit.hpp"
#include "gf2_polynomial.hpp"

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

// A sample's message as a polynomial, the first bit entering its highest
// term, and the number of its bits.
struct message_polynomial {
    gf2_polynomial polynomial;
    std::size_t bits = 0;
};

// The message of a binary sample's whole words (`bytes`, a multiple of 4)
// and its last bytes as `unit` takes them: its byte order, its reversal and
// its rule for the last bytes.
message_polynomial message_of(std::string_view bytes, std::span<const std::uint8_t> last_bytes, const crc_unit& unit);

// A guess at the parts of the configuration outside the message: the
// width, the state and the output.
struct generator_guess {
    unsigned width = 32;
    std::uint32_t state = 0;
    bool reverse_out = false;
    std::uint32_t xor_out = 0;
};

// The generators of the guess's width, their lowest term set, that give
// every message its printed value (`values`, one per message) under the
// guess; none where the common divisor has more than a few terms beyond
// the width, which only more samples would tell apart.
std::vector<crc_generator> generators_fitting(const generator_guess& guess,
                                              std::span<const message_polynomial> messages,
                                              std::span<const std::uint32_t> values);
