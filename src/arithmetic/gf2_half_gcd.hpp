#pragma once

// The half-GCD over GF(2)[x]: the steps of Euclid's algorithm that take a
// pair of degree n to remainders of degree about n/2, found from the top
// halves of the pair alone and kept as one 2x2 matrix of polynomials, so
// that the whole GCD costs a logarithmic number of products, each
// Karatsuba's (gf2_product.hpp), where Euclid's loop costs n² bit steps.
// Pure, no I/O.

#include "gf2_polynomial.hpp"

#include <utility>

// Below this degree the pair is left to Euclid's loop, which is faster there.
inline constexpr long euclid_degree = 2048;

// The matrix [[top_left, top_right], [bottom_left, bottom_right]]: a pair
// (a, b) to (top_left·a + top_right·b, bottom_left·a + bottom_right·b).
struct gf2_matrix {
    gf2_polynomial top_left{1};
    gf2_polynomial top_right;
    gf2_polynomial bottom_left;
    gf2_polynomial bottom_right{1};

    std::pair<gf2_polynomial, gf2_polynomial> applied(const gf2_polynomial& a, const gf2_polynomial& b) const;
    // This matrix after `first`: the two steps as one.
    gf2_matrix after(const gf2_matrix& first) const;
};

// The first half of the Euclidean steps of the pair (x^k·top_a + low_a,
// x^k·top_b + low_b), whatever the low parts below x^k: the half-GCD of the
// tops alone, which many such pairs share (--find's guesses that differ in
// their low terms only), and the tops after it.
struct shared_steps {
    gf2_matrix steps;
    gf2_polynomial first;
    gf2_polynomial second;
};

shared_steps shared_steps_of(const gf2_polynomial& top_a, const gf2_polynomial& top_b);

// The greatest common divisor of that pair, taken on from the shared steps,
// or zero where its degree is below `lowest_degree`. The steps are a matrix
// of determinant 1, so the divisor is the pair's whatever the low parts;
// they only save the time of taking them.
gf2_polynomial greatest_common_divisor_after(const shared_steps& shared, std::size_t k, const gf2_polynomial& low_a,
                                             const gf2_polynomial& low_b, long lowest_degree);

// The greatest common divisor of `a` and `b`, or the zero polynomial where
// its degree is below `lowest_degree` (the search may stop as soon as it
// knows): by half-GCDs, in time that grows as n^1.58·log n with the degree
// n, the last small pair by Euclid's loop.
gf2_polynomial greatest_common_divisor(gf2_polynomial a, gf2_polynomial b, long lowest_degree = 0);

// For deg a > deg b, the matrix of the Euclidean steps that take (a, b) to
// (c, d), two remainders in a row of their sequence with
// deg c >= ceil(deg a / 2) > deg d.
gf2_matrix half_gcd(const gf2_polynomial& a, const gf2_polynomial& b);
