#pragma once

// Where the page of --explain=html goes: standard output, or the file that
// --output names, written whole or not at all, the result line then on
// standard output as without --explain.

#include "crc_unit.hpp"
#include "crcwords_options.hpp"
#include "crcwords_reporter.hpp"
#include "explanation.hpp"

#include <string>

// Writes the page of `message` for the unit `unit`; `name` is the file's,
// empty for the words. False, with the failure reported, where --output
// cannot be written.
bool write_explanation_page(const options& chosen, reporter& io, const crc_unit& unit,
                            const explained_message& message, const std::string& name);
