#pragma once

// crcwords' check mode: lists of "CRC  NAME" lines, each file read again and
// compared, as sha256sum -c checks its lists, with the list's own
// configuration where its first line gives one.

#include "crcwords_options.hpp"
#include "crcwords_reporter.hpp"

// Checks every line of the lists; the exit status.
int check_lists(const options& command_line, reporter& io);
