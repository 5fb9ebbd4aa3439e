#pragma once

// Polynomials over GF(2) of any degree, bit i of the words standing for x^i:
// what --find needs to solve for a generator from messages and their CRCs.
// Pure functions, no I/O.

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

class gf2_polynomial {
public:
    gf2_polynomial() = default;
    explicit gf2_polynomial(std::uint64_t low_terms);

    // The degree; -1 for the zero polynomial.
    long degree() const;
    bool is_zero() const { return degree() < 0; }
    // The terms below x^64.
    std::uint64_t low_word() const { return words_.empty() ? 0 : words_.front(); }

    // The polynomial of `count` bits in the order given, the first the
    // highest term: bit k of `stream` (k below `count`) is the coefficient
    // of x^(count - 1 - k).
    static gf2_polynomial of_bits_in_order(const std::vector<std::uint64_t>& stream, std::size_t count);
    // The polynomial whose x^(64k + i) is bit i of word k.
    static gf2_polynomial of_terms(std::vector<std::uint64_t> words);
    // This plus `other` times x^shift.
    void add_shifted(const gf2_polynomial& other, std::size_t shift);
    // This times x^shift.
    gf2_polynomial shifted(std::size_t shift) const;
    // This divided by x^shift, the terms below it dropped.
    gf2_polynomial divided_by_x_to(std::size_t shift) const;
    // The quotient and the remainder of this divided by `divisor`, which is
    // not zero.
    std::pair<gf2_polynomial, gf2_polynomial> divided_by(const gf2_polynomial& divisor) const;

    friend gf2_polynomial operator+(gf2_polynomial a, const gf2_polynomial& b)
    {
        a.add_shifted(b, 0);
        return a;
    }
    friend gf2_polynomial operator*(const gf2_polynomial& a, const gf2_polynomial& b);

    friend bool operator==(const gf2_polynomial& a, const gf2_polynomial& b) { return a.words_ == b.words_; }

private:
    void trim();

    std::vector<std::uint64_t> words_;
};

// The greatest common divisor of `a` and `b`, or the zero polynomial where
// its degree is below `lowest_degree` (the search may stop as soon as it
// knows), by Euclid's loop, in time that grows as n² with the degree n:
// greatest_common_divisor (gf2_half_gcd.hpp) takes it for small degrees,
// and the tests as its reference.
gf2_polynomial euclid_greatest_common_divisor(gf2_polynomial a, gf2_polynomial b, long lowest_degree = 0);

// The divisors of degree `degree` of `polynomial` (of degree at most 63)
// whose lowest term is set, found among the cofactors of degree at most
// `largest_cofactor`; each as its terms below x^degree.
std::vector<std::uint32_t> divisors_of_degree(std::uint64_t polynomial, unsigned degree, unsigned largest_cofactor);
