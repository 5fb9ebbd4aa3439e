// Built for carry-less multiplication on 256-bit vectors (VPCLMULQDQ and
// AVX2); called only where the processor has them.

#include "crc_fold_loop.inc"

namespace {

struct lanes_256 {
    using vector = __m256i;
    static constexpr std::size_t bytes = 32;

    static vector load(const unsigned char* at) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)); }
    static vector spread(__m128i piece) { return _mm256_broadcastsi128_si256(piece); }
    static vector with_state(vector piece, std::uint32_t state)
    {
        return _mm256_xor_si256(piece, _mm256_setr_epi32(static_cast<int>(state), 0, 0, 0, 0, 0, 0, 0));
    }
    static vector fold(vector piece, vector constants, vector next)
    {
        return _mm256_xor_si256(_mm256_xor_si256(_mm256_clmulepi64_epi128(piece, constants, 0x00),
                                                 _mm256_clmulepi64_epi128(piece, constants, 0x11)),
                                next);
    }
    static vector shuffled(vector value, vector order) { return _mm256_shuffle_epi8(value, order); }
    static vector either(vector a, vector b) { return _mm256_or_si256(a, b); }
    static vector low_nibbles(vector value) { return _mm256_and_si256(value, _mm256_set1_epi8(0x0F)); }
    static vector high_nibbles(vector value) { return low_nibbles(_mm256_srli_epi16(value, 4)); }
    static const fold_pair& by_four(const fold_constants& constants) { return constants.by_1024; }
    static const fold_pair& by_one(const fold_constants& constants) { return constants.by_256; }
    // The low lane's piece comes first: it is folded onto the high one's.
    static __m128i narrowed(vector joined, const fold_constants& constants)
    {
        return folded(_mm256_castsi256_si128(joined), pair_of(constants.by_128), _mm256_extracti128_si256(joined, 1));
    }
};

}  // namespace

std::uint32_t fold_256_chain(const fold_constants& constants, std::uint32_t reflected_state,
                             const unsigned char* bytes, std::size_t words, const byte_feed& feed)
{
    const std::uint32_t reflected =
        fold_chain_fed<lanes_256>(constants, reflected_state, bytes, words, feed,
                                  [&](std::uint32_t state, const unsigned char* at, std::size_t count) {
                                      return fold_128(constants, state, at, count, feed);
                                  });
    // The caller may run legacy SSE code next, which runs at half speed
    // while the upper halves of the vector registers are still in use.
    _mm256_zeroupper();
    return reflected;
}
