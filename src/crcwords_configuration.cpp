/*
 * Writes a configuration as command-line options and finds where two configurations disagree. One
 * table drives both: each row ties the flag for "set on the command line" to a test for whether
 * the option needs showing and to a function that words it. configuration_arguments() joins the
 * texts of the rows that need showing, while contradiction() compares the texts of the rows that
 * the command line set, shown or not. A text function must therefore cope with values that are off
 * or unset.
 */
#include "crcwords_configuration.hpp"

#include <array>
#include <sstream>

namespace {

std::string number_text(std::uint32_t value, unsigned width, char notation)
{
    std::ostringstream text;
    print_number(value, width, notation, text);
    return text.str();
}

// Without a model the default is the whole word reversed; only a model with refin false changes it
// to none.
input_reversal default_reversal(const options& chosen)
{
    return chosen.model != nullptr && !chosen.model->refin ? input_reversal::none : input_reversal::word;
}

// One part of a configuration: whether the command line set it, whether
// the configuration's options show it (it differs from the model or the
// default), and its option as it sets the value, shown or not ("no --pad"
// where it is off). Two configurations agree on a part where that text is
// the same.
struct configuration_part {
    // A pointer to member, so that one row can read its flag from whichever options object it is
    // applied to.
    bool configuration_given::*given;
    bool (*shown)(const options&);
    std::string (*text)(const options&, char notation);
};

// Row order matters twice: it is the order of the printed options, and it decides which of several
// contradictions is reported. The lambdas capture nothing, which lets them convert to the plain
// function pointers of a row.
constexpr std::array<configuration_part, 10> parts{{
    {&configuration_given::mode, [](const options& chosen) { return chosen.mode != input_mode::words; },
     [](const options& chosen, char) -> std::string {
         return chosen.mode == input_mode::data_files ? "-f" : "-B";
     }},
    {&configuration_given::model, [](const options& chosen) { return chosen.model != nullptr; },
     [](const options& chosen, char) {
         return chosen.model != nullptr ? "--model=" + std::string(chosen.model->name) : "no --model";
     }},
    {&configuration_given::width, [](const options& chosen) { return chosen.model == nullptr; },
     [](const options& chosen, char) { return "-w " + std::to_string(chosen.width); }},
    {&configuration_given::poly,
     [](const options& chosen) { return chosen.model == nullptr && !is_builtin(chosen.generator()); },
     [](const options& chosen, char notation) {
         return "--poly=" + number_text(chosen.generator().poly, chosen.width, notation);
     }},
    {&configuration_given::state,
     [](const options& chosen) {
         // A data file brings its own state as its first token, so none is shown there. Otherwise
         // an unset state counts as 0: with a model whose init is 0xFFFFFFFF, a state of
         // 0xFFFFFFFF is left out and 0 is shown.
         return chosen.mode != input_mode::data_files &&
                chosen.state.value_or(0) != (chosen.model != nullptr ? chosen.model->init : 0U);
     },
     [](const options& chosen, char notation) {
         return "-s " + number_text(chosen.state.value_or(0), chosen.width, notation);
     }},
    {&configuration_given::reversal,
     [](const options& chosen) { return chosen.reversal != default_reversal(chosen); },
     [](const options& chosen, char) { return "--reverse-in=" + std::string(reversal_name(chosen.reversal)); }},
    {&configuration_given::byte_order,
     [](const options& chosen) {
         // Byte order is shown only for binary files. Without a model the default is
         // little-endian, and the null test must come first.
         return chosen.mode == input_mode::binary_files &&
                chosen.big_endian != (chosen.model != nullptr && chosen.model->big_endian_files());
     },
     [](const options& chosen, char) -> std::string {
         return chosen.big_endian ? "--big-endian" : "--little-endian";
     }},
    {&configuration_given::pad, [](const options& chosen) { return chosen.pad.has_value(); },
     [](const options& chosen, char notation) {
         // The pad is printed as 8 bits whatever the CRC's width. The test is needed because
         // contradiction() asks for this text even where no pad is set.
         return chosen.pad ? "--pad=" + number_text(*chosen.pad, 8, notation) : "no --pad";
     }},
    {&configuration_given::reverse_out,
     [](const options& chosen) {
         // A model with refout already implies the option, so it is not repeated beside --model.
         return chosen.reverse_out && (chosen.model == nullptr || !chosen.model->refout);
     },
     [](const options& chosen, char) -> std::string {
         return chosen.reverse_out ? "--reverse-out" : "no --reverse-out";
     }},
    {&configuration_given::xor_out,
     [](const options& chosen) {
         return chosen.xor_out != (chosen.model != nullptr ? chosen.model->xorout : 0U);
     },
     [](const options& chosen, char notation) {
         return "--xor-out=" + number_text(chosen.xor_out, chosen.width, notation);
     }},
}};

}  // namespace

std::string configuration_arguments(const options& chosen, char notation)
{
    std::string arguments;
    for (const configuration_part& part : parts) {
        if (part.shown(chosen)) {
            if (!arguments.empty()) {
                arguments += ' ';
            }
            arguments += part.text(chosen, notation);
        }
    }
    return arguments;
}

std::optional<std::string> contradiction(const options& command_line, const options& list)
{
    for (const configuration_part& part : parts) {
        // Both sides use the same fixed notation, so equal values give equal text whatever -o asks
        // for.
        const std::string given = part.text(command_line, 'x');
        const std::string listed = part.text(list, 'x');
        // A part that the command line left alone cannot contradict; only the first disagreement
        // is returned, for example "-w 16 contradicts the list's -w 32".
        if (command_line.given.*part.given && given != listed) {
            std::string message = given;
            message.append(" contradicts the list's ").append(listed);
            return message;
        }
    }
    return std::nullopt;
}
