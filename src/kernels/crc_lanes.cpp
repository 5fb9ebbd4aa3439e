// The vector types live in this file and the shift sums it includes alone,
// and every function that takes or gives one is inlined, so no vector
// crosses a call and the compilers' ABI note about passing them by value
// does not apply.
#if defined(__GNUC__)
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

#include "crc_lanes.hpp"

#include "crc_join.hpp"
#include "crc_model.hpp"
#include "prepared_generator.hpp"
#include "shift_plan.hpp"

#include <array>
#include <bit>
#include <cstring>
#include <utility>

#if defined(CRCCALC_VECTOR_KERNELS)
#include <immintrin.h>
#endif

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

// The Barrett step of one of the calculator's generators, its shifts
// planned at compile time.
template <class Model>
struct planned_barrett {
    static constexpr barrett_shifts shifts = prepared_of<Model>.shifts();
    static constexpr shift_plan left_plan = plan_of_shifts(shifts.left);
    static constexpr shift_plan right_plan = plan_of_shifts(shifts.right);

    // One step, absorbing `word` into `state`, on a register or on a vector
    // of registers.
    template <class Lanes>
    [[gnu::always_inline]] constexpr void step(Lanes& state, const Lanes& word) const
    {
        const Lanes quotient = shift_sum<left_plan, true>::of(state ^ word);
        state = shift_sum<right_plan, false>::of(quotient);
    }
};

// The Barrett step of a generator known at run time: a shift and an XOR
// per set bit of its shifts.
struct shifting_barrett {
    barrett_shifts shifts;

    template <class Lanes>
    [[gnu::always_inline]] void step(Lanes& state, const Lanes& word) const
    {
        const Lanes absorbed = state ^ word;
        Lanes quotient{};
        for (std::uint32_t left = shifts.left; left != 0; left &= left - 1) {
            quotient ^= absorbed << static_cast<unsigned>(std::countr_zero(left));
        }
        Lanes next{};
        for (std::uint32_t right = shifts.right; right != 0; right &= right - 1) {
            next ^= quotient >> static_cast<unsigned>(std::countr_zero(right));
        }
        state = next;
    }
};

// The Barrett step equals the division: x^(31 - i) times x^W mod G, for a
// word of one set bit i, is x^(31 - i + W) mod G.
template <class Model, class Step>
constexpr bool barrett_agrees_with_the_division(const Step& barrett)
{
    using register_type = typename Model::register_type;
    for (unsigned bit = 0; bit < 32; ++bit) {
        register_type power = 1;
        for (unsigned exponent = 0; exponent < 31 - bit + Model::width; ++exponent) {
            power = static_cast<register_type>(crc_detail::times_x(generator_of<Model>, power));
        }
        std::uint32_t state = 0;
        barrett.step(state, std::uint32_t{1} << bit);
        if (state != crc_detail::reverse_low_bits(power, Model::width)) {
            return false;
        }
    }
    return true;
}
static_assert(barrett_agrees_with_the_division<crc8_model>(planned_barrett<crc8_model>{}));
static_assert(barrett_agrees_with_the_division<crc16_model>(planned_barrett<crc16_model>{}));
static_assert(barrett_agrees_with_the_division<crc32_model>(planned_barrett<crc32_model>{}));

// The reflected register through words one by one: the tails.
template <class Step>
std::uint32_t reflected_chain(const Step& barrett, std::uint32_t reflected_state, const char* bytes,
                              std::size_t words, const byte_feed& feed)
{
    for (std::size_t at = 0; at < words; ++at) {
        barrett.step(reflected_state, fed_words(word_at(bytes + 4 * at), feed));
    }
    return reflected_state;
}

constexpr std::size_t lane_count = 16;
// Below this a run goes word by word: on so few words, cutting the run
// into 16 pieces and joining them costs more than the lanes save.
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

