#pragma once

#include <cstddef>
#include <cstdint>

// A regular file's bytes mapped read-only once, for many threads to read in
// place. The mapping shows the file's pages in the process's resident set,
// but they stay the page cache's, shared and reclaimable: the process's own
// memory does not grow with it.
class mapped_file {
public:
    // Maps the bytes [begin, end) of the regular file on `descriptor`; maps
    // nothing where the system gives no mapping of it, and on Windows, whose
    // readings stay positioned reads.
    mapped_file(int descriptor, std::uint64_t begin, std::uint64_t end);
    mapped_file(const mapped_file&) = delete;
    mapped_file& operator=(const mapped_file&) = delete;
    ~mapped_file();

    bool is_mapped() const { return bytes_ != nullptr; }
    // The byte at `begin`.
    const char* bytes() const { return bytes_; }

private:
    void* mapping_ = nullptr;
    std::size_t mapping_length_ = 0;
    const char* bytes_ = nullptr;
};

// What reads a mapping's bytes under run_on_mapped_bytes: a plain function
// that holds nothing needing to be destroyed, since a fault ends it where it
// stands.
using mapped_work = void (*)(void* context);

// Runs `work(context)` with this thread's jump buffer armed: where a page it
// reads is gone, because the file was cut while it was mapped, the fault's
// signal (SIGBUS) ends `work` there and the call returns false; else true.
// Nothing else ever runs with the buffer armed: a fault anywhere else is
// the system's, as without the mapping.
bool run_on_mapped_bytes(mapped_work work, void* context);
