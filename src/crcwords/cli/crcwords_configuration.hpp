#pragma once

// A unit's configuration as crcwords' own options: the text that, pasted
// after crcwords, sets it again, and what a check list's configuration and
// the command line disagree on.

#include "crcwords_options.hpp"

#include <optional>
#include <string>

// The options that set `chosen`'s configuration, numbers in `notation` (the
// tool's x, b or d): the way files are read (unless not `with_mode`), then
// the model and the options that differ from it, or the width and every
// option that differs from the width's default unit.
std::string configuration_arguments(const options& chosen, char notation = 'x', bool with_mode = true);

// Where the configuration that the command line sets itself differs from
// a check list's, as "OPTION contradicts the list's OPTION"; none where
// they agree.
std::optional<std::string> contradiction(const options& command_line, const options& list);
