#include "crcwords_image_options.hpp"

#include "crcwords_numbers.hpp"
#include "elf.hpp"
#include "number_notation.hpp"

#include <algorithm>
#include <cctype>
#include <limits>
#include <sstream>
#include <string>
#include <string_view>
#include <variant>

using taken = std::optional<std::string>;

namespace {

// Why --range=`value`, which covers `range`, is refused: not a whole number
// of words; the nearest that are, as it was written (`by_length`: with a
// length, else with an end).
std::string range_of_no_whole_words(std::string_view value, const address_range& range, bool by_length)
{
    const std::uint64_t shorter = range.size() - range.size() % 4;
    std::ostringstream message;
    message << "invalid range '" << value << "': " << range.size() << (range.size() == 1 ? " byte" : " bytes")
            << ", not a whole number of 32-bit words; ";
    std::ostringstream choices;
    bool first = true;
    for (const std::uint64_t length : {shorter, shorter + 4}) {
        const std::uint64_t shown = by_length ? length : range.begin + length;
        if (length != 0 && shown <= 0xFFFFFFFFU) {
            choices << (first ? "" : " or ");
            if (by_length) {
                print_number(static_cast<std::uint32_t>(shown), 32, 'x', choices);
            } else {
                choices << address_text(shown);
            }
            first = false;
        }
    }
    if (first) {
        message << "give it as START+LENGTH, a whole number of words";
    } else {
        message << (by_length ? "make its length " : "end it at ") << choices.str();
    }
    return message.str();
}

// A name as linkers write symbols': a letter, '_', '.' or '$' first, then
// those and digits. '-' and '+' are none of them, so a range's ends part.
bool symbol_name(std::string_view text)
{
    const auto first = [](char c) {
        return std::isalpha(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '.' || c == '$';
    };
    const auto other = [&first](char c) { return first(c) || std::isdigit(static_cast<unsigned char>(c)) != 0; };
    return !text.empty() && first(text.front()) && std::all_of(text.begin() + 1, text.end(), other);
}

// A number, or else the name of a symbol; none for anything else, a number
// past 32 bits among it (x100000000 reads as a number, not as a name).
std::optional<address_term> term_of(std::string_view text)
{
    if (const auto value = value_of(text)) {
        return address_term{.value = *value, .symbol = {}};
    }
    if (symbol_name(text) && read_strictly(text).fault() != token_fault::too_large) {
        return address_term{.value = 0, .symbol = std::string(text)};
    }
    return std::nullopt;
}

// The range that --range=`text` gives with its start and its end or length,
// or why it is refused: it holds no address or no whole number of words.
std::variant<address_range, std::string> range_of(std::string_view text, std::uint64_t start, std::uint64_t other,
                                                  bool by_length)
{
    const std::string quoted = "invalid range '" + std::string(text) + "'";
    if (by_length && other > std::numeric_limits<std::uint64_t>::max() - start) {
        return quoted + ": it runs past the last address";
    }
    const std::uint64_t end = other + (by_length ? start : 0U);
    if (end <= start) {
        return quoted + ": it holds no address";
    }
    const address_range range{start, end};
    if (range.size() % 4 != 0) {
        return range_of_no_whole_words(text, range, by_length);
    }
    return range;
}

// The value that a symbol table gives a term, or the refusal naming the
// option and the symbol.
std::variant<std::uint64_t, std::string> resolved(const address_term& term, std::string_view option,
                                                  std::span<const image_symbol> symbols)
{
    if (term.symbol.empty()) {
        return term.value;
    }
    auto found = address_of_symbol(symbols, term.symbol);
    if (auto* const refused = std::get_if<std::string>(&found)) {
        return std::string(option) + ": " + *refused;
    }
    return std::get<std::uint64_t>(found);
}

// Resolves the term in place; the refusal where it cannot be.
std::optional<std::string> resolve_term(address_term& term, std::string_view option,
                                        std::span<const image_symbol> symbols)
{
    auto value = resolved(term, option, symbols);
    if (auto* const refused = std::get_if<std::string>(&value)) {
        return std::move(*refused);
    }
    term = {.value = std::get<std::uint64_t>(value), .symbol = {}};
    return std::nullopt;
}

std::optional<std::string> resolve_range(options& chosen, std::span<const image_symbol> symbols)
{
    range_terms& terms = *chosen.range_names;
    for (address_term* const term : {&terms.start, &terms.other}) {
        if (auto refused = resolve_term(*term, "--range", symbols)) {
            return refused;
        }
    }
    auto range = range_of(terms.text, terms.start.value, terms.other.value, terms.by_length);
    if (auto* const refused = std::get_if<std::string>(&range)) {
        return std::move(*refused);
    }
    chosen.range = std::get<address_range>(range);
    chosen.range_names.reset();
    return std::nullopt;
}

// Resolves a store's symbol, if it has one, in place; the refusal where it
// cannot be.
std::optional<std::string> resolve_place(store_place& place, std::string_view option,
                                         std::span<const image_symbol> symbols)
{
    if (place.symbol.empty()) {
        return std::nullopt;
    }
    address_term term{.value = 0, .symbol = place.symbol};
    if (auto refused = resolve_term(term, option, symbols)) {
        return refused;
    }
    place.address = term.value;
    place.symbol.clear();
    return std::nullopt;
}

}  // namespace

std::vector<std::pair<std::string_view, std::string>> symbol_names(const options& chosen)
{
    std::vector<std::pair<std::string_view, std::string>> names;
    if (chosen.range_names) {
        for (const address_term* const term : {&chosen.range_names->start, &chosen.range_names->other}) {
            if (!term->symbol.empty()) {
                names.emplace_back("--range", term->symbol);
            }
        }
    }
    if (!chosen.base_symbol.empty()) {
        names.emplace_back("--base", chosen.base_symbol);
    }
    if (chosen.store && !chosen.store->symbol.empty()) {
        names.emplace_back("--store", chosen.store->symbol);
    }
    if (chosen.store_length && !chosen.store_length->symbol.empty()) {
        names.emplace_back("--store-length", chosen.store_length->symbol);
    }
    return names;
}

std::optional<std::string> resolve_symbols(options& chosen, std::span<const image_symbol> symbols)
{
    if (chosen.range_names) {
        if (auto refused = resolve_range(chosen, symbols)) {
            return refused;
        }
    }
    if (!chosen.base_symbol.empty()) {
        address_term base{.value = 0, .symbol = chosen.base_symbol};
        if (auto refused = resolve_term(base, "--base", symbols)) {
            return refused;
        }
        chosen.base = base.value;
        chosen.base_symbol.clear();
    }
    if (auto refused = chosen.store ? resolve_place(*chosen.store, "--store", symbols) : std::nullopt) {
        return refused;
    }
    return chosen.store_length ? resolve_place(*chosen.store_length, "--store-length", symbols) : std::nullopt;
}

taken take_fill(const std::string& value, command_line& typed)
{
    const auto byte = value_of(value);
    if (!byte || *byte > 0xFFU) {
        return "invalid fill byte '" + value + "': 0 to xFF";
    }
    typed.fill = static_cast<std::uint8_t>(*byte);
    return std::nullopt;
}

// START-END, END not among the addresses, or START+LENGTH; a whole number
// of words, since the words are what the unit takes.
// Either part may be a symbol's name, which leaves the range to be
// resolved by a symbol table.
taken take_range(const std::string& value, command_line& typed)
{
    const std::size_t cut = value.find_first_of("-+", 1);
    const auto start = cut == std::string::npos ? std::nullopt : term_of(std::string_view{value}.substr(0, cut));
    const auto other = cut == std::string::npos ? std::nullopt : term_of(std::string_view{value}.substr(cut + 1));
    if (!start || !other) {
        return "invalid range '" + value + "': START-END or START+LENGTH, of 32-bit numbers or symbols' names";
    }
    const bool by_length = value[cut] == '+';
    typed.range.reset();
    typed.range_names.reset();
    if (!start->symbol.empty() || !other->symbol.empty()) {
        typed.range_names =
            range_terms{.text = value, .start = *start, .other = *other, .by_length = by_length};
        return std::nullopt;
    }
    auto range = range_of(value, start->value, other->value, by_length);
    if (auto* const refused = std::get_if<std::string>(&range)) {
        return std::move(*refused);
    }
    typed.range = std::get<address_range>(range);
    return std::nullopt;
}

taken take_base(const std::string& value, command_line& typed)
{
    const auto base = term_of(value);
    typed.base = base ? base->value : 0;
    typed.base_symbol = base ? base->symbol : std::string{};
    return base ? taken{} : "invalid base address '" + value + "': a 32-bit address or a symbol's name";
}

// An address, a symbol's name or end; `end` is the range's end, never a
// symbol's name.
taken take_store(const std::string& value, command_line& typed)
{
    if (value == "end") {
        typed.store = store_place{.at_range_end = true, .address = 0, .symbol = {}};
        return std::nullopt;
    }
    const auto address = term_of(value);
    if (!address) {
        return "invalid address to store at '" + value + "': a 32-bit address, a symbol's name or end";
    }
    typed.store = store_place{.at_range_end = false, .address = address->value, .symbol = address->symbol};
    return std::nullopt;
}

taken take_store_length(const std::string& value, command_line& typed)
{
    const auto address = term_of(value);
    if (!address) {
        return "invalid address to store the length at '" + value + "': a 32-bit address or a symbol's name";
    }
    typed.store_length =
        store_place{.at_range_end = false, .address = address->value, .symbol = address->symbol};
    return std::nullopt;
}

taken take_symbols(const std::string& value, command_line& typed)
{
    typed.symbols_file = value;
    return value.empty() ? taken{"--symbols needs a file name"} : taken{};
}

bool storing(const command_line& typed)
{
    return (typed.store || typed.store_length) && !typed.output.empty() && !typed.check &&
           typed.find_values.empty() && (typed.mode() == input_mode::images || typed.mode() == input_mode::binary_files);
}

// VALUE, or residue: the unit's, once the unit is resolved.
taken take_force(const std::string& value, command_line& typed)
{
    typed.force_residue = value == "residue";
    if (typed.force_residue) {
        typed.force.reset();
        return std::nullopt;
    }
    typed.force = value_of(value);
    return typed.force ? taken{} : "invalid value to force '" + value + "': a number or residue";
}

bool forcing(const command_line& typed)
{
    return storing(typed) && typed.store && !typed.each && !typed.trace;
}

