#pragma once

// Linear equations over GF(2) in up to 64 unknowns, bit i of a word the
// coefficient of unknown i: what --find solves for a state and a final XOR
// from, since a CRC is affine in both. Pure, no I/O.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

// Every solution: `particular` plus any sum of the `basis` vectors.
struct gf2_solutions {
    std::uint64_t particular = 0;
    std::vector<std::uint64_t> basis;
};

class gf2_linear_system {
public:
    // The equation: the sum of the unknowns set in `coefficients` is `right_side`.
    void add(std::uint64_t coefficients, bool right_side);

    // The solutions, the unknowns of `unknowns` that no equation fixes free,
    // or none where the equations contradict each other. The equations name
    // no unknown outside `unknowns`.
    std::optional<gf2_solutions> solutions(std::uint64_t unknowns) const;

private:
    // The row whose lowest unknown is i, in rows_[i]; its right side in
    // right_sides_'s bit i.
    std::array<std::uint64_t, 64> rows_{};
    std::uint64_t pivots_ = 0;
    std::uint64_t right_sides_ = 0;
    bool contradicted_ = false;
};
