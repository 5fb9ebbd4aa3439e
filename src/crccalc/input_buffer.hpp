#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <streambuf>

// The dialogue's standard input: reads a descriptor through a small buffer of
// its own. A failed read ends the input as its end
// does, and is remembered. Once ended, the input stays ended: no further read
// is made, so the Ctrl-D that ends one answer on a terminal ends them all.
class input_buffer : public std::streambuf {
public:
    // Reads at most `size` bytes into `data`: returns the count, 0 at the end
    // of the input, or -1 with errno set, as read(2) does.
    using read_function = std::function<std::ptrdiff_t(char* data, std::size_t size)>;

    // Reads `descriptor`.
    explicit input_buffer(int descriptor);
    // Reads through `read` instead, so that a test can make a read fail.
    explicit input_buffer(read_function read);

    // The errno of the read that failed, 0 if none did.
    int read_error() const { return error_; }

protected:
    int_type underflow() override;

private:
    read_function read_;
    std::array<char, 4096> buffer_{};
    bool ended_ = false;
    int error_ = 0;
};
