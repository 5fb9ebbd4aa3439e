/*
 * Runs crcwords on the standard streams and returns its status.
 */
#include "crccalc.hpp"

int main(int argc, char** argv)
{
    // Has to precede all input and output on these streams.
    std::ios::sync_with_stdio(false);
    return run_crcwords(argc, argv, std::cout, std::cerr);
}
