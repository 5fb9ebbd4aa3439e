#include "image_formats.hpp"

#include "elf.hpp"
#include "hex_digits.hpp"
#include "image_formats_testing.hpp"
#include "image_records_internal.hpp"
#include "intel_hex.hpp"
#include "line_reader.hpp"
#include "platform.hpp"
#include "s_records.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <functional>
#include <iterator>
#include <new>
#include <string_view>
#include <utility>

// The formats in one table, the choice between them by the image's first
// bytes, and the lines of the record formats, read through a small buffer.

namespace {

// A record's line is at most 521 characters; longer lines are refused
// before they can take memory.
constexpr std::size_t longest_line = 4096;

// Reads the records of one format to the end of the lines. Blank lines are
// skipped, as text tools leave one at the end, and so are the DOS end marks
// (Ctrl-Z) that old tools append; any other line after the end record is
// refused, since files joined one after the other would otherwise give the
// first one's image alone.
std::variant<firmware_image, image_refusal> read_records(line_reader& lines,
                                                         image_records::record_reader& records)
{
    std::string line;
    std::uint64_t end_line = 0;
    std::optional<std::string_view> line_end;
    for (std::uint64_t number = 1;; ++number) {
        const line_reader::status status = lines.next(line);
        if (status == line_reader::status::end) {
            if (auto wrong = records.ended() ? std::nullopt : records.without_end_record()) {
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
        const bool carriage_return = !line.empty() && line.back() == '\r';
        if (carriage_return) {
            line.pop_back();
        }
        if (line.find_first_not_of('\x1A') == std::string::npos) {
            continue;
        }
        if (!line_end) {
            line_end = carriage_return ? "\r\n" : "\n";
        }
        if (end_line != 0) {
            return image_refusal{number, "a line after the end record on line " + std::to_string(end_line)};
        }
        if (auto wrong = records.take(line, number)) {
            return std::move(*wrong);
        }
        if (records.ended()) {
            end_line = number;
        }
    }
    firmware_image image;
    if (auto wrong = records.finish(image)) {
        return std::move(*wrong);
    }
    image.layout.line_end = line_end.value_or("\n");
    return image;
}

// A format's row: how messages name its files, whether an image's first
// bytes are its, its record reader and writer (none for an ELF, which is
// read and copied apart), and the endings of the names that ask for it.
struct format_entry {
    image_format format;
    std::string_view described;
    bool (*begins)(std::string_view first);
    std::unique_ptr<image_records::record_reader> (*records)();
    bool (*write)(const firmware_image& image, const file_bytes& read, const put_bytes& put);
    std::span<const std::string_view> endings;
};

constexpr std::array<std::string_view, 1> hex_endings{".hex"};
constexpr std::array<std::string_view, 5> s_record_endings{".srec", ".s19", ".s28", ".s37", ".mot"};

constexpr std::array<format_entry, 3> format_table{{
    {image_format::elf, "an ELF file", [](std::string_view first) { return first.starts_with("\177ELF"); },
     nullptr, nullptr, {}},
    {image_format::intel_hex, "an Intel HEX file",
     [](std::string_view first) { return first.size() >= 2 && first[0] == ':' && hex_value(first[1]) < 16; },
     intel_hex_reader, write_intel_hex, hex_endings},
    {image_format::s_record, "an S-record file",
     [](std::string_view first) { return first.size() >= 2 && first[0] == 'S' && first[1] >= '0' && first[1] <= '9'; },
     s_record_reader, write_s_records, s_record_endings},
}};

const format_entry& entry_of(image_format format)
{
    return *std::ranges::find(format_table, format, &format_entry::format);
}

std::variant<firmware_image, image_refusal> read_text(std::optional<image_format> format, line_reader::source source)
{
    line_reader lines{std::move(source), longest_line};
    if (!format || entry_of(*format).records == nullptr) {
        return image_refusal{0, "not an ELF, Intel HEX or S-record image"};
    }
    return read_records(lines, *entry_of(*format).records());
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

std::variant<firmware_image, image_refusal> from_bytes(std::span<const std::uint8_t> content, const elf_reading& how)
{
    const std::string_view text{reinterpret_cast<const char*>(content.data()), content.size()};
    const std::optional<image_format> format = format_shown_by(text.substr(0, 4));
    if (format == image_format::elf) {
        return read_elf_bytes(content, how);
    }
    return read_text(format, serving(text, -1));
}

// The format is told by the first bytes, read in order; an ELF on a
// regular file is then read in place, anything else goes on in order.
std::variant<firmware_image, image_refusal> from_descriptor(int descriptor, const elf_reading& how)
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
    const std::optional<image_format> format = format_shown_by(prefix);
    if (format == image_format::elf && shape.regular && shape.size > shape.start) {
        return read_elf_file(descriptor, shape.start, shape.size, how);
    }
    if (format == image_format::elf) {
        return read_elf_stream(descriptor, prefix, how);
    }
    return read_text(format, serving(prefix, descriptor));
}

}  // namespace

std::string message_hex(std::uint64_t value, std::size_t digits)
{
    std::string text = "0x";
    text += hex_text_of_at_least(value, static_cast<unsigned>(digits));
    return text;
}

std::optional<image_format> format_shown_by(std::string_view first)
{
    const auto* const found = std::ranges::find_if(format_table, [first](const format_entry& entry) {
        return entry.begins(first);
    });
    return found != format_table.end() ? std::optional{found->format} : std::nullopt;
}

std::string_view described(image_format format)
{
    return entry_of(format).described;
}

bool name_ends_in(std::string_view name, std::string_view ending)
{
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return name.size() > ending.size() &&
           std::ranges::equal(name.substr(name.size() - ending.size()), ending, {}, lower, lower);
}

std::optional<image_format> records_named_by(std::string_view name)
{
    for (const format_entry& entry : format_table) {
        for (const std::string_view ending : entry.endings) {
            if (name_ends_in(name, ending)) {
                return entry.format;
            }
        }
    }
    return std::nullopt;
}

bool write_records(image_format format, const firmware_image& image, const file_bytes& read, const put_bytes& put)
{
    const format_entry& entry = entry_of(format);
    return entry.write != nullptr && entry.write(image, read, put);
}

std::variant<firmware_image, image_refusal> read_image(int descriptor, const elf_reading& how)
{
    try {
        return from_descriptor(descriptor, how);
    } catch (const std::bad_alloc&) {
        return image_refusal{0, "out of memory"};
    }
}

std::variant<firmware_image, image_refusal> read_image_bytes(std::span<const std::uint8_t> content,
                                                             const elf_reading& how)
{
    try {
        return from_bytes(content, how);
    } catch (const std::bad_alloc&) {
        return image_refusal{0, "out of memory"};
    }
}
