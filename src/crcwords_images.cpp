/*
 * Computes a CRC over a range of addresses, in a firmware image or in a binary file placed at a
 * base address. Both inputs become a firmware_image first, so that choosing the range, refusing
 * one without data and chaining the words follow a single path. A refusal travels as an
 * address_run whose `where` and `reason` are filled in; both are empty after a run. Apart from
 * that path, a check of a binary file's first bytes warns when it looks like an image.
 */
#include "crcwords_images.hpp"

#include "image_chain.hpp"
#include "image_formats.hpp"
#include "platform.hpp"

#include <array>
#include <sstream>

namespace {

std::string range_text(const address_range& range)
{
    std::ostringstream text;
    text << "the range ";
    print_number(static_cast<std::uint32_t>(range.begin), 32, 'x', text);
    text << '-';
    print_number(static_cast<std::uint32_t>(range.end), 32, 'x', text);
    return text.str();
}

// A binary file as an image: its bytes from where the descriptor stands,
// at the base address.
std::variant<firmware_image, image_refusal> raw_image(const options& chosen, int descriptor)
{
    const file_shape shape = shape_of(descriptor);
    if (!shape.regular) {
        return image_refusal{0, "--range reads a binary file by address, which a stream is not; -I reads an image "
                                "from a stream"};
    }
    firmware_image image;
    // Also keeps the unsigned subtraction from wrapping. With size 100, start 16 and base 0x8000,
    // the segment is 84 bytes at 0x8000, found at file offset 16; its bytes are not loaded here.
    if (shape.size > shape.start) {
        image.segments.push_back(
            {.address = chosen.base, .size = shape.size - shape.start, .bytes = {}, .file_offset = shape.start});
    }
    return image;
}

}  // namespace

std::variant<addressed_operand, address_run> read_by_address(const options& chosen, const std::string& name,
                                                             int descriptor)
{
    auto read = chosen.mode == input_mode::images ? read_image(descriptor) : raw_image(chosen, descriptor);
    if (const auto* const refused = std::get_if<image_refusal>(&read)) {
        return address_run{.run = {},
                           .where = refused->line == 0 ? name : name + ':' + std::to_string(refused->line),
                           .reason = refused->reason};
    }
    firmware_image& image = std::get<firmware_image>(read);
    const std::optional<address_range> range = chosen.range ? chosen.range : image_extent(image);
    if (!range) {
        return address_run{.run = {}, .where = name, .reason = "the image holds no bytes"};
    }
    // A range lying wholly in a gap would give a CRC of nothing but fill, so it is refused.
    if (!holds_any(image, *range)) {
        return address_run{.run = {}, .where = name, .reason = range_text(*range) + " holds no byte of the image"};
    }
    return addressed_operand{std::move(image), *range};
}

address_run crc_by_address(const options& chosen, const std::string& name, int descriptor)
{
    auto read = read_by_address(chosen, name, descriptor);
    if (const auto* const refused = std::get_if<address_run>(&read)) {
        return *refused;
    }
    const addressed_operand& operand = std::get<addressed_operand>(read);
    const crc_unit& unit = chosen.unit;
    const word_chain chain{unit.generator, unit.big_endian, unit.reversal};
    // The descriptor is still needed here, since a raw image holds only offsets into the file.
    return {.run = crc_of_image_range(chain, operand.image, descriptor, operand.range, chosen.fill, unit.init),
            .where = {},
            .reason = {}};
}

void warn_if_image(const std::string& name, int descriptor, std::uint64_t start, reporter& io)
{
    std::array<char, 4> first{};
    // A short or failed read simply gives no warning.
    if (read_at(descriptor, first.data(), first.size(), start) != 4) {
        return;
    }
    const auto hex_digit = [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); };
    // The literal is split because E is a hex digit and would otherwise be read as part of the
    // \x7f escape.
    const char* const format = std::string_view(first.data(), 4) == "\x7f" "ELF"    ? "an ELF file"
                               : first[0] == ':' && hex_digit(first[1])            ? "an Intel HEX file"
                               : first[0] == 'S' && first[1] >= '0' && first[1] <= '9' ? "an S-record file"
                                                                                     : nullptr;
    if (format != nullptr) {
        io.error(name, std::string("warning: begins as ") + format +
                           " does, read here as raw words; -I reads it as an image, by address");
    }
}
