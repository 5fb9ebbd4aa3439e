#include "gf2_product.hpp"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

// a·b by a shifted XOR of a for each set bit of b, bit by bit.
std::vector<std::uint64_t> shift_and_add_product(const std::vector<std::uint64_t>& a,
                                                 const std::vector<std::uint64_t>& b)
{
    std::vector<std::uint64_t> product(a.size() + b.size(), 0);
    for (std::size_t bit = 0; bit < 64 * b.size(); ++bit) {
        if (((b[bit / 64] >> (bit % 64)) & 1U) == 0) {
            continue;
        }
        for (std::size_t at = 0; at < a.size(); ++at) {
            product[at + bit / 64] ^= a[at] << (bit % 64);
            if (bit % 64 != 0) {
                product[at + bit / 64 + 1] ^= a[at] >> (64 - bit % 64);
            }
        }
    }
    return product;
}

// Both word products, on sizes below, at and above Karatsuba's split and
// far apart, against the product bit by bit.
TEST(Gf2Product, KaratsubaEqualsShiftAndAdd)
{
    std::mt19937_64 random{34};
    const std::vector<std::pair<std::size_t, std::size_t>> sizes{
        {1, 1}, {3, 2}, {24, 24}, {25, 25}, {49, 50}, {100, 7}, {130, 129}, {300, 61}, {257, 256}};
    for (const word_product words : {word_product::portable, fastest_word_product()}) {
        for (const auto& [a_size, b_size] : sizes) {
            SCOPED_TRACE(testing::Message() << a_size << " by " << b_size << " words");
            std::vector<std::uint64_t> a(a_size);
            std::vector<std::uint64_t> b(b_size);
            for (std::uint64_t& word : a) {
                word = random();
            }
            for (std::uint64_t& word : b) {
                word = random();
            }
            a.back() |= std::uint64_t{1} << 63U;
            EXPECT_EQ(carry_less_product(a, b, words), shift_and_add_product(a, b));
            EXPECT_EQ(carry_less_product(b, a, words), shift_and_add_product(a, b));
        }
    }
}

}  // namespace
