#pragma once

// How crcwords reads and prints every number, and names its reversals.

#include "crc_unit.hpp"
#include "number_notation.hpp"

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

// Why a strict reading refuses `token`.
std::string refusal(const number_reader& token);

// A whole number as crcwords reads every number, its words, states, option
// values and check lines: b, x, 0x or 0X and digits, or decimal digits.
number_reader read_strictly(std::string_view text);

// The value of such a number; none for any other text.
std::optional<std::uint32_t> value_of(std::string_view text);

// Writes `value`, a register of `width` bits or a word of 32, in the
// notation `notation`: the calculator's x, b or d, or c, a C literal of
// exactly width / 4 upper-case hexadecimal digits, rounded up.
void print_number(std::uint32_t value, unsigned width, char notation, std::ostream& out);

// An address as messages and printed options write it: x and upper-case
// hexadecimal digits, at least 8 of them, so that x08000000 and x80000000
// are told apart at a glance; a 64-bit ELF's address past 4 GiB has more.
std::string address_text(std::uint64_t address);

// Writes an address in the notation `notation`: x as address_text() does,
// else as print_number() writes a word; one past 32 bits, a 64-bit ELF's,
// as address_text() does in any notation.
void print_address(std::uint64_t address, char notation, std::ostream& out);

// A decimal number from `first` to `last`, as -w and -j take it.
std::optional<unsigned> small_number(const std::string& text, unsigned first, unsigned last);

// The reversal that --reverse-in names.
std::optional<input_reversal> reversal_named(std::string_view name);

// The name of a reversal mode, as --reverse-in takes it.
std::string_view reversal_name(input_reversal reversal);
