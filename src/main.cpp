/*
 * Runs the dialogue from standard input to standard output and exits with 1 if writing or reading
 * failed, else with 0.
 */
#include "crccalc.hpp"

#include <unistd.h>

#include <cstdio>
#include <cstring>

// Command-line arguments are ignored.
int main()
{
    std::ios::sync_with_stdio(false);
    input_buffer standard_input{STDIN_FILENO};
    std::istream in{&standard_input};
    const bool out_is_terminal = isatty(STDOUT_FILENO) != 0;
    int status = 0;
    // Should a message fail too, nothing is left to tell.
    if (run_dialogue(in, std::cout, out_is_terminal) == dialogue_outcome::output_failed) {
        static_cast<void>(std::fputs("crccalc: cannot write to standard output\n", stderr));
        status = 1;
    }
    // Tested whatever the dialogue returned, so a run that fails both ways prints both messages.
    if (standard_input.read_error() != 0) {
        static_cast<void>(std::fprintf(stderr, "crccalc: cannot read standard input: %s\n",
                                       std::strerror(standard_input.read_error())));
        status = 1;
    }
    return status;
}
