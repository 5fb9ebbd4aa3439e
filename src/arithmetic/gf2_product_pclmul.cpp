/*
 * Supplies the shared schoolbook loop with a word product made by a single instruction.
 */
#include "gf2_product_pclmul.hpp"

#include <wmmintrin.h>

void add_processor_schoolbook(words_span a, words_span b, std::uint64_t* out)
{
    add_schoolbook(a, b, out, [](std::uint64_t x, std::uint64_t y) {
        const __m128i product = _mm_clmulepi64_si128(_mm_cvtsi64_si128(static_cast<long long>(x)),
                                                     _mm_cvtsi64_si128(static_cast<long long>(y)), 0);
        // The 64-bit extraction reads only the lower half, so unpackhi first moves the upper one
        // down.
        return double_word{static_cast<std::uint64_t>(_mm_cvtsi128_si64(product)),
                           static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(product, product)))};
    });
}
