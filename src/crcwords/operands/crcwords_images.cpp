#include "crcwords_images.hpp"

#include "crc_force.hpp"
#include "crcwords_image_options.hpp"
#include "crcwords_numbers.hpp"
#include "crcwords_operands.hpp"
#include "elf.hpp"
#include "hex_digits.hpp"
#include "image_chain.hpp"
#include "image_formats.hpp"
#include "image_writers.hpp"
#include "output_file.hpp"
#include "platform.hpp"
#include "s_records.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <sstream>

namespace {

// A length or a place in a file, which is no address: x and its digits.
std::string count_text(std::uint64_t count)
{
    return 'x' + hex_text_of_at_least(count, 1);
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
           address_text(words.begin) + '+' + count_text(words.size()) + " and --fill=BYTE cover it";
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

// The format an --output name asks for: a record format's endings, the
// S-record type of .s19, .s28 and .s37 among them; .bin.
std::optional<written_format> format_named(const std::string& name)
{
    if (const auto records = records_named_by(name)) {
        return written_format{written_format::way::records, *records, s_record_address_bytes_named_by(name)};
    }
    if (name_ends_in(name, ".bin")) {
        return raw_bytes;
    }
    return std::nullopt;
}

// A word that the output holds: its address and the option that puts it
// there.
struct stored_word_at {
    std::string_view option;
    std::uint64_t address = 0;
};

// The words of a store: the CRC's, then the length's.
std::vector<stored_word_at> words_of(const store_plan& plan)
{
    std::vector<stored_word_at> words;
    if (plan.address) {
        words.push_back({"--store", *plan.address});
    }
    if (plan.length) {
        words.push_back({"--store-length", plan.length->address});
    }
    return words;
}

// Why an ELF file cannot be copied with the word in it, and the way out.
std::string no_elf_copy(std::string_view option, const std::string& reason)
{
    return std::string(option) + ": " + reason +
           "; an --output ending in .hex, .srec or .bin writes the image in that format";
}

// An ELF copied with the words in its file bytes: a regular file, read in
// place, whose headers the words leave as they are. `by_sections`: the
// image is the ELF's sections, whose file bytes the words must lie in.
std::variant<written_format, std::string> elf_copy(const addressed_operand& operand,
                                                   std::span<const stored_word_at> words, bool by_sections)
{
    const std::string holder = by_sections ? "allocated section's" : "loadable segment's";
    for (const stored_word_at& word : words) {
        if (!operand.shape.regular) {
            return no_elf_copy(word.option, "an ELF read from a stream cannot be copied with the word in it");
        }
        const auto offset = file_offset_of(operand.image, word.address);
        if (!offset) {
            return no_elf_copy(word.option,
                               address_text(word.address) +
                                   " lies in no " + holder + " file bytes, so the ELF file cannot hold it");
        }
        const auto& headers = operand.image.file_headers;
        const auto header = std::ranges::find_if(headers, [&offset](const file_header_span& span) {
            return *offset < span.end && *offset + 4 > span.begin;
        });
        if (header != headers.end()) {
            return no_elf_copy(word.option, address_text(word.address) + " lies on " + std::string(header->what) +
                                                " (the file's bytes " +
                                                count_text(header->begin - operand.shape.start) + '-' +
                                                count_text(header->end - operand.shape.start) +
                                                "), which a copy of the file keeps as it is");
        }
    }
    return elf_file_copy;
}

// The format the stored image is written in: the one its --output name
// asks for, else the input's, an ELF copied where the words land in its
// file bytes; the reason where none will do.
std::variant<written_format, std::string> written_format_of(const options& chosen,
                                                            const addressed_operand& operand,
                                                            std::span<const stored_word_at> words)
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
    return elf_copy(operand, words, chosen.by_sections);
}

// Why a binary file's raw output cannot hold the words and the range: it
// begins at the base, where the file is read back, so nothing below the
// base has a place in it.
std::optional<std::string> below_base(const options& chosen, const address_range& range,
                                      std::span<const stored_word_at> words)
{
    const std::string before = " before the file's first byte at --base=" + address_text(chosen.base) +
                               ", where its raw output begins; an --output ending in .hex or .srec keeps the "
                               "addresses";
    for (const stored_word_at& word : words) {
        if (word.address < chosen.base) {
            return std::string(word.option) + ": " + address_text(word.address) + " lies" + before;
        }
    }
    if (range.begin < chosen.base) {
        return std::string(words.front().option) + ": " + range_text(range) + " begins" + before;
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

// The S-record type that holds `address_bytes` of address, and the ending
// of the names that ask for it.
std::string s_record_type(unsigned address_bytes)
{
    constexpr std::array<std::string_view, 3> endings{".s19", ".s28", ".s37"};
    return 'S' + std::to_string(address_bytes - 1) + " records (" + std::string(endings.at(address_bytes - 2)) +
           ')';
}

// Why the S-record type that the --output name asks for cannot hold the
// image with the stored words: its highest address, or its start address,
// needs a wider type.
std::optional<std::string> beyond_named_type(const options& chosen, const firmware_image& image,
                                             unsigned address_bytes, std::span<const stored_word_at> words)
{
    std::uint64_t highest = image.segments.empty() ? 0 : last_address_of(image.segments.back());
    for (const stored_word_at& word : words) {
        highest = std::max(highest, word.address + 3);
    }
    const bool by_start = s_record_address_bytes_needed(image) > s_record_address_bytes(highest);
    const std::uint64_t widest = by_start ? *image.start_address : highest;
    const unsigned needed = s_record_address_bytes(widest);
    if (needed <= address_bytes) {
        return std::nullopt;
    }
    return "--output=" + chosen.output + " asks for " + s_record_type(address_bytes) + ", whose addresses end at " +
           address_text((std::uint64_t{1} << (8 * address_bytes)) - 1) + "; the image's " +
           (by_start ? "start address " : "address ") + address_text(widest) + " needs " + s_record_type(needed);
}

// The length word at `address`, or why it cannot be stored there: the
// length must fit its 32 bits, and the word may not share a byte with the
// CRC's. Anywhere else it goes, inside the range or outside.
std::variant<length_word, std::string> length_at(const options& chosen, const address_range& range,
                                                 std::optional<std::uint64_t> crc_address, std::uint64_t address)
{
    const std::string at = "--store-length: " + address_text(address);
    if (range.size() > 0xFFFFFFFFU) {
        return "--store-length: " + range_text(range) + " holds " + std::to_string(range.size()) +
               " bytes, more than a 32-bit word counts";
    }
    if (crc_address && address < *crc_address + 4 && *crc_address < address + 4) {
        return at + " overlaps the CRC's word at --store=" + address_text(*crc_address);
    }
    return length_word{.address = address,
                       .bytes = word_bytes(chosen.unit, static_cast<std::uint32_t>(range.size())),
                       .file_offset = 0};
}

// Where the words go and how the image is written with them, or why they
// cannot be stored there.
std::variant<store_plan, std::string> store_plan_of(const options& chosen, const addressed_operand& operand)
{
    store_plan plan;
    if (chosen.store) {
        plan.address = chosen.store->at_range_end ? operand.range.end : chosen.store->address;
        if (auto refused = misplaced(chosen, operand.range, *plan.address)) {
            return std::move(*refused);
        }
    }
    if (chosen.store_length) {
        auto length = length_at(chosen, operand.range, plan.address, chosen.store_length->address);
        if (auto* const refused = std::get_if<std::string>(&length)) {
            return std::move(*refused);
        }
        plan.length = std::get<length_word>(length);
    }
    const std::vector<stored_word_at> words = words_of(plan);
    auto format = written_format_of(chosen, operand, words);
    if (auto* const refused = std::get_if<std::string>(&format)) {
        return std::move(*refused);
    }
    plan.format = std::get<written_format>(format);
    if (plan.format.how == written_format::way::raw && chosen.mode == input_mode::binary_files) {
        if (auto refused = below_base(chosen, operand.range, words)) {
            return std::move(*refused);
        }
    }
    if (plan.format.address_bytes != 0) {
        if (auto refused = beyond_named_type(chosen, operand.image, plan.format.address_bytes, words)) {
            return std::move(*refused);
        }
    }
    if (plan.length && plan.format.how == written_format::way::elf_copy) {
        plan.length->file_offset = *file_offset_of(operand.image, plan.length->address);
    }
    return plan;
}

// The operand with the word that, at --store, makes the CRC of its range
// the forced value: the register before the word and the words after it,
// chained apart, joined to it by crc_force.hpp's arithmetic.
std::variant<addressed_operand, address_run> with_forced_word(const options& chosen, const std::string& name,
                                                              int descriptor, addressed_operand operand)
{
    const std::uint64_t address = *operand.store->address;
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

// Why the CRC of an ELF read by its segments may not be that of objcopy's
// output of it: the range holds bytes of a segment that no allocated
// section holds, the linker's fill between sections (or the ELF's headers,
// where the segment holds them), which that output leaves out. Empty where
// it holds none.
std::string fill_warning(const firmware_image& image, const address_range& range)
{
    std::optional<std::uint64_t> first;
    std::uint64_t count = 0;
    for (const image_segment& fill : image.section_fill) {
        const std::uint64_t begin = std::max(fill.address, range.begin);
        const std::uint64_t end = std::min(end_of(fill), range.end);
        if (begin < end) {
            first = first.value_or(begin);
            count += end - begin;
        }
    }
    if (!first) {
        return {};
    }
    return "warning: " + range_text(range) + " holds " + std::to_string(count) + (count == 1 ? " byte" : " bytes") +
           " of a loadable segment that no section holds (the linker's fill, or headers loaded with the code), the "
           "first at " + address_text(*first) +
           "; objcopy's HEX, S-record and binary output of this ELF leave them out, to be read there as --fill, "
           "and --sections reads the ELF as that output holds it";
}

// The options with their symbols' names resolved by the image's own symbol
// table, or the refusal, naming the option and the name.
std::variant<options, std::string> with_own_symbols(const options& chosen, const firmware_image& image)
{
    options resolved = chosen;
    if (!image.symbols) {
        const auto names = symbol_names(chosen);
        return std::string(names.front().first) + ": the image has no symbol table to give '" +
               names.front().second + "' its address; --symbols=FILE.elf lends an ELF's symbol table";
    }
    if (auto refused = resolve_symbols(resolved, *image.symbols)) {
        return std::move(*refused);
    }
    return resolved;
}

// Where the reading is refused, its reason and the image's line to blame.
address_run refused_reading(const std::string& name, const image_refusal& refused)
{
    return address_run{.run = {},
                       .where = refused.line == 0 ? name : name + ':' + std::to_string(refused.line),
                       .reason = refused.reason};
}

// Why --sections cannot read an image of `format`: records hold bytes by
// address alone, with no sections to read them by.
std::string without_sections(image_format format)
{
    return "--sections reads an ELF by its sections, and this is " + std::string(described(format)) +
           ", which has none; without --sections it is read as it is";
}

// The S0 header of S-records written from an ELF, which has none of its
// own: the input's file name, without its folders, so that a flash tool
// shows which build the records came from; none for standard input.
std::vector<std::uint8_t> header_naming(const std::string& name)
{
    if (name == "-") {
        return {};
    }
    // Either separator, as Windows takes both.
    const std::size_t folders = name.find_last_of("/\\");
    const std::string_view file = std::string_view{name}.substr(folders == std::string::npos ? 0 : folders + 1);
    return {file.begin(), file.end()};
}

}  // namespace

std::optional<address_run> resolve_lent_symbols(options& chosen)
{
    if (chosen.symbols_file.empty()) {
        return std::nullopt;
    }
    const std::string& name = chosen.symbols_file;
    const input_file file = open_operand(name);
    if (!file.is_open()) {
        return address_run{.run = {}, .where = name, .reason = std::strerror(file.open_error())};
    }
    auto read = read_image(file.descriptor(), elf_reading{.by_sections = false, .symbols = true});
    if (const auto* const refused = std::get_if<image_refusal>(&read)) {
        return refused_reading(name, *refused);
    }
    const firmware_image& image = std::get<firmware_image>(read);
    if (image.format != image_format::elf || !image.symbols) {
        const std::string what = image.format == image_format::elf ? "an ELF file without a symbol table"
                                                                    : std::string(described(image.format));
        return address_run{
            .run = {}, .where = name, .reason = "--symbols: " + what + ", where an ELF's symbol table is wanted"};
    }
    if (auto refused = resolve_symbols(chosen, *image.symbols)) {
        return address_run{.run = {}, .where = name, .reason = std::move(*refused)};
    }
    return std::nullopt;
}

std::variant<addressed_operand, address_run> read_by_address(const options& chosen, const std::string& name,
                                                             int descriptor)
{
    const file_shape shape = shape_of(descriptor);
    const bool own_symbols = !symbol_names(chosen).empty();
    const elf_reading how{.by_sections = chosen.by_sections, .symbols = own_symbols};
    auto read = chosen.mode == input_mode::images ? read_image(descriptor, how) : raw_image(chosen, shape);
    if (const auto* const refused = std::get_if<image_refusal>(&read)) {
        return refused_reading(name, *refused);
    }
    auto& image = std::get<firmware_image>(read);
    if (chosen.by_sections && image.format != image_format::elf) {
        return address_run{.run = {}, .where = name, .reason = without_sections(image.format)};
    }
    if (image.format == image_format::elf) {
        image.header = header_naming(name);
    }
    auto named = own_symbols ? with_own_symbols(chosen, image) : std::variant<options, std::string>{chosen};
    if (auto* const refused = std::get_if<std::string>(&named)) {
        return address_run{.run = {}, .where = name, .reason = std::move(*refused)};
    }
    const options& resolved = std::get<options>(named);
    const std::optional<address_range> range = resolved.range ? resolved.range : image_extent(image);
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
    std::string warning = fill_warning(image, *range);
    addressed_operand operand{.image = std::move(image),
                              .range = *range,
                              .store = {},
                              .forced_word = {},
                              .shape = shape,
                              .warning = std::move(warning)};
    if (resolved.store || resolved.store_length) {
        auto plan = store_plan_of(resolved, operand);
        if (auto* const refused = std::get_if<std::string>(&plan)) {
            return address_run{.run = {}, .where = name, .reason = std::move(*refused)};
        }
        operand.store = std::get<store_plan>(plan);
        // Written first: the CRC, and a word forced, cover it where it lies inside the range.
        if (const auto& length = operand.store->length) {
            operand.image = with_word(operand.image, length->address, length->bytes);
        }
    }
    if (chosen.force) {
        return with_forced_word(chosen, name, descriptor, std::move(operand));
    }
    return operand;
}

void warn_of(const addressed_operand& operand, const std::string& name, reporter& io)
{
    if (!operand.warning.empty()) {
        io.error(name, operand.warning);
    }
}

file_run crc_of_operand(const options& chosen, const addressed_operand& operand, int descriptor)
{
    const crc_unit& unit = chosen.unit;
    const chain_plan chain = chain_of(unit);
    if (operand.forced_word) {
        const firmware_image forced = with_word(operand.image, *operand.store->address, *operand.forced_word);
        return crc_of_image_range(chain, forced, descriptor, operand.range, chosen.fill, unit.init);
    }
    return crc_of_image_range(chain, operand.image, descriptor, operand.range, chosen.fill, unit.init);
}

file_run step_through_operand(const options& chosen, const addressed_operand& operand, int descriptor,
                              const addressed_step& step)
{
    const crc_unit& unit = chosen.unit;
    std::uint64_t address = operand.range.begin;
    const word_step each = [&](std::uint32_t& register_state, std::uint32_t stored) {
        register_state = generator_step(unit.generator, register_state, fed_word(unit.reversal, stored));
        const bool going_on = step(address, stored, register_state);
        address += 4;
        return going_on;
    };
    return step_through_image_range(chain_of(unit), operand.image, descriptor, operand.range, chosen.fill, unit.init,
                                    each);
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
                       std::span<const stored_word_at> words)
{
    address_range span = range;
    for (const stored_word_at& word : words) {
        span = {std::min(span.begin, word.address), std::max(span.end, word.address + 4)};
    }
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

// What is stored: the image with the words in place, and the CRC's word,
// its four bytes, where there is one.
struct stored_image {
    firmware_image image;
    std::optional<std::uint64_t> address;
    std::array<std::uint8_t, 4> word;
};

// The words of an ELF copy at their offsets in the file.
std::vector<file_word> file_words(const addressed_operand& operand, const stored_image& stored)
{
    std::vector<file_word> words;
    if (stored.address) {
        words.push_back({*file_offset_of(operand.image, *stored.address), stored.word});
    }
    if (const auto& length = operand.store->length) {
        words.push_back({length->file_offset, length->bytes});
    }
    return words;
}

// Writes the stored image in `format` through `put`; false where a read or
// a write fails.
bool write_stored(const options& chosen, const addressed_operand& operand, const stored_image& stored,
                  written_format format, const file_bytes& read, const put_bytes& put)
{
    switch (format.how) {
    case written_format::way::records:
        return write_records(format.records, stored.image, read, put);
    case written_format::way::raw:
        return write_raw(stored.image, raw_span(chosen, stored.image, operand.range, words_of(*operand.store)),
                         chosen.fill, read, put);
    case written_format::way::elf_copy:
        return copy_with_words({operand.shape.start, operand.shape.size}, file_words(operand, stored), read, put);
    }
    return false;
}

// Why an output that was not committed failed. The message names the
// input, `name`, already: an output of the same name is named as such.
std::string output_failure(const options& chosen, const std::string& name, const output_file& output)
{
    const std::string output_name = chosen.output == name ? "--output, the input itself" : chosen.output;
    if (output.error() == 0) {
        return "the image cannot be read again to write it into " + output_name + "; nothing was written";
    }
    return unwritten_output(output_name, output.error());
}

}  // namespace

std::string unwritten_output(const std::string& name, int error)
{
    if (error == output_file::not_a_regular_file) {
        return name + ": not a regular file; nothing was written";
    }
    return name + ": " + std::strerror(error) + "; nothing was written";
}

std::optional<std::string> store_value(const options& chosen, const addressed_operand& operand,
                                       const std::string& name, input_file& input, std::uint32_t value)
{
    const int descriptor = input.descriptor();
    const std::optional<std::uint64_t> address = operand.store->address;
    if (auto missed = address ? force_missed(chosen, operand, *address, value) : std::nullopt) {
        return missed;
    }
    const std::array<std::uint8_t, 4> word = operand.forced_word.value_or(word_bytes(chosen.unit, value));
    const written_format written_as = operand.store->format;
    stored_image stored{address ? with_word(operand.image, *address, word) : operand.image, address, word};
    if (written_as.address_bytes != 0) {
        stored.image.address_bytes = written_as.address_bytes;
    }
    const bool text_records = written_as.how == written_format::way::records;
    if (const auto cannot = text_records ? records_cannot_hold(operand.image) : std::nullopt) {
        return *cannot + "; nothing was written";
    }
    for (const stored_word_at& held : text_records ? words_of(*operand.store) : std::vector<stored_word_at>{}) {
        if (held.address + 4 > std::uint64_t{1} << 32U) {
            return std::string(held.option) + ": " + address_text(held.address) +
                   " lies past 0xFFFFFFFF, which a HEX or S-record file cannot hold; nothing was written";
        }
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
    if (written) {
        input.close();
    }
    if (written && output.commit()) {
        return std::nullopt;
    }
    return output_failure(chosen, name, output);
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
