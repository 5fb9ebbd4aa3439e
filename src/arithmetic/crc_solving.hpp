#pragma once

// Solving for a generator from messages and the CRCs a unit printed for
// them: a sample's register is (S·x^n + M·x^W) mod G, with M the message's
// n bits in the order they enter and S the state, so G divides
// S·x^n + M·x^W + R, R the register, for every sample, and so their
// greatest common divisor, whose factors of degree W are the candidates.
// Pure functions, no I/O.

#include "crc_unit.hpp"
#include "gf2_half_gcd.hpp"
#include "gf2_linear.hpp"
#include "gf2_polynomial.hpp"

#include <array>
#include <optional>

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

// A sample's message as a polynomial, the first bit entering its highest
// term, and the number of its bits.
struct message_polynomial {
    gf2_polynomial polynomial;
    std::size_t bits = 0;

    bool operator==(const message_polynomial&) const = default;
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
    // Solved from the differences of samples of one length, which need no
    // state or XOR.
    bool from_differences = false;
};

// The generators of the guess's width, their lowest term set, that give
// every message its printed value (`values`, one per message) under the
// guess; none where the common divisor has more than a few terms beyond
// the width, which only more samples would tell apart.
//
// Where the guess is `from_differences`, no state or final XOR is guessed:
// the XOR of two samples' values of one length cancels both, so G divides
// (M1 + M2)·x^W + R1 + R2 for their messages M and registers R (the values
// reversed back where the output is), and the greatest common divisor of
// two or more such differences (each sample against the first one of its
// length) holds it; none where fewer than two differences are there.
//
// Each divisor is of polynomials x^W·top + low whose tops hang on the
// messages, the state and (for a state other than 0) the width alone, so
// that guesses that differ in their output and final XOR, and for the
// state 0 in their width, share the first half of the Euclidean steps of
// their first pair: `shared`, where given, is steps_shared_by's of any
// guess so alike.
shared_steps steps_shared_by(const generator_guess& guess, std::span<const message_polynomial> messages,
                             std::span<const std::uint32_t> values);
std::vector<crc_generator> generators_fitting(const generator_guess& guess,
                                              std::span<const message_polynomial> messages,
                                              std::span<const std::uint32_t> values,
                                              const shared_steps* shared = nullptr);

// The state and the final XOR solved, not guessed. For one generator,
// reversal, byte order and output reversal, a sample's printed value is
// affine in the state S and the final XOR X: V = L(S) ⊕ Z ⊕ X, where Z is
// the value from state 0 without the XOR and L(S) is S·x^n mod G (n the
// message's bits) as printed. Two samples of n and m bits give
// V1 ⊕ V2 ⊕ Z1 ⊕ Z2 = S·(x^n + x^m) mod G, which names S wherever
// x^|n-m| + 1 and G share no factor (a generator with the factor x + 1
// always leaves two states, each with its final XOR, that give every
// message the same value); then X follows. Samples of one length only cancel
// each other's S and X alike, and leave one X for every S.
//
// A sample as that affine map: its value, Z, and what each bit of the state
// adds (none where the state is the sample's own, as a data file's is).
struct affine_sample {
    std::uint32_t value = 0;
    std::uint32_t from_zero = 0;
    std::array<std::uint32_t, 32> state_columns{};
};

// The states and final XORs of `width` bits that give every sample its
// value, as solutions whose bits 0 to 31 are the state and 32 to 63 the
// XOR; the state is an unknown where `state_open`, and the XOR where no
// `xor_out` is given (else it is that one). None where no state and XOR fit.
std::optional<gf2_solutions> states_and_outputs(unsigned width, std::span<const affine_sample> samples,
                                                bool state_open, std::optional<std::uint32_t> xor_out);