// The pieces of a run, 16 lanes side by side, joined in order; with
// `Feeds`, each word fed as the layout says as it is loaded.
template <bool Feeds, class Step>
[[gnu::always_inline]] inline std::uint32_t lanes_chain(const Step& barrett, const crc_generator& generator,
                                                        std::uint32_t reflected_state, const char* bytes,
                                                        std::size_t words, const byte_feed& feed)
{
    while (words >= shortest_lanes_run) {
        const std::size_t piece = piece_words(words);
        lanes8 low{reflected_state};
        lanes8 high{};
        for (std::size_t at = 0; at < piece; at += 4) {
            std::array<lanes4, lane_count> runs;
            for (std::size_t lane = 0; lane < lane_count; ++lane) {
                std::memcpy(&runs[lane], bytes + 4 * (lane * piece + at), sizeof(lanes4));
                if constexpr (Feeds) {
                    runs[lane] = fed_words(runs[lane], feed);
                }
            }
            for (std::size_t group = 0; group < lane_count; group += 4) {
                transpose(runs[group], runs[group + 1], runs[group + 2], runs[group + 3]);
            }
            for (std::size_t word = 0; word < 4; ++word) {
                const lanes8 low_words =
                    __builtin_shufflevector(runs[word], runs[4 + word], 0, 1, 2, 3, 4, 5, 6, 7);
                const lanes8 high_words =
                    __builtin_shufflevector(runs[8 + word], runs[12 + word], 0, 1, 2, 3, 4, 5, 6, 7);
                barrett.step(low, low_words);
                barrett.step(high, high_words);
            }
        }
        const chain_shift shift{generator, piece};
        std::uint32_t joined = crc_detail::reverse_low_bits(low[0], generator.width);
        for (std::size_t lane = 1; lane < lane_count; ++lane) {
            const std::uint32_t reflected_piece = lane < 8 ? low[lane] : high[lane - 8];
            joined = shift.join(joined, crc_detail::reverse_low_bits(reflected_piece, generator.width));
        }
        reflected_state = crc_detail::reverse_low_bits(joined, generator.width);
        bytes += 4 * lane_count * piece;
        words -= lane_count * piece;
    }
    return reflected_chain(barrett, reflected_state, bytes, words, feed);
}

// The lanes of the feed's kind, each kind its own loop.
template <class Step>
[[gnu::always_inline]] inline std::uint32_t lanes_fed(const Step& barrett, const crc_generator& generator,
                                                      std::uint32_t reflected_state, const char* bytes,
                                                      std::size_t words, const byte_feed& feed)
{
    return feed.reordered || feed.reverse_bits
               ? lanes_chain<true>(barrett, generator, reflected_state, bytes, words, feed)
               : lanes_chain<false>(barrett, generator, reflected_state, bytes, words, feed);
}

template <class Step>
std::uint32_t portable_lanes(const Step& barrett, const crc_generator& generator, std::uint32_t reflected_state,
                             const char* bytes, std::size_t words, const byte_feed& feed)
{
    return lanes_fed(barrett, generator, reflected_state, bytes, words, feed);
}

template <class Step>
[[gnu::target("avx2")]] std::uint32_t avx2_lanes(const Step& barrett, const crc_generator& generator,
                                                 std::uint32_t reflected_state, const char* bytes, std::size_t words,
                                                 const byte_feed& feed)
{
    const std::uint32_t reflected = lanes_fed(barrett, generator, reflected_state, bytes, words, feed);
#if defined(CRCCALC_VECTOR_KERNELS)
    // The caller may run legacy SSE code next, which runs at half speed
    // while the upper halves of the vector registers are still in use.
    _mm256_zeroupper();
#endif
    return reflected;
}

// The lanes with the planned steps of the calculator's generators, or with
// the shifts of any other.
template <bool Avx2>
std::uint32_t lanes_of(const prepared_generator& prepared, std::uint32_t reflected_state, const char* bytes,
                       std::size_t words, const byte_feed& feed)
{
    const crc_generator& generator = prepared.generator();
    const auto run = [&](const auto& barrett) {
        return Avx2 ? avx2_lanes(barrett, generator, reflected_state, bytes, words, feed)
                    : portable_lanes(barrett, generator, reflected_state, bytes, words, feed);
    };
    if (is_builtin(generator)) {
        return with_model(generator.width, [&]<class Model>(Model) { return run(planned_barrett<Model>{}); });
    }
    return run(shifting_barrett{prepared.shifts()});
}

}  // namespace

std::uint32_t lanes_chain_portable(const prepared_generator& generator, std::uint32_t reflected_state,
                                   const char* bytes, std::size_t words, const byte_feed& feed)
{
    return lanes_of<false>(generator, reflected_state, bytes, words, feed);
}

std::uint32_t lanes_chain_avx2(const prepared_generator& generator, std::uint32_t reflected_state,
                               const char* bytes, std::size_t words, const byte_feed& feed)
{
    return lanes_of<true>(generator, reflected_state, bytes, words, feed);
}
