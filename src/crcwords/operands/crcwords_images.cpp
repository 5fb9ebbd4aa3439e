#include "crcwords_images.hpp"

#include "crc_force.hpp"
#include "crcwords_numbers.hpp"
#include "crcwords_operands.hpp"
#include "elf.hpp"
#include "image_chain.hpp"
#include "image_formats.hpp"
#include "image_writers.hpp"
#include "output_file.hpp"
#include "platform.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <sstream>

namespace {

// An address with all its digits: those of a 64-bit ELF lie past 4 GiB,
// and a range may end there.
std::string address_text(std::uint64_t address)
{
    std::ostringstream text;
    text << 'x' << std::uppercase << std::hex << address;
    return text.str();
}

std::string range_text(const address_range& range)
{
    return "the range " + address_text(range.begin) + '-' + address_text(range.end);
}

// Reads the bytes at an offset of the file on `descriptor` whole: false
// where a read fails (errno set) or the file ends first (errno 0).
file_bytes file_reader(int descriptor)
{
    return [descriptor](std::uint64_t offset, std::span<std::uint8_t> into) {
        while (!into.empty()) {
            const std::ptrdiff_t count =
                read_at(descriptor, reinterpret_cast<char*>(into.data()), into.size(), offset);
            if (count <= 0) {
                errno = count == 0 ? 0 : errno;
                return false;
            }
            into = into.subspan(static_cast<std::size_t>(count));
            offset += static_cast<std::uint64_t>(count);
        }
        return true;
    };
}

// Why a binary file whose last word is partial cannot be read with no
// --range: the words are the whole file, and only --pad makes the last of
// them whole; the bytes left over, which a model enters as bytes, leave no
// place for a word stored after them.
std::string partial_last_word(const options& chosen, std::uint64_t size)
{
    const std::uint64_t leftover = size % 4;
    const address_range words{chosen.base, chosen.base + size + 4 - leftover};
    return "--store: length is not a multiple of 4 bytes: " + std::to_string(leftover) + " byte" +
           (leftover == 1 ? "" : "s") +
           " left over, after which no word can be stored; --pad=BYTE fills up the last word, or --range=" +
           address_text(words.begin) + '+' + address_text(words.size()) + " and --fill=BYTE cover it";
}

// A binary file as an image: its bytes from where the descriptor stood, at
// the base address, a last partial word filled up with --pad. Read by
// address without --range, it is stored into: a partial word that --pad
// does not fill up is refused then.
std::variant<firmware_image, image_refusal> raw_image(const options& chosen, const file_shape& shape)
{
    if (!shape.regular) {
        return image_refusal{0, "--range reads a binary file by address, which a stream is not; -I reads an image "
                                "from a stream"};
    }
    firmware_image image;
    const std::uint64_t size = shape.size - shape.start;
    if (size == 0) {
        return image;
    }
    image.segments.push_back({.address = chosen.base, .size = size, .bytes = {}, .file_offset = shape.start});
    const auto missing = static_cast<std::size_t>((4 - size % 4) % 4);
    if (missing != 0 && chosen.unit.tail == tail_rule::padded) {
        image.segments.push_back({.address = chosen.base + size,
                                  .size = missing,
                                  .bytes = std::vector<std::uint8_t>(missing, chosen.unit.pad),
                                  .file_offset = 0});
    } else if (missing != 0 && !chosen.range) {
        return image_refusal{0, partial_last_word(chosen, size)};
    }
    return image;
}

constexpr written_format raw_bytes{written_format::way::raw};
constexpr written_format elf_file_copy{written_format::way::elf_copy};

// The format an --output name asks for: a record format's endings, .bin.
std::optional<written_format> format_named(const std::string& name)
{
    if (const auto records = records_named_by(name)) {
        return written_format{written_format::way::records, *records};
    }
    if (name_ends_in(name, ".bin")) {
        return raw_bytes;
    }
    return std::nullopt;
}

// Why an ELF file cannot be copied with the word in it, and the way out.
std::string no_elf_copy(const std::string& reason)
{
    return "--store: " + reason +
           "; an --output ending in .hex, .srec or .bin writes the image in that format";
}

// An ELF copied with the word in its file bytes: a regular file, read in
// place, whose headers the word leaves as they are.
std::variant<written_format, std::string> elf_copy(const addressed_operand& operand, std::uint64_t address)
{
    if (!operand.shape.regular) {
        return no_elf_copy("an ELF read from a stream cannot be copied with the word in it");
    }
    const auto offset = file_offset_of(operand.image, address);
    if (!offset) {
        return no_elf_copy(address_text(address) +
                           " lies in no loadable segment's file bytes, so the ELF file cannot hold it");
    }
    const auto& headers = operand.image.file_headers;
    const auto header = std::ranges::find_if(headers, [&offset](const file_header_span& span) {
        return *offset < span.end && *offset + 4 > span.begin;
    });
    if (header != headers.end()) {
        return no_elf_copy(address_text(address) + " lies on " + std::string(header->what) +
                           " (the file's bytes " + address_text(header->begin - operand.shape.start) + '-' +
                           address_text(header->end - operand.shape.start) +
                           "), which a copy of the file keeps as it is");
    }
    return elf_file_copy;
}

// The format the stored image is written in: the one its --output name
// asks for, else the input's, an ELF copied where the word lands in its
// file bytes; the reason where none will do.
std::variant<written_format, std::string> written_format_of(const options& chosen,
                                                            const addressed_operand& operand,
                                                            std::uint64_t address)
{
    // As a build writes both the ELF file and a HEX or raw file of it.
    if (const auto named = format_named(chosen.output)) {
        return *named;
    }
    if (chosen.mode == input_mode::binary_files) {
        return raw_bytes;
    }
    if (operand.image.format != image_format::elf) {
        return written_format{written_format::way::records, operand.image.format};
    }
    return elf_copy(operand, address);
}

// Why a binary file's raw output cannot hold the word at `address` and the
// range: it begins at the base, where the file is read back, so nothing
// below the base has a place in it.
std::optional<std::string> below_base(const options& chosen, const address_range& range,
                                      std::uint64_t address)
{
    const std::string before = " before the file's first byte at --base=" + address_text(chosen.base) +
                               ", where its raw output begins; an --output ending in .hex or .srec keeps the "
                               "addresses";
    if (address < chosen.base) {
        return "--store: " + address_text(address) + " lies" + before;
    }
    if (range.begin < chosen.base) {
        return "--store: " + range_text(range) + " begins" + before;
    }
    return std::nullopt;
}

// The word's four bytes in the unit's byte order.
std::array<std::uint8_t, 4> word_bytes(const crc_unit& unit, std::uint32_t word)
{
    std::array<std::uint8_t, 4> bytes{};
    for (unsigned at = 0; at < 4; ++at) {
        bytes.at(unit.big_endian ? 3 - at : at) = static_cast<std::uint8_t>(word >> (8 * at));
    }
    return bytes;
}

// Why the word cannot be stored at `address`: --store writes the range's
// CRC outside the range, on a word's boundary; --force writes its word over
// one of the range's words.
std::optional<std::string> misplaced(const options& chosen, const address_range& range, std::uint64_t address)
{
    const std::string at = "--store: " + address_text(address);
    if (chosen.force) {
        if (address < range.begin || address + 4 > range.end) {
            return at + " is not wholly inside " + range_text(range) + ", where --force stores its word";
        }
        if ((address - range.begin) % 4 != 0) {
            return at + " does not begin a 32-bit word of " + range_text(range);
        }
        return std::nullopt;
    }
    if (address % 4 != 0) {
        return at + " is not on a 32-bit word's boundary";
    }
    if (address < range.end && address + 4 > range.begin) {
        const bool inside = address >= range.begin && address + 4 <= range.end;
        return at + (inside ? " lies inside " : " overlaps ") + range_text(range) + " that the CRC covers";
    }
    return std::nullopt;
}

// The format the image is written in with a word at `address`, or why the
// word cannot be stored there.
std::variant<written_format, std::string> store_format(const options& chosen, const addressed_operand& operand,
                                                       std::uint64_t address)
{
    if (auto refused = misplaced(chosen, operand.range, address)) {
        return std::move(*refused);
    }
    auto format = written_format_of(chosen, operand, address);
    const auto* const written = std::get_if<written_format>(&format);
    if (written != nullptr && written->how == written_format::way::raw && chosen.mode == input_mode::binary_files) {
        if (auto refused = below_base(chosen, operand.range, address)) {
            return std::move(*refused);
        }
    }
    return format;
}

// The operand with the word that, at --store, makes the CRC of its range
// the forced value: the register before the word and the words after it,
// chained apart, joined to it by crc_force.hpp's arithmetic.
std::variant<addressed_operand, address_run> with_forced_word(const options& chosen, const std::string& name,
                                                              int descriptor, addressed_operand operand)
{
    const std::uint64_t address = operand.store->address;
    const crc_unit& unit = chosen.unit;
    const chain_plan chain = chain_of(unit);
    const auto chained = [&](const address_range& piece, std::uint32_t register_state) {
        return crc_of_image_range(chain, operand.image, descriptor, piece, chosen.fill, register_state);
    };
    const auto unread = [&name](const file_run& run) {
        return address_run{.run = run, .where = name, .reason = failure_reason(run)};
    };
    const address_range& range = operand.range;
    const file_run before = chained({range.begin, address}, unit.init);
    if (before.error != file_error::none) {
        return unread(before);
    }
    const file_run after = chained({address + 4, range.end}, 0);
    if (after.error != file_error::none) {
        return unread(after);
    }
    const chain_around_word cut{.before = before.crc, .words_after = after.words, .after_from_zero = after.crc};
    operand.forced_word = word_bytes(unit, forcing_word(unit, cut, register_printed_as(unit, *chosen.force)));
    return operand;
}

}  // namespace

