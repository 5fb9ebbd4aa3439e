#pragma once

// The schoolbook product of word arrays over GF(2), one loop for the
// portable word product and the processor's, each built in its own file.

#include <cstdint>
#include <span>

using words_span = std::span<const std::uint64_t>;

struct double_word {
    std::uint64_t low;
    std::uint64_t high;
};

// out[0, a.size() + b.size()) ^= a·b, word by word.
template <class WordProduct>
void add_schoolbook(words_span a, words_span b, std::uint64_t* out, WordProduct multiply)
{
    for (std::size_t i = 0; i < a.size(); ++i) {
        for (std::size_t j = 0; j < b.size(); ++j) {
            const double_word product = multiply(a[i], b[j]);
            out[i + j] ^= product.low;
            out[i + j + 1] ^= product.high;
        }
    }
}
