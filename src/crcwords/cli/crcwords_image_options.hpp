#pragma once

// The value takers and rules of the options that read images and write
// them: the fill byte, the range, the base address, where the CRC is stored
// and the value it is forced to; entries of the option table.

#include "crcwords_parse_state.hpp"

#include <optional>
#include <string>

std::optional<std::string> take_fill(const std::string& value, parse_state& parsed);
std::optional<std::string> take_range(const std::string& value, parse_state& parsed);
std::optional<std::string> take_base(const std::string& value, parse_state& parsed);
std::optional<std::string> take_store(const std::string& value, parse_state& parsed);
std::optional<std::string> take_force(const std::string& value, parse_state& parsed);

// --store and --output together, over images or binary files, without -c
// or --find; and --force beside them, without -e or -t.
bool storing(const parse_state& parsed);
bool forcing(const parse_state& parsed);
