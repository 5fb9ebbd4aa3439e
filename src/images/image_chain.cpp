#include "image_chain.hpp"

#include "page_buffer.hpp"
#include "platform.hpp"

#include <algorithm>
#include <cerrno>
#include <vector>

namespace {

// The words of a range as they come, in address order: bytes gathered into
// a buffer and chained a buffer at a time, a run of fill bytes that spans
// whole words joined in one go; or, with a step, each word handed to it in
// turn, until it asks to stop.
class image_words {
public:
    image_words(const chain_plan& chain, std::uint32_t register_state, const word_step* step)
        : chain_(chain), register_state_(register_state), step_(step), buffer_(buffer_bytes)
    {
    }

    void bytes(const std::uint8_t* data, std::size_t count)
    {
        while (count != 0 && !stopped_) {
            const std::size_t taken = std::min(count, buffer_.size() - filled_);
            std::copy_n(data, taken, buffer_.begin() + static_cast<std::ptrdiff_t>(filled_));
            filled_ += taken;
            data += taken;
            count -= taken;
            flush_if_full();
        }
    }

    // The bytes at `offset` of the file, `count` of them, read straight into
    // the buffer; false with errno where a read fails or the file ends early.
    bool file_bytes(int descriptor, std::uint64_t offset, std::uint64_t count)
    {
        while (count != 0 && !stopped_) {
            const std::size_t room = static_cast<std::size_t>(std::min<std::uint64_t>(count, buffer_.size() - filled_));
            const std::ptrdiff_t read = read_at(descriptor, buffer_.data() + filled_, room, offset);
            if (read <= 0) {
                errno = read == 0 ? 0 : errno;
                return false;
            }
            filled_ += static_cast<std::size_t>(read);
            offset += static_cast<std::uint64_t>(read);
            count -= static_cast<std::uint64_t>(read);
            flush_if_full();
        }
        return true;
    }

    void fill(std::uint8_t byte, std::uint64_t count)
    {
        for (; count != 0 && filled_ % 4 != 0; --count) {
            buffer_[filled_++] = static_cast<char>(byte);
        }
        if (count >= 4) {
            flush();
            repeat(std::uint32_t{byte} * 0x01010101U, count / 4);
            count %= 4;
        }
        for (; count != 0; --count) {
            buffer_[filled_++] = static_cast<char>(byte);
        }
    }

    file_run finish()
    {
        flush();
        if (stopped_) {
            return {.error = file_error::output_lost};
        }
        return {.crc = register_state_, .words = words_};
    }

private:
    static constexpr std::size_t buffer_bytes = std::size_t{1} << 20U;

    void flush_if_full()
    {
        if (filled_ == buffer_.size()) {
            flush();
        }
    }

    // Chains the whole words in the buffer and keeps the bytes after them.
    void flush()
    {
        const std::size_t whole = filled_ / 4;
        if (step_ != nullptr) {
            for (std::size_t at = 0; at < whole; ++at) {
                stepped(stored_word(chain_, buffer_.data() + 4 * at));
            }
        } else if (whole != 0) {
            register_state_ = crc_of_words(chain_.prepared, register_state_, buffer_.data(), whole, chain_.layout());
            words_ += whole;
        }
        std::copy_n(buffer_.begin() + static_cast<std::ptrdiff_t>(4 * whole), filled_ % 4, buffer_.begin());
        filled_ %= 4;
    }

    // `count` copies of a word whose four bytes are the same, in either
    // byte order.
    void repeat(std::uint32_t stored, std::uint64_t count)
    {
        if (step_ != nullptr) {
            for (std::uint64_t at = 0; at < count && !stopped_; ++at) {
                stepped(stored);
            }
            return;
        }
        register_state_ =
            chain_of_repeated_word(chain_.generator, register_state_, fed_word(chain_.reversal, stored), count);
        words_ += count;
    }

    // The step of one stored word, unless a step before it asked to stop.
    void stepped(std::uint32_t stored)
    {
        if (!stopped_) {
            stopped_ = !(*step_)(register_state_, stored);
            words_ += stopped_ ? 0 : 1;
        }
    }

    const chain_plan& chain_;
    std::uint32_t register_state_;
    const word_step* step_;
    page_buffer buffer_;
    std::size_t filled_ = 0;
    std::uint64_t words_ = 0;
    bool stopped_ = false;
};

// The words of `range` taken by `words`: the segments' bytes, and the fill
// before, between and after them.
file_run walk_range(image_words& words, const firmware_image& image, int descriptor, const address_range& range,
                    std::uint8_t fill)
{
    std::uint64_t at = range.begin;
    for (const image_segment& segment : image.segments) {
        if (end_of(segment) <= at || segment.address >= range.end) {
            continue;
        }
        if (segment.address > at) {
            words.fill(fill, segment.address - at);
            at = segment.address;
        }
        const std::uint64_t until = std::min(end_of(segment), range.end);
        const std::uint64_t offset = at - segment.address;
        if (!segment.bytes.empty()) {
            words.bytes(segment.bytes.data() + offset, static_cast<std::size_t>(until - at));
        } else if (!words.file_bytes(descriptor, segment.file_offset + offset, until - at)) {
            return errno == 0 ? file_run{.error = file_error::changed}
                              : file_run{.error = file_error::cannot_open, .system_error = errno};
        }
        at = until;
    }
    words.fill(fill, range.end - at);
    return words.finish();
}

}  // namespace

std::optional<address_range> image_extent(const firmware_image& image)
{
    if (image.segments.empty()) {
        return std::nullopt;
    }
    // From the last byte, which a segment that ends at 2^64 has too.
    const image_segment& highest = image.segments.back();
    const std::uint64_t begin = image.segments.front().address;
    const std::uint64_t last = highest.address + (highest.size - 1);
    const std::uint64_t rest_of_word = 3 - (last - begin) % 4;
    if (last >= ~std::uint64_t{0} - rest_of_word) {
        return std::nullopt;
    }
    return address_range{begin, last + rest_of_word + 1};
}

bool holds_any(const firmware_image& image, const address_range& range)
{
    return std::ranges::any_of(image.segments, [&](const image_segment& segment) {
        return segment.address < range.end && end_of(segment) > range.begin;
    });
}

file_run crc_of_image_range(const chain_plan& chain, const firmware_image& image, int descriptor,
                            const address_range& range, std::uint8_t fill, std::uint32_t register_state)
{
    image_words words{chain, register_state, nullptr};
    return walk_range(words, image, descriptor, range, fill);
}

file_run step_through_image_range(const chain_plan& chain, const firmware_image& image, int descriptor,
                                  const address_range& range, std::uint8_t fill, std::uint32_t register_state,
                                  const word_step& step)
{
    image_words words{chain, register_state, &step};
    return walk_range(words, image, descriptor, range, fill);
}
