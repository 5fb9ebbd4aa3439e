#pragma once

// Hexadecimal digits, once for every reader and writer: read in either
// case, written in upper case.

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

inline constexpr std::string_view hex_digit_characters = "0123456789ABCDEF";

// The digit of `value`'s low four bits.
constexpr char hex_digit(std::uint64_t value)
{
    return hex_digit_characters[value & 0xFU];
}

// The value of every character as a hexadecimal digit: 0 to 15, or 16 for
// a character that is none.
inline constexpr std::array<std::uint8_t, 256> hex_values = [] {
    std::array<std::uint8_t, 256> values{};
    values.fill(16);
    for (unsigned digit = 0; digit < 16; ++digit) {
        const char upper = hex_digit_characters[digit];
        values.at(static_cast<unsigned char>(upper)) = static_cast<std::uint8_t>(digit);
        if (upper >= 'A') {
            values.at(static_cast<unsigned char>(upper - 'A' + 'a')) = static_cast<std::uint8_t>(digit);
        }
    }
    return values;
}();

constexpr unsigned hex_value(char c)
{
    return hex_values[static_cast<unsigned char>(c)];
}

// `value`'s low `digits` digits, the leading zeros among them kept.
inline std::string hex_text(std::uint64_t value, unsigned digits)
{
    std::string text(digits, '0');
    for (char& digit : text) {
        --digits;
        digit = hex_digit(digits < 16 ? value >> (4 * digits) : 0);
    }
    return text;
}

// The digits of `value`, at least `digits` of them.
inline std::string hex_text_of_at_least(std::uint64_t value, unsigned digits)
{
    unsigned needed = 1;
    while (needed < 16 && (value >> (4 * needed)) != 0) {
        ++needed;
    }
    return hex_text(value, std::max(digits, needed));
}
