#include "image_formats.hpp"
#include "image_formats_testing.hpp"
#include "image_writers.hpp"
#include "intel_hex.hpp"
#include "s_records.hpp"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

// Any bytes as an image: read without a crash, a hang or a leak, and an
// image that is read keeps its promises: segments by address, none empty,
// none overlapping, records' segments apart (touching ones are joined),
// each with as many bytes as its size, an ELF's the file's own bytes. Where
// records can hold it, the image written as HEX and as S-records reads back
// as the same bytes at the same addresses, with the same start address. An
// ELF read by its sections, with its symbols, keeps the same promises.

namespace {

void check(const firmware_image& image, std::span<const std::uint8_t> content)
{
    const bool records = image.format != image_format::elf;
    std::uint64_t end = 0;
    for (std::size_t at = 0; at < image.segments.size(); ++at) {
        const image_segment& segment = image.segments[at];
        const bool apart = at == 0 || (records ? segment.address > end : segment.address >= end);
        if (segment.size == 0 || segment.bytes.size() != segment.size || !apart) {
            std::abort();
        }
        if (!records &&
            (segment.file_offset > content.size() || segment.size > content.size() - segment.file_offset ||
             !std::equal(segment.bytes.begin(), segment.bytes.end(),
                         content.begin() + static_cast<std::ptrdiff_t>(segment.file_offset)))) {
            std::abort();
        }
        end = segment.address + segment.size;
    }
}

// The image's bytes with their addresses, touching segments joined.
std::vector<std::pair<std::uint64_t, std::vector<std::uint8_t>>> joined(const firmware_image& image)
{
    std::vector<std::pair<std::uint64_t, std::vector<std::uint8_t>>> runs;
    for (const image_segment& segment : image.segments) {
        if (runs.empty() || runs.back().first + runs.back().second.size() != segment.address) {
            runs.emplace_back(segment.address, std::vector<std::uint8_t>{});
        }
        runs.back().second.insert(runs.back().second.end(), segment.bytes.begin(), segment.bytes.end());
    }
    return runs;
}

void check_written_back(const firmware_image& image)
{
    if (records_cannot_hold(image)) {
        return;
    }
    const file_bytes no_file = [](std::uint64_t, std::span<std::uint8_t>) { return false; };
    for (const auto write : {write_intel_hex, write_s_records}) {
        std::string text;
        const bool written = write(image, no_file, [&text](std::span<const std::uint8_t> bytes) {
            text.append(bytes.begin(), bytes.end());
            return true;
        });
        const auto back = read_image_bytes({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
        const auto* const read = std::get_if<firmware_image>(&back);
        if (!written || read == nullptr || joined(*read) != joined(image) ||
            read->start_address != image.start_address) {
            std::abort();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> content{data, size};
    const auto read = read_image_bytes(content);
    if (const auto* image = std::get_if<firmware_image>(&read)) {
        check(*image, content);
        check_written_back(*image);
    } else if (std::get<image_refusal>(read).reason.empty()) {
        std::abort();
    }
    // An ELF by its sections, with its symbols: the same promises.
    const auto sectioned = read_image_bytes(content, elf_reading{.by_sections = true, .symbols = true});
    if (const auto* image = std::get_if<firmware_image>(&sectioned)) {
        check(*image, content);
    } else if (std::get<image_refusal>(sectioned).reason.empty()) {
        std::abort();
    }
    return 0;
}
