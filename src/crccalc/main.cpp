#include "crc_kernels.hpp"
#include "dialogue.hpp"
#include "input_buffer.hpp"
#include "platform.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iostream>
#include <new>
#include <string>

namespace {

int run(input_buffer& standard_input)
{
    std::istream in{&standard_input};
    int status = 0;
    // Should a message fail too, nothing is left to tell.
    if (run_dialogue(in, std::cout, console_on_output()) == dialogue_outcome::output_failed) {
        static_cast<void>(std::fputs("crccalc: cannot write to standard output\n", stderr));
        status = 1;
    }
    if (standard_input.read_error() != 0) {
        static_cast<void>(std::fprintf(stderr, "crccalc: cannot read standard input: %s\n",
                                       std::strerror(standard_input.read_error())));
        status = 1;
    }
    return status;
}

}  // namespace

// Command-line arguments are ignored.
int main()
{
    std::ios::sync_with_stdio(false);
    prepare_standard_streams(output_line_ends::system_text);
    if (const std::string refusal = forced_kernel_refusal(); !refusal.empty()) {
        static_cast<void>(std::fprintf(stderr, "crccalc: %s\n", refusal.c_str()));
        return 2;
    }
    input_buffer standard_input{0};
    // A file run's failures are its own; what is left is memory that runs
    // out in the dialogue itself.
    try {
        return run(standard_input);
    } catch (const std::bad_alloc&) {
        std::cout.flush();
        static_cast<void>(std::fprintf(stderr, "crccalc: %s\n", std::strerror(ENOMEM)));
    } catch (const std::exception& failure) {
        std::cout.flush();
        static_cast<void>(std::fprintf(stderr, "crccalc: %s\n", failure.what()));
    }
    return 1;
}
