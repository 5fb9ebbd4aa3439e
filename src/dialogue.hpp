#pragma once

#include "platform.hpp"

// The calculator's dialogue, and the names its behaviour is described by:
// the steps CRC_8_LE, CRC_16_LE and CRC_32_LE and the data-file readers
// CRC_8_file, CRC_16_file and CRC_32_file, each with its bit-order flag.

#include "file_engine.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <istream>
#include <ostream>
#include <streambuf>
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

// The dialogue's standard input: reads a descriptor through a small buffer of
// its own. A failed read ends the input as its end
// does, and is remembered. Once ended, the input stays ended: no further read
// is made, so the Ctrl-D that ends one answer on a terminal ends them all.
class input_buffer : public std::streambuf {
public:
    // Reads at most `size` bytes into `data`: returns the count, 0 at the end
    // of the input, or -1 with errno set, as read(2) does.
    using read_function = std::function<std::ptrdiff_t(char* data, std::size_t size)>;

    // Reads `descriptor`.
    explicit input_buffer(int descriptor);
    // Reads through `read` instead, so that a test can make a read fail.
    explicit input_buffer(read_function read);

    // The errno of the read that failed, 0 if none did.
    int read_error() const { return error_; }

protected:
    int_type underflow() override;

private:
    read_function read_;
    std::array<char, 4096> buffer_{};
    bool ended_ = false;
    int error_ = 0;
};

enum class dialogue_outcome : std::uint8_t {
    finished,       // the user ended it, or the input ended
    output_failed,  // a write to `out` failed; the run's output is lost
};

// The whole console dialogue, reading answers and tokens from `in` and
// writing everything to `out`. `clearing` says how the console is cleared
// after each pass, if at all.
dialogue_outcome run_dialogue(std::istream& in, std::ostream& out, console_clearing clearing);
