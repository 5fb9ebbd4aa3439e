#include "crccalc.hpp"

#include <cstdio>
#include <unistd.h>

// Command-line arguments are ignored.
int main()
{
    std::ios::sync_with_stdio(false);
    const bool out_is_terminal = isatty(STDOUT_FILENO) != 0;
    if (run_dialogue(std::cin, std::cout, out_is_terminal) == dialogue_outcome::output_failed) {
        // Should this message fail too, nothing is left to tell.
        static_cast<void>(std::fputs("crccalc: cannot write to standard output\n", stderr));
        return 1;
    }
    return 0;
}
