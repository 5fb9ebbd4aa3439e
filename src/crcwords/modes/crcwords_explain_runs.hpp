#pragma once

// crcwords --explain over the words or each file.

#include "crcwords_options.hpp"
#include "crcwords_reporter.hpp"

// The explanation of the words, or of each file, each ending in its result
// line; the exit status.
int run_explanations(const options& chosen, reporter& io);
