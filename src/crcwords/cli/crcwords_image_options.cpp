#include "crcwords_image_options.hpp"

#include "crcwords_numbers.hpp"

#include <sstream>
#include <string>
#include <string_view>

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

}  // namespace

taken take_fill(const std::string& value, parse_state& parsed)
{
    const auto byte = value_of(value);
    if (!byte || *byte > 0xFFU) {
        return "invalid fill byte '" + value + "': 0 to xFF";
    }
    parsed.chosen.fill = static_cast<std::uint8_t>(*byte);
    return std::nullopt;
}

// START-END, END not among the addresses, or START+LENGTH; a whole number
// of words, since the words are what the unit takes.
taken take_range(const std::string& value, parse_state& parsed)
{
    const std::size_t cut = value.find_first_of("-+", 1);
    const auto start = cut == std::string::npos ? std::nullopt : value_of(std::string_view{value}.substr(0, cut));
    const auto other = cut == std::string::npos ? std::nullopt : value_of(std::string_view{value}.substr(cut + 1));
    if (!start || !other) {
        return "invalid range '" + value + "': START-END or START+LENGTH";
    }
    const bool by_length = value[cut] == '+';
    const std::uint64_t end = std::uint64_t{*other} + (by_length ? *start : 0U);
    if (end <= *start) {
        return "invalid range '" + value + "': it holds no address";
    }
    const address_range range{*start, end};
    if (range.size() % 4 != 0) {
        return range_of_no_whole_words(value, range, by_length);
    }
    parsed.chosen.range = range;
    return std::nullopt;
}

taken take_base(const std::string& value, parse_state& parsed)
{
    const auto base = value_of(value);
    parsed.chosen.base = base.value_or(0);
    return base ? taken{} : "invalid base address '" + value + "'";
}

taken take_store(const std::string& value, parse_state& parsed)
{
    if (value == "end") {
        parsed.chosen.store = store_place{.at_range_end = true, .address = 0};
        return std::nullopt;
    }
    const auto address = value_of(value);
    if (!address) {
        return "invalid address to store at '" + value + "': an address or end";
    }
    parsed.chosen.store = store_place{.at_range_end = false, .address = *address};
    return std::nullopt;
}

bool storing(const parse_state& parsed)
{
    const options& chosen = parsed.chosen;
    return chosen.store && !chosen.output.empty() && !parsed.check &&
           parsed.find_values.empty() && (chosen.mode == input_mode::images || chosen.mode == input_mode::binary_files);
}

// VALUE, or residue: the unit's, once the unit is resolved.
taken take_force(const std::string& value, parse_state& parsed)
{
    parsed.force_residue = value == "residue";
    if (parsed.force_residue) {
        parsed.chosen.force.reset();
        return std::nullopt;
    }
    parsed.chosen.force = value_of(value);
    return parsed.chosen.force ? taken{} : "invalid value to force '" + value + "': a number or residue";
}

bool forcing(const parse_state& parsed)
{
    return storing(parsed) && !parsed.chosen.each && !parsed.chosen.trace;
}

