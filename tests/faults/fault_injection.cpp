// A library preloaded into crcwords and crccalc to make the system calls
// they depend on fail the way a loaded or changing system makes them fail.
// Each fault is chosen by an environment variable; without any it changes
// nothing.
//   CRCCALC_FAULT_MALLOC_FROM=N   mallocs of N bytes or more fail ...
//   CRCCALC_FAULT_MALLOC_SKIP=K   ... once K of them have succeeded
//   CRCCALC_FAULT_THREADS=K       pthread_create fails (EAGAIN) once K threads were made
//   CRCCALC_FAULT_PREAD_END=N     pread finds the file's end at offset N, as if cut there,
//                                 and a read-only shared mapping of it ends there too:
//                                 its pages after the one of offset N raise SIGBUS
//   CRCCALC_FAULT_PREAD_EIO=N     a pread that covers offset N fails with EIO
//   CRCCALC_FAULT_PREAD_EINTR=N   the first pread that covers offset N is
//                                 interrupted by a signal (EINTR)
//   CRCCALC_FAULT_PREAD_APPEND=T  the first pread appends T to its file
//   CRCCALC_FAULT_PREAD_OVERWRITE=N:T  the second pread that covers offset N
//                                 first writes T there, as another program
//                                 may write the file between two readings
//   With EIO, EINTR, APPEND or OVERWRITE set, a read-only shared mapping of a
//   file fails (ENODEV), as on a file system that maps none, so that the
//   reading falls back to the positioned reads these faults strike.
//   CRCCALC_FAULT_READ_PIECES=A,B reads of standard input bring at most A,
//                                 then B bytes, and so on in turn
//   CRCCALC_FAULT_FROZEN_TIMES=1  fstat tells the same times of every file,
//                                 as a coarse clock may, whatever is written
//   CRCCALC_FAULT_FSYNC_EIO=1     fsync fails with EIO, as a disk that cannot
//                                 keep the bytes makes it fail
//   CRCCALC_FAULT_WRITE_STALL=1   a write to a file, any descriptor but the
//                                 standard ones, waits for a signal for ever,
//                                 as a write to a slow disk seems to

#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" void* __libc_malloc(std::size_t size);

