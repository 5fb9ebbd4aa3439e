#pragma once

#include "crc_join.hpp"
#include "crc_model.hpp"
#include "word_bits.hpp"

#include <array>
#include <bit>
#include <charconv>
#include <cstdint>
#include <ostream>
#include <span>
#include <string_view>

// The CRC step of every width and the chain of steps. Pure functions, no I/O
// but the trace a traced step writes.

// The order in which a word's bits enter the division: from bit 0 upward,
// the order of every chain, or from bit 31 down.
enum class input_order : std::uint8_t { from_bit_0, from_bit_31 };

// One CRC step: the remainder of the long division of `input_word`, with the
// bit-reversed register state XORed into its low W bits and extended by W zero
// bits, by the generator. With the word divided from bit 0 upward a step is
// the standard CRC of the width (refin true, refout false, xorout 0, init =
// register_state) over the word's four bytes, least significant first. Steps
// chain: state = crc_step<crc16_model>(state, word) continues the same
// running CRC. The traced step also writes the trace line
// "i=%d input=%x CRC=%x\n" of every pass of its division to `trace`,
// whatever the width.
template <class Model>
typename Model::register_type crc_step(typename Model::register_type register_state, std::uint32_t input_word,
                                       input_order order = input_order::from_bit_0);
template <class Model>
typename Model::register_type crc_step_traced(typename Model::register_type register_state,
                                              std::uint32_t input_word, std::ostream& trace,
                                              input_order order = input_order::from_bit_0);

// A step of a generator chosen at run time, of any width from 1 to 32; with
// `trace`, the trace lines of its division, as above.
std::uint32_t generator_step(const crc_generator& generator, std::uint32_t register_state, std::uint32_t input_word,
                             std::ostream* trace = nullptr);

// The register after `count` bits of `bits`, its top one first, entered the
// register one by one: a byte-wide model's last bytes.
constexpr std::uint32_t shift_in_bits(const crc_generator& generator, std::uint32_t register_state,
                                      std::uint32_t bits, unsigned count);

// Polynomials over GF(2) are held one bit per coefficient, bit k standing for
// x^k; adding and subtracting are both XOR. A step divides the 32-bit dividend,
// extended by W zero bits, by the generator and keeps the remainder. The
// division works on one 64-bit value that holds the dividend above the W-bit
// remainder register, so one XOR of the generator, its top term on dividend
// bit n, subtracts it from both halves at once.
//
// A pass finds several quotient bits at once where the generator allows it:
// when the k - 1 terms just below its top one are zero, subtracting the
// generator for one quotient bit cannot change the next k - 1 bits under test,
// so the top k bits of the dividend are the next k quotient bits as they
// stand. The CRC-8 trace shows every single pass, so a traced division finds
// one bit per pass.

namespace crc_detail {

// The largest k that the generator's zero terms below its top one allow,
// rounded down to a power of two so that the passes tile the 32-bit word.
template <class Model>
constexpr unsigned quotient_bits_at_once()
{
    unsigned zero_terms = 0;
    while (zero_terms + 1 < Model::width &&
           ((Model::generator >> (Model::width - 1 - zero_terms)) & 1U) == 0) {
        ++zero_terms;
    }
    return std::bit_floor(zero_terms + 1);
}

// The generator's terms split into parts whose terms lie at least `bits`
// apart, so that an ordinary product of a quotient of at most `bits` bits with
// a part has no carries: it is the carry-less one. Taking the terms from the
// lowest up, each joins the first part it fits; unused parts stay zero.
template <class Model, unsigned bits>
constexpr std::array<std::uint64_t, bits> generator_parts()
{
    std::array<std::uint64_t, bits> parts{};
    std::array<int, bits> highest_term{};
    highest_term.fill(-static_cast<int>(bits));
    for (unsigned exponent = 0; exponent <= Model::width; ++exponent) {
        if (((Model::generator >> exponent) & 1U) == 0) {
            continue;
        }
        std::size_t part = 0;
        while (highest_term.at(part) + static_cast<int>(bits) > static_cast<int>(exponent)) {
            ++part;
        }
        parts.at(part) |= std::uint64_t{1} << exponent;
        highest_term.at(part) = static_cast<int>(exponent);
    }
    return parts;
}

// The carry-less product of a quotient of at most `bits` bits and the
// generator, shifted left by `shift`.
template <class Model, unsigned bits>
constexpr std::uint64_t times_generator(std::uint64_t quotient, unsigned shift, std::uint64_t generator)
{
    if constexpr (bits == 1) {
        return quotient * (generator << shift);
    } else {
        constexpr auto parts = generator_parts<Model, bits>();
        std::uint64_t product = 0;
        for (const std::uint64_t part : parts) {
            product ^= quotient * (part << shift);
        }
        return product;
    }
}

struct no_trace {
    static constexpr bool watches_passes = false;
    void operator()(int /*bit_counter*/, std::uint32_t /*dividend*/, std::uint64_t /*remainder*/) const {}
};

struct line_builder {
    std::array<char, 64> text{};
    std::size_t length = 0;

    void append(std::string_view part)
    {
        for (const char c : part) {
            text.at(length++) = c;
        }
    }

    template <class Number>
    void append_number(Number number, int radix)
    {
        const auto result = std::to_chars(text.data() + length, text.data() + text.size(), number, radix);
        length = static_cast<std::size_t>(result.ptr - text.data());
    }
};

// Writes "i=%d input=%x CRC=%x\n" for one pass of the CRC-8 division.
class trace_lines {
public:
    static constexpr bool watches_passes = true;

    explicit trace_lines(std::ostream& out) : out_(out) {}

