// Built for carry-less multiplication on 128-bit vectors (PCLMULQDQ and
// SSSE3); called only where the processor has them.

#include "crc_fold_loop.inc"

std::uint32_t fold_128_chain(const fold_constants& constants, std::uint32_t reflected_state,
                             const unsigned char* bytes, std::size_t words, const byte_feed& feed)
{
    return fold_128(constants, reflected_state, bytes, words, feed);
}
