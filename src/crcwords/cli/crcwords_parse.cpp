#include "crcwords_parse.hpp"

#include "crc_force.hpp"
#include "crcwords_help.hpp"
#include "crcwords_image_options.hpp"
#include "crcwords_numbers.hpp"
#include "crcwords_option_table.hpp"
#include "crcwords_reporter.hpp"

#include <getopt.h>

#include <algorithm>
#include <cstring>
#include <span>
#include <variant>
#include <vector>

crc_unit unit_with_model(const options& chosen, const catalogue_model& model)
{
    crc_unit unit = unit_of(model);
    const crc_unit& given = chosen.unit;
    if (chosen.given.state) {
        unit.init = given.init;
    }
    if (chosen.given.reversal) {
        unit.reversal = given.reversal;
    }
    // Words and data files' tokens are numbers; a binary file and an image
    // are bytes in order, which the model's byte order reads.
    const bool bytes_in_order = chosen.mode == input_mode::binary_files || chosen.mode == input_mode::images;
    if (chosen.given.byte_order || !bytes_in_order) {
        unit.big_endian = given.big_endian;
    }
    if (chosen.given.pad) {
        unit.tail = tail_rule::padded;
        unit.pad = given.pad;
    }
    unit.reverse_out = unit.reverse_out || given.reverse_out;
    if (chosen.given.xor_out) {
        unit.xor_out = given.xor_out;
    }
    return unit;
}

namespace {

// The parse under way: the command line so far, the letters given, and
// how the parse ended if it did.
struct parse_state {
    command_line typed;
    std::vector<int> letters;
    parse_result result;

