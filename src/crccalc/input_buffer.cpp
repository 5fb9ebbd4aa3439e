/*
 * Refills a stream's get area block by block from one stored callable, which both constructors
 * set.
 */
#include "input_buffer.hpp"

#include "platform.hpp"

#include <cerrno>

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
        // Taken at once, before another call can overwrite errno.
        error_ = count < 0 ? errno : 0;
        ended_ = true;
        return traits_type::eof();
    }
    // A short read narrows the get area: a count of 5 exposes five characters, not stale bytes
    // beyond.
    setg(buffer_.data(), buffer_.data(), buffer_.data() + count);
    return traits_type::to_int_type(buffer_[0]);
}
