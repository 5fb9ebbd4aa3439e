/*
 * Fills buffers from descriptors and closes just the descriptors its objects own, leaving the
 * errno of a failed open or read for the caller to check.
 */
#include "platform.hpp"

#include <cerrno>

std::size_t read_fully(int descriptor, std::span<char> into, int& read_error, bool& ended)
{
    std::size_t length = 0;
    while (length < into.size() && !ended) {
        // A short count is not the end: if 10 of 100 bytes come, the next read asks for 90.
        const std::ptrdiff_t count = read_retrying(descriptor, into.data() + length, into.size() - length);
        if (count <= 0) {
            read_error = count < 0 ? errno : 0;
            ended = true;
        } else {
            length += static_cast<std::size_t>(count);
        }
    }
    return length;
}

input_file::input_file(const std::string& name) : descriptor_(-1), owned_(true)
{
    if (name.find('\0') != std::string::npos) {
        open_error_ = ENOENT;
        return;
    }
    descriptor_ = open_for_reading(name.c_str());
    if (descriptor_ < 0) {
        open_error_ = errno;
    }
}

input_file::~input_file()
{
    close();
}

void input_file::close()
{
    // The file was only read, so closing it cannot lose anything.
    if (owned_ && descriptor_ >= 0) {
        close_descriptor(descriptor_);
        // Makes a second close, such as the destructor's after an explicit one, do nothing.
        descriptor_ = -1;
    }
}

positioned_reads::~positioned_reads()
{
    if (owned_) {
        close_descriptor(descriptor_);
    }
}
