/*
 * Reads words and option values as 32-bit numbers, names the reason for a refused one, and prints
 * results. value_of() drops the reason, so a caller that must report it keeps the reader from
 * read_strictly() and hands it to refusal().
 */
#include "crcwords_options.hpp"

std::string refusal(const number_reader& token)
{
    switch (token.fault()) {
    case token_fault::no_digits:
        return "no digits";
    case token_fault::not_a_digit:
        return "not a " + std::string(token.notation_name()) + " number";
    case token_fault::too_large:
        return "does not fit 32 bits";
    case token_fault::none:
        break;
    }
    return {};
}

number_reader read_strictly(std::string_view text)
{
    number_reader reader{literal_reading::c_literals};
    reader.feed(text);
    return reader;
}

std::optional<std::uint32_t> value_of(std::string_view text)
{
    const number_reader reader = read_strictly(text);
    if (reader.fault() != token_fault::none) {
        return std::nullopt;
    }
    return reader.value();
}

void print_number(std::uint32_t value, unsigned width, char notation, std::ostream& out)
{
    if (notation != 'c') {
        num2string(value, notation, out);
        return;
    }
    constexpr std::string_view digits = "0123456789ABCDEF";
    out << "0x";
    // One digit for every 4 bits, rounded up: width 10 gives (10 + 3) / 4 = 3 digits, so 5 prints
    // as 0x005.
    for (unsigned digit = (width + 3) / 4; digit != 0; --digit) {
        out << digits[(value >> (4 * (digit - 1))) & 0xFU];
    }
}

