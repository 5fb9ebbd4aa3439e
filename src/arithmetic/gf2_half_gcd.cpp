#include "gf2_half_gcd.hpp"

#include <tuple>
#include <utility>

namespace {

// Below this degree the half-GCD takes its steps one division at a time.
constexpr long step_by_step_degree = 1024;

// The step of one division, quotient q: (c, d) to (d, c + q·d), after `before`.
gf2_matrix after_division(const gf2_matrix& before, const gf2_polynomial& quotient)
{
    return {before.bottom_left, before.bottom_right, before.top_left + quotient * before.bottom_left,
            before.top_right + quotient * before.bottom_right};
}

gf2_matrix half_gcd_by_steps(gf2_polynomial a, gf2_polynomial b)
{
    const long half = (a.degree() + 1) / 2;
    gf2_matrix steps;
    while (b.degree() >= half) {
        auto [quotient, remainder] = a.divided_by(b);
        a = std::move(b);
        b = std::move(remainder);
        steps = after_division(steps, quotient);
    }
    return steps;
}

}  // namespace

std::pair<gf2_polynomial, gf2_polynomial> gf2_matrix::applied(const gf2_polynomial& a, const gf2_polynomial& b) const
{
    return {top_left * a + top_right * b, bottom_left * a + bottom_right * b};
}

gf2_matrix gf2_matrix::after(const gf2_matrix& first) const
{
    return {top_left * first.top_left + top_right * first.bottom_left,
            top_left * first.top_right + top_right * first.bottom_right,
            bottom_left * first.top_left + bottom_right * first.bottom_left,
            bottom_left * first.top_right + bottom_right * first.bottom_right};
}

shared_steps shared_steps_of(const gf2_polynomial& top_a, const gf2_polynomial& top_b)
{
    // A pair of one degree first takes the step of quotient 1, which the
    // whole pairs take too; a pair the other way round is swapped.
    gf2_matrix steps;
    if (top_a.degree() < top_b.degree()) {
        steps = {gf2_polynomial{}, gf2_polynomial{1}, gf2_polynomial{1}, gf2_polynomial{}};
    } else if (top_a.degree() == top_b.degree()) {
        steps = {gf2_polynomial{}, gf2_polynomial{1}, gf2_polynomial{1}, gf2_polynomial{1}};
    }
    auto [first, second] = steps.applied(top_a, top_b);
    if (!second.is_zero()) {
        const gf2_matrix halving = half_gcd(first, second);
        steps = halving.after(steps);
        std::tie(first, second) = halving.applied(first, second);
    }
    return {steps, first, second};
}

gf2_polynomial greatest_common_divisor_after(const shared_steps& shared, std::size_t k, const gf2_polynomial& low_a,
                                             const gf2_polynomial& low_b, long lowest_degree)
{
    auto [first, second] = shared.steps.applied(low_a, low_b);
    first.add_shifted(shared.first, k);
    second.add_shifted(shared.second, k);
    return greatest_common_divisor(first, second, lowest_degree);
}

// The quotients of a pair agree with those of its top terms as long as the
// remainders stay above about half of those terms, so the top halves'
// half-GCD, applied to the whole pair, takes it three quarters of the way;
// one division and the half-GCD of what is left of the top take it the rest.
gf2_matrix half_gcd(const gf2_polynomial& a, const gf2_polynomial& b)
{
    const long half = (a.degree() + 1) / 2;
    if (b.degree() < half) {
        return {};
    }
    if (a.degree() < step_by_step_degree) {
        return half_gcd_by_steps(a, b);
    }
    const auto low_terms = static_cast<std::size_t>(half);
    gf2_matrix reducing = half_gcd(a.divided_by_x_to(low_terms), b.divided_by_x_to(low_terms));
    auto [c, d] = reducing.applied(a, b);
    if (d.degree() < half) {
        return reducing;
    }
    auto [quotient, remainder] = c.divided_by(d);
    reducing = after_division(reducing, quotient);
    c = std::move(d);
    d = std::move(remainder);
    if (d.degree() < half) {
        return reducing;
    }
    const auto top_terms = static_cast<std::size_t>(2 * half - c.degree());
    return half_gcd(c.divided_by_x_to(top_terms), d.divided_by_x_to(top_terms)).after(reducing);
}

gf2_polynomial greatest_common_divisor(gf2_polynomial a, gf2_polynomial b, long lowest_degree)
{
    if (a.degree() < b.degree()) {
        std::swap(a, b);
    }
    if (b.is_zero()) {
        return a;
    }
    // Each half-GCD takes the pair to a remainder of about half the degree;
    // a division step then makes the next pair. Every remainder's degree is
    // at least the divisor's, so one below `lowest_degree` ends the search.
    while (!b.is_zero() && b.degree() >= lowest_degree && b.degree() >= euclid_degree) {
        if (b.degree() == a.degree()) {
            a = a + b;
            std::swap(a, b);
            continue;
        }
        std::tie(a, b) = half_gcd(a, b).applied(a, b);
        if (!b.is_zero()) {
            a = a.divided_by(b).second;
            std::swap(a, b);
        }
    }
    gf2_polynomial divisor = euclid_greatest_common_divisor(a, b, lowest_degree);
    return divisor.degree() < lowest_degree ? gf2_polynomial{} : divisor;
}
