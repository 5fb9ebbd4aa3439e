/*
 * Multiplies word arrays over GF(2) by cutting the longer factor into pieces as long as the
 * shorter, splitting each piece by Karatsuba and finishing with a schoolbook loop. The word
 * multiply is chosen once per product and passed down the recursion as a function pointer. The
 * inner routines XOR into their output, so a buffer must start at zero to hold just the product.
 */
#include "gf2_product.hpp"

#include <algorithm>

#include "gf2_schoolbook.hpp"

#ifdef CRCCALC_CARRY_LESS_INSTRUCTION
#include "gf2_product_pclmul.hpp"
#endif

namespace {

// Below this many words a side, the schoolbook product is faster than
// Karatsuba's split.
constexpr std::size_t schoolbook_words = 16;

// Adds a shifted by each set bit of b, with take all ones or all zeros in place of a branch: 3
// times 3 is 3 ^ 6 = 5. Bit 0 has no high part, and a shift by 64 would be undefined.
double_word portable_word_product(std::uint64_t a, std::uint64_t b)
{
    double_word product{0, 0};
    for (unsigned bit = 0; bit < 64; ++bit) {
        const std::uint64_t take = 0 - ((b >> bit) & 1U);
        product.low ^= (a << bit) & take;
        product.high ^= bit == 0 ? 0 : (a >> (64 - bit)) & take;
    }
    return product;
}

void add_portable_schoolbook(words_span a, words_span b, std::uint64_t* out)
{
    add_schoolbook(a, b, out, portable_word_product);
}

using schoolbook = void (*)(words_span, words_span, std::uint64_t*);

// out[0, 2n) ^= a·b for a and b of n words each: with a = a0 + a1·X,
// b = b0 + b1·X (X = x^(64h)), a·b = a0b0 + (a0b0 + a1b1 + (a0 + a1)(b0 + b1))·X + a1b1·X².
void add_karatsuba(words_span a, words_span b, std::uint64_t* out, schoolbook base)
{
    const std::size_t n = a.size();
    if (n <= schoolbook_words) {
        base(a, b, out);
        return;
    }
    // The low half gets the odd word, so 17 words split into 9 and 8, and the high product is
    // never longer than the low one.
    const std::size_t h = (n + 1) / 2;
    const std::size_t rest = n - h;
    std::vector<std::uint64_t> low(2 * h, 0);
    std::vector<std::uint64_t> high(2 * rest, 0);
    add_karatsuba(a.first(h), b.first(h), low.data(), base);
    add_karatsuba(a.subspan(h), b.subspan(h), high.data(), base);
    std::vector<std::uint64_t> a_sum(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(h));
    std::vector<std::uint64_t> b_sum(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(h));
    // When the halves differ in length, the top word of each sum stays that of the low half, as if
    // the high half had a zero there.
    for (std::size_t at = 0; at < rest; ++at) {
        a_sum[at] ^= a[h + at];
        b_sum[at] ^= b[h + at];
    }
    std::vector<std::uint64_t> middle(2 * h, 0);
    add_karatsuba(a_sum, b_sum, middle.data(), base);
    for (std::size_t at = 0; at < 2 * h; ++at) {
        // Removing both outer products leaves the cross terms a0b1 + a1b0, which overlap the two
        // outer products in out.
        middle[at] ^= low[at] ^ (at < high.size() ? high[at] : 0);
        out[at] ^= low[at];
        out[h + at] ^= middle[at];
    }
    for (std::size_t at = 0; at < high.size(); ++at) {
        out[2 * h + at] ^= high[at];
    }
}

}  // namespace

word_product fastest_word_product()
{
#ifdef CRCCALC_CARRY_LESS_INSTRUCTION
    if (__builtin_cpu_supports("pclmul") != 0) {
        return word_product::processor;
    }
#endif
    return word_product::portable;
}

std::vector<std::uint64_t> carry_less_product(words_span a, words_span b, word_product words)
{
    if (a.size() < b.size()) {
        std::swap(a, b);
    }
    std::vector<std::uint64_t> product(a.size() + b.size(), 0);
    schoolbook base = add_portable_schoolbook;
#ifdef CRCCALC_CARRY_LESS_INSTRUCTION
    if (words == word_product::processor) {
        base = add_processor_schoolbook;
    }
#else
    static_cast<void>(words);
#endif
    // This also settles an empty factor, with which the loop below would never advance.
    if (b.size() <= schoolbook_words) {
        base(a, b, product.data());
        return product;
    }
    // The longer one in pieces of the shorter's length, each a balanced
    // product; the last piece filled up with zeros.
    std::vector<std::uint64_t> piece(b.size(), 0);
    for (std::size_t at = 0; at < a.size(); at += b.size()) {
        const std::size_t count = std::min(b.size(), a.size() - at);
        std::fill(piece.begin(), piece.end(), 0);
        std::copy_n(a.begin() + static_cast<std::ptrdiff_t>(at), count, piece.begin());
        std::vector<std::uint64_t> part(2 * b.size(), 0);
        add_karatsuba(piece, b, part.data(), base);
        // The bound drops only zeros made by the padding: for 40 by 17 words the last piece holds
        // 6 words, whose product fills 23, ending at 34 + 23 = 57.
        for (std::size_t word = 0; word < part.size() && at + word < product.size(); ++word) {
            product[at + word] ^= part[word];
        }
    }
    return product;
}