namespace {

// A number from the environment, or -1 when it is not set.
long long setting(const char* name)
{
    const char* const text = std::getenv(name);
    return text == nullptr ? -1 : std::strtoll(text, nullptr, 10);
}

// A fault that strikes every time once `spared` calls have passed.
class counted_fault {
public:
    explicit counted_fault(long long spared) : spared_(spared) {}
    bool strikes() { return spared_ >= 0 && passed_.fetch_add(1) >= spared_; }

private:
    long long spared_;
    std::atomic<long long> passed_{0};
};

template <class Function>
Function next_definition(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

using pread_function = ssize_t (*)(int, void*, std::size_t, off_t);

// Writes `text` into the file open on `descriptor`, at `offset`, or at its
// end for a negative offset, through a descriptor of its own.
void write_into(int descriptor, const char* text, long long offset)
{
    std::array<char, 64> path{};
    static_cast<void>(std::snprintf(path.data(), path.size(), "/proc/self/fd/%d", descriptor));
    const int file = open(path.data(), offset < 0 ? O_WRONLY | O_APPEND : O_WRONLY);
    if (file >= 0) {
        static_cast<void>(offset < 0 ? write(file, text, std::strlen(text))
                                     : pwrite(file, text, std::strlen(text), static_cast<off_t>(offset)));
        close(file);
    }
}

ssize_t faulty_pread(const char* name, int descriptor, void* data, std::size_t size, off_t offset)
{
    static const auto real = next_definition<pread_function>(name);
    static const long long end = setting("CRCCALC_FAULT_PREAD_END");
    static const long long failing = setting("CRCCALC_FAULT_PREAD_EIO");
    static const long long interrupted = setting("CRCCALC_FAULT_PREAD_EINTR");
    static std::atomic<bool> interrupting{interrupted >= 0};
    static const char* const appended = std::getenv("CRCCALC_FAULT_PREAD_APPEND");
    static std::atomic<bool> appending{appended != nullptr};
    static const char* const overwrite = std::getenv("CRCCALC_FAULT_PREAD_OVERWRITE");
    static const long long overwritten = overwrite == nullptr ? -1 : std::strtoll(overwrite, nullptr, 10);
    static const char* const overwriting = overwrite == nullptr ? nullptr : std::strchr(overwrite, ':');
    static std::atomic<int> covering_overwritten{0};
    if (appending.exchange(false)) {
        write_into(descriptor, appended, -1);
    }
    const auto covers = [offset, size](long long at) {
        return at >= 0 && offset <= at && at < offset + static_cast<off_t>(size);
    };
    if (overwriting != nullptr && covers(overwritten) && covering_overwritten.fetch_add(1) == 1) {
        write_into(descriptor, overwriting + 1, overwritten);
    }
    if (covers(failing)) {
        errno = EIO;
        return -1;
    }
    if (covers(interrupted) && interrupting.exchange(false)) {
        errno = EINTR;
        return -1;
    }
    if (end >= 0) {
        size = static_cast<std::size_t>(std::clamp<long long>(end - offset, 0, static_cast<long long>(size)));
    }
    return real(descriptor, data, size, offset);
}

// A mapping of the file on `descriptor` from `offset` that ends at `end`,
// as the file would were it cut there: a copy of its bytes up to `end` in
// memory of that length, mapped `length` bytes long by `map`.
using mmap_function = void* (*)(void*, std::size_t, int, int, int, off_t);
void* mapping_cut_at(mmap_function map, int descriptor, std::size_t length, off_t offset, long long end)
{
    const int copy = memfd_create("cut", MFD_CLOEXEC);
    if (copy < 0) {
        return MAP_FAILED;
    }
    const auto kept = static_cast<std::size_t>(std::clamp<long long>(end - offset, 0, static_cast<long long>(length)));
    std::array<char, 65536> block{};
    bool copied = ftruncate(copy, static_cast<off_t>(kept)) == 0;
    for (std::size_t at = 0; copied && at < kept; at += block.size()) {
        const std::size_t size = std::min(block.size(), kept - at);
        copied = faulty_pread("pread", descriptor, block.data(), size, offset + static_cast<off_t>(at)) ==
                     static_cast<ssize_t>(size) &&
                 pwrite(copy, block.data(), size, static_cast<off_t>(at)) == static_cast<ssize_t>(size);
    }
    void* const mapping = copied ? map(nullptr, length, PROT_READ, MAP_SHARED, copy, 0) : MAP_FAILED;
    close(copy);
    return mapping;
}

// Whether an allocation of `size` bytes fails, as the settings say; every
// way of allocating counts against the same settings.
bool allocation_refused(std::size_t size)
{
    static const long long smallest = setting("CRCCALC_FAULT_MALLOC_FROM");
    static counted_fault fault{smallest < 0 ? -1 : std::max(0LL, setting("CRCCALC_FAULT_MALLOC_SKIP"))};
    return smallest >= 0 && size >= static_cast<std::size_t>(smallest) && fault.strikes();
}

}  // namespace

extern "C" {

void* malloc(std::size_t size)
{
    if (allocation_refused(size)) {
        errno = ENOMEM;
        return nullptr;
    }
    return __libc_malloc(size);
}

// The buffers that reads land in are aligned to a page, and come from here.
void* aligned_alloc(std::size_t alignment, std::size_t size)
{
    using function = void* (*)(std::size_t, std::size_t);
    static const auto real = next_definition<function>("aligned_alloc");
    if (allocation_refused(size)) {
        errno = ENOMEM;
        return nullptr;
    }
    return real(alignment, size);
}

int posix_memalign(void** memory, std::size_t alignment, std::size_t size)
{
    using function = int (*)(void**, std::size_t, std::size_t);
    static const auto real = next_definition<function>("posix_memalign");
    if (allocation_refused(size)) {
        return ENOMEM;
    }
    return real(memory, alignment, size);
}

int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*body)(void*), void* argument)
{
    using function = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
    static const auto real = next_definition<function>("pthread_create");
    static counted_fault fault{setting("CRCCALC_FAULT_THREADS")};
    if (fault.strikes()) {
        return EAGAIN;
    }
    return real(thread, attributes, body, argument);
}

