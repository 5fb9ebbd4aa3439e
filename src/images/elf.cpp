#include "elf.hpp"

#include "platform.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <functional>
#include <string>
#include <utility>

// An ELF's image: the bytes its loadable program headers put at their
// physical addresses, which is where a flash tool writes them. Section
// headers are not read; every count and offset is checked against the
// file's size before anything it points at is read.

namespace {


// Fills `into` from an offset of the image, or says why it cannot.
using read_bytes =
    std::function<std::optional<image_refusal>(std::uint64_t offset, std::span<std::uint8_t> into)>;

constexpr std::uint32_t loadable = 1;              // PT_LOAD
constexpr std::uint64_t count_elsewhere = 0xFFFF;  // PN_XNUM: the count lies in a section header

// Where the fields that the image needs lie, in the file header and in a
// program header, for one class.
struct elf_layout {
    std::size_t header_size;
    std::size_t entry_at;
    std::size_t table_at;
    std::size_t entry_size_at;
    std::size_t entries_at;
    std::size_t word;  // the size of an address, an offset and a size
    std::size_t program_header_size;
    std::size_t offset_at;
    std::size_t address_at;  // p_paddr
    std::size_t file_size_at;
    std::size_t memory_size_at;
    // e_shoff, e_shentsize and e_shnum: where the section headers lie,
    // which a copy of the file keeps.
    std::size_t sections_at;
    std::size_t section_size_at;
    std::size_t section_count_at;
};

constexpr elf_layout elf32_layout{52, 24, 28, 42, 44, 4, 32, 4, 12, 16, 20, 32, 46, 48};
constexpr elf_layout elf64_layout{64, 24, 32, 54, 56, 8, 56, 8, 24, 32, 40, 40, 58, 60};

// Reads a field of `size` bytes at `at` in the file's byte order.
std::uint64_t field(std::span<const std::uint8_t> bytes, std::size_t at, std::size_t size, bool big_endian)
{
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < size; ++i) {
        value = (value << 8U) | bytes[big_endian ? at + i : at + size - 1 - i];
    }
    return value;
}

// What the file header says, checked against the file's size.
struct elf_header {
    const elf_layout* layout = nullptr;
    bool big_endian = false;
    std::uint64_t entry = 0;
    std::uint64_t table = 0;
    std::uint64_t entry_size = 0;
    std::uint64_t entries = 0;
    std::uint64_t sections = 0;
    std::uint64_t section_size = 0;
    std::uint64_t section_count = 0;
};

image_refusal refused(std::string reason)
{
    return {0, std::move(reason)};
}

std::string number(std::uint64_t value)
{
    return std::to_string(value);
}

std::optional<image_refusal> check_table(const elf_header& header, std::uint64_t size)
{
    if (header.entries == count_elsewhere) {
        return refused("e_phnum 0xFFFF: the count lies in a section header, which is not read");
    }
    if (header.entries == 0) {
        return refused("no program headers: an object file, not a linked program");
    }
    if (header.entry_size < header.layout->program_header_size) {
        return refused("e_phentsize " + number(header.entry_size) + " is smaller than a program header (" +
                       number(header.layout->program_header_size) + " bytes)");
    }
    // Both counts are 16-bit fields: their product cannot overflow.
    const std::uint64_t table_size = header.entries * header.entry_size;
    if (header.table > size || table_size > size - header.table) {
        return refused("the program header table (" + number(header.entries) + " entries of " +
                       number(header.entry_size) + " bytes at " + message_hex(header.table, 1) +
                       ") runs past the file's end at " + message_hex(size, 1));
    }
    return std::nullopt;
}

