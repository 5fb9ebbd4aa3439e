#include "crc_lanes.hpp"

#include "crc_join.hpp"
#include "crc_model.hpp"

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

// The vector types live in this file alone, every function that takes or
// gives one is inlined, so no vector crosses a call and the ABI note of GCC
// about passing them by value does not apply.
#if defined(__GNUC__)
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

namespace {

constexpr std::uint32_t reversed(std::uint32_t value, unsigned width)
{
    std::uint32_t result = 0;
    for (unsigned bit = 0; bit < width; ++bit) {
        result |= ((value >> bit) & 1U) << (width - 1 - bit);
    }
    return result;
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

// A sum of shifts of one value, x << k or x >> k for each k of a set,
// computed with fewer shifts: where many pairs of the shifts lie d apart,
// the sum of such a pair is the shift of a new base x ^ (x << d) (or >> d),
// made once. The bases and the terms are found greedily, at compile time.
struct shift_plan {
    struct base {
        std::uint8_t from = 0;  // the base it is made of
        std::uint8_t distance = 0;
    };
    struct term {
        std::uint8_t from = 0;
        std::uint8_t shift = 0;
    };
    static constexpr std::size_t most_bases = 12;
    std::array<base, most_bases> bases{};
    std::size_t base_count = 1;  // base 0 is the value itself
    // The shifts of each base that are terms of the sum, one bit each.
    std::array<std::uint64_t, most_bases> shifts{};

    constexpr std::size_t term_count() const
    {
        std::size_t count = 0;
        for (const std::uint64_t each : shifts) {
            count += static_cast<std::size_t>(std::popcount(each));
        }
        return count;
    }

    template <std::size_t Count>
    constexpr std::array<term, Count> terms() const
    {
        std::array<term, Count> list{};
        std::size_t at = 0;
        for (std::size_t from = 0; from < base_count; ++from) {
            for (unsigned shift = 0; shift < 64; ++shift) {
                if (((shifts.at(from) >> shift) & 1U) != 0) {
                    list.at(at++) = {static_cast<std::uint8_t>(from), static_cast<std::uint8_t>(shift)};
                }
            }
        }
        return list;
    }
};

// The pairs of shifts `distance` apart in `shifts`, each shift in one pair
// at most, taken from the lowest up; their lower shifts go to `lower`.
constexpr std::size_t pairs_apart(std::uint64_t shifts, unsigned distance, std::uint64_t& lower)
{
    std::size_t count = 0;
    lower = 0;
    for (unsigned shift = 0; shift + distance < 64; ++shift) {
        const std::uint64_t pair = (std::uint64_t{1} << shift) | (std::uint64_t{1} << (shift + distance));
        if ((shifts & pair) == pair) {
            shifts &= ~pair;
            lower |= std::uint64_t{1} << shift;
            ++count;
        }
    }
    return count;
}

constexpr shift_plan plan_of_shifts(std::uint64_t shifts)
{
    shift_plan plan;
    plan.shifts[0] = shifts;
    while (plan.base_count < shift_plan::most_bases) {
        std::size_t best_count = 0;
        std::size_t best_from = 0;
        unsigned best_distance = 0;
        for (std::size_t from = 0; from < plan.base_count; ++from) {
            for (unsigned distance = 1; distance < 32; ++distance) {
                std::uint64_t lower = 0;
                const std::size_t count = pairs_apart(plan.shifts.at(from), distance, lower);
                if (count > best_count) {
                    best_count = count;
                    best_from = from;
                    best_distance = distance;
                }
            }
        }
        // A new base costs a shift and an XOR, and saves one of each per pair.
        if (best_count < 2) {
            break;
        }
        std::uint64_t lower = 0;
        pairs_apart(plan.shifts.at(best_from), best_distance, lower);
        plan.shifts.at(best_from) &= ~(lower | (lower << best_distance));
        plan.bases.at(plan.base_count) = {static_cast<std::uint8_t>(best_from),
                                          static_cast<std::uint8_t>(best_distance)};
        plan.shifts.at(plan.base_count) = lower;
        ++plan.base_count;
    }
    return plan;
}

// The XOR of the terms of `plan` over `value`, shifting left or right.
template <const shift_plan& plan, bool Left>
struct shift_sum {
    template <class Lanes>
    [[gnu::always_inline]] static constexpr Lanes shifted(const Lanes& value, unsigned shift)
    {
        if constexpr (Left) {
            return value << shift;
        } else {
            return value >> shift;
        }
    }

    template <class Lanes>
    [[gnu::always_inline]] static constexpr Lanes of(const Lanes& value)
    {
        std::array<Lanes, plan.base_count> bases{};
        bases[0] = value;
        for (std::size_t at = 1; at < plan.base_count; ++at) {
            const auto& base = plan.bases[at];
            bases[at] = bases[base.from] ^ shifted(bases[base.from], base.distance);
        }
        return terms(bases, std::make_index_sequence<term_list.size()>{});
    }

    static constexpr auto term_list = plan.template terms<plan.term_count()>();

    template <class Lanes, std::size_t... Index>
    [[gnu::always_inline]] static constexpr Lanes terms(const std::array<Lanes, plan.base_count>& bases,
                                                        std::index_sequence<Index...>)
    {
        const std::array<Lanes, sizeof...(Index)> shifted_terms{
            shifted(bases[term_list[Index].from], term_list[Index].shift)...};
        return xor_tree<0, sizeof...(Index)>(shifted_terms);
    }

    template <std::size_t Begin, std::size_t End, class Lanes, std::size_t Count>
    [[gnu::always_inline]] static constexpr Lanes xor_tree(const std::array<Lanes, Count>& values)
    {
        if constexpr (End - Begin == 1) {
            return std::get<Begin>(values);
        } else {
            constexpr std::size_t middle = (Begin + End) / 2;
            return xor_tree<Begin, middle>(values) ^ xor_tree<middle, End>(values);
        }
    }
};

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
            power = crc_detail::times_x<Model>(power);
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
    using register_type = typename Model::register_type;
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
        const chain_shift<Model> shift{piece};
        auto joined = static_cast<register_type>(reversed(low[0], Model::width));
        for (std::size_t lane = 1; lane < lane_count; ++lane) {
            const std::uint32_t reflected_piece = lane < 8 ? low[lane] : high[lane - 8];
            joined = shift.join(joined, static_cast<register_type>(reversed(reflected_piece, Model::width)));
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

bool has_avx2()
{
    static const bool supported = __builtin_cpu_supports("avx2") != 0;
    return supported;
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

bool crc_of_words_avx2(unsigned width, std::uint32_t& register_state, const char* bytes, std::size_t words)
{
    if (!has_avx2()) {
        return false;
    }
    register_state = with_model(width, [&]<class Model>(Model) {
        return in_the_reflected_domain(Model::width, register_state, [&](std::uint32_t reflected) {
            return avx2_kernel<Model>(reflected, bytes, words);
        });
    });
    return true;
}

std::uint32_t crc_of_words(unsigned width, std::uint32_t register_state, const char* bytes, std::size_t words)
{
    if (crc_of_words_avx2(width, register_state, bytes, words)) {
        return register_state;
    }
    return crc_of_words_portable(width, register_state, bytes, words);
}
