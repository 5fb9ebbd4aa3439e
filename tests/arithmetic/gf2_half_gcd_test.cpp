#include "gf2_half_gcd.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <vector>

namespace {

gf2_polynomial random_polynomial(std::mt19937_64& random, std::size_t bits)
{
    std::vector<std::uint64_t> stream((bits + 63) / 64);
    std::generate(stream.begin(), stream.end(), [&random] { return random(); });
    stream.front() |= 1U;  // the first bit entered is the highest term: the degree is bits - 1
    return gf2_polynomial::of_bits_in_order(stream, bits);
}

// The pairs in a row of Euclid's remainder sequence of (a, b), deg a > deg b.
std::vector<gf2_polynomial> remainders_of(gf2_polynomial a, gf2_polynomial b)
{
    std::vector<gf2_polynomial> sequence{a, b};
    while (!b.is_zero()) {
        gf2_polynomial next = a.divided_by(b).second;
        a = std::move(b);
        b = std::move(next);
        sequence.push_back(b);
    }
    return sequence;
}

// The degrees of random pairs around the thresholds of both algorithms and
// far above them.
constexpr std::array<std::size_t, 7> degrees{70, 1100, 2100, 5000, 9000, 20000, 70000};

TEST(Gf2HalfGcd, TakesThePairToTwoRemaindersInARowAcrossHalfItsDegree)
{
    std::mt19937_64 random{71};
    for (const std::size_t bits : {1500U, 3000U, 10000U}) {
        SCOPED_TRACE(bits);
        const gf2_polynomial a = random_polynomial(random, bits);
        const gf2_polynomial b = random_polynomial(random, bits - 1 - random() % 200);
        const auto [c, d] = half_gcd(a, b).applied(a, b);
        const long half = (a.degree() + 1) / 2;
        EXPECT_GE(c.degree(), half);
        EXPECT_LT(d.degree(), half);
        const std::vector<gf2_polynomial> sequence = remainders_of(a, b);
        const auto found = std::find(sequence.begin(), sequence.end(), c);
        ASSERT_NE(found, sequence.end());
        ASSERT_NE(found + 1, sequence.end());
        EXPECT_EQ(*(found + 1), d);
    }
}

TEST(Gf2HalfGcd, RandomPairsGiveEuclidsDivisor)
{
    std::mt19937_64 random{72};
    for (const std::size_t bits : degrees) {
        SCOPED_TRACE(bits);
        const gf2_polynomial a = random_polynomial(random, bits);
        const gf2_polynomial b = random_polynomial(random, bits - random() % (bits / 4));
        EXPECT_EQ(greatest_common_divisor(a, b), euclid_greatest_common_divisor(a, b));
        EXPECT_EQ(greatest_common_divisor(b, a), euclid_greatest_common_divisor(a, b));
    }
}

// Two multiples of a common factor of a chosen degree: the divisor is the
// factor times what the cofactors share, Euclid's, and the factor divides it;
// and where the search is told to stop below a degree, both stop alike.
TEST(Gf2HalfGcd, ACommonFactorOfAChosenDegreeIsFound)
{
    std::mt19937_64 random{73};
    for (const std::size_t factor_bits : {2U, 17U, 33U, 65U, 1000U, 4000U, 30000U}) {
        for (const std::size_t bits : {3000U, 40000U}) {
            SCOPED_TRACE(testing::Message() << "factor of " << factor_bits << " bits, cofactors of " << bits);
            const gf2_polynomial factor = random_polynomial(random, factor_bits);
            const gf2_polynomial a = factor * random_polynomial(random, bits);
            const gf2_polynomial b = factor * random_polynomial(random, bits - 1 - random() % 64);
            const gf2_polynomial divisor = greatest_common_divisor(a, b);
            EXPECT_EQ(divisor, euclid_greatest_common_divisor(a, b));
            EXPECT_TRUE(divisor.divided_by(factor).second.is_zero());
            const long lowest = factor.degree() + 1;
            EXPECT_EQ(greatest_common_divisor(a, b, lowest), euclid_greatest_common_divisor(a, b, lowest));
            EXPECT_EQ(greatest_common_divisor(a, b, factor.degree()), euclid_greatest_common_divisor(a, b, factor.degree()));
        }
    }
}

TEST(Gf2HalfGcd, OneDividingTheOtherIsTheDivisor)
{
    std::mt19937_64 random{74};
    for (const auto& [divisor_bits, cofactor_bits] :
         std::vector<std::pair<std::size_t, std::size_t>>{{1, 20000}, {40, 9000}, {5000, 5000}, {20000, 3}}) {
        SCOPED_TRACE(testing::Message() << divisor_bits << " and " << cofactor_bits);
        const gf2_polynomial divisor = random_polynomial(random, divisor_bits);
        const gf2_polynomial multiple = divisor * random_polynomial(random, cofactor_bits);
        EXPECT_EQ(greatest_common_divisor(multiple, divisor), divisor);
        EXPECT_EQ(greatest_common_divisor(divisor, multiple), divisor);
        EXPECT_EQ(greatest_common_divisor(multiple, multiple), multiple);
    }
}

// Pairs x^k·top + low that share their tops: the divisor taken on from the
// tops' shared steps is the whole pair's, for low parts of every kind, tops
// of one degree, the other way round, and with a common factor.
TEST(Gf2HalfGcd, SharedStepsGiveEachPairsDivisor)
{
    std::mt19937_64 random{76};
    const gf2_polynomial factor = random_polynomial(random, 33);
    for (const auto& [a_bits, b_bits] :
         std::vector<std::pair<std::size_t, std::size_t>>{{9000, 8990}, {9000, 9000}, {5000, 9000}, {100, 90}}) {
        for (const bool common : {false, true}) {
            SCOPED_TRACE(testing::Message() << a_bits << " and " << b_bits << (common ? ", a common factor" : ""));
            const gf2_polynomial top_a = random_polynomial(random, a_bits);
            const gf2_polynomial top_b = random_polynomial(random, b_bits);
            const shared_steps shared = shared_steps_of(top_a, top_b);
            for (const std::size_t k : {1U, 32U, 70U}) {
                gf2_polynomial low_a = random_polynomial(random, k) + gf2_polynomial{random() & 1U};
                gf2_polynomial low_b = random_polynomial(random, k - random() % k);
                gf2_polynomial a = top_a.shifted(k) + low_a;
                gf2_polynomial b = top_b.shifted(k) + low_b;
                if (common) {
                    // The low parts made so that the factor divides both.
                    low_a = low_a + a.divided_by(factor).second;
                    low_b = low_b + b.divided_by(factor).second;
                    a = top_a.shifted(k) + low_a;
                    b = top_b.shifted(k) + low_b;
                }
                const gf2_polynomial expected = euclid_greatest_common_divisor(a, b);
                EXPECT_EQ(greatest_common_divisor_after(shared, k, low_a, low_b, 0), expected);
                EXPECT_EQ(greatest_common_divisor_after(shared, k, low_a, low_b, expected.degree() + 1),
                          gf2_polynomial{});
            }
        }
    }
}

TEST(Gf2HalfGcd, ZeroLeavesTheOther)
{
    std::mt19937_64 random{75};
    const gf2_polynomial a = random_polynomial(random, 9000);
    EXPECT_EQ(greatest_common_divisor(a, {}), a);
    EXPECT_EQ(greatest_common_divisor({}, a), a);
    EXPECT_TRUE(greatest_common_divisor({}, {}).is_zero());
    EXPECT_EQ(greatest_common_divisor(a, gf2_polynomial{1}), gf2_polynomial{1});
}

}  // namespace
