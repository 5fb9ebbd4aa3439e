#include "gf2_linear.hpp"

#include <bit>

void gf2_linear_system::add(std::uint64_t coefficients, bool right_side)
{
    // Each unknown already a row's lowest is taken out, lowest first, so
    // that what is left has a lowest unknown of its own or none.
    while (coefficients != 0) {
        const auto lowest = static_cast<unsigned>(std::countr_zero(coefficients));
        const std::uint64_t bit = std::uint64_t{1} << lowest;
        if ((pivots_ & bit) == 0) {
            rows_.at(lowest) = coefficients;
            pivots_ |= bit;
            right_sides_ |= right_side ? bit : 0;
            return;
        }
        coefficients ^= rows_.at(lowest);
        right_side = right_side != ((right_sides_ & bit) != 0);
    }
    contradicted_ = contradicted_ || right_side;
}

std::optional<gf2_solutions> gf2_linear_system::solutions(std::uint64_t unknowns) const
{
    if (contradicted_) {
        return std::nullopt;
    }
    // Back substitution, the highest row first: each row then holds its own
    // unknown and free ones only.
    std::array<std::uint64_t, 64> rows = rows_;
    std::uint64_t right_sides = right_sides_;
    for (unsigned high = 64; high-- > 0;) {
        const std::uint64_t bit = std::uint64_t{1} << high;
        if ((pivots_ & bit) == 0) {
            continue;
        }
        for (unsigned low = 0; low < high; ++low) {
            if ((pivots_ >> low & 1U) != 0 && (rows.at(low) & bit) != 0) {
                rows.at(low) ^= rows.at(high);
                right_sides ^= ((right_sides >> high) & 1U) << low;
            }
        }
    }
    gf2_solutions found;
    const std::uint64_t free = unknowns & ~pivots_;
    for (unsigned at = 0; at < 64; ++at) {
        if ((pivots_ >> at & 1U) != 0) {
            found.particular |= (right_sides >> at & 1U) << at;
        }
    }
    for (std::uint64_t rest = free; rest != 0; rest &= rest - 1) {
        const std::uint64_t bit = rest & (~rest + 1);
        std::uint64_t vector = bit;
        for (unsigned at = 0; at < 64; ++at) {
            if ((pivots_ >> at & 1U) != 0 && (rows.at(at) & bit) != 0) {
                vector |= std::uint64_t{1} << at;
            }
        }
        found.basis.push_back(vector);
    }
    return found;
}
