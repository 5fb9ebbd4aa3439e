#include "dialogue.hpp"
#include "input_buffer.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

// Any bytes as standard input of the whole dialogue, run against a small
// folder of data files: the dialogue ends (it consumes input on every turn),
// and its output follows the rules checked below.

namespace {

constexpr std::string_view banner =
    "=================================================================\n"
    "=                Welcome to CRC calculator                      =\n"
    "=================================================================\n";
constexpr std::string_view file_name_prompt = "Name of file: ";

// Data files the input can name: a.txt, b.txt, e.txt and s.txt; m.txt is
// missing, and d names a folder.
void make_data_folder()
{
    const auto folder =
        std::filesystem::temp_directory_path() / ("crccalc_dialogue_fuzz_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder / "d");
    std::ofstream(folder / "a.txt") << "xFFFF0000\nx12345678\nx9ABCDEF0\n";
    std::ofstream(folder / "b.txt") << "255 b1010 x1 7\t\r\n";
    const std::ofstream empty_file(folder / "e.txt");
    std::ofstream(folder / "s.txt") << "xFFFFFFFF";
    std::filesystem::current_path(folder);
}

bool starts_line(const std::string& output, std::size_t at)
{
    return at == 0 || output[at - 1] == '\n' ||
           (at >= file_name_prompt.size() &&
            output.compare(at - file_name_prompt.size(), file_name_prompt.size(), file_name_prompt) == 0);
}

// A "CRC:" line is the outcome of a file run: the last prompt before it is
// the file-name prompt, with only CRC-8 trace lines between them. (A file
// name echoed in a message may hold "CRC:x" too, but never at a line start.)
bool crc_lines_follow_file_prompts(const std::string& output)
{
    for (std::size_t at = output.find("CRC:x"); at != std::string::npos; at = output.find("CRC:x", at + 1)) {
        if (!starts_line(output, at)) {
            continue;
        }
        const std::size_t prompt = output.rfind(file_name_prompt, at);
        if (prompt == std::string::npos) {
            return false;
        }
        std::size_t line = prompt + file_name_prompt.size();
        while (line < at) {
            if (output.compare(line, 2, "i=") != 0) {
                return false;
            }
            line = output.find('\n', line) + 1;
        }
        if (line != at) {
            return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/)
{
    make_data_folder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The first byte picks how the input is served: in reads of 1 to 16
    // bytes, and, when it is odd, ending in a failed read.
    const std::uint8_t how = size == 0 ? 0 : data[0];
    std::string_view input{reinterpret_cast<const char*>(data), size};
    const bool read_fails = (how & 1U) != 0;
    const std::size_t read_size = 1 + ((how >> 1U) & 0xFU);
    input_buffer buffer{[&](char* into, std::size_t room) -> std::ptrdiff_t {
        const std::size_t count = std::min({room, read_size, input.size()});
        if (count == 0) {
            errno = EIO;
            return read_fails ? -1 : 0;
        }
        std::memcpy(into, input.data(), count);
        input.remove_prefix(count);
        return static_cast<std::ptrdiff_t>(count);
    }};
    std::istream in{&buffer};
    std::ostringstream out;
    if (run_dialogue(in, out, console_clearing::none) != dialogue_outcome::finished) {
        std::abort();
    }
    const std::string output = out.str();
    // Only the injected failure fails, and it ends the dialogue with a line end.
    if (buffer.read_error() != 0 && (!read_fails || !input.empty() || !output.ends_with('\n'))) {
        std::abort();
    }
    if (output.compare(0, banner.size(), banner) != 0 || output.find(banner, 1) != std::string::npos) {
        std::abort();
    }
    if (!crc_lines_follow_file_prompts(output)) {
        std::abort();
    }
    return 0;
}