std::variant<addressed_operand, address_run> read_by_address(const options& chosen, const std::string& name,
                                                             int descriptor)
{
    const file_shape shape = shape_of(descriptor);
    auto read = chosen.mode == input_mode::images ? read_image(descriptor) : raw_image(chosen, shape);
    if (const auto* const refused = std::get_if<image_refusal>(&read)) {
        return address_run{.run = {},
                           .where = refused->line == 0 ? name : name + ':' + std::to_string(refused->line),
                           .reason = refused->reason};
    }
    auto& image = std::get<firmware_image>(read);
    const std::optional<address_range> range = chosen.range ? chosen.range : image_extent(image);
    if (!range) {
        // A 64-bit ELF's segment may end at 2^64, where no range can end.
        return address_run{.run = {},
                           .where = name,
                           .reason = image.segments.empty()
                                         ? "the image holds no bytes"
                                         : "the image's words run to the last 64-bit address, where no range "
                                           "can end; --range names the words to read"};
    }
    if (!holds_any(image, *range)) {
        return address_run{.run = {}, .where = name, .reason = range_text(*range) + " holds no byte of the image"};
    }
    addressed_operand operand{
        .image = std::move(image), .range = *range, .store = {}, .forced_word = {}, .shape = shape};
    if (chosen.store) {
        const std::uint64_t address = chosen.store->at_range_end ? operand.range.end : chosen.store->address;
        auto format = store_format(chosen, operand, address);
        if (auto* const refused = std::get_if<std::string>(&format)) {
            return address_run{.run = {}, .where = name, .reason = std::move(*refused)};
        }
        operand.store = store_plan{.address = address, .format = std::get<written_format>(format)};
    }
    if (chosen.force) {
        return with_forced_word(chosen, name, descriptor, std::move(operand));
    }
    return operand;
}

