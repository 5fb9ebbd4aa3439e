#include "crccalc.hpp"

#include <array>

namespace {

// Digit values by character, 0 for every character that is not a digit of
// the notation; a table keeps the hot loop of the data-file reader free of
// branches on the data.
constexpr std::array<std::uint8_t, 256> hexadecimal_digits = [] {
    std::array<std::uint8_t, 256> digits{};
    for (unsigned c = '0'; c <= '9'; ++c) {
        digits.at(c) = static_cast<std::uint8_t>(c - '0');
    }
    for (unsigned c = 'a'; c <= 'f'; ++c) {
        digits.at(c) = static_cast<std::uint8_t>(c - 'a' + 10);
        digits.at(c - 'a' + 'A') = static_cast<std::uint8_t>(c - 'a' + 10);
    }
    return digits;
}();

constexpr std::uint32_t hexadecimal_digit(char c)
{
    return hexadecimal_digits[static_cast<unsigned char>(c)];
}

constexpr std::uint32_t decimal_digit(char c)
{
    return (c >= '0' && c <= '9') ? static_cast<std::uint32_t>(c - '0') : 0U;
}

}  // namespace

// Each position multiplies by the radix all that stands to its left, so the
// value is built as value * radix + digit, one character at a time, and a
// token can be fed in any number of pieces.
template <class AtEnd>
const char* number_reader::feed_while_not(const char* position, AtEnd at_end)
{
    if (notation_ == notation::not_yet_known) {
        if (at_end(position)) {
            return position;
        }
        switch (*position) {
        case 'b':
            notation_ = notation::binary;
            ++position;
            break;
        case 'x':
            notation_ = notation::hexadecimal;
            ++position;
            break;
        default:
            notation_ = notation::decimal;
            break;
        }
    }
    std::uint32_t accumulated = value_;
    switch (notation_) {
    case notation::binary:
        for (; !at_end(position); ++position) {
            accumulated = (accumulated << 1U) | (*position == '1' ? 1U : 0U);
        }
        break;
    case notation::hexadecimal:
        for (; !at_end(position); ++position) {
            accumulated = (accumulated << 4U) | hexadecimal_digit(*position);
        }
        break;
    case notation::decimal:
    case notation::not_yet_known:
        for (; !at_end(position); ++position) {
            accumulated = accumulated * 10U + decimal_digit(*position);
        }
        break;
    }
    value_ = accumulated;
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
            put("0123456789ABCDEF"[value & 0xFU]);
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
