/*
 * Feeds a stream buffer from a descriptor or from any read function, refilling the whole buffer
 * each time underflow() finds it used up. The first end or failure is final, because ended_ keeps
 * later calls from reading again; error_ then tells a failure's errno from a plain end, which
 * leaves 0.
 */
#include "crccalc.hpp"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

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
            // The result needs no check: after data, a hang-up or a signal alike, the loop reads
            // again and that read decides.
            static_cast<void>(::poll(&ready, 1, -1));
        }
    }
}

input_buffer::input_buffer(int descriptor)
    : input_buffer(
          [descriptor](char* data, std::size_t size) { return read_retrying(descriptor, data, size); })
{
}

input_buffer::input_buffer(read_function read) : read_(std::move(read)) {}

input_buffer::int_type input_buffer::underflow()
{
    if (ended_) {
        return traits_type::eof();
    }
    const std::ptrdiff_t count = read_(buffer_.data(), buffer_.size());
    if (count <= 0) {
        error_ = count < 0 ? errno : 0;
        ended_ = true;
        return traits_type::eof();
    }
    setg(buffer_.data(), buffer_.data(), buffer_.data() + count);
    return traits_type::to_int_type(buffer_[0]);
}
