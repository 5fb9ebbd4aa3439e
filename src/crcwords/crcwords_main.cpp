#include "crc_kernels.hpp"
#include "crcwords.hpp"
#include "platform.hpp"

#include <cerrno>
#include <cstring>
#include <exception>
#include <iostream>
#include <new>
#include <string>

int main(int argc, char** argv)
{
    std::ios::sync_with_stdio(false);
    // Its output is data for other programs: LF line ends on every system.
    prepare_standard_streams(output_line_ends::lf);
    if (const std::string refusal = forced_kernel_refusal(); !refusal.empty()) {
        std::cerr << "crcwords: " << refusal << '\n';
        return 2;
    }
    // Each file's failures are its own; what is left is memory that runs out
    // outside them. The lines already computed are still written.
    try {
        return run_crcwords(argc, argv, std::cout, std::cerr);
    } catch (const std::bad_alloc&) {
        std::cerr << "crcwords: " << std::strerror(ENOMEM) << '\n';
    } catch (const std::exception& failure) {
        std::cerr << "crcwords: " << failure.what() << '\n';
    }
    std::cout.flush();
    return 1;
}