file_run crc_of_operand(const options& chosen, const addressed_operand& operand, int descriptor)
{
    const crc_unit& unit = chosen.unit;
    const chain_plan chain = chain_of(unit);
    if (operand.forced_word) {
        const firmware_image forced = with_word(operand.image, operand.store->address, *operand.forced_word);
        return crc_of_image_range(chain, forced, descriptor, operand.range, chosen.fill, unit.init);
    }
    return crc_of_image_range(chain, operand.image, descriptor, operand.range, chosen.fill, unit.init);
}

address_run crc_by_address(const options& chosen, const std::string& name, int descriptor)
{
    auto read = read_by_address(chosen, name, descriptor);
    if (const auto* const refused = std::get_if<address_run>(&read)) {
        return *refused;
    }
    return {.run = crc_of_operand(chosen, std::get<addressed_operand>(read), descriptor), .where = {}, .reason = {}};
}

namespace {

// Whether the operand's input still gives `value`: its shape unchanged and
// its range chained again to the same printed register.
bool unchanged(const options& chosen, const addressed_operand& operand, int descriptor, std::uint32_t value)
{
    if (operand.shape.regular && changed_since(descriptor, operand.shape)) {
        return false;
    }
    const file_run again = crc_of_operand(chosen, operand, descriptor);
    return again.error == file_error::none && chosen.unit.printed(again.crc) == value;
}

// The addresses a raw output covers: the range and the stored word, and for
// a binary file the whole file as well, from its base (below which nothing
// is stored), so that no byte of it is lost and it is read back at the same
// base.
address_range raw_span(const options& chosen, const firmware_image& stored, const address_range& range,
                       std::uint64_t address)
{
    address_range span{std::min(range.begin, address), std::max(range.end, address + 4)};
    if (chosen.mode == input_mode::binary_files) {
        const auto extent = image_extent(stored);
        span.begin = std::min(span.begin, chosen.base);
        span.end = std::max(span.end, extent ? extent->end : chosen.base);
    }
    return span;
}

// Why --force's word did not give the forced value, where it did not.
std::optional<std::string> force_missed(const options& chosen, const addressed_operand& operand,
                                        std::uint64_t address, std::uint32_t value)
{
    if (!chosen.force || (operand.forced_word && value == *chosen.force)) {
        return std::nullopt;
    }
    std::ostringstream refused;
    refused << "--force: the range's CRC with the word found for " << address_text(address) << " is ";
    print_number(value, chosen.width(), 'x', refused);
    refused << ", not ";
    print_number(*chosen.force, chosen.width(), 'x', refused);
    refused << "; nothing was written";
    return refused.str();
}

// What is stored: the image with the word in place, where it goes, and
// the word's four bytes.
struct stored_image {
    firmware_image image;
    std::uint64_t address;
    std::array<std::uint8_t, 4> word;
};

// Writes the stored image in `format` through `put`; false where a read or
// a write fails.
bool write_stored(const options& chosen, const addressed_operand& operand, const stored_image& stored,
                  written_format format, const file_bytes& read, const put_bytes& put)
{
    switch (format.how) {
    case written_format::way::records:
        return write_records(format.records, stored.image, read, put);
    case written_format::way::raw:
        return write_raw(stored.image, raw_span(chosen, stored.image, operand.range, stored.address), chosen.fill,
                         read, put);
    case written_format::way::elf_copy:
        return copy_with_word({operand.shape.start, operand.shape.size},
                              *file_offset_of(operand.image, stored.address), stored.word, read, put);
    }
    return false;
}

// Why an output that was not committed failed.
std::string output_failure(const options& chosen, const output_file& output)
{
    if (output.error() == 0) {
        return "the image cannot be read again to write it into " + chosen.output + "; nothing was written";
    }
    return unwritten_output(chosen.output, output.error());
}

}  // namespace