    void operator()(int bit_counter, std::uint32_t dividend, std::uint64_t remainder) const
    {
        line_builder line;
        line.append("i=");
        line.append_number(bit_counter, 10);
        line.append(" input=");
        line.append_number(dividend, 16);
        line.append(" CRC=");
        line.append_number(remainder, 16);
        line.append("\n");
        out_.write(line.text.data(), static_cast<std::streamsize>(line.length));
    }

private:
    std::ostream& out_;
};

// Inlined by force into the step, where the compiler's own choice varied
// from build to build.
template <class Model, class Trace>
[[gnu::always_inline]] inline typename Model::register_type divide(std::uint32_t dividend, const Trace& trace,
                                                                   std::uint64_t generator, unsigned width)
{
    constexpr int bits = [] {
        if constexpr (Trace::watches_passes || !Model::fixed_generator) {
            return 1;
        } else {
            return static_cast<int>(quotient_bits_at_once<Model>());
        }
    }();
    const std::uint64_t remainder_mask = (std::uint64_t{1} << width) - 1;

    std::uint64_t value = std::uint64_t{dividend} << width;
    // A pass finds the quotient bits of dividend bits `low` to `low + bits - 1`;
    // all dividend bits above them are zero by then.
    for (int low = 32 - bits; low >= 0; low -= bits) {
        if constexpr (Trace::watches_passes) {
            if ((value >> width) == 0) {
                break;
            }
        }
        const auto shift = static_cast<unsigned>(low);
        value ^= times_generator<Model, bits>(value >> (shift + width), shift, generator);
        trace(low - 1, static_cast<std::uint32_t>(value >> width), value & remainder_mask);
    }
    return static_cast<typename Model::register_type>(value & remainder_mask);
}

// The state enters bit-reversed into the low W bits of the word. With the
// word taken from bit 0 up, the word's reversal turns it back, into the dividend's top W
// bits, which makes it the initial register of the equivalent shift register;
// reversing only the word keeps that reversal out of the chain of steps.
template <class Model, class Trace>
[[gnu::always_inline]] inline typename Model::register_type
step_with(typename Model::register_type register_state, std::uint32_t input_word, input_order order,
          const Trace& trace, std::uint64_t generator, unsigned width)
{
    const unsigned unused_bits = 32U - width;
    const std::uint32_t dividend =
        order == input_order::from_bit_0
            ? reverse_bits(input_word) ^ (std::uint32_t{register_state} << unused_bits)
            : input_word ^ (reverse_bits(register_state) >> unused_bits);
    return divide<Model>(dividend, trace, generator, width);
}

}  // namespace crc_detail

template <class Model>
typename Model::register_type crc_step(typename Model::register_type register_state, std::uint32_t input_word,
                                       input_order order)
{
    return crc_detail::step_with<Model>(register_state, input_word, order, crc_detail::no_trace{},
                                        Model::generator, Model::width);
}

template <class Model>
typename Model::register_type crc_step_traced(typename Model::register_type register_state,
                                              std::uint32_t input_word, std::ostream& trace,
                                              input_order order)
{
    return crc_detail::step_with<Model>(register_state, input_word, order, crc_detail::trace_lines{trace},
                                        Model::generator, Model::width);
}

inline std::uint32_t generator_step(const crc_generator& generator, std::uint32_t register_state,
                                    std::uint32_t input_word, std::ostream* trace)
{
    if (is_builtin(generator)) {
        return with_model(generator.width, [&]<class Model>(Model) -> std::uint32_t {
            const auto state = static_cast<typename Model::register_type>(register_state);
            return trace != nullptr ? crc_step_traced<Model>(state, input_word, *trace)
                                    : crc_step<Model>(state, input_word);
        });
    }
    const std::uint64_t polynomial = generator.polynomial();
    if (trace != nullptr) {
        return crc_detail::step_with<any_generator_model>(register_state, input_word, input_order::from_bit_0,
                                                          crc_detail::trace_lines{*trace}, polynomial,
                                                          generator.width);
    }
    return crc_detail::step_with<any_generator_model>(register_state, input_word, input_order::from_bit_0,
                                                      crc_detail::no_trace{}, polynomial, generator.width);
}

constexpr std::uint32_t shift_in_bits(const crc_generator& generator, std::uint32_t register_state,
                                      std::uint32_t bits, unsigned count)
{
    while (count-- != 0) {
        const std::uint32_t bit = (bits >> count) & 1U;
        register_state = crc_detail::times_x(generator, register_state ^ (bit << (generator.width - 1)));
    }
    return register_state;
}

// The register after `count` copies of one word, `fed_word` as the chain
// takes it (bit 0 first), from `register_state`: a run of erased flash costs
// about log2(count) multiplications instead of `count` steps. With C(k) the
// register after k copies from state 0 and F(k) = x^(32k) mod G,
// C(2k) = F(k)·C(k) ⊕ C(k) and F(2k) = F(k)², and one more copy is one step;
// the run is then joined to the state before it as any piece is.
inline std::uint32_t chain_of_repeated_word(const crc_generator& generator, std::uint32_t register_state,
                                            std::uint32_t fed_word, std::uint64_t count)
{
    const std::uint32_t x_to_32 = crc_detail::x_to_32_times(generator, 1);
    std::uint32_t copies = 0;
    std::uint32_t factor = 1;
    for (unsigned bit = 64; bit-- > 0;) {
        copies = crc_detail::multiply(generator, factor, copies) ^ copies;
        factor = crc_detail::multiply(generator, factor, factor);
        if (((count >> bit) & 1U) != 0) {
            copies = shift_in_bits(generator, copies, crc_detail::reverse_bits(fed_word), 32);
            factor = crc_detail::multiply(generator, factor, x_to_32);
        }
    }
    return crc_detail::multiply(generator, factor, register_state) ^ copies;
}
