#pragma once

#include <ostream>

// crcwords: the CRCs of words, data files and binary files from the command
// line. Parses `argv` with getopt_long, writes results to `out` and messages
// to `err`, and returns the exit status.
int run_crcwords(int argc, char** argv, std::ostream& out, std::ostream& err);
