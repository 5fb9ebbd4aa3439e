#pragma once

// Sums of shifts of one value, computed with fewer shifts: the carry-less
// products by constants of the shift lanes.

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <tuple>
#include <utility>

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
