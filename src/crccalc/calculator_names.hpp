#pragma once

// The names the calculator's behaviour is described by: the steps
// CRC_8_LE, CRC_16_LE and CRC_32_LE and the data-file readers CRC_8_file,
// CRC_16_file and CRC_32_file, each with its bit-order flag.

#include "file_engine.hpp"

#include <cstdint>
#include <ostream>
#include <string>

// One step of the width: with `bit_order` 1, and only 1, the word's bits
// enter from bit 0 upward, the standard CRC of the word's four bytes, least
// significant first, from the register state; any other flag takes them from
// bit 31 down. Steps chain: state = CRC_16_LE(state, word, 1) continues the
// same running CRC. CRC_8_LE also writes the trace line
// "i=%d input=%x CRC=%x\n" to `trace` for every pass of its division.
std::uint8_t CRC_8_LE(std::uint8_t register_state, std::uint32_t input_word, char bit_order,
                      std::ostream& trace);
std::uint16_t CRC_16_LE(std::uint16_t register_state, std::uint32_t input_word, char bit_order);
std::uint32_t CRC_32_LE(std::uint32_t register_state, std::uint32_t input_word, char bit_order);

// The data-file readers, on the file named `file_name`, their words stepped
// in `bit_order`. On success `error` is left untouched and the register
// after the last word is returned; on failure `error` is set and 0 returned.
// CRC_8_file writes the trace of every step to `trace`, and stops when it
// cannot.
std::uint8_t CRC_8_file(char bit_order, const std::string& file_name, file_error& error, std::ostream& trace);
std::uint16_t CRC_16_file(char bit_order, const std::string& file_name, file_error& error);
std::uint32_t CRC_32_file(char bit_order, const std::string& file_name, file_error& error);
