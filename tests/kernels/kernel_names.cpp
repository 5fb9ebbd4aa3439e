#include "crc_kernels_testing.hpp"

#include <cstdio>
#include <string>

// Lists the bulk kernels of this build, fastest last, one a line, each
// followed by whether this processor runs it: continuous integration runs
// the tests under each kernel that runs, and says which do not.
int main()
{
    for (const bulk_kernel kernel : built_kernels()) {
        std::printf("%s %s\n", std::string(name_of(kernel)).c_str(), runs_here(kernel) ? "runs" : "does-not-run");
    }
    return 0;
}