std::variant<elf_header, image_refusal> header_of(std::uint64_t size, const read_bytes& read)
{
    std::array<std::uint8_t, 64> bytes{};
    const std::span<std::uint8_t> present{bytes.data(),
                                          static_cast<std::size_t>(std::min<std::uint64_t>(size, 64))};
    if (auto failed = read(0, present)) {
        return std::move(*failed);
    }
    const auto cut_short = [&present](std::size_t needed) {
        return refused("the ELF header is cut short: " + number(present.size()) + " bytes of " +
                       number(needed));
    };
    // The class and the byte order come first: they tell the header's size.
    if (present.size() < 6) {
        return cut_short(elf32_layout.header_size);
    }
    if (bytes[4] != 1 && bytes[4] != 2) {
        return refused("ELF class " + number(bytes[4]) + " is neither 32-bit (1) nor 64-bit (2)");
    }
    if (bytes[5] != 1 && bytes[5] != 2) {
        return refused("ELF data encoding " + number(bytes[5]) +
                       " is neither little endian (1) nor big endian (2)");
    }
    elf_header header;
    header.layout = bytes[4] == 1 ? &elf32_layout : &elf64_layout;
    header.big_endian = bytes[5] == 2;
    const elf_layout& layout = *header.layout;
    if (present.size() < layout.header_size) {
        return cut_short(layout.header_size);
    }
    header.entry = field(bytes, layout.entry_at, layout.word, header.big_endian);
    header.table = field(bytes, layout.table_at, layout.word, header.big_endian);
    header.entry_size = field(bytes, layout.entry_size_at, 2, header.big_endian);
    header.entries = field(bytes, layout.entries_at, 2, header.big_endian);
    header.sections = field(bytes, layout.sections_at, layout.word, header.big_endian);
    header.section_size = field(bytes, layout.section_size_at, 2, header.big_endian);
    header.section_count = field(bytes, layout.section_count_at, 2, header.big_endian);
    if (auto wrong = check_table(header, size)) {
        return std::move(*wrong);
    }
    return header;
}

// A loadable program header with bytes in the file; `number` is its place
// in the table, from 0.
struct loaded_segment {
    std::uint64_t number = 0;
    std::uint64_t address = 0;
    std::uint64_t size = 0;
    std::uint64_t offset = 0;
};

std::optional<image_refusal> check_segment(const loaded_segment& segment, std::uint64_t memory_size,
                                           std::uint64_t size, const elf_layout& layout)
{
    const std::string name = "segment " + number(segment.number);
    if (segment.offset > size || segment.size > size - segment.offset) {
        return refused(name + " (" + number(segment.size) + " bytes at " + message_hex(segment.offset, 1) +
                       ") runs past the file's end at " + message_hex(size, 1));
    }
    if (segment.size > memory_size) {
        return refused(name + ": p_filesz " + message_hex(segment.size, 1) + " exceeds p_memsz " +
                       message_hex(memory_size, 1));
    }
    const std::uint64_t last = layout.word == 4 ? 0xFFFFFFFFU : ~std::uint64_t{0};
    if (segment.address > last || segment.size - 1 > last - segment.address) {
        return refused(name + " at " + message_hex(segment.address, 8) + " runs past the end of the address space");
    }
    return std::nullopt;
}

// The loadable segments with bytes, each checked, in the table's order.
std::variant<std::vector<loaded_segment>, image_refusal>
loaded_segments(const elf_header& header, std::uint64_t size, const read_bytes& read)
{
    const elf_layout& layout = *header.layout;
    std::vector<loaded_segment> segments;
    std::array<std::uint8_t, 56> bytes{};
    const std::span<std::uint8_t> entry{bytes.data(), layout.program_header_size};
    for (std::uint64_t at = 0; at < header.entries; ++at) {
        if (auto failed = read(header.table + at * header.entry_size, entry)) {
            return std::move(*failed);
        }
        const auto value = [&](std::size_t offset, std::size_t width) {
            return field(bytes, offset, width, header.big_endian);
        };
        const loaded_segment segment{at, value(layout.address_at, layout.word),
                                     value(layout.file_size_at, layout.word),
                                     value(layout.offset_at, layout.word)};
        if (value(0, 4) != loadable || segment.size == 0) {
            continue;
        }
        if (auto wrong = check_segment(segment, value(layout.memory_size_at, layout.word), size, layout)) {
            return std::move(*wrong);
        }
        segments.push_back(segment);
    }
    return segments;
}

std::pair<std::uint64_t, std::uint64_t> in_order(std::uint64_t a, std::uint64_t b)
{
    return {std::min(a, b), std::max(a, b)};
}

