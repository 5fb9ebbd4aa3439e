/*
 * Does arithmetic on GF(2) polynomials held as 64-bit words, lowest first, where adding is XOR and
 * dividing cancels leading terms one after another. The top word is kept nonzero and the zero
 * polynomial is an empty vector; degree and comparison rest on this, so code that writes words_
 * directly trims afterwards unless it knows the top word is set. Multiplying by a power of x, long
 * division and Euclid's loop go through add_shifted, while full products go to carry_less_product.
 * The divisor search at the end works on plain 64-bit words instead.
 */
#include "gf2_polynomial.hpp"

#include "gf2_product.hpp"

#include <algorithm>
#include <bit>
#include <utility>

namespace {

// Swaps single bits, then pairs, nibbles, bytes and larger halves, so that bit i ends at bit 63 -
// i: the value 1 becomes 2, 8, 0x80, 0x8000, 0x80000000 and finally 2^63.
std::uint64_t reversed_bits(std::uint64_t value)
{
    value = ((value >> 1U) & 0x5555555555555555U) | ((value & 0x5555555555555555U) << 1U);
    value = ((value >> 2U) & 0x3333333333333333U) | ((value & 0x3333333333333333U) << 2U);
    value = ((value >> 4U) & 0x0F0F0F0F0F0F0F0FU) | ((value & 0x0F0F0F0F0F0F0F0FU) << 4U);
    value = ((value >> 8U) & 0x00FF00FF00FF00FFU) | ((value & 0x00FF00FF00FF00FFU) << 8U);
    value = ((value >> 16U) & 0x0000FFFF0000FFFFU) | ((value & 0x0000FFFF0000FFFFU) << 16U);
    return (value >> 32U) | (value << 32U);
}

}  // namespace

gf2_polynomial::gf2_polynomial(std::uint64_t low_terms)
{
    // A stored zero word would compare unequal to the empty vector that stands for zero elsewhere.
    if (low_terms != 0) {
        words_.push_back(low_terms);
    }
}

long gf2_polynomial::degree() const
{
    if (words_.empty()) {
        return -1;
    }
    // The top word is nonzero, so its leading zeros locate the leading term: the words {0, 1} give
    // 64 + 63 - 63 = 64.
    return static_cast<long>(64 * (words_.size() - 1)) + 63 - std::countl_zero(words_.back());
}

gf2_polynomial gf2_polynomial::of_bits_in_order(const std::vector<std::uint64_t>& stream, std::size_t count)
{
    // Reversed word by word and bit by bit, then moved down by the unused
    // bits of the last word.
    const std::size_t words = (count + 63) / 64;
    gf2_polynomial reversed;
    // The spare zero word on top gives the shift below something to read at words_[at + 1] for the
    // last word. With count 3 and only stream bit 0 set, the reversal yields x^63, and the 61
    // unused bits bring it down to x^2.
    reversed.words_.resize(words + 1, 0);
    for (std::size_t at = 0; at < words; ++at) {
        // Words beyond the end of the stream count as zeros.
        std::uint64_t word = at < stream.size() ? stream[at] : 0;
        if (at == words - 1 && count % 64 != 0) {
            word &= (std::uint64_t{1} << (count % 64)) - 1;
        }
        reversed.words_[words - 1 - at] = reversed_bits(word);
    }
    const auto unused = static_cast<unsigned>(64 * words - count);
    // A shift by 64 - 0 would be undefined, so full words skip this. Going upwards, each word
    // reads its upper neighbour before that one is changed.
    if (unused != 0) {
        for (std::size_t at = 0; at < words; ++at) {
            reversed.words_[at] = (reversed.words_[at] >> unused) | (reversed.words_[at + 1] << (64 - unused));
        }
    }
    reversed.trim();
    return reversed;
}

gf2_polynomial gf2_polynomial::of_terms(std::vector<std::uint64_t> words)
{
    gf2_polynomial polynomial;
    polynomial.words_ = std::move(words);
    polynomial.trim();
    return polynomial;
}

void gf2_polynomial::add_shifted(const gf2_polynomial& other, std::size_t shift)
{
    if (other.words_.empty()) {
        return;
    }
    const std::size_t word_shift = shift / 64;
    const auto bit_shift = static_cast<unsigned>(shift % 64);
    // The word above the shifted top receives the bits pushed over the last word boundary.
    words_.resize(std::max(words_.size(), other.words_.size() + word_shift + 1), 0);
    // Whole-word shifts are kept apart because the other branch would shift right by 64, which is
    // undefined.
    if (bit_shift == 0) {
        for (std::size_t at = 0; at < other.words_.size(); ++at) {
            words_[at + word_shift] ^= other.words_[at];
        }
    } else {
        for (std::size_t at = 0; at < other.words_.size(); ++at) {
            words_[at + word_shift] ^= other.words_[at] << bit_shift;
            words_[at + word_shift + 1] ^= other.words_[at] >> (64 - bit_shift);
        }
    }
    // Equal leading terms cancel here and the degree drops, which is what the division loops count
    // on to end.
    trim();
}

gf2_polynomial gf2_polynomial::shifted(std::size_t shift) const
{
    gf2_polynomial result;
    result.add_shifted(*this, shift);
    return result;
}

gf2_polynomial gf2_polynomial::divided_by_x_to(std::size_t shift) const
{
    const std::size_t word_shift = shift / 64;
    const auto bit_shift = static_cast<unsigned>(shift % 64);
    gf2_polynomial result;
    // Every term lies below x^shift, so the quotient is zero; this also keeps the iterator below
    // within the vector.
    if (word_shift >= words_.size()) {
        return result;
    }
    result.words_.assign(words_.begin() + static_cast<std::ptrdiff_t>(word_shift), words_.end());
    if (bit_shift != 0) {
        for (std::size_t at = 0; at < result.words_.size(); ++at) {
            const std::uint64_t next = at + 1 < result.words_.size() ? result.words_[at + 1] : 0;
            result.words_[at] = (result.words_[at] >> bit_shift) | (next << (64 - bit_shift));
        }
    }
    result.trim();
    return result;
}

