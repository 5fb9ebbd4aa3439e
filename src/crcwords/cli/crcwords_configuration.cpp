#include "crcwords_configuration.hpp"

#include "crcwords_numbers.hpp"
#include "crcwords_parse.hpp"

#include <array>
#include <sstream>

namespace {

std::string number_text(std::uint32_t value, unsigned width, char notation)
{
    std::ostringstream text;
    print_number(value, width, notation, text);
    return text.str();
}

std::string address_in(std::uint64_t address, char notation)
{
    std::ostringstream text;
    print_address(address, notation, text);
    return text.str();
}

// What the configuration's options are set against: the model's unit, or
// the default one of the width, in the same mode.
options base_of(const options& chosen)
{
    options base;
    base.mode = chosen.mode;
    base.model = chosen.model;
    base.unit.generator = builtin_generator(chosen.width());
    if (chosen.model != nullptr) {
        base.unit = unit_with_model(base, *chosen.model);
    }
    return base;
}

// One part of a configuration: whether the command line set it, and its
// option as it sets the value ("no --pad" where it is off). Two
// configurations agree on a part where that text is the same; an option
// shows where its text differs from the base's, but for those that show
// the way files are read, the model, or the width where there is none.
struct configuration_part {
    bool configuration_given::*given;
    std::string (*text)(const options&, char notation);
    bool (*always_shown)(const options&);
};

constexpr std::array<configuration_part, 14> parts{{
    {&configuration_given::mode,
     [](const options& chosen, char) -> std::string {
         constexpr std::array<const char*, 4> modes{"", "-f", "-B", "-I"};
         return modes.at(static_cast<std::size_t>(chosen.mode));
     },
     [](const options& chosen) { return chosen.mode != input_mode::words; }},
    {&configuration_given::model,
     [](const options& chosen, char) {
         return chosen.model != nullptr ? "--model=" + std::string(chosen.model->name) : "no --model";
     },
     [](const options& chosen) { return chosen.model != nullptr; }},
    {&configuration_given::width, [](const options& chosen, char) { return "-w " + std::to_string(chosen.width()); },
     [](const options& chosen) { return chosen.model == nullptr; }},
    // Any generator but the width's own, which a width without one has not.
    {&configuration_given::poly,
     [](const options& chosen, char notation) {
         return "--poly=" + number_text(chosen.unit.generator.poly, chosen.width(), notation);
     },
     [](const options& chosen) { return chosen.model == nullptr && !is_builtin(chosen.unit.generator); }},
    {&configuration_given::reversal,
     [](const options& chosen, char) { return "--reverse-in=" + std::string(reversal_name(chosen.unit.reversal)); },
     nullptr},
    {&configuration_given::byte_order,
     [](const options& chosen, char) -> std::string {
         return chosen.unit.big_endian ? "--big-endian" : "--little-endian";
     },
     nullptr},
    {&configuration_given::pad,
     [](const options& chosen, char notation) {
         return chosen.unit.tail == tail_rule::padded ? "--pad=" + number_text(chosen.unit.pad, 8, notation)
                                                      : "no --pad";
     },
     nullptr},
    {&configuration_given::state,
     [](const options& chosen, char notation) {
         return "-s " + number_text(chosen.state(), chosen.width(), notation);
     },
     nullptr},
    {&configuration_given::reverse_out,
     [](const options& chosen, char) -> std::string {
         return chosen.unit.reverse_out ? "--reverse-out" : "no --reverse-out";
     },
     nullptr},
    {&configuration_given::fill,
     [](const options& chosen, char notation) { return "--fill=" + number_text(chosen.fill, 8, notation); },
     nullptr},
    {&configuration_given::range,
     [](const options& chosen, char notation) {
         // A range of symbols' names as typed, for each image's own table to resolve.
         if (chosen.range_names) {
             return "--range=" + chosen.range_names->text;
         }
         return chosen.range ? "--range=" + address_in(chosen.range->begin, notation) +
                                   "+" + number_text(static_cast<std::uint32_t>(chosen.range->size()), 32, notation)
                             : "no --range";
     },
     nullptr},
    {&configuration_given::sections,
     [](const options& chosen, char) -> std::string { return chosen.by_sections ? "--sections" : "no --sections"; },
     nullptr},
    {&configuration_given::base,
     [](const options& chosen, char notation) {
         return "--base=" + address_in(chosen.base, notation);
     },
     nullptr},
    {&configuration_given::xor_out,
     [](const options& chosen, char notation) {
         return "--xor-out=" + number_text(chosen.unit.xor_out, chosen.width(), notation);
     },
     nullptr},
}};

}  // namespace

std::string configuration_arguments(const options& chosen, char notation, bool with_mode)
{
    const options base = base_of(chosen);
    std::string arguments;
    for (const configuration_part& part : parts) {
        if (!with_mode && part.given == &configuration_given::mode) {
            continue;
        }
        const std::string text = part.text(chosen, notation);
        const bool shown = part.always_shown != nullptr ? part.always_shown(chosen)
                                                        : text != part.text(base, notation);
        if (shown) {
            if (!arguments.empty()) {
                arguments += ' ';
            }
            arguments += text;
        }
    }
    return arguments;
}

std::optional<std::string> contradiction(const options& command_line, const options& list)
{
    for (const configuration_part& part : parts) {
        const std::string given = part.text(command_line, 'x');
        const std::string listed = part.text(list, 'x');
        if (command_line.given.*part.given && given != listed) {
            std::string message = given;
            message.append(" contradicts the list's ").append(listed);
            return message;
        }
    }
    return std::nullopt;
}
