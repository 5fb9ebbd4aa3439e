#pragma once

// How crcwords --explain lays out its text: prose wrapped within 100
// columns, and rows of bits in one grid of columns, so that the rows of a
// division stay aligned and can be copied as they are.

#include "explained_division.hpp"
#include "hex_digits.hpp"

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

namespace explained_text {

constexpr std::size_t line_limit = 100;
constexpr std::size_t indent = 2;
// Every row of bits begins at this column, its label, if any, before it.
constexpr std::size_t row_column = 16;

// The column of a row's position, counted from the row's first: a space
// after every 8 bits, which also parts a word's 32 bits from the zeros after
// them.
constexpr std::size_t column_of(unsigned position)
{
    return position + position / 8;
}

// The positions `from` to `to` - 1 of `row` in their columns, those before
// `from` blank.
inline std::string row_text(const bit_row& row, unsigned from, unsigned to)
{
    std::string text(column_of(to - 1) + 1, ' ');
    for (unsigned position = from; position < to; ++position) {
        text[column_of(position)] = row.at(position) ? '1' : '0';
    }
    return text;
}

inline std::string whole_row(const bit_row& row)
{
    return row_text(row, 0, row.length);
}

// The two rows that a subtraction of `division` writes: the generator under
// the leading 1, and their XOR from its leading 1 on.
struct subtraction_rows {
    std::string generator;
    std::string left;
};

inline subtraction_rows rows_of(const division_step& step, const long_division& division,
                                const crc_generator& generator)
{
    const unsigned count = division.quotient.length;
    const unsigned length = division.dividend.length;
    const bit_row generator_row{generator.polynomial() << (count - 1 - step.position), length};
    unsigned leading = step.position;
    while (leading < count && !step.after.at(leading)) {
        ++leading;
    }
    return {row_text(generator_row, step.position, step.position + generator.width + 1),
            row_text(step.after, leading, length)};
}

// A line that begins with `label` and has `row` at the row column.
inline void write_labelled(std::ostream& out, std::string_view label, const std::string& row)
{
    const std::string start = std::string(indent, ' ') + std::string(label);
    out << start << std::string(row_column - start.size(), ' ') << row << '\n';
}

// `text` wrapped at its blanks within the line limit, each line indented.
inline void write_paragraph(std::ostream& out, std::string_view text, std::size_t line_indent = indent)
{
    std::string line(line_indent, ' ');
    bool line_empty = true;
    while (!text.empty()) {
        const std::size_t blank = text.find(' ');
        const std::string_view word = text.substr(0, blank);
        text = blank == std::string_view::npos ? std::string_view{} : text.substr(blank + 1);
        if (!line_empty && line.size() + 1 + word.size() > line_limit) {
            out << line << '\n';
            line.assign(line_indent, ' ');
            line_empty = true;
        }
        line += line_empty ? "" : " ";
        line += word;
        line_empty = false;
    }
    out << line << '\n';
}

// `value` as x and upper-case hexadecimal digits, as many as `bits` bits
// take, leading zeros included: the generator's forms, whose length tells
// the width.
inline std::string hexadecimal(std::uint64_t value, unsigned bits)
{
    std::string text = "x";
    text += hex_text(value, (bits + 3) / 4);
    return text;
}

// The generator in polynomial notation, its top term first.
inline std::string polynomial_text(const crc_generator& generator)
{
    std::string text;
    for (unsigned exponent = generator.width + 1; exponent-- > 0;) {
        if (((generator.polynomial() >> exponent) & 1U) == 0) {
            continue;
        }
        text += text.empty() ? "" : " + ";
        text += exponent == 0 ? "1" : exponent == 1 ? "x" : "x^" + std::to_string(exponent);
    }
    return text;
}

inline std::string counted(std::size_t count, std::string_view thing)
{
    return std::to_string(count) + " " + std::string(thing) + (count == 1 ? "" : "s");
}

}  // namespace explained_text
