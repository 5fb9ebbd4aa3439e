#pragma once

// The value takers and rules of the options that read images and write
// them: the fill byte, the range, the base address, where the CRC is stored
// and the value it is forced to, the ELF that lends its symbols; entries of
// the option table. And the symbols' names among their addresses resolved.

#include "crcwords_command_line.hpp"

#include "firmware_image.hpp"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

std::optional<std::string> take_fill(const std::string& value, command_line& typed);
std::optional<std::string> take_range(const std::string& value, command_line& typed);
std::optional<std::string> take_base(const std::string& value, command_line& typed);
std::optional<std::string> take_store(const std::string& value, command_line& typed);
std::optional<std::string> take_force(const std::string& value, command_line& typed);
std::optional<std::string> take_store_length(const std::string& value, command_line& typed);
std::optional<std::string> take_symbols(const std::string& value, command_line& typed);

// The options' addresses that a symbol's name stands for, each with its
// option ("--store"), in the order of the options: none where every
// address is a number, or the names are resolved.
std::vector<std::pair<std::string_view, std::string>> symbol_names(const options& chosen);

// The options' symbols' names resolved by `symbols` into their addresses,
// a range's checked as a typed one is: the refusal, naming the option and
// the name, where a name is not among them, stands for several addresses or
// gives a range that is refused.
std::optional<std::string> resolve_symbols(options& chosen, std::span<const image_symbol> symbols);

// --store or --store-length and --output together, over images or binary
// files, without -c or --find; and --force beside --store and --output,
// without -e or -t.
bool storing(const command_line& typed);
bool forcing(const command_line& typed);
