#include "mapped_file.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <csetjmp>
#include <csignal>

mapped_file::mapped_file(int descriptor, std::uint64_t begin, std::uint64_t end)
{
    const long page_bytes = sysconf(_SC_PAGESIZE);
    if (end <= begin || page_bytes <= 0) {
        return;
    }
    const auto page = static_cast<std::uint64_t>(page_bytes);
    const std::uint64_t first_page = begin - begin % page;
    if (end - first_page > SIZE_MAX) {
        return;
    }
    const auto length = static_cast<std::size_t>(end - first_page);
    void* const mapping = mmap(nullptr, length, PROT_READ, MAP_SHARED, descriptor, static_cast<off_t>(first_page));
    if (mapping == MAP_FAILED) {
        return;
    }
    mapping_ = mapping;
    mapping_length_ = length;
    bytes_ = static_cast<const char*>(mapping) + (begin - first_page);
}

mapped_file::~mapped_file()
{
    if (mapping_ != nullptr) {
        munmap(mapping_, mapping_length_);
    }
}

namespace {

// The jump buffer of this thread while it runs on mapped bytes, and else
// none: the one state the fault's handler reads.
thread_local sigjmp_buf* armed_jump = nullptr;

void on_bus_fault(int signal_number, siginfo_t* info, void* context);

// The handler that the process had for SIGBUS before this one: installed
// once, on the first mapped reading.
const struct sigaction& bus_action_before()
{
    static const struct sigaction before = [] {
        struct sigaction ours {};
        ours.sa_sigaction = on_bus_fault;
        ours.sa_flags = SA_SIGINFO;
        sigemptyset(&ours.sa_mask);
        struct sigaction previous {};
        sigaction(SIGBUS, &ours, &previous);
        return previous;
    }();
    return before;
}

void on_bus_fault(int /*signal_number*/, siginfo_t* /*info*/, void* /*context*/)
{
    if (sigjmp_buf* const jump = armed_jump; jump != nullptr) {
        armed_jump = nullptr;
        siglongjmp(*jump, 1);  // NOLINT(cert-err52-cpp): the work it leaves owns nothing
    }
    // A fault outside a mapped reading: the handler before this one takes
    // it when the faulting instruction runs again, and else the system.
    sigaction(SIGBUS, &bus_action_before(), nullptr);
}

}  // namespace

bool run_on_mapped_bytes(mapped_work work, void* context)
{
    static_cast<void>(bus_action_before());
    sigjmp_buf jump;
    if (sigsetjmp(jump, 1) != 0) {  // NOLINT(cert-err52-cpp): see on_bus_fault
        return false;
    }
    armed_jump = &jump;
    work(context);
    armed_jump = nullptr;
    return true;
}
