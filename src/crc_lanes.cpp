// The vector types live in this file and the shift sums it includes alone,
// and every function that takes or gives one is inlined, so no vector
// crosses a call and the compilers' ABI note about passing them by value
// does not apply.
#if defined(__GNUC__)
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

#include "crc_lanes.hpp"

#include "crc.hpp"
#include "crc_join.hpp"
#include "crc_model.hpp"
#include "shift_plan.hpp"

#include <array>
#include <bit>
#include <cstring>
#include <utility>

// In the reflected domain, with r the bit-reversed register and d a word as
// it is, a step absorbs the word as a = r XOR d and multiplies by x^32 mod G,
// bit i of a standing for x^(31 - i). Barrett reduction does that without a
// division loop: with mu = floor(x^(32+W) / G), the quotient's reversal q is
// the low 32 bits of a * rev33(mu), and the new register is the top bits of
// q * rev(G): in reflected order the first product is a left shift and XOR
// per set bit of rev33(mu), the second a right shift and XOR per set bit of
// rev_W(poly). A run of words is cut into 16 pieces, one per vector lane, each
// from state 0 but the first, and the pieces are joined as any pieces are.

namespace {

// The low `width` bits of `value` in reverse order.
constexpr std::uint32_t reversed(std::uint32_t value, unsigned width)
{
    return crc_detail::reverse_bits(value) >> (32 - width);
}

// floor(x^(32+W) / G), by long division: 33 bits.
constexpr std::uint64_t barrett_mu(std::uint64_t generator, unsigned width)
{
    std::uint64_t quotient = std::uint64_t{1} << 32U;
    std::uint64_t remainder = (generator ^ (std::uint64_t{1} << width)) << 32U;
    for (int k = 31; k >= 0; --k) {
        const auto shift = static_cast<unsigned>(k);
        if (((remainder >> (shift + width)) & 1U) != 0) {
            quotient |= std::uint64_t{1} << shift;
            remainder ^= generator << shift;
        }
    }
    return quotient;
}

constexpr std::uint64_t carryless_product(std::uint64_t a, std::uint64_t b)
{
    std::uint64_t product = 0;
    for (unsigned bit = 0; bit < 64; ++bit) {
        if (((b >> bit) & 1U) != 0) {
            product ^= a << bit;
        }
    }
    return product;
}

template <class Model>
struct barrett {
    static constexpr unsigned width = Model::width;
    static constexpr std::uint64_t mu = barrett_mu(Model::generator, width);
    static constexpr std::uint64_t reversed_mu()
    {
        std::uint64_t result = 0;
        for (unsigned bit = 0; bit <= 32; ++bit) {
            result |= ((mu >> bit) & 1U) << (32 - bit);
        }
        return result;
    }
    // rev33(mu) without its bit 0, which is a itself, and its bit 32, which
    // falls out of 32 bits.
    static constexpr std::uint64_t mu_reflected = reversed_mu() & 0xFFFFFFFEU;
    // The quotient is the sum of the absorbed word's left shifts by the set
    // bits of rev33(mu) below 32; the register the sum of the quotient's
    // right shifts by 31 - k for the set bits k of rev_W(poly).
    static constexpr std::uint32_t poly_reflected = reversed(Model::poly, width);
    static constexpr std::uint64_t right_shift_set = [] {
        std::uint64_t set = 0;
        for (unsigned bit = 0; bit < width; ++bit) {
            if (((poly_reflected >> bit) & 1U) != 0) {
                set |= std::uint64_t{1} << (31 - bit);
            }
        }
        return set;
    }();
    static constexpr shift_plan left_plan = plan_of_shifts((mu_reflected | 1U) & 0xFFFFFFFFU);
    static constexpr shift_plan right_plan = plan_of_shifts(right_shift_set);

    // The identity that makes mu the quotient: mu * G = x^(32+W) + a
    // remainder of degree below W.
    static_assert((mu >> 32U) == 1U);
    static_assert((((Model::generator ^ (std::uint64_t{1} << width)) << 32U) ^
                   carryless_product(mu ^ (std::uint64_t{1} << 32U), Model::generator)) >>
                      width ==
                  0);