// Two segments may neither put bytes at one address nor take the same
// bytes of the file: the second would copy the file's bytes many times over.
std::optional<image_refusal> check_overlaps(std::vector<loaded_segment>& segments)
{
    std::sort(segments.begin(), segments.end(),
              [](const loaded_segment& a, const loaded_segment& b) { return a.offset < b.offset; });
    for (std::size_t at = 1; at < segments.size(); ++at) {
        const loaded_segment& before = segments[at - 1];
        if (segments[at].offset - before.offset < before.size) {
            const auto [first, second] = in_order(before.number, segments[at].number);
            return refused("segments " + number(first) + " and " + number(second) +
                           " share the file's bytes at " + message_hex(segments[at].offset, 1));
        }
    }
    std::sort(segments.begin(), segments.end(),
              [](const loaded_segment& a, const loaded_segment& b) { return a.address < b.address; });
    for (std::size_t at = 1; at < segments.size(); ++at) {
        const loaded_segment& before = segments[at - 1];
        if (segments[at].address - before.address < before.size) {
            const auto [first, second] = in_order(before.number, segments[at].number);
            return refused("segments " + number(first) + " and " + number(second) + " overlap at " +
                           message_hex(segments[at].address, 8));
        }
    }
    return std::nullopt;
}

// Where the headers lie in a file of `size` bytes, each cut at the file's
// end; a section header table whose count lies in its first entry (e_shnum
// 0) is taken to run to the end.
std::vector<file_header_span> header_spans(const elf_header& header, std::uint64_t size)
{
    const auto span = [size](std::string_view what, std::uint64_t begin, std::uint64_t length) {
        begin = std::min(begin, size);
        return file_header_span{what, begin, begin + std::min(length, size - begin)};
    };
    std::vector<file_header_span> spans{
        span("the ELF header", 0, header.layout->header_size),
        span("the program header table", header.table, header.entries * header.entry_size)};
    if (header.sections != 0) {
        const std::uint64_t length =
            header.section_count == 0 ? size : header.section_count * header.section_size;
        spans.push_back(span("the section header table", header.sections, length));
    }
    return spans;
}

std::variant<firmware_image, image_refusal> read_elf(std::uint64_t size, const read_bytes& read,
                                                     bool copy_bytes)
{
    auto header = header_of(size, read);
    if (auto* wrong = std::get_if<image_refusal>(&header)) {
        return std::move(*wrong);
    }
    auto found = loaded_segments(std::get<elf_header>(header), size, read);
    if (auto* wrong = std::get_if<image_refusal>(&found)) {
        return std::move(*wrong);
    }
    auto& segments = std::get<std::vector<loaded_segment>>(found);
    if (segments.empty()) {
        return refused("no loadable segment with bytes in the file");
    }
    if (auto wrong = check_overlaps(segments)) {
        return std::move(*wrong);
    }
    firmware_image image;
    image.format = image_format::elf;
    image.start_address = std::get<elf_header>(header).entry;
    image.file_headers = header_spans(std::get<elf_header>(header), size);
    for (const loaded_segment& segment : segments) {
        image_segment& added = image.segments.emplace_back();
        added.address = segment.address;
        added.size = segment.size;
        added.file_offset = segment.offset;
        if (copy_bytes) {
            // Checked above: the segments' bytes lie apart within the file.
            added.bytes.resize(static_cast<std::size_t>(segment.size));
            if (auto failed = read(segment.offset, added.bytes)) {
                return std::move(*failed);
            }
        }
    }
    return image;
}

std::string cannot_read(int error)
{
    return std::string("cannot read the image: ") + std::strerror(error);
}

// The reader asks only for bytes that it has checked to lie in the image.
std::optional<image_refusal> read_in_memory(std::span<const std::uint8_t> content, std::uint64_t offset,
                                            std::span<std::uint8_t> into)
{
    if (offset > content.size() || into.size() > content.size() - offset) {
        return refused("bytes beyond the image's end at " + message_hex(content.size(), 1));
    }
    std::copy_n(content.begin() + static_cast<std::ptrdiff_t>(offset), into.size(), into.begin());
    return std::nullopt;
}

