#pragma once

// crcwords' options, each once: the table from which the option letters,
// the long options, the help and the completion (through the help) come,
// each entry with how its value is taken and what it needs of the others;
// and the messages about options that getopt_long refuses.

#include "crcwords_parse_state.hpp"

#include <getopt.h>

#include <array>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The codes of the options that have a long name only.
inline constexpr int quiet_code = 256;
inline constexpr int status_code = 257;
inline constexpr int expect_code = 258;
inline constexpr int poly_code = 259;
inline constexpr int model_code = 260;
inline constexpr int reverse_in_code = 261;
inline constexpr int big_endian_code = 262;
inline constexpr int pad_code = 263;
inline constexpr int reverse_out_code = 264;
inline constexpr int xor_out_code = 265;
inline constexpr int find_code = 266;
inline constexpr int little_endian_code = 267;
inline constexpr int with_options_code = 268;
inline constexpr int fill_code = 269;
inline constexpr int range_code = 270;
inline constexpr int base_code = 271;
inline constexpr int store_code = 272;
inline constexpr int output_code = 273;
inline constexpr int force_code = 274;
inline constexpr int explain_code = 275;
inline constexpr int verify_code = 276;

// What an option needs of the others once all are in: the rule, and the
// usage error where it does not hold.
struct option_rule {
    bool (*holds)(const parse_state& parsed) = nullptr;
    std::string_view message;
};

// Every option once, in the order of the help: its letter (a code above 255
// for one with a long name only), its long name, the name of its argument
// (none for a switch; values separated by | are the only ones it takes;
// in brackets, a long option's argument that may be left out),
// the part of the unit's configuration it sets, if any (those options are
// the only ones a check list's own line may hold, and the parse marks the
// part as given once the option is taken), how its value is taken (the refusal, or none), the rule
// it needs of the others, and its help, whose lines after the first are
// indented to the help's column.
struct option_entry {
    int letter;
    const char* name;
    const char* argument;
    bool configuration_given::*sets;
    std::optional<std::string> (*take)(const std::string& value, parse_state& parsed);
    option_rule rule;
    std::string_view help;
};

inline constexpr std::size_t option_count = 34;

// The table, kept beside the parse whose state its entries take.
std::span<const option_entry, option_count> option_table();

// The entry of an option's letter or code; none for any other.
const option_entry* entry_of(int letter);

// The table as getopt_long takes it: the letters, those with an argument
// followed by ':', and the long options.
const char* short_option_letters();
const option* long_option_table();
