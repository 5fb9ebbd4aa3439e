/*
 * Wraps descriptor calls under one set of names, so that tests need no platform branches of their
 * own. The _WIN32 switch picks one of two sets with the same signatures, and a change to one
 * signature must be made in both. Failures come back as false or -1, except from close_descriptor,
 * which drops the result.
 */
#pragma once

// The few system calls the unit tests make themselves, on POSIX systems and
// on Windows: pipes, writes, closes, duplicates, seeks and the process number.

#include <array>
#include <cstddef>
#include <cstdint>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <process.h>
#else
#include <unistd.h>
#endif

namespace test_system {

#ifdef _WIN32
inline bool make_pipe(std::array<int, 2>& ends)
{
    // Binary mode stops the runtime from translating line ends in the pipe's bytes.
    return _pipe(ends.data(), 1U << 16U, _O_BINARY) == 0;
}
inline std::ptrdiff_t write_to(int descriptor, const char* data, std::size_t size)
{
    return _write(descriptor, data, static_cast<unsigned>(size));
}
inline void close_descriptor(int descriptor)
{
    _close(descriptor);
}
inline int duplicate(int descriptor)
{
    return _dup(descriptor);
}
inline int duplicate_onto(int descriptor, int onto)
{
    // Success is 0 here but the new descriptor under POSIX, so only a test for -1 works on both.
    return _dup2(descriptor, onto);
}
inline std::int64_t seek_to(int descriptor, std::int64_t offset)
{
    return _lseeki64(descriptor, offset, SEEK_SET);
}
inline int process_id()
{
    return _getpid();
}
#else
inline bool make_pipe(std::array<int, 2>& ends)
{
    return pipe(ends.data()) == 0;
}
inline std::ptrdiff_t write_to(int descriptor, const char* data, std::size_t size)
{
    return write(descriptor, data, size);
}
inline void close_descriptor(int descriptor)
{
    close(descriptor);
}
inline int duplicate(int descriptor)
{
    return dup(descriptor);
}
inline int duplicate_onto(int descriptor, int onto)
{
    return dup2(descriptor, onto);
}
inline std::int64_t seek_to(int descriptor, std::int64_t offset)
{
    return lseek(descriptor, offset, SEEK_SET);
}
inline int process_id()
{
    return getpid();
}
#endif

}  // namespace test_system
