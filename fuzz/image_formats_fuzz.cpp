#include "image_formats.hpp"

#include <algorithm>
#include <cstdlib>

// Any bytes as an image: read without a crash, a hang or a leak, and an
// image that is read keeps its promises: segments by address, none empty,
// none overlapping, records' segments apart (touching ones are joined),
// each with as many bytes as its size, an ELF's the file's own bytes.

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> content{data, size};
    const auto read = read_image_bytes(content);
    if (const auto* image = std::get_if<firmware_image>(&read)) {
        check(*image, content);
    } else if (std::get<image_refusal>(read).reason.empty()) {
        std::abort();
    }
    return 0;
}
