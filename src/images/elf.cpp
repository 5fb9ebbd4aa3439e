#include "elf.hpp"

#include "platform.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

// An ELF's image: the bytes its loadable program headers put at their
// physical addresses, which is where a flash tool writes them; or those of
// its allocated sections, each at the address where its segment loads it,
// as objcopy writes them. The section headers also tell the bytes of a
// segment that no section holds, and where the symbol table lies. Every
// count and offset is checked against the file's size before anything it
// points at is read.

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
    // A section header's sh_flags, sh_addr, sh_offset, sh_size, sh_link and
    // sh_entsize (sh_type lies at 4 in both classes).
    std::size_t section_header_size;
    std::size_t flags_at;
    std::size_t section_address_at;
    std::size_t section_offset_at;
    std::size_t section_bytes_at;
    std::size_t link_at;
    std::size_t table_entry_size_at;
    // A symbol's st_value, st_info and st_shndx (st_name lies at 0).
    std::size_t symbol_size;
    std::size_t value_at;
    std::size_t info_at;
    std::size_t section_index_at;
};

constexpr elf_layout elf32_layout{52, 24, 28, 42, 44, 4, 32, 4, 12, 16, 20, 32, 46, 48,
                                  40, 8,  12, 16, 20, 24, 36, 16, 4, 12, 14};
constexpr elf_layout elf64_layout{64, 24, 32, 54, 56, 8, 56, 8, 24, 32, 40, 40, 58, 60,
                                  64, 8,  16, 24, 32, 40, 56, 24, 8, 4,  6};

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

// A table of the file's headers, as its ELF header places it.
struct header_table {
    std::string_view size_field;  // the ELF header's field of the entry size
    std::string_view entry;       // what each entry is
    std::uint64_t entries = 0;
    std::uint64_t entry_size = 0;
    std::uint64_t least_entry_size = 0;  // the size of the entry this reader reads
    std::uint64_t offset = 0;
};

// Why `table` cannot be read from a file of `size` bytes: its entries are
// smaller than the ones read, or it runs past the file's end.
std::optional<image_refusal> check_entries(const header_table& table, std::uint64_t size)
{
    if (table.entry_size < table.least_entry_size) {
        return refused(std::string(table.size_field) + " " + number(table.entry_size) + " is smaller than a " +
                       std::string(table.entry) + " (" + number(table.least_entry_size) + " bytes)");
    }
    // Both counts are 16-bit fields: their product cannot overflow.
    const std::uint64_t table_size = table.entries * table.entry_size;
    if (table.offset > size || table_size > size - table.offset) {
        return refused("the " + std::string(table.entry) + " table (" + number(table.entries) + " entries of " +
                       number(table.entry_size) + " bytes at " + message_hex(table.offset, 1) +
                       ") runs past the file's end at " + message_hex(size, 1));
    }
    return std::nullopt;
}

