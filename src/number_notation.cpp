#include "crccalc.hpp"

#include <array>

namespace {

constexpr std::uint32_t hexadecimal_digit(char c)
{
    if (c >= '0' && c <= '9') {
        return static_cast<std::uint32_t>(c - '0');
    }
    const char lower = static_cast<char>(c | 0x20);
    if (lower >= 'a' && lower <= 'f') {
        return static_cast<std::uint32_t>(lower - 'a' + 10);
    }
    return 0;
}

constexpr std::uint32_t decimal_digit(char c)
{
    return (c >= '0' && c <= '9') ? static_cast<std::uint32_t>(c - '0') : 0U;
}

}  // namespace

// Each position multiplies by the radix all that stands to its left, so the
// value is built as value * radix + digit, one character at a time, and a
// token can be fed in any number of pieces.
void number_reader::feed(std::string_view characters)
{
    if (characters.empty()) {
        return;
    }
    if (notation_ == notation::not_yet_known) {
        switch (characters.front()) {
        case 'b':
            notation_ = notation::binary;
            characters.remove_prefix(1);
            break;
        case 'x':
            notation_ = notation::hexadecimal;
            characters.remove_prefix(1);
            break;
        default:
            notation_ = notation::decimal;
            break;
        }
    }
    std::uint32_t value = value_;
    switch (notation_) {
    case notation::binary:
        for (const char c : characters) {
            value = (value << 1U) | (c == '1' ? 1U : 0U);
        }
        break;
    case notation::hexadecimal:
        for (const char c : characters) {
            value = (value << 4U) | hexadecimal_digit(c);
        }
        break;
    case notation::decimal:
    case notation::not_yet_known:
        for (const char c : characters) {
            value = value * 10U + decimal_digit(c);
        }
        break;
    }
    value_ = value;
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
