#include "image_formats.hpp"

#include "hex_digits.hpp"
#include "line_reader.hpp"
#include "platform.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <functional>
#include <iterator>
#include <new>
#include <string_view>
#include <utility>

// The choice between the formats by the image's first bytes, and the
// lines of the record formats, read through a small buffer.

namespace {

// A record's line is at most 521 characters; longer lines are refused
// before they can take memory.
constexpr std::size_t longest_line = 4096;

// Reads the records of one format up to its end record, or to the end of
// the lines where the format allows; blank lines are skipped, as text tools
// leave one at the end, and nothing after the end record is read.
std::variant<firmware_image, image_refusal> read_records(line_reader& lines,
                                                         image_parts::record_reader& records)
{
    std::string line;
    for (std::uint64_t number = 1; !records.ended(); ++number) {
        const line_reader::status status = lines.next(line);
        if (status == line_reader::status::end) {
            if (auto wrong = records.without_end_record()) {
                return std::move(*wrong);
            }
            break;
        }
        if (status == line_reader::status::failed) {
            return image_refusal{0,
                                 std::string("cannot read the image: ") + std::strerror(lines.read_error())};
        }
        if (status == line_reader::status::too_long) {
            return image_refusal{number,
                                 "a line longer than " + std::to_string(longest_line) + " characters"};
        }
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line.empty()) {
            continue;
        }
        if (auto wrong = records.take(line, number)) {
            return std::move(*wrong);
        }
    }
    firmware_image image;
    if (auto wrong = records.finish(image)) {
        return std::move(*wrong);
    }
    return image;
}

enum class image_kind : std::uint8_t { elf, intel_hex, s_record, unknown };

image_kind kind_of(std::string_view first)
{
    if (first.starts_with("\177ELF")) {
        return image_kind::elf;
    }
    if (first.starts_with(':')) {
        return image_kind::intel_hex;
    }
    return first.starts_with('S') ? image_kind::s_record : image_kind::unknown;
}

std::variant<firmware_image, image_refusal> read_text(image_kind kind, line_reader::source source)
{
    line_reader lines{std::move(source), longest_line};
    if (kind == image_kind::intel_hex) {
        return read_records(lines, *image_parts::hex_record_reader());
    }
    if (kind == image_kind::s_record) {
        return read_records(lines, *image_parts::s_record_reader());
    }
    return image_refusal{0, "not an ELF, Intel HEX or S-record image"};
}

// Serves `held`, then what `descriptor` reads, if it is not -1.
line_reader::source serving(std::string_view held, int descriptor)
{
    return [held, descriptor](char* data, std::size_t size) mutable -> std::ptrdiff_t {
        if (held.empty()) {
            return descriptor < 0 ? 0 : read_retrying(descriptor, data, size);
        }
        const std::size_t count = held.copy(data, size);
        held.remove_prefix(count);
        return static_cast<std::ptrdiff_t>(count);
    };
}

std::variant<firmware_image, image_refusal> from_bytes(std::span<const std::uint8_t> content)
{
    const std::string_view text{reinterpret_cast<const char*>(content.data()), content.size()};
    const image_kind kind = kind_of(text.substr(0, 4));
    if (kind == image_kind::elf) {
        return image_parts::read_elf_bytes(content);
    }
    return read_text(kind, serving(text, -1));
}

// The format is told by the first bytes, read in order; an ELF on a
// regular file is then read in place, anything else goes on in order.
std::variant<firmware_image, image_refusal> from_descriptor(int descriptor)
{
    const file_shape shape = shape_of(descriptor);
    std::array<char, 4> first{};
    int read_error = 0;
    bool ended = false;
    const std::size_t size = read_fully(descriptor, first, read_error, ended);
    if (read_error != 0) {
        return image_refusal{0, std::string("cannot read the image: ") + std::strerror(read_error)};
    }
    // `first` outlives the reading, which serves it before the descriptor's bytes.
    const std::string_view prefix{first.data(), size};
    const image_kind kind = kind_of(prefix);
    if (kind == image_kind::elf && shape.regular && shape.size > shape.start) {
        return image_parts::read_elf_file(descriptor, shape.start, shape.size);
    }
    if (kind == image_kind::elf) {
        return image_parts::read_elf_stream(descriptor, prefix);
    }
    return read_text(kind, serving(prefix, descriptor));
}

}  // namespace

namespace image_parts {

std::string hex(std::uint64_t value, std::size_t digits)
{
    std::string text = "0x";
    text += hex_text_of_at_least(value, static_cast<unsigned>(digits));
    return text;
}

}  // namespace image_parts

std::variant<firmware_image, image_refusal> read_image(int descriptor)
{
    try {
        return from_descriptor(descriptor);
    } catch (const std::bad_alloc&) {
        return image_refusal{0, "out of memory"};
    }
}

std::variant<firmware_image, image_refusal> read_image_bytes(std::span<const std::uint8_t> content)
{
    try {
        return from_bytes(content);
    } catch (const std::bad_alloc&) {
        return image_refusal{0, "out of memory"};
    }
}