    // One step, absorbing `word` into `state`, on a register or on a vector
    // of registers.
    template <class Lanes>
    [[gnu::always_inline]] static constexpr void step(Lanes& state, const Lanes& word)
    {
        const Lanes quotient = shift_sum<left_plan, true>::of(state ^ word);
        state = shift_sum<right_plan, false>::of(quotient);
    }
};

// The Barrett step equals the division: x^(31 - i) times x^W mod G, for a
// word of one set bit i, is x^(31 - i + W) mod G.
template <class Model>
constexpr bool barrett_agrees_with_the_division()
{
    using register_type = typename Model::register_type;
    for (unsigned bit = 0; bit < 32; ++bit) {
        register_type power = 1;
        for (unsigned exponent = 0; exponent < 31 - bit + Model::width; ++exponent) {
            power = static_cast<register_type>(crc_detail::times_x(generator_of<Model>, power));
        }
        std::uint32_t state = 0;
        barrett<Model>::step(state, std::uint32_t{1} << bit);
        if (state != reversed(power, Model::width)) {
            return false;
        }
    }
    return true;
}
static_assert(barrett_agrees_with_the_division<crc8_model>());
static_assert(barrett_agrees_with_the_division<crc16_model>());
static_assert(barrett_agrees_with_the_division<crc32_model>());

// The reflected register through words one by one: the tails.
template <class Model>
std::uint32_t reflected_chain(std::uint32_t reflected_state, const char* bytes, std::size_t words)
{
    for (std::size_t at = 0; at < words; ++at) {
        barrett<Model>::step(reflected_state, word_at(bytes + 4 * at));
    }
    return reflected_state;
}

constexpr std::size_t lane_count = 16;
// Below this a run goes word by word.
constexpr std::size_t shortest_lanes_run = lane_count * 16;

// The words of each of the 16 pieces: a multiple of 16, whose 16th part is
// odd, so that the pieces' starts do not all fall into one cache set.
std::size_t piece_words(std::size_t words)
{
    std::size_t sixteenths = words / lane_count / 16;
    if (sixteenths % 2 == 0 && sixteenths != 0) {
        --sixteenths;
    }
    return 16 * sixteenths;
}

using lanes4 = std::uint32_t __attribute__((vector_size(16)));
using lanes8 = std::uint32_t __attribute__((vector_size(32)));

// Runs of four words of four lanes, turned so that each vector holds one
// word of every lane.
[[gnu::always_inline]] inline void transpose(lanes4& m0, lanes4& m1, lanes4& m2, lanes4& m3)
{
    const lanes4 t0 = __builtin_shufflevector(m0, m1, 0, 4, 1, 5);
    const lanes4 t1 = __builtin_shufflevector(m2, m3, 0, 4, 1, 5);
    const lanes4 t2 = __builtin_shufflevector(m0, m1, 2, 6, 3, 7);
    const lanes4 t3 = __builtin_shufflevector(m2, m3, 2, 6, 3, 7);
    m0 = __builtin_shufflevector(t0, t1, 0, 1, 4, 5);
    m1 = __builtin_shufflevector(t0, t1, 2, 3, 6, 7);
    m2 = __builtin_shufflevector(t2, t3, 0, 1, 4, 5);
    m3 = __builtin_shufflevector(t2, t3, 2, 3, 6, 7);
}

// The pieces of a run, 16 lanes side by side, joined in order.
template <class Model>
[[gnu::always_inline]] inline std::uint32_t lanes_chain(std::uint32_t reflected_state, const char* bytes,
                                                        std::size_t words)
{
    while (words >= shortest_lanes_run) {
        const std::size_t piece = piece_words(words);
        lanes8 low{reflected_state};
        lanes8 high{};
        for (std::size_t at = 0; at < piece; at += 4) {
            std::array<lanes4, lane_count> runs;
            for (std::size_t lane = 0; lane < lane_count; ++lane) {
                std::memcpy(&runs[lane], bytes + 4 * (lane * piece + at), sizeof(lanes4));
            }
            for (std::size_t group = 0; group < lane_count; group += 4) {
                transpose(runs[group], runs[group + 1], runs[group + 2], runs[group + 3]);
            }
            for (std::size_t word = 0; word < 4; ++word) {
                const lanes8 low_words =
                    __builtin_shufflevector(runs[word], runs[4 + word], 0, 1, 2, 3, 4, 5, 6, 7);
                const lanes8 high_words =
                    __builtin_shufflevector(runs[8 + word], runs[12 + word], 0, 1, 2, 3, 4, 5, 6, 7);
                barrett<Model>::step(low, low_words);
                barrett<Model>::step(high, high_words);
            }
        }
        const chain_shift shift{generator_of<Model>, piece};
        std::uint32_t joined = reversed(low[0], Model::width);
        for (std::size_t lane = 1; lane < lane_count; ++lane) {
            const std::uint32_t reflected_piece = lane < 8 ? low[lane] : high[lane - 8];
            joined = shift.join(joined, reversed(reflected_piece, Model::width));
        }
        reflected_state = reversed(joined, Model::width);
        bytes += 4 * lane_count * piece;
        words -= lane_count * piece;
    }
    return reflected_chain<Model>(reflected_state, bytes, words);
}

template <class Model>
std::uint32_t portable_kernel(std::uint32_t reflected_state, const char* bytes, std::size_t words)
{
    return lanes_chain<Model>(reflected_state, bytes, words);
}

template <class Model>
[[gnu::target("avx2")]] std::uint32_t avx2_kernel(std::uint32_t reflected_state, const char* bytes,
                                                  std::size_t words)
{
    return lanes_chain<Model>(reflected_state, bytes, words);
}

template <class Kernel>
std::uint32_t in_the_reflected_domain(unsigned width, std::uint32_t register_state, const Kernel& kernel)
{
    const std::uint32_t reflected = kernel(reversed(register_state, width));
    return reversed(reflected, width);
}

// The AVX2 kernel on the chain of one of the calculator's generators.
std::uint32_t avx2_chain(unsigned width, std::uint32_t register_state, const char* bytes, std::size_t words)
{
    return with_model(width, [&]<class Model>(Model) {
        return in_the_reflected_domain(Model::width, register_state, [&](std::uint32_t reflected) {
            return avx2_kernel<Model>(reflected, bytes, words);
        });
    });
}

// Any other generator goes a word at a time through tables of byte steps,
// in the reflected domain as the lanes go: a word absorbed as a = r XOR d
// leaves the XOR of the steps of a's four bytes, each followed by the zero
// bytes after it, one table for each number of zero bytes.
std::uint32_t table_chain(const crc_generator& generator, std::uint32_t register_state, const char* bytes,
                          std::size_t words)
{
    const std::uint32_t poly_reflected = reversed(generator.poly, generator.width);
    std::array<std::array<std::uint32_t, 256>, 4> byte_steps{};
    for (std::uint32_t byte = 0; byte < 256; ++byte) {
        std::uint32_t reflected = byte;
        for (unsigned bit = 0; bit < 8; ++bit) {
            reflected = (reflected & 1U) != 0 ? (reflected >> 1U) ^ poly_reflected : reflected >> 1U;
        }
        byte_steps[0].at(byte) = reflected;
    }
    for (std::size_t zeros = 1; zeros < byte_steps.size(); ++zeros) {
        for (std::uint32_t byte = 0; byte < 256; ++byte) {
            const std::uint32_t before = byte_steps.at(zeros - 1).at(byte);
            byte_steps.at(zeros).at(byte) = (before >> 8U) ^ byte_steps[0].at(before & 0xFFU);
        }
    }
    std::uint32_t reflected = reversed(register_state, generator.width);
    for (std::size_t at = 0; at < words; ++at) {
        const std::uint32_t absorbed = reflected ^ word_at(bytes + 4 * at);
        reflected = byte_steps[3][absorbed & 0xFFU] ^ byte_steps[2][(absorbed >> 8U) & 0xFFU] ^
                    byte_steps[1][(absorbed >> 16U) & 0xFFU] ^ byte_steps[0][absorbed >> 24U];
    }
    return reversed(reflected, generator.width);
}

}  // namespace

