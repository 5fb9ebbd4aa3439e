#pragma once

// The lines of a stream of bytes, read in large blocks and bounded in
// length, for check lists and the record formats of images alike.

#include "page_buffer.hpp"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>

class line_reader {
public:
    // Reads at most `size` bytes into `data`, as read(2) does: the count, 0
    // at the end, or -1 with errno.
    using source = std::function<std::ptrdiff_t(char* data, std::size_t size)>;
    enum class status : std::uint8_t { line, too_long, end, failed };

    line_reader(source read, std::size_t longest_line)
        : read_(std::move(read)), longest_line_(longest_line), buffer_(buffer_bytes)
    {
    }

    // The next line, without its LF: a line, the end, or a failed read,
    // whose errno read_error() gives. A line of more than `longest_line`
    // characters is too_long, only its first `longest_line` kept, so that
    // what it begins with can be told; the next call reads the line after
    // it. A last line without an LF is a line.
    status next(std::string& line)
    {
        line.clear();
        bool any = false;
        bool too_long = false;
        for (;;) {
            if (at_ == filled_ && !refill()) {
                if (read_error_ != 0) {
                    return status::failed;
                }
                return too_long ? status::too_long : any ? status::line : status::end;
            }
            const char* const begin = buffer_.data() + at_;
            const char* const end = buffer_.data() + filled_;
            const char* const line_end = std::find(begin, end, '\n');
            const auto count = static_cast<std::size_t>(line_end - begin);
            any = any || count != 0;
            too_long = too_long || line.size() + count > longest_line_;
            line.append(begin, std::min(count, longest_line_ - line.size()));
            at_ += count;
            if (line_end != end) {
                ++at_;
                return too_long ? status::too_long : status::line;
            }
        }
    }

    int read_error() const { return read_error_; }

private:
    // Once ended, no further read is made: a terminal would wait for more.
    bool refill()
    {
        const std::ptrdiff_t count = ended_ ? 0 : read_(buffer_.data(), buffer_.size());
        if (count <= 0) {
            read_error_ = count < 0 ? errno : read_error_;
            ended_ = true;
            return false;
        }
        at_ = 0;
        filled_ = static_cast<std::size_t>(count);
        return true;
    }

    // A read takes what the stream has, up to this: a file of records of
    // tens of megabytes is read in tens of reads, where 4 KiB at a time made
    // 11,528 reads of a 47 MB Intel HEX file.
    static constexpr std::size_t buffer_bytes = std::size_t{1} << 20U;

    source read_;
    std::size_t longest_line_;
    page_buffer buffer_;
    std::size_t at_ = 0;
    std::size_t filled_ = 0;
    bool ended_ = false;
    int read_error_ = 0;
};
