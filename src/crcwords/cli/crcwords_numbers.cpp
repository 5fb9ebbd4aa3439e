/*
 * Turns typed text into 32-bit numbers, writes numbers and addresses back as text, and maps
 * reversal modes to their names and back. Reading goes through a number_reader: value_of() keeps
 * the value only where read_strictly() left no fault, and refusal() puts a reader's fault into
 * words. No function here keeps state between calls.
 */
#include "crcwords_numbers.hpp"

#include "hex_digits.hpp"

#include <algorithm>
#include <array>
#include <ostream>
#include <string>
#include <utility>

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
    // Four bits make a digit, rounded up: a width of 8 gives 2 digits, 5 also gives 2, and 32
    // gives 8.
    out << "0x" << hex_text(value, (width + 3) / 4);
}

std::string address_text(std::uint64_t address)
{
    return 'x' + hex_text_of_at_least(address, 8);
}

void print_address(std::uint64_t address, char notation, std::ostream& out)
{
    // Tested before the cast below, which would drop the upper half of a wider address.
    if (notation == 'x' || address > 0xFFFFFFFFU) {
        out << address_text(address);
        return;
    }
    print_number(static_cast<std::uint32_t>(address), 32, notation, out);
}

namespace {

// Both lookups walk this one table, so the names read and the names printed agree.
constexpr std::array<std::pair<std::string_view, input_reversal>, 4> reversal_names{{
    {"word", input_reversal::word},
    {"none", input_reversal::none},
    {"byte", input_reversal::byte},
    {"half", input_reversal::half},
}};

}  // namespace

std::optional<unsigned> small_number(const std::string& text, unsigned first, unsigned last)
{
    number_reader reader;
    reader.feed(text);
    // Another notation is refused even where its value lies between first and last.
    if (reader.fault() != token_fault::none || reader.notation_name() != "decimal" ||
        reader.value() < first || reader.value() > last) {
        return std::nullopt;
    }
    return reader.value();
}

std::optional<input_reversal> reversal_named(std::string_view name)
{
    for (const auto& [each, reversal] : reversal_names) {
        if (each == name) {
            return reversal;
        }
    }
    return std::nullopt;
}

std::string_view reversal_name(input_reversal reversal)
{
    for (const auto& [name, each] : reversal_names) {
        if (each == reversal) {
            return name;
        }
    }
    return {};
}
