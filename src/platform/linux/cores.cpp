#include "platform.hpp"

#include <sched.h>

#include <algorithm>
#include <thread>

// The cores of the process's affinity mask, which a container or taskset
// narrows, where the system's count would name every core of the machine.
unsigned available_cores()
{
    cpu_set_t cores;
    CPU_ZERO(&cores);
    if (sched_getaffinity(0, sizeof cores, &cores) == 0) {
        return static_cast<unsigned>(std::max(1, CPU_COUNT(&cores)));
    }
    return std::max(1U, std::thread::hardware_concurrency());
}