std::uint32_t crc_of_words_portable(unsigned width, std::uint32_t register_state, const char* bytes,
                                    std::size_t words)
{
    return with_model(width, [&]<class Model>(Model) {
        return in_the_reflected_domain(Model::width, register_state, [&](std::uint32_t reflected) {
            return portable_kernel<Model>(reflected, bytes, words);
        });
    });
}

// A build configured with CRCCALC_PORTABLE_KERNEL runs the portable kernel
// alone, for measuring it in whole programs.
bool avx2_kernel_built()
{
#ifdef CRCCALC_PORTABLE_KERNEL
    return false;
#else
    return true;
#endif
}

lanes_kernel active_lanes_kernel()
{
    static const lanes_kernel active =
        avx2_kernel_built() && __builtin_cpu_supports("avx2") != 0 ? lanes_kernel::avx2 : lanes_kernel::portable;
    return active;
}

bool crc_of_words_avx2(unsigned width, std::uint32_t& register_state, const char* bytes, std::size_t words)
{
    if (active_lanes_kernel() != lanes_kernel::avx2) {
        return false;
    }
    register_state = avx2_chain(width, register_state, bytes, words);
    return true;
}

std::uint32_t crc_of_words(const crc_generator& generator, std::uint32_t register_state, const char* bytes,
                           std::size_t words)
{
    if (!is_builtin(generator)) {
        return table_chain(generator, register_state, bytes, words);
    }
    switch (active_lanes_kernel()) {
    case lanes_kernel::avx2:
        return avx2_chain(generator.width, register_state, bytes, words);
    case lanes_kernel::portable:
        break;
    }
    return crc_of_words_portable(generator.width, register_state, bytes, words);
}