std::pair<gf2_polynomial, gf2_polynomial> gf2_polynomial::divided_by(const gf2_polynomial& divisor) const
{
    gf2_polynomial quotient;
    gf2_polynomial remainder = *this;
    const long divisor_degree = divisor.degree();
    // Each round cancels the leading term, so shift falls strictly and the quotient gets a new bit
    // each time. For x^3 + 1 by x + 1 the shifts are 2, 1 and 0, giving x^2 + x + 1 and remainder
    // zero, whose degree -1 ends the loop.
    for (long lead = remainder.degree(); lead >= divisor_degree; lead = remainder.degree()) {
        const auto shift = static_cast<std::size_t>(lead - divisor_degree);
        // The first round has the largest shift and sets the final size; its bit lies in the top
        // word, so the quotient needs no trim.
        quotient.words_.resize(std::max(quotient.words_.size(), shift / 64 + 1), 0);
        quotient.words_[shift / 64] |= std::uint64_t{1} << (shift % 64);
        remainder.add_shifted(divisor, shift);
    }
    return {quotient, remainder};
}

gf2_polynomial operator*(const gf2_polynomial& a, const gf2_polynomial& b)
{
    gf2_polynomial product;
    if (!a.is_zero() && !b.is_zero()) {
        product.words_ = carry_less_product(a.words_, b.words_);
        // The product has as many words as both factors together, and its top one is zero when the
        // degrees are small.
        product.trim();
    }
    return product;
}

void gf2_polynomial::trim()
{
    while (!words_.empty() && words_.back() == 0) {
        words_.pop_back();
    }
}

gf2_polynomial euclid_greatest_common_divisor(gf2_polynomial a, gf2_polynomial b, long lowest_degree)
{
    if (a.degree() < b.degree()) {
        std::swap(a, b);
    }
    while (!b.is_zero()) {
        // A common divisor divides b, so its degree cannot exceed b's, and the answer is already
        // known to be too small.
        if (b.degree() < lowest_degree) {
            return {};
        }
        // a mod b, one leading term at a time.
        for (long lead = a.degree(); lead >= b.degree(); lead = a.degree()) {
            a.add_shifted(b, static_cast<std::size_t>(lead - b.degree()));
        }
        // The old divisor becomes a and the remainder b, so a again has the higher degree.
        std::swap(a, b);
    }
    return a;
}

namespace {

// The remainder of `dividend` by `divisor`, both below x^64.
std::uint64_t remainder_of(std::uint64_t dividend, std::uint64_t divisor)
{
    // The divisor must not be zero: its degree would come out as -1 and serve as a shift offset.
    const int divisor_degree = 63 - std::countl_zero(divisor);
    for (int lead = 63 - std::countl_zero(dividend); dividend != 0 && lead >= divisor_degree;
         lead = 63 - std::countl_zero(dividend)) {
        dividend ^= divisor << static_cast<unsigned>(lead - divisor_degree);
    }
    return dividend;
}

// The quotient of an exact division, both below x^64.
std::uint64_t quotient_of(std::uint64_t dividend, std::uint64_t divisor)
{
    // Same cancelling as in remainder_of, but keeping the shifts; a remainder would be dropped
    // unnoticed, so the caller tests for one first.
    const int divisor_degree = 63 - std::countl_zero(divisor);
    std::uint64_t quotient = 0;
    for (int lead = 63 - std::countl_zero(dividend); dividend != 0 && lead >= divisor_degree;
         lead = 63 - std::countl_zero(dividend)) {
        const auto shift = static_cast<unsigned>(lead - divisor_degree);
        quotient |= std::uint64_t{1} << shift;
        dividend ^= divisor << shift;
    }
    return quotient;
}

}  // namespace

// Tries each possible cofactor and keeps the quotient, at a cost of 2^cofactor_degree trials. For
// x^3 + 1 and degree 2 the cofactors are x and x + 1; only the second divides, and the quotient
// x^2 + x + 1 is returned as 3, its x^2 left implicit. The 32-bit results hold all the lower terms
// for degrees up to 32.
std::vector<std::uint32_t> divisors_of_degree(std::uint64_t polynomial, unsigned degree, unsigned largest_cofactor)
{
    std::vector<std::uint32_t> divisors;
    const int polynomial_degree = polynomial == 0 ? -1 : 63 - std::countl_zero(polynomial);
    const int cofactor_degree = polynomial_degree - static_cast<int>(degree);
    if (polynomial == 0 || cofactor_degree < 0 || cofactor_degree > static_cast<int>(largest_cofactor)) {
        return divisors;
    }
    // Every cofactor of the degree: its top term set, the others any.
    const std::uint64_t top = std::uint64_t{1} << static_cast<unsigned>(cofactor_degree);
    for (std::uint64_t cofactor = top; cofactor < 2 * top; ++cofactor) {
        if (remainder_of(polynomial, cofactor) != 0) {
            continue;
        }
        const std::uint64_t divisor = quotient_of(polynomial, cofactor);
        const auto low_terms = static_cast<std::uint32_t>(divisor & ((std::uint64_t{1} << degree) - 1));
        if ((divisor & 1U) != 0 && std::ranges::find(divisors, low_terms) == divisors.end()) {
            divisors.push_back(low_terms);
        }
    }
    return divisors;
}
