#pragma once

// crcwords' options, each once: the table from which the option letters,
// the long options, the help and the completion's lists come, and the
// messages about options that the parse refuses.

#include "crcwords_options.hpp"

#include <getopt.h>

#include <array>
#include <optional>
#include <ostream>
#include <string_view>
#include <utility>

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

// Every option once, in the order of the help: its letter (a code above 255
// for one with a long name only), its long name, the name of its argument
// (none for a switch), whether it sets the unit's configuration (the only
// options a check list's own line may hold) and its help, whose lines after
// the first are indented to the help's column.
struct option_entry {
    int letter;
    const char* name;
    const char* argument;
    bool configures;
    std::string_view help;
};

inline constexpr std::array<option_entry, 25> option_table{{
    {'w', "width", "8|16|32", true, "the CRC: CRC-8 0x11D, CRC-16 0x11021,\nCRC-32 0x104C11DB7 (default 32)"},
    {poly_code, "poly", "POLY", true,
     "another generator of the width: its low W terms,\nthe top one implied; its lowest term must be set"},
    {model_code, "model", "NAME", true,
     "a catalogue model: its width, generator, state,\nreversals and final XOR; a file as its bytes\n"
     "in order, words most significant byte first where\nthe input is not reflected; WORD/MPEG-2: the\n"
     "usual unit's reset, little-endian words;\n--model=list lists them with their byte order"},
    {'s', "state", "NUMBER", true, "the initial register state (default 0)"},
    {reverse_in_code, "reverse-in", "word|none|byte|half", true,
     "how a word's bits enter the register, which takes\nthem top bit first: the whole word reversed "
     "(default),\n"
     "none, the bits of each byte or of each 16-bit half\nreversed in place"},
    {reverse_out_code, "reverse-out", nullptr, true, "print the register reversed over its W bits"},
    {xor_out_code, "xor-out", "VALUE", true, "XOR VALUE into the printed register, after\n--reverse-out"},
    {'f', "data-file", nullptr, true,
     "the operands are data files: white-space separated\ntokens, the first the state (its top W bits), "
     "then\n"
     "the words, read as the calculator reads them"},
    {'B', "binary", nullptr, true,
     "the operands are binary files of 32-bit words, each\nleast significant byte first"},
    {big_endian_code, "big-endian", nullptr, true, "with -B, each word's bytes most significant first"},
    {little_endian_code, "little-endian", nullptr, true,
     "with -B, each word's bytes least significant first,\nwhatever the model's order"},
    {pad_code, "pad", "BYTE", true, "with -B, a last partial word filled up with BYTE"},
    {'o', "notation", "x|b|d|c", false,
     "notation of the printed numbers (default x);\nc: a C literal, 0x and W/4 upper-case digits"},
    {'n', "value-only", nullptr, false, "file modes: print the value alone, without the name"},
    {with_options_code, "with-options", nullptr, false,
     "file modes: first print '# crcwords OPTIONS', the\noptions of the configuration, which -c takes"},
    {'e', "each", nullptr, false, "also print each word and the register after it"},
    {'t', "trace", nullptr, false, "print the division trace of every word"},
    {'j', "jobs", "N", false,
     "the number of threads that compute a file\n(default: every core the process may use)"},
    {'c', "check", nullptr, false,
     "the operands are lists of 'CRC  NAME' lines, as the file\nmodes print them: check each file (binary "
     "unless -f)"},
    {quiet_code, "quiet", nullptr, false, "with --check, print only the files that fail"},
    {status_code, "status", nullptr, false, "with --check, print nothing: the status tells"},
    {expect_code, "expect", "VALUE", false,
     "fail (status 1) unless the result of the words or\nthe one file is VALUE"},
    {find_code, "find", "VALUE", false,
     "print every configuration that gives VALUE for the\nwords or the one file (status 1 if none)"},
    {'h', "help", nullptr, false, "print this help and exit"},
    {'V', "version", nullptr, false, "print the version and exit"},
}};

// The option letters for getopt_long, those with an argument followed by
// ':'. The leading '-' keeps the operands in their place among the options,
// whatever POSIXLY_CORRECT says, so that options may follow operands.
inline constexpr auto short_options = [] {
    std::array<char, 2 * option_table.size() + 2> letters{'-'};
    std::size_t length = 1;
    for (const option_entry& entry : option_table) {
        if (entry.letter > 255) {
            continue;
        }
        letters.at(length++) = static_cast<char>(entry.letter);
        if (entry.argument != nullptr) {
            letters.at(length++) = ':';
        }
    }
    return letters;
}();

constexpr std::array<option, option_table.size() + 1> long_options_of_specs()
{
    std::array<option, option_table.size() + 1> table{};
    std::size_t at = 0;
    for (const option_entry& entry : option_table) {
        table.at(at++) = {entry.name, entry.argument != nullptr ? required_argument : no_argument, nullptr,
                          entry.letter};
    }
    return table;
}

inline constexpr auto long_options = long_options_of_specs();

// The entry of an option's letter or code; none for any other.
const option_entry* entry_of(int letter);

// The help of --help, and the models of --model=list.
void print_usage(std::ostream& out);
void print_models(std::ostream& out);

// What getopt_long refused in `argument`; `first_letter` tells whether the
// refused letter is the argument's first. The usage status.
int option_error(std::string_view argument, bool first_letter, reporter& io);

// A decimal number from `first` to `last`, as -w and -j take it.
std::optional<unsigned> small_number(const char* text, unsigned first, unsigned last);

// The reversal that --reverse-in names.
std::optional<input_reversal> reversal_named(std::string_view name);