std::string unwritten_output(const std::string& name, int error)
{
    if (error == output_file::not_a_regular_file) {
        return name + ": not a regular file; nothing was written";
    }
    return name + ": " + std::strerror(error) + "; nothing was written";
}

std::optional<std::string> store_value(const options& chosen, const addressed_operand& operand, int descriptor,
                                       std::uint32_t value)
{
    const std::uint64_t address = operand.store->address;
    if (auto missed = force_missed(chosen, operand, address, value)) {
        return missed;
    }
    const std::array<std::uint8_t, 4> word = operand.forced_word.value_or(word_bytes(chosen.unit, value));
    const stored_image stored{with_word(operand.image, address, word), address, word};
    const written_format written_as = operand.store->format;
    const bool text_records = written_as.how == written_format::way::records;
    if (const auto cannot = text_records ? records_cannot_hold(operand.image) : std::nullopt) {
        return *cannot + "; nothing was written";
    }
    if (text_records && address + 4 > std::uint64_t{1} << 32U) {
        return "--store: " + address_text(address) +
               " lies past 0xFFFFFFFF, which a HEX or S-record file cannot hold; nothing was written";
    }
    output_file output{chosen.output};
    const put_bytes put = [&output](std::span<const std::uint8_t> bytes) { return output.write(bytes); };
    const bool written =
        output.error() == 0 && write_stored(chosen, operand, stored, written_as, file_reader(descriptor), put);
    // The input may have been written since its CRC was taken: an output
    // copied from another version would not check itself. It takes its name
    // only where the input's shape is unchanged and the range, chained again,
    // gives the same value.
    if (written && !unchanged(chosen, operand, descriptor, value)) {
        return failure_reason({.error = file_error::changed}) + "; nothing was written";
    }
    if (written && output.commit()) {
        return std::nullopt;
    }
    return output_failure(chosen, output);
}

void warn_if_image(const std::string& name, int descriptor, std::uint64_t start, reporter& io)
{
    std::array<char, 4> first{};
    if (read_at(descriptor, first.data(), first.size(), start) != 4) {
        return;
    }
    if (const auto format = format_shown_by({first.data(), first.size()})) {
        io.error(name, "warning: begins as " + std::string(described(*format)) +
                           " does, read here as raw words; -I reads it as an image, by address");
    }
}