// A file that ends early has been cut short since its length was taken.
std::optional<image_refusal> read_in_place(int descriptor, std::uint64_t offset, std::span<std::uint8_t> into)
{
    std::size_t done = 0;
    while (done < into.size()) {
        const std::ptrdiff_t count = read_at(descriptor, reinterpret_cast<char*>(into.data() + done),
                                             into.size() - done, offset + done);
        if (count < 0) {
            return refused(cannot_read(errno));
        }
        if (count == 0) {
            return refused("the file ended at " + message_hex(offset + done, 1) + " while it was read");
        }
        done += static_cast<std::size_t>(count);
    }
    return std::nullopt;
}

}  // namespace

std::variant<firmware_image, image_refusal> read_elf_bytes(std::span<const std::uint8_t> content)
{
    return read_elf(
        content.size(),
        [content](std::uint64_t offset, std::span<std::uint8_t> into) {
            return read_in_memory(content, offset, into);
        },
        true);
}

std::variant<firmware_image, image_refusal> read_elf_file(int descriptor, std::uint64_t start,
                                                          std::uint64_t end)
{
    auto image = read_elf(
        end - start,
        [descriptor, start](std::uint64_t offset, std::span<std::uint8_t> into) {
            return read_in_place(descriptor, start + offset, into);
        },
        false);
    if (auto* read = std::get_if<firmware_image>(&image)) {
        for (image_segment& segment : read->segments) {
            segment.file_offset += start;
        }
        for (file_header_span& span : read->file_headers) {
            span.begin += start;
            span.end += start;
        }
    }
    return image;
}

std::variant<firmware_image, image_refusal> read_elf_stream(int descriptor, std::span<const char> prefix)
{
    constexpr std::size_t largest = std::size_t{1} << 30U;
    constexpr std::size_t block = std::size_t{1} << 16U;
    std::vector<char> content(prefix.begin(), prefix.end());
    int read_error = 0;
    bool ended = false;
    while (!ended) {
        if (content.size() >= largest) {
            return refused("an ELF on a stream may hold at most 1 GiB");
        }
        const std::size_t held = content.size();
        content.resize(held + block);
        content.resize(held + read_fully(descriptor, std::span{content}.subspan(held), read_error, ended));
    }
    if (read_error != 0) {
        return refused(cannot_read(read_error));
    }
    return read_elf_bytes({reinterpret_cast<const std::uint8_t*>(content.data()), content.size()});
}

namespace {

// Puts `bytes`, which belong at `offset` of the file, over the part of them
// that falls in `piece`, the file's bytes from `at`.
void overlay(std::span<std::uint8_t> piece, std::uint64_t at, std::uint64_t offset,
             std::span<const std::uint8_t> bytes)
{
    const std::uint64_t begin = std::max(at, offset);
    const std::uint64_t end = std::min(at + piece.size(), offset + bytes.size());
    if (begin < end) {
        std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(begin - offset), end - begin,
                    piece.begin() + static_cast<std::ptrdiff_t>(begin - at));
    }
}

}  // namespace

std::optional<std::uint64_t> file_offset_of(const firmware_image& image, std::uint64_t address)
{
    const auto holding = std::ranges::find_if(image.segments, [address](const image_segment& segment) {
        return segment.bytes.empty() && address >= segment.address && address + 4 <= end_of(segment);
    });
    if (holding == image.segments.end()) {
        return std::nullopt;
    }
    return holding->file_offset + (address - holding->address);
}

bool copy_with_word(const file_extent& extent, std::uint64_t offset,
                    const std::array<std::uint8_t, 4>& word, const file_bytes& read, const put_bytes& put)
{
    std::vector<std::uint8_t> buffer(1U << 16U);
    for (std::uint64_t at = extent.begin; at < extent.end;) {
        const auto length = static_cast<std::size_t>(std::min<std::uint64_t>(extent.end - at, buffer.size()));
        const std::span<std::uint8_t> piece = std::span{buffer}.first(length);
        if (!read(at, piece)) {
            return false;
        }
        overlay(piece, at, offset, word);
        if (!put(piece)) {
            return false;
        }
        at += length;
    }
    return true;
}
