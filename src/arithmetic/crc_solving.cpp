#include "crc_solving.hpp"

namespace {

// A common divisor up to this many terms above the width is cut into the
// generators it may hold. Two random messages share a factor of degree d
// about once in 2^d, so that one in 65536 pairs leaves more, for which a
// third sample is needed.
constexpr unsigned largest_cofactor = 16;

// The bits of a message in the order they enter, 64 to a word, the first
// in bit 0.
class bit_stream {
public:
    // `length` bits of `bits`, bit 0 first.
    void enter(std::uint64_t bits, unsigned length)
    {
        for (unsigned bit = 0; bit < length; ++bit, ++count_) {
            if (count_ % 64 == 0) {
                words_.push_back(0);
            }
            words_.back() |= ((bits >> bit) & 1U) << (count_ % 64);
        }
    }

    message_polynomial polynomial() const { return {gf2_polynomial::of_bits_in_order(words_, count_), count_}; }

private:
    std::vector<std::uint64_t> words_;
    std::size_t count_ = 0;
};

}  // namespace

message_polynomial message_of(std::string_view bytes, std::span<const std::uint8_t> last_bytes, const crc_unit& unit)
{
    bit_stream stream;
    // A word enters bit 0 first as the chain takes it.
    const auto enter_word = [&](std::uint32_t stored) {
        stream.enter(fed_word(unit.reversal, unit.big_endian ? crc_detail::byte_swapped(stored) : stored), 32);
    };
    for (std::size_t at = 0; at + 4 <= bytes.size(); at += 4) {
        enter_word(word_at(bytes.data() + at));
    }
    // The stream takes a piece's bits from its low one up.
    const tail_pieces pieces = unit.pieces_of_tail(last_bytes);
    for (const entered_bits& piece : pieces.entered()) {
        stream.enter(crc_detail::reverse_low_bits(piece.bits, piece.count), piece.count);
    }
    return stream.polynomial();
}

namespace {

// The generators of `width` among the divisors of `divisor`.
std::vector<crc_generator> generators_dividing(const gf2_polynomial& divisor, unsigned width)
{
    std::vector<crc_generator> found;
    if (divisor.degree() <= 63) {
        for (const std::uint32_t poly : divisors_of_degree(divisor.low_word(), width, largest_cofactor)) {
            found.push_back({width, poly});
        }
    }
    return found;
}

}  // namespace

namespace {

// A polynomial that the generator divides, as its terms from x^W on (moved
// down by W) and below: x^W·top + low. The tops of a guess's polynomials
// hang on the messages, the width and the state alone.
struct split_multiple {
    gf2_polynomial top;
    gf2_polynomial low;
};

// x^W·M + S·x^n + R for a sample's message M of n bits under the guess.
split_multiple multiple_of(const generator_guess& guess, const message_polynomial& message, std::uint32_t value)
{
    const unsigned width = guess.width;
    const std::uint32_t printed = value ^ guess.xor_out;
    const std::uint32_t register_state = guess.reverse_out ? crc_detail::reverse_low_bits(printed, width) : printed;
    split_multiple multiple{message.polynomial, gf2_polynomial{register_state}};
    if (message.bits >= width) {
        multiple.top.add_shifted(gf2_polynomial{guess.state}, message.bits - width);
    } else {
        const std::uint64_t state_terms = std::uint64_t{guess.state} << message.bits;
        multiple.top.add_shifted(gf2_polynomial{state_terms >> width}, 0);
        multiple.low.add_shifted(gf2_polynomial{state_terms & ((std::uint64_t{1} << width) - 1)}, 0);
    }
    return multiple;
}

// (M1 + M2)·x^W + R1 + R2 for each sample against the first one of its length.
std::vector<split_multiple> differences_of(const generator_guess& guess, std::span<const message_polynomial> messages,
                                           std::span<const std::uint32_t> values)
{
    const auto register_of = [&](std::uint32_t value) {
        return guess.reverse_out ? crc_detail::reverse_low_bits(value, guess.width) : value;
    };
    std::vector<split_multiple> differences;
    for (std::size_t at = 1; at < messages.size(); ++at) {
        std::size_t first = 0;
        while (messages[first].bits != messages[at].bits) {
            ++first;
        }
        if (first != at) {
            differences.push_back({messages[at].polynomial + messages[first].polynomial,
                                   gf2_polynomial{register_of(values[at]) ^ register_of(values[first])}});
        }
    }
    return differences;
}

std::vector<split_multiple> multiples_of(const generator_guess& guess, std::span<const message_polynomial> messages,
                                         std::span<const std::uint32_t> values)
{
    if (guess.from_differences) {
        return differences_of(guess, messages, values);
    }
    std::vector<split_multiple> multiples;
    for (std::size_t at = 0; at < messages.size(); ++at) {
        multiples.push_back(multiple_of(guess, messages[at], values[at]));
    }
    return multiples;
}

gf2_polynomial whole(const split_multiple& multiple, unsigned width)
{
    gf2_polynomial polynomial = multiple.top.shifted(width);
    polynomial.add_shifted(multiple.low, 0);
    return polynomial;
}

}  // namespace

shared_steps steps_shared_by(const generator_guess& guess, std::span<const message_polynomial> messages,
                             std::span<const std::uint32_t> values)
{
    const std::vector<split_multiple> multiples = multiples_of(guess, messages, values);
    return multiples.size() < 2 ? shared_steps{} : shared_steps_of(multiples[0].top, multiples[1].top);
}

std::vector<crc_generator> generators_fitting(const generator_guess& guess,
                                              std::span<const message_polynomial> messages,
                                              std::span<const std::uint32_t> values, const shared_steps* shared)
{
    const unsigned width = guess.width;
    const std::vector<split_multiple> multiples = multiples_of(guess, messages, values);
    if (multiples.size() < 2) {
        return {};
    }
    gf2_polynomial divisor =
        shared != nullptr
            ? greatest_common_divisor_after(*shared, width, multiples[0].low, multiples[1].low, width)
            : greatest_common_divisor(whole(multiples[0], width), whole(multiples[1], width), width);
    for (std::size_t at = 2; at < multiples.size() && !divisor.is_zero(); ++at) {
        divisor = greatest_common_divisor(divisor, whole(multiples[at], width), width);
    }
    return generators_dividing(divisor, width);
}

std::optional<gf2_solutions> states_and_outputs(unsigned width, std::span<const affine_sample> samples,
                                                bool state_open, std::optional<std::uint32_t> xor_out)
{
    // Unknowns: the state's bits from bit 0, the XOR's from bit 32.
    constexpr unsigned xor_bits = 32;
    gf2_linear_system system;
    for (const affine_sample& each : samples) {
        const std::uint32_t right = each.value ^ each.from_zero ^ xor_out.value_or(0);
        if ((each.value >> (width - 1) >> 1U) != 0) {
            return std::nullopt;
        }
        for (unsigned bit = 0; bit < width; ++bit) {
            std::uint64_t coefficients = xor_out ? 0 : std::uint64_t{1} << (xor_bits + bit);
            for (unsigned state_bit = 0; state_open && state_bit < width; ++state_bit) {
                coefficients |= std::uint64_t{(each.state_columns.at(state_bit) >> bit) & 1U} << state_bit;
            }
            system.add(coefficients, ((right >> bit) & 1U) != 0);
        }
    }
    const std::uint64_t low = (std::uint64_t{1} << width) - 1;
    return system.solutions((state_open ? low : 0) | (xor_out ? 0 : low << xor_bits));
}
