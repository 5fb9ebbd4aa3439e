/*
 * Checks a solver of linear equations over single bits, where an equation is a mask of
 * coefficients and the parity that the chosen unknowns must have. Systems are fed row by row, then
 * solved for a mask of unknowns; the answer is either empty or one particular solution with a
 * basis, whose vectors may be XORed onto it. Random systems built around a known x are checked by
 * putting solutions back into the rows, small fixed ones by their exact answers.
 */
#include "gf2_linear.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <random>

namespace {

// Whether x solves each row of the equations.
bool solves(const std::vector<std::pair<std::uint64_t, bool>>& equations, std::uint64_t x)
{
    // The AND keeps the unknowns that are both chosen and set, and their parity is the sum.
    // Coefficients 0b110 with x = 0b011 leave 0b010, one bit, so the row holds for a true right
    // side. An empty list counts as solved.
    return std::ranges::all_of(equations, [x](const auto& row) {
        return (std::popcount(row.first & x) % 2 != 0) == row.second;
    });
}

// The number of independent vectors among `vectors`.
std::size_t rank_of(std::vector<std::uint64_t> vectors)
{
    std::size_t rank = 0;
    // Gaussian elimination, a bit at a time: the first `rank` vectors are finished pivots. A bit
    // with no pivot leaves `rank` alone, so the next bit searches the same remainder.
    for (unsigned bit = 0; bit < 64; ++bit) {
        const auto pivot = std::find_if(vectors.begin() + static_cast<std::ptrdiff_t>(rank), vectors.end(),
                                        [bit](std::uint64_t vector) { return ((vector >> bit) & 1U) != 0; });
        if (pivot == vectors.end()) {
            continue;
        }
        std::iter_swap(pivot, vectors.begin() + static_cast<std::ptrdiff_t>(rank));
        // Clearing the bit below the pivot is enough for counting; the finished vectors above may
        // keep it.
        for (std::size_t at = rank + 1; at < vectors.size(); ++at) {
            vectors[at] ^= ((vectors[at] >> bit) & 1U) != 0 ? vectors[rank] : 0;
        }
        ++rank;
    }
    return rank;
}

// Random equations that a chosen x solves: every solution given solves them,
// and x is among them; as many rows as unknowns or fewer leave some free.
TEST(Gf2Linear, EquationsOfAKnownSolutionGiveIt)
{
    std::mt19937_64 random{64};
    for (const unsigned unknowns : {1U, 5U, 32U, 64U}) {
        for (const unsigned rows : {unknowns / 2, unknowns, 2 * unknowns + 3}) {
            SCOPED_TRACE(testing::Message() << unknowns << " unknowns, " << rows << " rows");
            // Shifting a 64-bit one by 64 is undefined, so 64 unknowns get their full mask
            // separately.
            const std::uint64_t mask = unknowns == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << unknowns) - 1;
            const std::uint64_t x = random() & mask;
            gf2_linear_system system;
            std::vector<std::pair<std::uint64_t, bool>> equations;
            for (unsigned row = 0; row < rows; ++row) {
                const std::uint64_t coefficients = random() & mask;
                // The right side is computed from x, so the rows cannot contradict each other and
                // a solution must come back.
                equations.emplace_back(coefficients, std::popcount(coefficients & x) % 2 != 0);
                system.add(equations.back().first, equations.back().second);
            }
            const std::optional<gf2_solutions> solved = system.solutions(mask);
            ASSERT_TRUE(solved);
            // The rank is at most the smaller of rows and unknowns, and the basis has to make up
            // the rest.
            EXPECT_GE(solved->basis.size() + std::min(rows, unknowns), unknowns);
            EXPECT_TRUE(solves(equations, solved->particular));
            for (const std::uint64_t vector : solved->basis) {
                EXPECT_TRUE(solves(equations, solved->particular ^ vector));
            }
            // With an independent basis, adding x ^ particular leaves the rank unchanged exactly
            // when that difference is a sum of basis vectors.
            std::vector<std::uint64_t> with_x = solved->basis;
            with_x.push_back(x ^ solved->particular);
            EXPECT_EQ(rank_of(with_x), solved->basis.size()) << "x is not among the solutions";
        }
    }
}

TEST(Gf2Linear, ContradictionsHaveNoSolution)
{
    // The three masks XOR to 0 while the right sides XOR to true, so together the rows say 0 = 1,
    // though no two of them conflict.
    gf2_linear_system system;
    system.add(0b011, true);
    system.add(0b110, false);
    system.add(0b101, false);
    EXPECT_FALSE(system.solutions(0b111));
    gf2_linear_system zero_row;
    zero_row.add(0, true);
    EXPECT_FALSE(zero_row.solutions(1));
    gf2_linear_system free;
    free.add(0b11, true);
    const std::optional<gf2_solutions> solved = free.solutions(0b11);
    ASSERT_TRUE(solved);
    // Two solutions exist, 0b01 and 0b01 ^ 0b11 = 0b10; the expectation also pins which of them is
    // given as the particular one.
    EXPECT_EQ(solved->particular, 0b01U);
    EXPECT_EQ(solved->basis, std::vector<std::uint64_t>{0b11});
}

}  // namespace
