/*
 * Writes each input to a file, runs the CRC-8, CRC-16 and CRC-32 file readers on it, and aborts
 * when one disagrees with a result worked out from the same bytes in memory. The numbers are split
 * out once; expected_for then derives the CRC and error for each width, and check compares both.
 */
#include "../tests/support/reference_crc.hpp"
#include "calculator_names.hpp"

#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// Any bytes as a data file's content: each reader's result equals splitting
// the bytes at white space, reading every token with read_number and chaining
// the reference shift-register CRC over the words; failures agree with the count.

namespace {

std::vector<std::uint32_t> token_values(const std::string& content)
{
    std::vector<std::uint32_t> values;
    std::string token;
    // The added space ends a token that runs up to the last byte, so it is pushed like the others.
    for (const char c : content + ' ') {
        // The cast matters: std::isspace is undefined for a negative char other than EOF.
        if (std::isspace(static_cast<unsigned char>(c)) != 0) {
            if (!token.empty()) {
                values.push_back(read_number(token));
                token.clear();
            }
        } else {
            token.push_back(c);
        }
    }
    return values;
}

struct expected_run {
    std::uint32_t crc;
    file_error error;
};

expected_run expected_for(unsigned width, const std::vector<std::uint32_t>& values)
{
    // The first number is the starting state, so a file needs at least one more to have a word.
    if (values.size() < 2) {
        return {0, file_error::wrong_format};
    }
    // The state is the top bits of the first number: xFFFF0000 gives xFFFF for width 16 and xFF
    // for width 8.
    return {reference_chain(width, values[0] >> (32 - width), {values.begin() + 1, values.end()}),
            file_error::none};
}

void check(const expected_run& expected, std::uint32_t crc, file_error error)
{
    if (crc != expected.crc || error != expected.error) {
        std::abort();
    }
}

const std::string& data_file_name()
{
    // The process id keeps fuzzers running side by side off each other's file.
    static const std::string name =
        (std::filesystem::temp_directory_path() / ("crccalc_fuzz_" + std::to_string(getpid()) + ".txt"))
            .string();
    return name;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string content{reinterpret_cast<const char*>(data), size};
    // The temporary stream closes at the end of this statement, so the content is written out
    // before the readers open the file.
    std::ofstream(data_file_name(), std::ios::binary | std::ios::trunc) << content;
    const auto values = token_values(content);

    file_error error = file_error::none;
    std::ostringstream trace;
    const std::uint8_t crc8 = CRC_8_file(1, data_file_name(), error, trace);
    check(expected_for(8, values), crc8, error);

    // Reset so that an error left by the previous reader cannot pass for this one's.
    error = file_error::none;
    const std::uint16_t crc16 = CRC_16_file(1, data_file_name(), error);
    check(expected_for(16, values), crc16, error);

    error = file_error::none;
    const std::uint32_t crc32 = CRC_32_file(1, data_file_name(), error);
    check(expected_for(32, values), crc32, error);
    return 0;
}
