#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

// What the programs ask of the operating system: reading descriptors and
// files, a file's shape, the cores, the console. Every system call of the
// programs is made behind this interface, in platform_posix.cpp or
// platform_windows.cpp; platform.cpp holds what is built on them.

// The line ends that a program's output takes: the system's text
// convention (CR LF on Windows), for text read on a console, or LF alone,
// for output that is data for other programs, which would keep the CR.
enum class output_line_ends : std::uint8_t { system_text, lf };

// Sets up the standard streams: on Windows, standard input is read as bytes
// (binary mode), and standard output and standard error are written as bytes
// too where `line_ends` asks for LF, else in text mode. Nothing to do on
// POSIX systems, whose line ends are LF.
void prepare_standard_streams(output_line_ends line_ends);

// Reads at most `size` bytes of `descriptor` into `data`, as read(2) does,
// but retries a read interrupted by a signal and waits on a descriptor that
// has no input yet (EAGAIN). Returns the count, 0 at the end, or -1 with errno.
std::ptrdiff_t read_retrying(int descriptor, char* data, std::size_t size);

// Writes at most `size` bytes of `data` to `descriptor`, as write(2) does,
// but retries a write interrupted by a signal. Returns the count written,
// or -1 with errno.
std::ptrdiff_t write_retrying(int descriptor, const char* data, std::size_t size);

// Reads at most `size` bytes at `offset` of a regular file, leaving its
// position alone; retries a read interrupted by a signal. Returns the count,
// 0 at the end, or -1 with errno. Threads that read one file at once share
// the descriptor of a positioned_reads.
std::ptrdiff_t read_at(int descriptor, char* data, std::size_t size, std::uint64_t offset);

// The descriptor that the threads of one reading of the regular file on
// `descriptor` make their positioned reads on: the descriptor itself on
// POSIX systems; on Windows, where a positioned read moves the position
// until it puts it back, so that reads at once would put back each other's,
// one of its own to the same file, whose position no other reader sees (or
// the descriptor itself, where the system gives none).
class positioned_reads {
public:
    explicit positioned_reads(int descriptor);
    positioned_reads(const positioned_reads&) = delete;
    positioned_reads& operator=(const positioned_reads&) = delete;
    ~positioned_reads();

    int descriptor() const { return descriptor_; }

private:
    int descriptor_;
    bool owned_ = false;
};

// Reads until `into` is full or the stream has ended, setting `ended` at its
// end or at a failed read, whose errno goes to `read_error`; the count.
std::size_t read_fully(int descriptor, std::span<char> into, int& read_error, bool& ended);

// Opens a file for reading its bytes as they are, not inherited by other
// processes: the descriptor, or -1 with errno. And closes it.
int open_for_reading(const char* name);
void close_descriptor(int descriptor);

// A file opened for reading, closed with the object.
class input_file {
public:
    // A name with a NUL byte in it names no file: opening it would open the
    // name cut at the NUL instead.
    explicit input_file(const std::string& name);
    // Standard input, which is not closed.
    static input_file standard_input() { return input_file{}; }
    input_file(const input_file&) = delete;
    input_file& operator=(const input_file&) = delete;
    ~input_file();

    bool is_open() const { return descriptor_ >= 0; }
    int descriptor() const { return descriptor_; }
    // Closes the file before its end of life: Windows gives no file's name
    // to another while the file is open, as an output written over its
    // input does. Standard input stays open.
    void close();
    // The errno of the failed open.
    int open_error() const { return open_error_; }

private:
    input_file() = default;
    int descriptor_ = 0;
    bool owned_ = false;
    int open_error_ = 0;
};

// What a regular file on a descriptor is when its reading begins: where
// the descriptor stands, its length, and its times, which tell once it is
// read whether it changed meanwhile. A stream is not regular.
struct file_shape {
    bool regular = false;
    std::uint64_t start = 0;
    std::uint64_t size = 0;
    std::int64_t modified_ns = 0;
    std::int64_t status_changed_ns = 0;
};

file_shape shape_of(int descriptor);

// Whether the file's length or times differ from `before`.
bool changed_since(int descriptor, const file_shape& before);

// Leaves a file read in ranges where reading it in order would have left
// it, at its end, for whoever reads the descriptor next.
void leave_at_end(int descriptor, const file_shape& shape);

// The number of cores that the process may run on.
unsigned available_cores();

// How the console on standard output is cleared: not at all where the
// output is no console, by a terminal's escape sequences, or, on a Windows
// console that takes none, through the console's own calls.
enum class console_clearing : std::uint8_t { none, escape_sequences, console_calls };

console_clearing console_on_output();

// Whether standard error is a terminal or console, where a line that
// updates itself can show progress.
bool error_is_terminal();

// Clears the console through its own calls, where console_on_output() said so.
void clear_console_through_calls();
