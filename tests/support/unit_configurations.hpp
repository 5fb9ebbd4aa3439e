#pragma once

// The configurations that the tests of units try: the four input reversals,
// each with the name the shift register of reference_crc.hpp takes, and
// generators of many widths.

#include "crc_model.hpp"
#include "word_bits.hpp"

#include <array>
#include <cstdint>
#include <random>
#include <vector>

struct reversal_case {
    input_reversal reversal;
    const char* name;  // as the shift register of reference_crc.hpp takes it
};

inline constexpr std::array<reversal_case, 4> reversal_cases{{{input_reversal::word, "word"},
                                                       {input_reversal::none, "none"},
                                                       {input_reversal::byte, "byte"},
                                                       {input_reversal::half, "half"}}};

// The calculator's generators, and random ones of many widths, the lowest
// term set.
inline std::vector<crc_generator> generators_to_try(std::mt19937& random)
{
    std::vector<crc_generator> generators;
    for (const unsigned width : {1U, 3U, 5U, 8U, 12U, 16U, 24U, 31U, 32U}) {
        if (width == 8 || width == 16 || width == 32) {
            generators.push_back(builtin_generator(width));
        }
        for (int other = 0; other < 3; ++other) {
            const crc_generator shape{width, 0};
            generators.push_back({width, (static_cast<std::uint32_t>(random()) & shape.mask()) | 1U});
        }
    }
    return generators;
}
