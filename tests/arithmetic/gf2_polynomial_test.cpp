#include "gf2_polynomial.hpp"

#include "gf2_half_gcd.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

// a·b, the carry-less product, by shifted additions.
gf2_polynomial product(const gf2_polynomial& a, std::uint64_t b)
{
    gf2_polynomial result;
    for (unsigned bit = 0; bit < 64; ++bit) {
        if (((b >> bit) & 1U) != 0) {
            result.add_shifted(a, bit);
        }
    }
    return result;
}

gf2_polynomial random_polynomial(std::mt19937_64& random, std::size_t bits)
{
    std::vector<std::uint64_t> stream((bits + 63) / 64);
    std::generate(stream.begin(), stream.end(), [&random] { return random(); });
    return gf2_polynomial::of_bits_in_order(stream, bits);
}

TEST(Gf2Polynomial, BitsInOrderPutTheFirstHighest)
{
    EXPECT_EQ(gf2_polynomial::of_bits_in_order({0b101}, 3), gf2_polynomial{0b101});
    EXPECT_EQ(gf2_polynomial::of_bits_in_order({0b011}, 3), gf2_polynomial{0b110});
    EXPECT_EQ(gf2_polynomial::of_bits_in_order({1, 0}, 65).degree(), 64);
    EXPECT_EQ(gf2_polynomial{}.degree(), -1);
    EXPECT_EQ(gf2_polynomial{1}.shifted(130).degree(), 130);
}

// Two long multiples of a generator have it in their greatest common
// divisor, and the divisors of its degree hold it.
TEST(Gf2Polynomial, TheCommonDivisorOfTwoMultiplesHoldsTheirFactor)
{
    std::mt19937_64 random{25};
    for (const unsigned width : {3U, 12U, 31U, 32U}) {
        const std::uint64_t generator = (std::uint64_t{1} << width) | (random() & ((std::uint64_t{1} << width) - 1)) | 1U;
        const gf2_polynomial first = product(random_polynomial(random, 5000), generator);
        const gf2_polynomial second = product(random_polynomial(random, 4000), generator);
        const gf2_polynomial divisor = greatest_common_divisor(first, second, width);
        ASSERT_GE(divisor.degree(), static_cast<long>(width));
        ASSERT_LE(divisor.degree(), 63);
        const std::vector<std::uint32_t> found = divisors_of_degree(divisor.low_word(), width, 63 - width);
        EXPECT_NE(std::find(found.begin(), found.end(), static_cast<std::uint32_t>(generator & ((std::uint64_t{1} << width) - 1))),
                  found.end())
            << "width " << width;
    }
}

TEST(Gf2Polynomial, DivisorsOfADegree)
{
    // (x + 1)(x^2 + x + 1) = x^3 + 1; its divisors of degree 2 with the lowest term set.
    EXPECT_EQ(divisors_of_degree(0b1001, 2, 1), std::vector<std::uint32_t>{0b11});
    EXPECT_EQ(divisors_of_degree(0b1001, 1, 2), std::vector<std::uint32_t>{0b1});
    EXPECT_TRUE(divisors_of_degree(0b1001, 4, 8).empty());
    // x^3 + x^2 has no divisor of degree 2 whose lowest term is set.
    EXPECT_TRUE(divisors_of_degree(0b1100, 2, 1).empty());
}

// Below the degree that matters, the search gives up: coprime polynomials.
TEST(Gf2Polynomial, TheDivisorStopsBelowTheLowestDegree)
{
    EXPECT_TRUE(greatest_common_divisor(gf2_polynomial{0b1011}, gf2_polynomial{0b1101}, 1).is_zero());
    EXPECT_EQ(greatest_common_divisor(gf2_polynomial{0b1011}, gf2_polynomial{0b1101}), gf2_polynomial{1});
}

}  // namespace
