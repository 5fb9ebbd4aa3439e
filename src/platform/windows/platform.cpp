#include "platform.hpp"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <thread>

namespace {

HANDLE handle_of(int descriptor)
{
    return reinterpret_cast<HANDLE>(_get_osfhandle(descriptor));
}

// The largest read asked of the system at once: its counts are 32 bits.
constexpr std::size_t largest_read = std::size_t{1} << 30U;

// A file time in nanoseconds since 1601; 0 where the system tells none.
std::int64_t nanoseconds(const LARGE_INTEGER& time)
{
    return time.QuadPart * 100;
}

struct file_times {
    std::int64_t modified_ns = 0;
    std::int64_t status_changed_ns = 0;
};

file_times times_of(int descriptor)
{
    FILE_BASIC_INFO basic{};
    if (GetFileInformationByHandleEx(handle_of(descriptor), FileBasicInfo, &basic, sizeof basic) == 0) {
        return {};
    }
    return {nanoseconds(basic.LastWriteTime), nanoseconds(basic.ChangeTime)};
}

// What a failed read's system error means: 0 for the end of a file or of
// a pipe whose writer left, else the errno it is reported by.
struct read_error_meaning {
    DWORD error;
    int errno_value;  // cppcheck-suppress unusedStructMember ; read through the table's search
};

constexpr std::array<read_error_meaning, 10> read_error_meanings{{
    {ERROR_HANDLE_EOF, 0},
    {ERROR_BROKEN_PIPE, 0},
    {ERROR_ACCESS_DENIED, EACCES},
    {ERROR_SHARING_VIOLATION, EACCES},
    {ERROR_LOCK_VIOLATION, EACCES},
    {ERROR_INVALID_HANDLE, EBADF},
    {ERROR_NOT_ENOUGH_MEMORY, ENOMEM},
    {ERROR_OUTOFMEMORY, ENOMEM},
    {ERROR_NO_SYSTEM_RESOURCES, ENOMEM},
    {ERROR_INVALID_PARAMETER, EINVAL},
}};

// A read's result for a failed read: 0 at the end, else -1 with errno; an
// error not in the table is the device's, EIO.
std::ptrdiff_t failed_read(DWORD error)
{
    const auto meaning = std::ranges::find(read_error_meanings, error, &read_error_meaning::error);
    const int reason = meaning == read_error_meanings.end() ? EIO : meaning->errno_value;
    if (reason == 0) {
        return 0;
    }
    errno = reason;
    return -1;
}

}  // namespace

// A standard descriptor without a handle is occupied by NUL opened the
// wrong way round, as on POSIX systems: reading standard input or writing
// standard output then fails, and never reaches a file opened later.
void prepare_standard_streams(output_line_ends line_ends)
{
    for (const int standard : {0, 1, 2}) {
        const std::intptr_t handle = _get_osfhandle(standard);
        // -2 is what the C runtime gives a standard descriptor without a handle.
        if (handle != -1 && handle != -2) {
            continue;
        }
        const int occupying = _open("NUL", (standard == 0 ? _O_WRONLY : _O_RDONLY) | _O_BINARY);
        if (occupying >= 0 && occupying != standard) {
            static_cast<void>(_dup2(occupying, standard));
            static_cast<void>(_close(occupying));
        }
    }
    static_cast<void>(_setmode(0, _O_BINARY));
    if (line_ends == output_line_ends::lf) {
        static_cast<void>(_setmode(1, _O_BINARY));
        static_cast<void>(_setmode(2, _O_BINARY));
    }
}

// Windows reads are neither interrupted by signals nor without blocking.
std::ptrdiff_t read_retrying(int descriptor, char* data, std::size_t size)
{
    return _read(descriptor, data, static_cast<unsigned>(std::min(size, largest_read)));
}

std::ptrdiff_t write_retrying(int descriptor, const char* data, std::size_t size)
{
    return _write(descriptor, data, static_cast<unsigned>(std::min(size, largest_read)));
}

