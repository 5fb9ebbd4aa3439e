/*
 * Implements the platform calls on Windows, over the C runtime's descriptors and the Win32 handles
 * beneath them. Input can be read in sequence or at given offsets, with failures reported through
 * errno. A shape taken by shape_of is the baseline that changed_since later compares with the
 * file's size and times, and leave_at_end uses its size to place the descriptor. The console's
 * clearing method is chosen first, and the calls that clear it directly serve consoles that refuse
 * escape sequences.
 */
#include "platform.hpp"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <climits>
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
        // Both times stay 0 here, so if the query fails for both shape_of and changed_since, only
        // the size can show a change.
        return {};
    }
    return {nanoseconds(basic.LastWriteTime), nanoseconds(basic.ChangeTime)};
}

}  // namespace

void prepare_standard_streams(output_line_ends line_ends)
{
    // Text mode would turn CR LF into LF and take Ctrl+Z for the end of input.
    static_cast<void>(_setmode(0, _O_BINARY));
    if (line_ends == output_line_ends::lf) {
        static_cast<void>(_setmode(1, _O_BINARY));
        static_cast<void>(_setmode(2, _O_BINARY));
    }
}

// Windows reads are neither interrupted by signals nor without blocking.
std::ptrdiff_t read_retrying(int descriptor, char* data, std::size_t size)
{
    // A request for 3 GiB is cut to 1 GiB, so a count below size does not by itself mean the end.
    return _read(descriptor, data, static_cast<unsigned>(std::min(size, largest_read)));
}

// A read at an offset of its own: threads that share the handle each give
// theirs, and the system serializes the reads of a handle opened for
// reading in order.
std::ptrdiff_t read_at(int descriptor, char* data, std::size_t size, std::uint64_t offset)
{
    OVERLAPPED at{};
    // Offset 0x180000000 splits into a low half of 0x80000000 and a high half of 1.
    at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFU);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32U);
    DWORD count = 0;
    if (ReadFile(handle_of(descriptor), data, static_cast<DWORD>(std::min(size, largest_read)), &count,
                 &at) == 0) {
        // With an explicit offset, a read starting at or past the end fails with this error; it
        // becomes 0, as _read reports the end.
        if (GetLastError() == ERROR_HANDLE_EOF) {
            return 0;
        }
        errno = EIO;
        return -1;
    }
    return static_cast<std::ptrdiff_t>(count);
}

int open_for_reading(const char* name)
{
    return _open(name, _O_RDONLY | _O_BINARY | _O_NOINHERIT);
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
        // A file that can no longer be examined counts as changed.
        return true;
    }
    const file_times times = times_of(descriptor);
    return static_cast<std::uint64_t>(status.st_size) != before.size ||
           times.modified_ns != before.modified_ns || times.status_changed_ns != before.status_changed_ns;
}

void leave_at_end(int descriptor, const file_shape& shape)
{
    // The seek is absolute, so it does not matter where earlier reads left the file pointer.
    static_cast<void>(_lseeki64(descriptor, static_cast<__int64>(shape.size), SEEK_SET));
}

unsigned available_cores()
{
    DWORD_PTR process = 0;
    DWORD_PTR system = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) != 0 && process != 0) {
        // One bit stands for each processor the process may run on: a mask of 0xF0 gives 4.
        return static_cast<unsigned>(std::popcount(static_cast<std::uint64_t>(process)));
    }
    // hardware_concurrency may return 0 when it cannot tell, hence the floor of 1.
    return std::max(1U, std::thread::hardware_concurrency());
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
    // _isatty also accepts other character devices, such as NUL, which have no console mode.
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
    // Counts the whole screen buffer, scrollback included: 80 columns by 300 rows make 24000
    // cells.
    const DWORD cells = static_cast<DWORD>(screen.dwSize.X) * static_cast<DWORD>(screen.dwSize.Y);
    const COORD home{0, 0};
    DWORD written = 0;
    FillConsoleOutputCharacterA(output, ' ', cells, home, &written);
    FillConsoleOutputAttribute(output, screen.wAttributes, cells, home, &written);
    SetConsoleCursorPosition(output, home);
}
