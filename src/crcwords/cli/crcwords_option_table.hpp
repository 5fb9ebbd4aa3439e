#pragma once

// crcwords' options, each once: the table from which the option letters,
// the long options, the help and the completion (through the help) come,
// each entry with how its value is taken and what it needs of the others;
// and the messages about options that getopt_long refuses.

#include "crcwords_command_line.hpp"

#include <getopt.h>

#include <array>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The letter of an option that has a long name only: the table gives it a
// code of its own above 255, for getopt_long to return.
inline constexpr int long_only = 0;

// What an option needs of the others once all are in: the rule, and the
// usage error where it does not hold.
struct option_rule {
    bool (*holds)(const command_line& typed) = nullptr;
    std::string_view message;
};

// Every option once, in the order of the help: its letter (once the table
// is made, a code above 255 for one with a long name only), its long name, the name of its argument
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
    std::optional<std::string> (*take)(const std::string& value, command_line& typed);
    option_rule rule;
    std::string_view help;
};

// The table, whose entries take their values into the command line.
std::span<const option_entry> option_table();

// The entry of an option's letter or code; none for any other.
const option_entry* entry_of(int letter);

// The table as getopt_long takes it: the letters, those with an argument
// followed by ':', and the long options.
const char* short_option_letters();
const option* long_option_table();
