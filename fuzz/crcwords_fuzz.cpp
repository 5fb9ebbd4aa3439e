#include "crcwords.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// Any bytes as crcwords' command line, one argument per NUL-separated piece,
// run in a folder of a few files with standard input empty: it returns one
// of its three statuses, a refusal prints no result, and success no message.

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/)
{
    const auto folder =
        std::filesystem::temp_directory_path() / ("crcwords_fuzz_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder / "d");
    std::ofstream(folder / "a.txt") << "xFFFF0000\nx12345678\nx9ABCDEF0\n";
    std::ofstream(folder / "s.txt") << "xFFFFFFFF";
    std::ofstream(folder / "b.bin", std::ios::binary) << "\x78\x56\x34\x12\xF0\xDE\xBC\x9A\x01";
    std::filesystem::current_path(folder);
    const int empty = open("/dev/null", O_RDONLY);
    dup2(empty, STDIN_FILENO);
    close(empty);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string input{reinterpret_cast<const char*>(data), size};
    std::vector<std::string> arguments{"crcwords"};
    std::size_t start = 0;
    for (std::size_t end = 0; end <= input.size(); ++end) {
        if (end == input.size() || input[end] == '\0') {
            arguments.push_back(input.substr(start, end - start));
            start = end + 1;
        }
    }
    // Only the folder's own files: no path may lead out of it, to a device
    // that never ends.
    if (std::any_of(arguments.begin(), arguments.end(),
                    [](const std::string& argument) { return argument.find('/') != std::string::npos; })) {
        return 0;
    }
    std::vector<char*> argv(arguments.size() + 1, nullptr);
    std::transform(arguments.begin(), arguments.end(), argv.begin(),
                   [](std::string& argument) { return argument.data(); });
    std::ostringstream out;
    std::ostringstream err;
    const int status = run_crcwords(static_cast<int>(arguments.size()), argv.data(), out, err);
    if (status < 0 || status > 2 || (status == 2 && !out.str().empty()) ||
        (status == 0 && !err.str().empty()) || (status != 0 && err.str().empty())) {
        std::abort();
    }
    return 0;
}
