#pragma once

// What the carry-less folding kernels take and give. Their files are built
// for instructions that not every processor has, so they include nothing
// but this and the compiler's intrinsics: no inline code of theirs can be
// shared with, and picked for, the rest of the program.
//
// The kernels work in the reflected domain of a 32-bit generator P: bit i of
// a 128-bit piece of input (its bytes in memory order, each from bit 0)
// stands for x^(127 - i), and the register is kept bit-reversed. A generator
// of width W is taken as P = G·x^(32 - W), whose reflected register holds
// G's in its low W bits. A 33-bit constant `reflected(k)` holds the
// polynomial k of degree below 33 with bit i standing for x^(32 - i).

#include <cstddef>
#include <cstdint>

// The constants that fold a 128-bit piece D bits forward: its low 64 bits
// are multiplied by reflected(x^(D + 32) mod P), its high 64 bits by
// reflected(x^(D - 32) mod P).
struct fold_pair {
    std::uint64_t low_half = 0;
    std::uint64_t high_half = 0;
};

struct fold_constants {
    fold_pair by_128;
    fold_pair by_256;
    fold_pair by_512;   // four 128-bit accumulators
    fold_pair by_1024;  // four 256-bit accumulators
    fold_pair by_2048;  // four 512-bit accumulators
    // Barrett reduction of a word: reflected(floor(x^64 / P)) and reflected(P).
    std::uint64_t quotient = 0;
    std::uint64_t generator = 0;
};

// How the four bytes of each stored word become the word the chain takes:
// byte i of it is byte (order >> 8i) & 3 of the stored word, and then, with
// reverse_bits, each byte's bits are reversed.
struct byte_feed {
    std::uint32_t order = 0x03020100U;
    bool reordered = false;
    bool reverse_bits = false;
};

// The words the chain takes for `stored`, one word or a vector of them, as
// `feed` says. Static, so that each file has a copy of its own, built for
// its own instructions.
template <class Words>
static Words fed_words(const Words& stored, const byte_feed& feed)
{
    Words word = stored;
    if (feed.reordered) {
        word = Words{};
        for (unsigned byte = 0; byte < 4; ++byte) {
            const unsigned from = (feed.order >> (8 * byte)) & 3U;
            word |= ((stored >> (8 * from)) & 0xFFU) << (8 * byte);
        }
    }
    if (feed.reverse_bits) {
        word = ((word >> 1U) & 0x55555555U) | ((word & 0x55555555U) << 1U);
        word = ((word >> 2U) & 0x33333333U) | ((word & 0x33333333U) << 2U);
        word = ((word >> 4U) & 0x0F0F0F0FU) | ((word & 0x0F0F0F0FU) << 4U);
    }
    return word;
}

// The reflected register after `words` stored words at `bytes`, fed as
// `feed` says, from `reflected_state`: on 128-bit, 256-bit and 512-bit vectors.
std::uint32_t fold_128_chain(const fold_constants& constants, std::uint32_t reflected_state,
                             const unsigned char* bytes, std::size_t words, const byte_feed& feed);
std::uint32_t fold_256_chain(const fold_constants& constants, std::uint32_t reflected_state,
                             const unsigned char* bytes, std::size_t words, const byte_feed& feed);
std::uint32_t fold_512_chain(const fold_constants& constants, std::uint32_t reflected_state,
                             const unsigned char* bytes, std::size_t words, const byte_feed& feed);
