#pragma once

// A file written whole or not at all: its bytes go to a temporary file
// beside it, which takes the file's name only once every byte is written
// and on the disk. A file it replaces gives it its mode and, where the
// system permits, its owner; its other hard links keep the old content.
// A run ended by a hang-up, an interrupt or a termination signal removes
// the temporary file first (on Windows, a run ended any way), so a program
// has one output_file at a time. Part of the platform layer:
// output_file_posix.cpp and output_file_windows.cpp make the system calls.

#include <cstdint>
#include <span>
#include <string>

class output_file {
public:
    // Creates the temporary file in the folder of `name`; error() tells
    // why where it cannot.
    explicit output_file(const std::string& name);
    output_file(const output_file&) = delete;
    output_file& operator=(const output_file&) = delete;
    // Removes the temporary file unless it took the name.
    ~output_file();

    // False, with error() set, once a write has failed.
    bool write(std::span<const std::uint8_t> bytes);

    // Flushes the bytes to the disk, closes the file and gives it the name,
    // replacing any file of that name; false with error() set otherwise.
    bool commit();

    // The errno of what failed, or not_a_regular_file where the name is
    // held by a device, a pipe, a folder or a link, which the output would
    // replace; 0 while nothing has.
    static constexpr int not_a_regular_file = -1;
    int error() const { return error_; }

private:
    std::string name_;
    std::string temporary_;
    int descriptor_ = -1;
    int error_ = 0;
    bool created_ = false;
    bool committed_ = false;
};