    bool over() const { return typed.answer != parse_answer::none || !result.refusal.empty(); }
    void fail(std::string message) { result.refusal = std::move(message); }
};

// The options that the modes read as they were typed.
options as_typed(const command_line& typed)
{
    options chosen;
    static_cast<typed_settings&>(chosen) = typed;
    chosen.unit = typed.unit;
    chosen.model = typed.model;
    chosen.mode = typed.mode();
    return chosen;
}

// Why the unit cannot be used, or nothing; its generator and state
// resolved into `chosen`, which holds the unit as typed.
std::optional<std::string> resolve_unit(const command_line& typed, options& chosen)
{
    crc_unit& unit = chosen.unit;
    const unsigned width = unit.generator.width;
    const bool builtin_width = width == 8 || width == 16 || width == 32;
    if (chosen.model == nullptr && !typed.poly && !builtin_width && typed.find_values.empty()) {
        return "-w " + std::to_string(width) + " needs a generator: give --poly or --model";
    }
    // --find looks for the generator of a width that has none of its own.
    unit.generator = chosen.model != nullptr ? crc_generator{chosen.model->width, chosen.model->poly}
                     : typed.poly            ? crc_generator{width, *typed.poly}
                     : builtin_width         ? builtin_generator(width)
                                             : crc_generator{width, 0};
    const std::uint32_t largest = unit.generator.mask();
    if (typed.poly && (*typed.poly > largest || (*typed.poly & 1U) == 0)) {
        return "invalid generator '" + typed.poly_text + "': --poly takes the " + std::to_string(width) +
               " bits below the top term, bit 0 set";
    }
    if (unit.xor_out > largest) {
        return "invalid --xor-out value: does not fit " + std::to_string(chosen.width()) + " bits";
    }
    if (typed.given.state) {
        const number_reader reader = read_strictly(typed.state_text);
        if (reader.fault() != token_fault::none) {
            return "invalid state '" + typed.state_text + "': " + refusal(reader);
        }
        if (reader.value() > largest) {
            return "invalid state '" + typed.state_text + "': does not fit " +
                   std::to_string(chosen.width()) + " bits";
        }
        unit.init = reader.value();
    }
    if (chosen.model != nullptr) {
        unit = unit_with_model(chosen, *chosen.model);
    }
    return std::nullopt;
}

// Why --force cannot be used with the resolved unit, or nothing; its
// value, the unit's residue for --force=residue, resolved into `chosen`.
std::optional<std::string> resolve_force(const command_line& typed, options& chosen)
{
    if (typed.store && typed.store->at_range_end && (typed.force || typed.force_residue)) {
        return "--store=end is the range's end, outside it: --force stores its word inside the range";
    }
    if (typed.force_residue) {
        chosen.force = residue_of(chosen.unit);
        if (!chosen.force) {
            return "--force=residue: the unit has no residue, since its CRC stored as a 32-bit word does not "
                   "enter its register as the register leaves it";
        }
    }
    if (chosen.force && *chosen.force > chosen.unit.generator.mask()) {
        return "invalid --force value: does not fit " + std::to_string(chosen.width()) + " bits";
    }
    return std::nullopt;
}

// The one action that the options ask for, their rules having let it stand.
crcwords_action action_of(const command_line& typed)
{
    if (typed.check) {
        return check_action{.quiet = typed.quiet, .status_only = typed.status_only};
    }
    if (!typed.find_values.empty()) {
        return find_action{.values = typed.find_values, .quiet = typed.quiet};
    }
    if (typed.explain) {
        return explain_action{.view = *typed.explain, .verify = typed.verify};
    }
    return compute_action{};
}

// Why the options given cannot go together, or nothing: the mode, and
// each given option's rule.
std::optional<std::string> combination_fault(const command_line& typed, std::span<const int> letters)
{
    if (typed.data_files && typed.binary_files) {
        return "-f and -B cannot be used together";
    }
    if (typed.image_files && (typed.data_files || typed.binary_files)) {
        return "-I cannot be used with -f or -B";
    }
    for (const option_entry& entry : option_table()) {
        if (entry.rule.holds != nullptr && std::ranges::find(letters, entry.letter) != letters.end() &&
            !entry.rule.holds(typed)) {
            return std::string(entry.rule.message);
        }
    }
    return std::nullopt;
}

// Why the operands do not fit the options, or nothing: the symbols' names
// a binary file cannot give, and the operands' count.
std::optional<std::string> operands_fault(const command_line& typed, const options& chosen)
{
    const auto names = symbol_names(chosen);
    if (!names.empty() && typed.symbols_file.empty() && chosen.mode == input_mode::binary_files) {
        return std::string(names.front().first) + ": '" + names.front().second +
               "' is a symbol's name, and a binary file has no symbol table: --symbols=FILE.elf "
               "lends an ELF's symbol table";
    }
    const bool files = chosen.mode != input_mode::words;
    if ((typed.store || typed.store_length) && typed.operands.size() > 1) {
        return "--store takes one image";
    }
    if (typed.explain == explained_view::html && files && typed.operands.size() > 1) {
        return "--explain=html takes the words or one file";
    }
    const std::size_t samples = files ? std::max<std::size_t>(typed.operands.size(), 1) : 1;
    if (!typed.find_values.empty() && typed.find_values.size() != samples) {
        return files ? "--find takes a value for each file, in order"
                     : "--find takes one value for the words, which are one sample";
    }
    return std::nullopt;
}

// The options that a finished command line resolves into, once all are in:
// the mode, each given option's rule, the operands' count, the unit and
// the action; or why they are refused.
std::variant<options, std::string> resolve(const command_line& typed, std::span<const int> letters)
{
    if (auto fault = combination_fault(typed, letters)) {
        return std::move(*fault);
    }
    options chosen = as_typed(typed);
    if (auto fault = operands_fault(typed, chosen)) {
        return std::move(*fault);
    }
    if (auto fault = resolve_unit(typed, chosen)) {
        return std::move(*fault);
    }
    if (auto fault = resolve_force(typed, chosen)) {
        return std::move(*fault);
    }
    chosen.action = action_of(typed);
    return chosen;
}

std::string sets_no_configuration(std::string_view argument)
{
    std::string message = "'";
    message.append(argument).append("' sets no configuration");
    return message;
}

// Runs getopt_long over the arguments; with `configuration_only`, an operand
// or an option that sets no configuration ends the parse.
parse_result parse_arguments(int argc, char** argv, bool configuration_only)
{
    parse_state parsed;
    // A check list's configuration is one of files, binary ones unless it says -f.
    parsed.typed.check = configuration_only;
    // getopt_long keeps its place in globals; a new parse starts afresh, and
    // its own messages are replaced by ours.
    optind = 0;
    opterr = 0;
    // The argument that each call of getopt_long works on: the one at optind
    // when the call begins. The same one twice means a cluster of letters.
    int previous_argument = -1;
    while (!parsed.over()) {
        const int argument = std::max(optind, 1);
        const int letter = getopt_long(argc, argv, short_option_letters(), long_option_table(), nullptr);
        const bool first_letter = argument != previous_argument;
        previous_argument = argument;
        if (letter == -1) {
            break;
        }
        const option_entry* const entry = letter == 1 ? nullptr : entry_of(letter);
        const std::string value = optarg != nullptr ? optarg : "";
        if (configuration_only && (entry == nullptr || entry->sets == nullptr || value == "list")) {
            parsed.fail(sets_no_configuration(argv[argument]));
        } else if (letter == 1) {
            parsed.typed.operands.push_back(value);
        } else if (entry == nullptr) {
            bool as_word = false;
            parsed.fail(refused_option(argv[argument], first_letter, optopt, as_word));
            parsed.result.refused_word = as_word ? argv[argument] : "";
        } else if (auto refused = entry->take(value, parsed.typed)) {
            parsed.fail(std::move(*refused));
        } else {
            parsed.letters.push_back(letter);
            if (entry->sets != nullptr) {
                parsed.typed.given.*entry->sets = true;
            }
        }
    }
    if (!parsed.over()) {
        parsed.typed.operands.insert(parsed.typed.operands.end(), argv + optind, argv + argc);
        if (configuration_only && !parsed.typed.operands.empty()) {
            parsed.fail(sets_no_configuration(parsed.typed.operands.front()));
        }
    }
    parsed.result.answer = parsed.typed.answer;
    if (!parsed.over()) {
        auto resolved = resolve(parsed.typed, parsed.letters);
        if (auto* const refused = std::get_if<std::string>(&resolved)) {
            parsed.fail(std::move(*refused));
        } else {
            parsed.result.chosen = std::move(std::get<options>(resolved));
        }
    }
    return std::move(parsed.result);
}

}  // namespace

parse_result parse(int argc, char** argv)
{
    return parse_arguments(argc, argv, false);
}

std::optional<options> parse_configuration(std::string_view arguments, std::string& reason)
{
    std::vector<std::string> words{std::string(program_name)};
    for (std::size_t at = 0; at < arguments.size();) {
        const std::size_t begin = arguments.find_first_not_of(" \t", at);
        if (begin == std::string_view::npos) {
            break;
        }
        const std::size_t end = std::min(arguments.find_first_of(" \t", begin), arguments.size());
        words.emplace_back(arguments.substr(begin, end - begin));
        at = end;
    }
    std::vector<char*> argv(words.size() + 1, nullptr);
    std::transform(words.begin(), words.end(), argv.begin(), [](std::string& word) { return word.data(); });
    parse_result parsed = parse_arguments(static_cast<int>(words.size()), argv.data(), true);
    if (!parsed.chosen) {
        reason = parsed.refused_word.empty() ? parsed.refusal : parsed.refused_word + ": " + parsed.refusal;
    }
    return std::move(parsed.chosen);
}
