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

// Why the unit cannot be used, or nothing; its generator and state resolved.
std::optional<std::string> resolve_unit(parse_state& parsed)
{
    options& chosen = parsed.chosen;
    crc_unit& unit = chosen.unit;
    const unsigned width = unit.generator.width;
    const bool builtin_width = width == 8 || width == 16 || width == 32;
    if (chosen.model == nullptr && !parsed.poly && !builtin_width && parsed.find_values.empty()) {
        return "-w " + std::to_string(width) + " needs a generator: give --poly or --model";
    }
    // --find looks for the generator of a width that has none of its own.
    unit.generator = chosen.model != nullptr ? crc_generator{chosen.model->width, chosen.model->poly}
                     : parsed.poly          ? crc_generator{width, *parsed.poly}
                     : builtin_width        ? builtin_generator(width)
                                            : crc_generator{width, 0};
    const std::uint32_t largest = unit.generator.mask();
    if (parsed.poly && (*parsed.poly > largest || (*parsed.poly & 1U) == 0)) {
        return "invalid generator '" + parsed.poly_text + "': --poly takes the " + std::to_string(width) +
               " bits below the top term, bit 0 set";
    }
    if (unit.xor_out > largest) {
        return "invalid --xor-out value: does not fit " + std::to_string(chosen.width()) + " bits";
    }
    if (chosen.given.state) {
        const number_reader reader = read_strictly(parsed.state_text);
        if (reader.fault() != token_fault::none) {
            return "invalid state '" + parsed.state_text + "': " + refusal(reader);
        }
        if (reader.value() > largest) {
            return "invalid state '" + parsed.state_text + "': does not fit " + std::to_string(chosen.width()) +
                   " bits";
        }
        unit.init = reader.value();
    }
    if (chosen.model != nullptr) {
        unit = unit_with_model(chosen, *chosen.model);
    }
    return std::nullopt;
}

// Why --force cannot be used with the resolved unit, or nothing; its
// value, the unit's residue for --force=residue, resolved.
std::optional<std::string> resolve_force(parse_state& parsed)
{
    options& chosen = parsed.chosen;
    if (chosen.store && chosen.store->at_range_end && (chosen.force || parsed.force_residue)) {
        return "--store=end is the range's end, outside it: --force stores its word inside the range";
    }
    if (parsed.force_residue) {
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
crcwords_action action_of(const parse_state& parsed)
{
    if (parsed.check) {
        return check_action{.quiet = parsed.quiet, .status_only = parsed.status_only};
    }
    if (!parsed.find_values.empty()) {
        return find_action{.values = parsed.find_values, .quiet = parsed.quiet};
    }
    if (parsed.explain) {
        return explain_action{.view = *parsed.explain, .verify = parsed.verify};
    }
    return compute_action{};
}

// The rules between options, once all are in: the mode, each given
// option's rule, the operands' count, and the unit.
void resolve(parse_state& parsed)
{
    options& chosen = parsed.chosen;
    if (parsed.data_files && parsed.binary_files) {
        return parsed.fail("-f and -B cannot be used together");
    }
    if (parsed.image_files && (parsed.data_files || parsed.binary_files)) {
        return parsed.fail("-I cannot be used with -f or -B");
    }
    // A check list names files, binary ones unless -f or -I says otherwise.
    chosen.mode = parsed.data_files                     ? input_mode::data_files
                  : parsed.image_files                  ? input_mode::images
                  : parsed.binary_files || parsed.check ? input_mode::binary_files
                                                        : input_mode::words;
    for (const option_entry& entry : option_table()) {
        if (entry.rule.holds != nullptr && std::ranges::find(parsed.letters, entry.letter) != parsed.letters.end() &&
            !entry.rule.holds(parsed)) {
            return parsed.fail(std::string(entry.rule.message));
        }
    }
    const auto names = symbol_names(chosen);
    if (!names.empty() && chosen.symbols_file.empty() && chosen.mode == input_mode::binary_files) {
        return parsed.fail(std::string(names.front().first) + ": '" + names.front().second +
                           "' is a symbol's name, and a binary file has no symbol table: --symbols=FILE.elf "
                           "lends an ELF's symbol table");
    }
    const bool files = chosen.mode != input_mode::words;
    if ((chosen.store || chosen.store_length) && chosen.operands.size() > 1) {
        return parsed.fail("--store takes one image");
    }
    if (parsed.explain == explained_view::html && files && chosen.operands.size() > 1) {
        return parsed.fail("--explain=html takes the words or one file");
    }
    const std::size_t samples = files ? std::max<std::size_t>(chosen.operands.size(), 1) : 1;
    if (!parsed.find_values.empty() && parsed.find_values.size() != samples) {
        return parsed.fail(files ? "--find takes a value for each file, in order"
                                 : "--find takes one value for the words, which are one sample");
    }
    if (auto fault = resolve_unit(parsed)) {
        return parsed.fail(std::move(*fault));
    }
    if (auto fault = resolve_force(parsed)) {
        return parsed.fail(std::move(*fault));
    }
    chosen.action = action_of(parsed);
}

std::string sets_no_configuration(std::string_view argument)
{
    std::string message = "'";
    message.append(argument).append("' sets no configuration");
    return message;
}

// Runs getopt_long over the arguments; with `configuration_only`, an operand
// or an option that sets no configuration ends the parse.
parse_state parse_arguments(int argc, char** argv, bool configuration_only)
{
    parse_state parsed;
    // A check list's configuration is one of files, binary ones unless it says -f.
    parsed.check = configuration_only;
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
            parsed.chosen.operands.push_back(value);
        } else if (entry == nullptr) {
            bool as_word = false;
            parsed.fail(refused_option(argv[argument], first_letter, optopt, as_word));
            parsed.result.refused_word = as_word ? argv[argument] : "";
        } else if (auto refused = entry->take(value, parsed)) {
            parsed.fail(std::move(*refused));
        } else {
            parsed.letters.push_back(letter);
            if (entry->sets != nullptr) {
                parsed.chosen.given.*entry->sets = true;
            }
        }
    }
    if (!parsed.over()) {
        parsed.chosen.operands.insert(parsed.chosen.operands.end(), argv + optind, argv + argc);
        if (configuration_only && !parsed.chosen.operands.empty()) {
            parsed.fail(sets_no_configuration(parsed.chosen.operands.front()));
        }
    }
    if (!parsed.over()) {
        resolve(parsed);
    }
    return parsed;
}

}  // namespace

parse_result parse(int argc, char** argv)
{
    parse_state parsed = parse_arguments(argc, argv, false);
    if (!parsed.over()) {
        parsed.result.chosen = std::move(parsed.chosen);
    }
    return std::move(parsed.result);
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
    parse_state parsed = parse_arguments(static_cast<int>(words.size()), argv.data(), true);
    if (parsed.over()) {
        reason = parsed.result.refused_word.empty() ? parsed.result.refusal
                                                    : parsed.result.refused_word + ": " + parsed.result.refusal;
        return std::nullopt;
    }
    return std::move(parsed.chosen);
}
