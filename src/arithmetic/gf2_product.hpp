#pragma once

// Carry-less products of polynomials over GF(2) held 64 terms to a word,
// bit i of word k the coefficient of x^(64k + i): Karatsuba's three half
// products down to a schoolbook product of words, which takes the
// processor's carry-less multiply where it has one. What the half-GCD
// spends its time in. Pure, no I/O.

#include <cstdint>
#include <span>
#include <vector>

// How one word times another is done: by shifts and XORs, or by the
// processor's instruction (x86-64 with PCLMULQDQ).
enum class word_product : std::uint8_t { portable, processor };

// The processor's where it has it, else the portable one.
word_product fastest_word_product();

// a·b, its a.size() + b.size() words (the top ones may be zero).
std::vector<std::uint64_t> carry_less_product(std::span<const std::uint64_t> a, std::span<const std::uint64_t> b,
                                              word_product words = fastest_word_product());
