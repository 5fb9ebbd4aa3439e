#include "gf2_half_gcd.hpp"
#include "gf2_polynomial.hpp"
#include "timing.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#ifdef CRCCALC_BENCH_NTL
#include <NTL/GF2X.h>
#endif

// One greatest common divisor of two random polynomials of each size, as
// --find takes them: the half-GCD, Euclid's loop it replaced (up to the size
// given as the second argument, it being quadratic), and NTL's GCD as the
// anchor where the bench was built with it. Medians of ROUNDS (default 3).
// Usage: gcd_bench [LARGEST_KIB [LARGEST_EUCLID_KIB]] (default 256 64)

namespace {

// None measured: 0.
double median_or_zero(const std::vector<double>& values)
{
    return values.empty() ? 0 : median(values);
}

std::vector<unsigned char> random_bytes(std::mt19937_64& random, std::size_t count)
{
    std::vector<unsigned char> bytes(count);
    std::generate(bytes.begin(), bytes.end(), [&random] { return static_cast<unsigned char>(random()); });
    bytes.front() |= 1U;
    return bytes;
}

// The bytes as a polynomial, byte k's bit i the coefficient of x^(8k + i).
gf2_polynomial polynomial_of(const std::vector<unsigned char>& bytes)
{
    std::vector<std::uint64_t> words((bytes.size() + 7) / 8, 0);
    for (std::size_t at = 0; at < bytes.size(); ++at) {
        words[at / 8] |= std::uint64_t{bytes[at]} << (8 * (at % 8));
    }
    return gf2_polynomial::of_terms(std::move(words));
}

#ifdef CRCCALC_BENCH_NTL
NTL::GF2X ntl_polynomial_of(const std::vector<unsigned char>& bytes)
{
    return NTL::GF2XFromBytes(bytes.data(), static_cast<long>(bytes.size()));
}
#endif

struct timings {
    double half_gcd = 0;
    double euclid = 0;
    double anchor = 0;
};

timings timed(std::size_t kibibytes, std::size_t largest_euclid, int rounds, std::mt19937_64& random)
{
    std::vector<double> by_half_gcd;
    std::vector<double> euclid;
    std::vector<double> anchor;
    for (int round = 0; round < rounds; ++round) {
        const std::vector<unsigned char> first = random_bytes(random, kibibytes << 10U);
        const std::vector<unsigned char> second = random_bytes(random, kibibytes << 10U);
        const gf2_polynomial a = polynomial_of(first);
        const gf2_polynomial b = polynomial_of(second);
        gf2_polynomial divisor;
        by_half_gcd.push_back(seconds_of([&] { divisor = greatest_common_divisor(a, b); }));
        if (kibibytes <= largest_euclid) {
            euclid.push_back(seconds_of([&] {
                if (euclid_greatest_common_divisor(a, b) != divisor) {
                    std::puts("the two divisors differ");
                    std::exit(1);
                }
            }));
        }
#ifdef CRCCALC_BENCH_NTL
        const NTL::GF2X ntl_a = ntl_polynomial_of(first);
        const NTL::GF2X ntl_b = ntl_polynomial_of(second);
        NTL::GF2X ntl_divisor;
        anchor.push_back(seconds_of([&] { NTL::GCD(ntl_divisor, ntl_a, ntl_b); }));
        if (NTL::deg(ntl_divisor) != divisor.degree()) {
            std::puts("NTL's divisor has another degree");
            std::exit(1);
        }
#endif
    }
    return {median(by_half_gcd), median_or_zero(euclid), median_or_zero(anchor)};
}

}  // namespace

int main(int argc, char** argv)
{
    const std::size_t largest = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 256;
    const std::size_t largest_euclid = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 64;
    const char* const rounds_text = std::getenv("ROUNDS");
    const int rounds = rounds_text != nullptr ? std::max(1, static_cast<int>(std::strtol(rounds_text, nullptr, 10))) : 3;
    std::mt19937_64 random{34};  // NOLINT(cert-msc32-c,cert-msc51-cpp): the same polynomials each run
    std::puts("| each polynomial | half-GCD | Euclid | NTL GCD | half-GCD / NTL |");
    std::puts("| ---: | ---: | ---: | ---: | ---: |");
    for (std::size_t kibibytes = 4; kibibytes <= largest; kibibytes *= 2) {
        const timings each = timed(kibibytes, largest_euclid, rounds, random);
        std::printf("| %zu KiB | %.4f s | ", kibibytes, each.half_gcd);
        std::printf(each.euclid > 0 ? "%.4f s | " : "- | ", each.euclid);
        std::printf(each.anchor > 0 ? "%.4f s | %.2f |\n" : "- | - |\n", each.anchor, each.half_gcd / each.anchor);
    }
    return 0;
}
