#include "number_notation.hpp"

#include "hex_digits.hpp"

#include <array>

namespace {

// The digit value of each character in each notation, with the bit
// `non_digit` set for a character that is not a digit of it (it reads as 0).
// Tables keep the hot loop of the data-file reader free of branches on the
// data, and mark a strict reading's faults at the cost of an OR.
constexpr std::uint8_t non_digit = 0x80;
using digit_table = std::array<std::uint8_t, 256>;

constexpr digit_table digits_of(unsigned radix)
{
    digit_table digits{};
    digits.fill(non_digit);
    for (unsigned c = 0; c < 256; ++c) {
        const unsigned digit = hex_value(static_cast<char>(c));
        if (digit < radix) {
            digits.at(c) = static_cast<std::uint8_t>(digit);
        }
    }
    return digits;
}

constexpr digit_table binary_digits = digits_of(2);
constexpr digit_table hexadecimal_digits = digits_of(16);
constexpr digit_table decimal_digits = digits_of(10);

constexpr std::uint32_t digit_entry(const digit_table& digits, char c)
{
    return digits[static_cast<unsigned char>(c)];
}

}  // namespace

// Each position multiplies by the radix all that stands to its left, so the
// value is built as value * radix + digit, one character at a time, and a
// token can be fed in any number of pieces. The bits that the shift or the
// multiplication carries out of 32 bits are collected apart.
// The notation is known once the first character is in, or, for a C
// literal's leading 0, the second; the prefix's characters are no digits.
template <class AtEnd>
const char* number_reader::take_prefix(const char* position, AtEnd at_end)
{
    if (notation_ == notation::not_yet_known && !at_end(position)) {
        switch (*position) {
        case 'b':
            notation_ = notation::binary;
            ++position;
            break;
        case 'x':
            notation_ = notation::hexadecimal;
            ++position;
            break;
        case '0':
            if (reading_ == literal_reading::c_literals) {
                notation_ = notation::leading_zero;
                digit_positions_ = 1;
                ++position;
                break;
            }
            [[fallthrough]];
        default:
            notation_ = notation::decimal;
            break;
        }
    }
    if (notation_ == notation::leading_zero && !at_end(position)) {
        if (*position == 'x' || *position == 'X') {
            notation_ = notation::hexadecimal;
            digit_positions_ = 0;
            ++position;
        } else {
            notation_ = notation::decimal;
        }
    }
    return position;
}

// Each position multiplies by the radix all that stands to its left, so the
// value is built as value * radix + digit, one character at a time, and a
// token can be fed in any number of pieces. The bits that the shift or the
// multiplication carries out of 32 bits are collected apart.
template <class AtEnd>
const char* number_reader::feed_while_not(const char* position, AtEnd at_end)
{
    position = take_prefix(position, at_end);
    if (notation_ == notation::not_yet_known || notation_ == notation::leading_zero) {
        return position;
    }
    const char* const first = position;
    std::uint32_t accumulated = value_;
    std::uint32_t non_digits = 0;
    std::uint32_t carries = 0;
    switch (notation_) {
    case notation::binary:
        for (; !at_end(position); ++position) {
            const std::uint32_t entry = digit_entry(binary_digits, *position);
            non_digits |= entry;
            carries |= accumulated >> 31U;
            accumulated = (accumulated << 1U) | (entry & 1U);
        }
        break;
    case notation::hexadecimal:
        for (; !at_end(position); ++position) {
            const std::uint32_t entry = digit_entry(hexadecimal_digits, *position);
            non_digits |= entry;
            carries |= accumulated >> 28U;
            accumulated = (accumulated << 4U) | (entry & 0xFU);
        }
        break;
    case notation::decimal:
    case notation::not_yet_known:
    case notation::leading_zero:
        for (; !at_end(position); ++position) {
            const std::uint32_t entry = digit_entry(decimal_digits, *position);
            non_digits |= entry;
            const std::uint64_t wide = std::uint64_t{accumulated} * 10U + (entry & 0xFU);
            carries |= static_cast<std::uint32_t>(wide >> 32U);
            accumulated = static_cast<std::uint32_t>(wide);
        }
        break;
    }
    value_ = accumulated;
    non_digit_seen_ |= non_digits & non_digit;
    carry_seen_ |= carries;
    digit_positions_ += static_cast<std::uint64_t>(position - first);
    return position;
}

void number_reader::feed(std::string_view characters)
{
    const char* const end = characters.data() + characters.size();
    feed_while_not(characters.data(), [end](const char* position) { return position == end; });
}

const char* number_reader::feed_until_white_space(const char* position)
{
    return feed_while_not(position, [](const char* at) { return is_white_space(*at); });
}

token_fault number_reader::fault() const
{
    if (digit_positions_ == 0) {
        return token_fault::no_digits;
    }
    if (non_digit_seen_ != 0) {
        return token_fault::not_a_digit;
    }
    return carry_seen_ != 0 ? token_fault::too_large : token_fault::none;
}

std::string_view number_reader::notation_name() const
{
    switch (notation_) {
    case notation::binary:
        return "binary";
    case notation::hexadecimal:
        return "hexadecimal";
    case notation::decimal:
    case notation::not_yet_known:
    case notation::leading_zero:
        break;
    }
    return "decimal";
}

std::uint32_t read_number(std::string_view token)
{
    number_reader reader;
    reader.feed(token);
    return reader.value();
}

void num2string(std::uint32_t value, char notation, std::ostream& out)
{
    // The longest text is b and 32 binary digits.
    std::array<char, 33> text{};
    std::size_t start = text.size();
    const auto put = [&](char c) { text[--start] = c; };

    switch (notation) {
    case 'x':
        do {
            put(hex_digit(value));
            value >>= 4U;
        } while (value != 0);
        put('x');
        break;
    case 'b':
        do {
            put((value & 1U) != 0 ? '1' : '0');
            value >>= 1U;
        } while (value != 0);
        put('b');
        break;
    default:
        do {
            put(static_cast<char>('0' + value % 10U));
            value /= 10U;
        } while (value != 0);
        break;
    }
    out.write(text.data() + start, static_cast<std::streamsize>(text.size() - start));
}