std::optional<image_refusal> check_table(const elf_header& header, std::uint64_t size)
{
    if (header.entries == count_elsewhere) {
        return refused("e_phnum 0xFFFF: the count lies in a section header, which is not read");
    }
    if (header.entries == 0) {
        return refused("no program headers: an object file, not a linked program");
    }
    return check_entries({"e_phentsize", "program header", header.entries, header.entry_size,
                          header.layout->program_header_size, header.table},
                         size);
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

// `kind` names it in messages: "segment", or "section" for a section read
// as one.
std::optional<image_refusal> check_segment(const loaded_segment& segment, std::uint64_t memory_size,
                                           std::uint64_t size, const elf_layout& layout,
                                           std::string_view kind = "segment")
{
    const std::string name = std::string(kind) + ' ' + number(segment.number);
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
// `kinds` names them in messages: "segments", or "sections".
std::optional<image_refusal> check_overlaps(std::vector<loaded_segment>& segments,
                                            const std::string& kinds = "segments")
{
    std::sort(segments.begin(), segments.end(),
              [](const loaded_segment& a, const loaded_segment& b) { return a.offset < b.offset; });
    for (std::size_t at = 1; at < segments.size(); ++at) {
        const loaded_segment& before = segments[at - 1];
        if (segments[at].offset - before.offset < before.size) {
            const auto [first, second] = in_order(before.number, segments[at].number);
            return refused(kinds + ' ' + number(first) + " and " + number(second) +
                           " share the file's bytes at " + message_hex(segments[at].offset, 1));
        }
    }
    std::sort(segments.begin(), segments.end(),
              [](const loaded_segment& a, const loaded_segment& b) { return a.address < b.address; });
    for (std::size_t at = 1; at < segments.size(); ++at) {
        const loaded_segment& before = segments[at - 1];
        if (segments[at].address - before.address < before.size) {
            const auto [first, second] = in_order(before.number, segments[at].number);
            return refused(kinds + ' ' + number(first) + " and " + number(second) + " overlap at " +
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

constexpr std::uint64_t no_bits = 8;          // SHT_NOBITS: a section that takes no bytes of the file (.bss)
constexpr std::uint64_t symbol_table = 2;     // SHT_SYMTAB
constexpr std::uint64_t string_table = 3;     // SHT_STRTAB
constexpr std::uint64_t allocated = 2;        // SHF_ALLOC: a section that the program's memory holds
constexpr std::uint64_t reserved_index = 0xFF00;  // SHN_LORESERVE: st_shndx from here on names no section
constexpr unsigned section_symbol = 3;        // STT_SECTION
constexpr unsigned file_symbol = 4;           // STT_FILE

// A section header, as far as the image needs it; `number` is its place in
// the table, from 0.
struct elf_section {
    std::uint64_t number = 0;
    std::uint64_t type = 0;
    std::uint64_t flags = 0;
    std::uint64_t address = 0;  // sh_addr: where it runs
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
    std::uint64_t link = 0;
    std::uint64_t entry_size = 0;

    // Bytes of the file that the program's memory holds: .text, .rodata,
    // .data, and not .bss, whose bytes are zeros made at run time.
    bool loaded() const { return (flags & allocated) != 0 && type != no_bits && type != 0 && size != 0; }
};

std::optional<image_refusal> check_section_table(const elf_header& header, std::uint64_t size)
{
    if (header.section_count == 0) {
        return refused("e_shnum 0: the count of section headers lies in the first of them, which is not read");
    }
    return check_entries({"e_shentsize", "section header", header.section_count, header.section_size,
                          header.layout->section_header_size, header.sections},
                         size);
}

// The section headers, none where the file has no table; a section with
// bytes in the file must lie within it.
std::variant<std::vector<elf_section>, image_refusal> sections_of(const elf_header& header, std::uint64_t size,
                                                                  const read_bytes& read)
{
    std::vector<elf_section> sections;
    if (header.sections == 0) {
        return sections;
    }
    if (auto wrong = check_section_table(header, size)) {
        return std::move(*wrong);
    }
    const elf_layout& layout = *header.layout;
    std::vector<std::uint8_t> table(static_cast<std::size_t>(header.section_count * header.section_size));
    if (auto failed = read(header.sections, table)) {
        return std::move(*failed);
    }
    for (std::uint64_t at = 0; at < header.section_count; ++at) {
        const auto entry = static_cast<std::size_t>(at * header.section_size);
        const auto value = [&](std::size_t offset, std::size_t width) {
            return field(table, entry + offset, width, header.big_endian);
        };
        const elf_section section{at,
                                  value(4, 4),
                                  value(layout.flags_at, layout.word),
                                  value(layout.section_address_at, layout.word),
                                  value(layout.section_offset_at, layout.word),
                                  value(layout.section_bytes_at, layout.word),
                                  value(layout.link_at, 4),
                                  value(layout.table_entry_size_at, layout.word)};
        if (section.type != no_bits && section.type != 0 &&
            (section.offset > size || section.size > size - section.offset)) {
            return refused("section " + number(at) + " (" + number(section.size) + " bytes at " +
                           message_hex(section.offset, 1) + ") runs past the file's end at " +
                           message_hex(size, 1));
        }
        sections.push_back(section);
    }
    return sections;
}

// The segment whose file bytes hold the section's, if any.
const loaded_segment* segment_holding(const elf_section& section, std::span<const loaded_segment> segments)
{
    const auto found = std::ranges::find_if(segments, [&section](const loaded_segment& segment) {
        return section.offset >= segment.offset && section.offset - segment.offset < segment.size &&
               section.size <= segment.size - (section.offset - segment.offset);
    });
    return found == segments.end() ? nullptr : &*found;
}

// Where a section's first byte loads: at its segment's load address, as
// far on as it lies in the segment's file bytes; where no segment holds it,
// where it runs.
std::uint64_t load_address_of(const elf_section& section, std::span<const loaded_segment> segments)
{
    const loaded_segment* const holding = section.loaded() ? segment_holding(section, segments) : nullptr;
    return holding == nullptr ? section.address : holding->address + (section.offset - holding->offset);
}

// The bytes of each segment that no loaded section holds, by address; none
// where the file has no loaded section, whose section headers then tell
// nothing of its segments (one made by hand, or stripped of them).
std::vector<image_segment> fill_between(std::span<const loaded_segment> segments,
                                        std::span<const elf_section> sections)
{
    std::vector<image_segment> fill;
    if (std::ranges::none_of(sections, &elf_section::loaded)) {
        return fill;
    }
    for (const loaded_segment& segment : segments) {
        std::vector<const elf_section*> held;
        for (const elf_section& section : sections) {
            if (section.loaded() && segment_holding(section, std::span{&segment, 1}) != nullptr) {
                held.push_back(&section);
            }
        }
        std::ranges::sort(held, {}, &elf_section::offset);
        std::uint64_t at = segment.offset;
        const std::uint64_t end = segment.offset + segment.size;
        for (const elf_section* section : held) {
            if (section->offset > at) {
                fill.push_back({segment.address + (at - segment.offset), section->offset - at, {}, at});
            }
            at = std::max(at, section->offset + section->size);
        }
        if (at < end) {
            fill.push_back({segment.address + (at - segment.offset), end - at, {}, at});
        }
    }
    std::ranges::sort(fill, {}, &image_segment::address);
    return fill;
}

// The loaded sections as the pieces of the image, each at its load address.
std::variant<std::vector<loaded_segment>, image_refusal>
loaded_sections(const elf_header& header, std::span<const elf_section> sections,
                std::span<const loaded_segment> segments, std::uint64_t size)
{
    if (header.sections == 0) {
        return refused("no section headers, by which the sections are read");
    }
    std::vector<loaded_segment> pieces;
    for (const elf_section& section : sections) {
        if (!section.loaded()) {
            continue;
        }
        const loaded_segment piece{section.number, load_address_of(section, segments), section.size,
                                   section.offset};
        if (auto wrong = check_segment(piece, piece.size, size, *header.layout, "section")) {
            return std::move(*wrong);
        }
        pieces.push_back(piece);
    }
    if (pieces.empty()) {
        return refused("no allocated section with bytes in the file");
    }
    if (auto wrong = check_overlaps(pieces, "sections")) {
        return std::move(*wrong);
    }
    return pieces;
}

// A symbol table's entry, as far as the image needs it.
struct symbol_entry {
    std::uint64_t name = 0;
    std::uint64_t value = 0;
    unsigned type = 0;
    std::uint64_t section = 0;
};

// The name at `at` of a string table, which ends within it; none where it
// does not.
std::optional<std::string> name_at(std::span<const std::uint8_t> strings, std::uint64_t at)
{
    if (at >= strings.size()) {
        return std::nullopt;
    }
    const auto begin = strings.begin() + static_cast<std::ptrdiff_t>(at);
    const auto end = std::find(begin, strings.end(), std::uint8_t{0});
    if (end == strings.end()) {
        return std::nullopt;
    }
    return std::string(begin, end);
}

// A section's bytes, which sections_of() has checked to lie in the file.
std::variant<std::vector<std::uint8_t>, image_refusal> bytes_of(const elf_section& section,
                                                                const read_bytes& read)
{
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(section.size));
    if (auto failed = read(section.offset, bytes)) {
        return std::move(*failed);
    }
    return bytes;
}

// Where the image holds what a symbol names: a symbol of a loaded section
// moved as its section is from where it runs to where it loads; any other
// (an absolute one, one of .bss) at its value.
std::uint64_t symbol_address(const symbol_entry& symbol, std::span<const elf_section> sections,
                             std::span<const loaded_segment> segments)
{
    if (symbol.section >= reserved_index || symbol.section >= sections.size()) {
        return symbol.value;
    }
    const elf_section& section = sections[static_cast<std::size_t>(symbol.section)];
    return section.loaded() ? symbol.value - section.address + load_address_of(section, segments) : symbol.value;
}

// The named symbols of the table's entries that stand for an address: not
// the undefined ones, nor those of a section or a source file.
std::variant<std::vector<image_symbol>, image_refusal> named_symbols(const elf_header& header,
                                                                     std::span<const std::uint8_t> table,
                                                                     std::uint64_t entry_size,
                                                                     std::span<const std::uint8_t> strings,
                                                                     std::span<const elf_section> sections,
                                                                     std::span<const loaded_segment> segments)
{
    const elf_layout& layout = *header.layout;
    std::vector<image_symbol> symbols;
    // Counted, not stepped by the entry size, which the file gives and which
    // may be as large as an offset can be.
    const std::uint64_t count = table.size() / entry_size;
    for (std::uint64_t at = 1; at < count; ++at) {
        const auto entry = static_cast<std::size_t>(at * entry_size);
        const auto value = [&](std::size_t offset, std::size_t width) {
            return field(table, entry + offset, width, header.big_endian);
        };
        const symbol_entry symbol{value(0, 4), value(layout.value_at, layout.word),
                                  static_cast<unsigned>(value(layout.info_at, 1) & 0xFU),
                                  value(layout.section_index_at, 2)};
        if (symbol.name == 0 || symbol.section == 0 || symbol.type == section_symbol || symbol.type == file_symbol) {
            continue;
        }
        auto name = name_at(strings, symbol.name);
        if (!name) {
            return refused("symbol " + number(at) + "'s name at " + message_hex(symbol.name, 1) +
                           " does not end within its string table");
        }
        symbols.push_back({std::move(*name), symbol_address(symbol, sections, segments)});
    }
    return symbols;
}

// The symbol table's names, none where the file has no symbol table.
std::variant<std::optional<std::vector<image_symbol>>, image_refusal>
symbols_of(const elf_header& header, std::span<const elf_section> sections,
           std::span<const loaded_segment> segments, const read_bytes& read)
{
    const auto table = std::ranges::find(sections, symbol_table, &elf_section::type);
    if (table == sections.end()) {
        return std::optional<std::vector<image_symbol>>{};
    }
    if (table->link >= sections.size() || sections[static_cast<std::size_t>(table->link)].type != string_table) {
        return refused("the symbol table's sh_link " + number(table->link) + " names no string table");
    }
    if (table->entry_size < header.layout->symbol_size) {
        return refused("the symbol table's sh_entsize " + number(table->entry_size) + " is smaller than a symbol (" +
                       number(header.layout->symbol_size) + " bytes)");
    }
    auto entries = bytes_of(*table, read);
    if (auto* wrong = std::get_if<image_refusal>(&entries)) {
        return std::move(*wrong);
    }
    auto strings = bytes_of(sections[static_cast<std::size_t>(table->link)], read);
    if (auto* wrong = std::get_if<image_refusal>(&strings)) {
        return std::move(*wrong);
    }
    auto symbols = named_symbols(header, std::get<0>(entries), table->entry_size, std::get<0>(strings), sections,
                                 segments);
    if (auto* wrong = std::get_if<image_refusal>(&symbols)) {
        return std::move(*wrong);
    }
    return std::optional{std::move(std::get<0>(symbols))};
}

// What the image is read from: the header, the loadable segments, checked
// apart, and the section headers, none where the file has no table or,
// where neither the sections nor the symbols are asked for, a broken one.
struct elf_parts {
    elf_header header;
    std::vector<loaded_segment> segments;
    std::vector<elf_section> sections;
};

std::variant<elf_parts, image_refusal> parts_of(std::uint64_t size, const read_bytes& read,
                                                const elf_reading& how)
{
    auto header = header_of(size, read);
    if (auto* wrong = std::get_if<image_refusal>(&header)) {
        return std::move(*wrong);
    }
    auto found = loaded_segments(std::get<elf_header>(header), size, read);
    if (auto* wrong = std::get_if<image_refusal>(&found)) {
        return std::move(*wrong);
    }
    elf_parts parts{std::get<elf_header>(header), std::move(std::get<std::vector<loaded_segment>>(found)), {}};
    if (parts.segments.empty()) {
        return refused("no loadable segment with bytes in the file");
    }
    if (auto wrong = check_overlaps(parts.segments)) {
        return std::move(*wrong);
    }
    auto sections = sections_of(parts.header, size, read);
    if (auto* wrong = std::get_if<image_refusal>(&sections)) {
        if (how.by_sections || how.symbols) {
            return std::move(*wrong);
        }
    } else {
        parts.sections = std::move(std::get<std::vector<elf_section>>(sections));
    }
    return parts;
}

// The image's pieces, with their bytes where `copy_bytes` asks for them.
std::optional<image_refusal> add_pieces(firmware_image& image, std::span<const loaded_segment> pieces,
                                        const read_bytes& read, bool copy_bytes)
{
    for (const loaded_segment& piece : pieces) {
        image_segment& added = image.segments.emplace_back();
        added.address = piece.address;
        added.size = piece.size;
        added.file_offset = piece.offset;
        if (copy_bytes) {
            // Checked before: the pieces' bytes lie apart within the file.
            added.bytes.resize(static_cast<std::size_t>(piece.size));
            if (auto failed = read(piece.offset, added.bytes)) {
                return failed;
            }
        }
    }
    return std::nullopt;
}

std::variant<firmware_image, image_refusal> read_elf(std::uint64_t size, const read_bytes& read,
                                                     bool copy_bytes, const elf_reading& how)
{
    auto read_parts = parts_of(size, read, how);
    if (auto* wrong = std::get_if<image_refusal>(&read_parts)) {
        return std::move(*wrong);
    }
    const elf_parts& parts = std::get<elf_parts>(read_parts);
    firmware_image image;
    image.format = image_format::elf;
    image.start_address = parts.header.entry;
    image.file_headers = header_spans(parts.header, size);
    auto pieces = how.by_sections ? loaded_sections(parts.header, parts.sections, parts.segments, size)
                                  : std::variant<std::vector<loaded_segment>, image_refusal>{parts.segments};
    if (auto* wrong = std::get_if<image_refusal>(&pieces)) {
        return std::move(*wrong);
    }
    if (!how.by_sections) {
        image.section_fill = fill_between(parts.segments, parts.sections);
    }
    if (how.symbols) {
        auto symbols = symbols_of(parts.header, parts.sections, parts.segments, read);
        if (auto* wrong = std::get_if<image_refusal>(&symbols)) {
            return std::move(*wrong);
        }
        image.symbols = std::move(std::get<0>(symbols));
    }
    if (auto failed = add_pieces(image, std::get<std::vector<loaded_segment>>(pieces), read, copy_bytes)) {
        return std::move(*failed);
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

std::variant<firmware_image, image_refusal> read_elf_bytes(std::span<const std::uint8_t> content,
                                                           const elf_reading& how)
{
    return read_elf(
        content.size(),
        [content](std::uint64_t offset, std::span<std::uint8_t> into) {
            return read_in_memory(content, offset, into);
        },
        true, how);
}

std::variant<firmware_image, image_refusal> read_elf_file(int descriptor, std::uint64_t start,
                                                          std::uint64_t end, const elf_reading& how)
{
    auto image = read_elf(
        end - start,
        [descriptor, start](std::uint64_t offset, std::span<std::uint8_t> into) {
            return read_in_place(descriptor, start + offset, into);
        },
        false, how);
    if (auto* read = std::get_if<firmware_image>(&image)) {
        for (image_segment& segment : read->segments) {
            segment.file_offset += start;
        }
        for (image_segment& fill : read->section_fill) {
            fill.file_offset += start;
        }
        for (file_header_span& span : read->file_headers) {
            span.begin += start;
            span.end += start;
        }
    }
    return image;
}

std::variant<firmware_image, image_refusal> read_elf_stream(int descriptor, std::span<const char> prefix,
                                                            const elf_reading& how)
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
    return read_elf_bytes({reinterpret_cast<const std::uint8_t*>(content.data()), content.size()}, how);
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

bool copy_with_words(const file_extent& extent, std::span<const file_word> words, const file_bytes& read,
                     const put_bytes& put)
{
    std::vector<std::uint8_t> buffer(1U << 16U);
    for (std::uint64_t at = extent.begin; at < extent.end;) {
        const auto length = static_cast<std::size_t>(std::min<std::uint64_t>(extent.end - at, buffer.size()));
        const std::span<std::uint8_t> piece = std::span{buffer}.first(length);
        if (!read(at, piece)) {
            return false;
        }
        for (const file_word& word : words) {
            overlay(piece, at, word.offset, word.bytes);
        }
        if (!put(piece)) {
            return false;
        }
        at += length;
    }
    return true;
}

std::variant<std::uint64_t, std::string> address_of_symbol(std::span<const image_symbol> symbols,
                                                           std::string_view name)
{
    std::vector<std::uint64_t> addresses;
    for (const image_symbol& symbol : symbols) {
        if (symbol.name == name && std::ranges::find(addresses, symbol.address) == addresses.end()) {
            addresses.push_back(symbol.address);
        }
    }
    if (addresses.empty()) {
        return "no symbol '" + std::string(name) + "' in the symbol table";
    }
    if (addresses.size() > 1) {
        std::string message = "the symbol '" + std::string(name) + "' stands for several addresses:";
        for (const std::uint64_t address : addresses) {
            message += ' ' + message_hex(address, 8);
        }
        return message;
    }
    return addresses.front();
}
