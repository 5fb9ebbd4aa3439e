// Built for carry-less multiplication on 512-bit vectors (VPCLMULQDQ and
// AVX-512 F, BW and VL); called only where the processor has them, and so
// the 256-bit kernel too, which takes the runs too short for these vectors.

#include "crc_fold_loop.inc"

namespace {

// The zeroing forms of the broadcast and the extraction, with every lane
// kept: g++ 12 takes the undefined vector of the plain forms for a value
// used uninitialized.
constexpr __mmask16 every_word = 0xFFFF;
constexpr __mmask8 every_piece_word = 0x0F;

template <int Lane>
__m128i lane_of(__m512i vector)
{
    return _mm512_maskz_extracti32x4_epi32(every_piece_word, vector, Lane);
}

struct lanes_512 {
    using vector = __m512i;
    static constexpr std::size_t bytes = 64;

    static vector load(const unsigned char* at) { return _mm512_loadu_si512(at); }
    static vector spread(__m128i piece) { return _mm512_maskz_broadcast_i32x4(every_word, piece); }
    static vector with_state(vector piece, std::uint32_t state)
    {
        return _mm512_xor_si512(piece, _mm512_zextsi128_si512(_mm_cvtsi32_si128(static_cast<int>(state))));
    }
    // The two products and the next piece in one three-way XOR.
    static vector fold(vector piece, vector constants, vector next)
    {
        return _mm512_ternarylogic_epi64(_mm512_clmulepi64_epi128(piece, constants, 0x00),
                                         _mm512_clmulepi64_epi128(piece, constants, 0x11), next, 0x96);
    }
    static vector shuffled(vector value, vector order) { return _mm512_shuffle_epi8(value, order); }
    static vector either(vector a, vector b) { return _mm512_or_si512(a, b); }
    static vector low_nibbles(vector value) { return _mm512_and_si512(value, _mm512_set1_epi8(0x0F)); }
    static vector high_nibbles(vector value) { return low_nibbles(_mm512_srli_epi16(value, 4)); }
    static const fold_pair& by_four(const fold_constants& constants) { return constants.by_2048; }
    static const fold_pair& by_one(const fold_constants& constants) { return constants.by_512; }
    // The lanes in memory order, each folded onto the next.
    static __m128i narrowed(vector joined, const fold_constants& constants)
    {
        const __m128i by_128 = pair_of(constants.by_128);
        __m128i piece = lane_of<0>(joined);
        piece = folded(piece, by_128, lane_of<1>(joined));
        piece = folded(piece, by_128, lane_of<2>(joined));
        return folded(piece, by_128, lane_of<3>(joined));
    }
};

}  // namespace

std::uint32_t fold_512_chain(const fold_constants& constants, std::uint32_t reflected_state,
                             const unsigned char* bytes, std::size_t words, const byte_feed& feed)
{
    const std::uint32_t reflected =
        fold_chain_fed<lanes_512>(constants, reflected_state, bytes, words, feed,
                                  [&](std::uint32_t state, const unsigned char* at, std::size_t count) {
                                      return fold_256_chain(constants, state, at, count, feed);
                                  });
    // The caller may run legacy SSE code next, which runs at half speed
    // while the upper halves of the vector registers are still in use.
    _mm256_zeroupper();
    return reflected;
}
