#include "platform.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

// A standard descriptor that is closed would be the next file opened, and
// reading standard input or writing standard output would then read or write
// that file. /dev/null opened the wrong way round occupies it instead: a read
// of it fails with EBADF, as a read of a closed descriptor does, and so does
// a write.
void prepare_standard_streams(output_line_ends /*line_ends*/)
{
    for (const int standard : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (::fcntl(standard, F_GETFD) != -1 || errno != EBADF) {
            continue;
        }
        const int occupying = ::open("/dev/null", standard == STDIN_FILENO ? O_WRONLY : O_RDONLY);
        if (occupying >= 0 && occupying != standard) {
            static_cast<void>(::dup2(occupying, standard));
            static_cast<void>(::close(occupying));
        }
    }
}

std::ptrdiff_t read_retrying(int descriptor, char* data, std::size_t size)
{
    for (;;) {
        const ssize_t count = ::read(descriptor, data, size);
        if (count >= 0 || (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)) {
            return count;
        }
        if (errno != EINTR) {
            // Opened without blocking and nothing there yet: wait for it.
            pollfd ready{descriptor, POLLIN, 0};
            static_cast<void>(::poll(&ready, 1, -1));
        }
    }
}

std::ptrdiff_t write_retrying(int descriptor, const char* data, std::size_t size)
{
    for (;;) {
        const ssize_t count = ::write(descriptor, data, size);
        if (count >= 0 || errno != EINTR) {
            return count;
        }
    }
}

std::ptrdiff_t read_at(int descriptor, char* data, std::size_t size, std::uint64_t offset)
{
    for (;;) {
        const ssize_t count = ::pread(descriptor, data, size, static_cast<off_t>(offset));
        if (count >= 0 || errno != EINTR) {
            return count;
        }
    }
}

// pread leaves the position alone, so that threads can share the descriptor.
positioned_reads::positioned_reads(int descriptor) : descriptor_(descriptor) {}

int open_for_reading(const char* name)
{
    return ::open(name, O_RDONLY | O_CLOEXEC);
}

void close_descriptor(int descriptor)
{
    static_cast<void>(::close(descriptor));
}

namespace {

std::int64_t nanoseconds(const timespec& time)
{
    return std::int64_t{time.tv_sec} * 1000000000 + time.tv_nsec;
}

}  // namespace

file_shape shape_of(int descriptor)
{
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        return {};
    }
    const off_t start = ::lseek(descriptor, 0, SEEK_CUR);
    if (start < 0 || start > status.st_size) {
        return {};
    }
    return {true, static_cast<std::uint64_t>(start), static_cast<std::uint64_t>(status.st_size),
            nanoseconds(status.st_mtim), nanoseconds(status.st_ctim)};
}

bool changed_since(int descriptor, const file_shape& before)
{
    // Where the descriptor stands now does not matter: a file whose length
    // says 0, as those of /proc do, is read beyond it.
    struct stat status {};
    if (::fstat(descriptor, &status) != 0) {
        return true;
    }
    return static_cast<std::uint64_t>(status.st_size) != before.size ||
           nanoseconds(status.st_mtim) != before.modified_ns ||
           nanoseconds(status.st_ctim) != before.status_changed_ns;
}

void leave_at_end(int descriptor, const file_shape& shape)
{
    static_cast<void>(::lseek(descriptor, static_cast<off_t>(shape.size), SEEK_SET));
}

console_clearing console_on_output()
{
    return ::isatty(STDOUT_FILENO) != 0 ? console_clearing::escape_sequences : console_clearing::none;
}

bool error_is_terminal()
{
    return ::isatty(STDERR_FILENO) != 0;
}

// A terminal takes the escape sequences.
void clear_console_through_calls() {}
