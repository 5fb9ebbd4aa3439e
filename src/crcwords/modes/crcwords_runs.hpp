#pragma once

// crcwords' words mode and file modes: the chain of the words, or one line
// per file, with what -e and -t write on the way.

#include "crcwords_options.hpp"
#include "crcwords_reporter.hpp"
#include "file_engine.hpp"

// The run of words mode or of the file modes, its exit status.
int run_words(const options& chosen, reporter& io);
int run_files(const options& chosen, reporter& io);

// The register after a file's words, its last bytes completed as the unit
// says, without -e or -t: what a check list's line is compared with.
file_run unit_crc_of_file(const options& chosen, reporter& io, int descriptor);