// A read at an offset moves the file pointer of the handle it is made on,
// so the pointer is put back where it stood once the read is done. Threads
// that read at once would put back each other's pointers: they read through
// a positioned_reads, whose pointer nobody reads.
std::ptrdiff_t read_at(int descriptor, char* data, std::size_t size, std::uint64_t offset)
{
    const HANDLE file = handle_of(descriptor);
    LARGE_INTEGER position{};
    if (SetFilePointerEx(file, LARGE_INTEGER{}, &position, FILE_CURRENT) == 0) {
        return failed_read(GetLastError());
    }
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFU);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32U);
    DWORD count = 0;
    const bool read = ReadFile(file, data, static_cast<DWORD>(std::min(size, largest_read)), &count, &at) != 0;
    const DWORD error = GetLastError();
    static_cast<void>(SetFilePointerEx(file, position, nullptr, FILE_BEGIN));
    return read ? static_cast<std::ptrdiff_t>(count) : failed_read(error);
}

// A handle of its own to the same file, opened as the file may be shared
// with writers, has a file pointer of its own.
positioned_reads::positioned_reads(int descriptor) : descriptor_(descriptor)
{
    const HANDLE own = ReOpenFile(handle_of(descriptor), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, 0);
    if (own == INVALID_HANDLE_VALUE) {
        return;
    }
    const int opened = _open_osfhandle(reinterpret_cast<std::intptr_t>(own), _O_RDONLY | _O_BINARY);
    if (opened < 0) {
        CloseHandle(own);
        return;
    }
    descriptor_ = opened;
    owned_ = true;
}

// A device (a console, NUL, a serial port, by a reserved name such as
// aux.bin) is no file to read: its reads would wait for input or bring none.
int open_for_reading(const char* name)
{
    const int descriptor = _open(name, _O_RDONLY | _O_BINARY | _O_NOINHERIT);
    if (descriptor < 0) {
        return descriptor;
    }
    const DWORD type = GetFileType(handle_of(descriptor));
    if (type != FILE_TYPE_DISK && type != FILE_TYPE_PIPE) {
        _close(descriptor);
        errno = ENODEV;
        return -1;
    }
    return descriptor;
}

void close_descriptor(int descriptor)
{
    static_cast<void>(_close(descriptor));
}

file_shape shape_of(int descriptor)
{
    struct _stat64 status {};
    if (_fstat64(descriptor, &status) != 0 || (status.st_mode & _S_IFMT) != _S_IFREG) {
        return {};
    }
    const __int64 start = _lseeki64(descriptor, 0, SEEK_CUR);
    if (start < 0 || start > status.st_size) {
        return {};
    }
    const file_times times = times_of(descriptor);
    return {true, static_cast<std::uint64_t>(start), static_cast<std::uint64_t>(status.st_size),
            times.modified_ns, times.status_changed_ns};
}

bool changed_since(int descriptor, const file_shape& before)
{
    struct _stat64 status {};
    if (_fstat64(descriptor, &status) != 0) {
        return true;
    }
    const file_times times = times_of(descriptor);
    return static_cast<std::uint64_t>(status.st_size) != before.size ||
           times.modified_ns != before.modified_ns || times.status_changed_ns != before.status_changed_ns;
}

void leave_at_end(int descriptor, const file_shape& shape)
{
    static_cast<void>(_lseeki64(descriptor, static_cast<__int64>(shape.size), SEEK_SET));
}

unsigned available_cores()
{
    DWORD_PTR process = 0;
    DWORD_PTR system = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) != 0 && process != 0) {
        return static_cast<unsigned>(std::popcount(static_cast<std::uint64_t>(process)));
    }
    return std::max(1U, std::thread::hardware_concurrency());
}

bool error_is_terminal()
{
    return _isatty(2) != 0;
}

// A console that takes the escape sequences once asked to; an older one is
// cleared through its own calls.
console_clearing console_on_output()
{
    if (_isatty(1) == 0) {
        return console_clearing::none;
    }
    const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    if (GetConsoleMode(output, &mode) == 0) {
        return console_clearing::none;
    }
    if (SetConsoleMode(output, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0) {
        return console_clearing::escape_sequences;
    }
    return console_clearing::console_calls;
}

void clear_console_through_calls()
{
    const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    CONSOLE_SCREEN_BUFFER_INFO screen{};
    if (GetConsoleScreenBufferInfo(output, &screen) == 0) {
        return;
    }
    const DWORD cells = static_cast<DWORD>(screen.dwSize.X) * static_cast<DWORD>(screen.dwSize.Y);
    const COORD home{0, 0};
    DWORD written = 0;
    FillConsoleOutputCharacterA(output, ' ', cells, home, &written);
    FillConsoleOutputAttribute(output, screen.wAttributes, cells, home, &written);
    SetConsoleCursorPosition(output, home);
}
