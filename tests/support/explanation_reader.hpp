#pragma once

// Reading crcwords --explain's text back: its lines, the rows of its long
// divisions checked against each other column by column, and the values of
// its labelled lines.

#include "crc_model.hpp"
#include "number_notation.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <numeric>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

inline std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream stream{text};
    for (std::string line; std::getline(stream, line);) {
        lines.push_back(line);
    }
    return lines;
}

inline bool is_row_of_bits(const std::string& line)
{
    return !line.empty() && line.find_first_not_of(" 01") == std::string::npos;
}

// The divisions of a text: the runs of two rows of bits or more (the
// generator's own row stands alone).
inline std::vector<std::vector<std::string>> divisions_in(const std::string& text)
{
    std::vector<std::vector<std::string>> divisions;
    std::vector<std::string> rows;
    for (const std::string& line : lines_of(text + "\n.")) {
        if (is_row_of_bits(line)) {
            rows.push_back(line);
            continue;
        }
        if (rows.size() >= 2) {
            divisions.push_back(rows);
        }
        rows.clear();
    }
    return divisions;
}

inline bool one_at(const std::string& row, std::size_t column)
{
    return column < row.size() && row[column] == '1';
}

inline std::vector<std::size_t> digit_columns(const std::string& row)
{
    std::vector<std::size_t> columns;
    for (std::size_t column = 0; column < row.size(); ++column) {
        if (row[column] != ' ') {
            columns.push_back(column);
        }
    }
    return columns;
}

inline std::string digits_of(const std::string& row)
{
    std::string digits = row;
    std::erase(digits, ' ');
    return digits;
}

// The value of the binary digits of a row.
inline std::uint32_t value_of_bits(const std::string& row)
{
    const std::string digits = digits_of(row);
    return std::accumulate(
        digits.begin(), digits.end(), std::uint32_t{0},
        [](std::uint32_t value, char digit) { return (value << 1U) | (digit == '1' ? 1U : 0U); });
}

inline std::string generator_digits(const crc_generator& generator)
{
    std::string digits;
    for (unsigned exponent = generator.width + 1; exponent-- > 0;) {
        digits += ((generator.polynomial() >> exponent) & 1U) != 0 ? '1' : '0';
    }
    return digits;
}

// A division read back from its rows, column by column: the quotient, the
// dividend, then pairs of the generator under the leading 1 of the row above
// and the XOR of the two. Returns the dividend's digits and the remainder.
struct division_read {
    std::string dividend;
    std::uint32_t remainder = 0;
};

inline division_read read_division(const std::vector<std::string>& rows, const crc_generator& generator)
{
    const std::vector<std::size_t> columns = digit_columns(rows.at(1));
    const std::size_t message_places = columns.size() - generator.width;
    const auto leading_one = [&](const std::string& row) -> std::optional<std::size_t> {
        for (std::size_t place = 0; place < message_places; ++place) {
            if (one_at(row, columns[place])) {
                return columns[place];
            }
        }
        return std::nullopt;
    };
    EXPECT_EQ(rows.size() % 2, 0U) << "the generator and its XOR come in pairs";
    std::vector<std::size_t> steps;
    for (std::size_t row = 3; row < rows.size(); row += 2) {
        const std::string& above = rows[row - 2];
        const std::string& under = rows[row - 1];
        const std::optional<std::size_t> leading = leading_one(above);
        EXPECT_TRUE(leading) << "a generator under a row with no leading 1 in the message";
        EXPECT_EQ(digits_of(under), generator_digits(generator));
        EXPECT_EQ(digit_columns(under).front(), leading.value_or(0)) << "the generator under the leading 1";
        for (const std::size_t column : columns) {
            EXPECT_EQ(one_at(rows[row], column), one_at(above, column) != one_at(under, column))
                << "row " << row << " column " << column << " is not the XOR of the two above it";
        }
        steps.push_back(leading.value_or(0));
    }
    EXPECT_FALSE(leading_one(rows.back())) << "the division ends before the last leading 1 of the message";
    std::vector<std::size_t> quotient_ones;
    std::ranges::copy_if(digit_columns(rows[0]), std::back_inserter(quotient_ones),
                         [&rows](std::size_t column) { return one_at(rows[0], column); });
    EXPECT_EQ(quotient_ones, steps) << "a quotient bit of 1 under each place the generator stands";
    std::uint32_t remainder = 0;
    for (std::size_t place = message_places; place < columns.size(); ++place) {
        remainder = (remainder << 1U) | (one_at(rows.back(), columns[place]) ? 1U : 0U);
    }
    return {digits_of(rows[1]), remainder};
}

// The values of the lines that begin with `label` at the row column, each
// line's last token.
inline std::vector<std::uint32_t> values_labelled(const std::string& text, const std::string& label)
{
    std::vector<std::uint32_t> values;
    for (const std::string& line : lines_of(text)) {
        if (line.rfind("  " + label + " ", 0) == 0) {
            values.push_back(read_number(line.substr(line.rfind(' ') + 1)));
        }
    }
    return values;
}