ssize_t pread(int descriptor, void* data, std::size_t size, off_t offset)
{
    return faulty_pread("pread", descriptor, data, size, offset);
}

ssize_t pread64(int descriptor, void* data, std::size_t size, off_t offset)
{
    return faulty_pread("pread64", descriptor, data, size, offset);
}

void* mmap(void* address, std::size_t length, int protection, int flags, int descriptor, off_t offset)
{
    static const auto real = next_definition<mmap_function>("mmap");
    static const long long end = setting("CRCCALC_FAULT_PREAD_END");
    static const bool pread_faults = setting("CRCCALC_FAULT_PREAD_EIO") >= 0 ||
                                     setting("CRCCALC_FAULT_PREAD_EINTR") >= 0 ||
                                     std::getenv("CRCCALC_FAULT_PREAD_APPEND") != nullptr ||
                                     std::getenv("CRCCALC_FAULT_PREAD_OVERWRITE") != nullptr;
    const bool of_a_file = descriptor >= 0 && protection == PROT_READ && (flags & MAP_SHARED) != 0;
    if (of_a_file && pread_faults) {
        errno = ENODEV;
        return MAP_FAILED;
    }
    if (of_a_file && end >= 0) {
        return mapping_cut_at(real, descriptor, length, offset, end);
    }
    return real(address, length, protection, flags, descriptor, offset);
}

void* mmap64(void* address, std::size_t length, int protection, int flags, int descriptor, off_t offset)
{
    return mmap(address, length, protection, flags, descriptor, offset);
}

int fstat(int descriptor, struct stat* status)
{
    using function = int (*)(int, struct stat*);
    static const auto real = next_definition<function>("fstat");
    static const bool frozen = setting("CRCCALC_FAULT_FROZEN_TIMES") > 0;
    const int result = real(descriptor, status);
    if (result == 0 && frozen) {
        status->st_mtim = {1000000000, 0};
        status->st_ctim = {1000000000, 0};
    }
    return result;
}

int fsync(int descriptor)
{
    using function = int (*)(int);
    static const auto real = next_definition<function>("fsync");
    if (setting("CRCCALC_FAULT_FSYNC_EIO") > 0) {
        errno = EIO;
        return -1;
    }
    return real(descriptor);
}

ssize_t write(int descriptor, const void* data, std::size_t size)
{
    using function = ssize_t (*)(int, const void*, std::size_t);
    static const auto real = next_definition<function>("write");
    static const bool stalled = setting("CRCCALC_FAULT_WRITE_STALL") > 0;
    if (stalled && descriptor > STDERR_FILENO) {
        for (;;) {
            pause();
        }
    }
    return real(descriptor, data, size);
}

ssize_t read(int descriptor, void* data, std::size_t size)
{
    using function = ssize_t (*)(int, void*, std::size_t);
    static const auto real = next_definition<function>("read");
    static const char* const pieces = std::getenv("CRCCALC_FAULT_READ_PIECES");
    static std::atomic<std::size_t> next_piece{0};
    if (descriptor == 0 && pieces != nullptr && pieces[0] != '\0') {
        // The pieces' lengths in turn: the next one is the count'th number.
        const std::size_t count = next_piece.fetch_add(1);
        std::size_t numbers = 1;
        for (const char* at = pieces; *at != '\0'; ++at) {
            numbers += *at == ',' ? 1 : 0;
        }
        const char* at = pieces;
        for (std::size_t skipped = 0; skipped < count % numbers; ++skipped) {
            at = std::strchr(at, ',') + 1;
        }
        size = std::min<std::size_t>(size, std::strtoul(at, nullptr, 10));
    }
    return real(descriptor, data, size);
}

}  // extern "C"
