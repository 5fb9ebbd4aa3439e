#pragma once

// The command line parsed into options, writing nothing: each option taken
// from the table, each given option's rule checked, the unit resolved.

#include "crcwords_options.hpp"

#include <optional>
#include <string>
#include <string_view>

// The unit that `model` sets, with the parts that the command line gives
// (`given`, from `chosen`) in place of the model's. A data file's words are
// numbers, so the model's byte order does not apply to them.
crc_unit unit_with_model(const options& chosen, const catalogue_model& model);

parse_result parse(int argc, char** argv);

// The configuration of a check list's `# crcwords OPTIONS` line, whose
// options may only set a configuration; none, with the reason, otherwise.
std::optional<options> parse_configuration(std::string_view arguments, std::string& reason);
