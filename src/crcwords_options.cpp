/*
 * Turns command-line arguments into a checked options value, or into an exit status or a reason
 * when there is none. One loop around getopt_long passes each option to one of two takers, chosen
 * by its table entry, and they record the value along with a flag that it was given. Rules that
 * depend on several options wait until all arguments are in, so the order of options rarely
 * matters; the mode, the generator and the final unit are settled at that point. A set status
 * stops every later stage. The same path serves the program's own arguments and a configuration
 * held in a string. Because getopt_long works through globals, two parses must not run at once.
 */
#include "crcwords_options.hpp"

#include "crcwords_option_table.hpp"

#include <algorithm>
#include <cstring>
#include <sstream>

// Starts from the model's unit and lays the given parts over it. The init of the chosen unit must
// already hold the number read from the state text, which resolve sees to just before the call.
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
    // In the word and data file modes unit_fault refuses a byte order option, so there resolve's
    // call puts the default order back in place of the model's.
    if (chosen.given.byte_order || chosen.mode != input_mode::binary_files) {
        unit.big_endian = given.big_endian;
    }
    if (chosen.given.pad) {
        unit.tail = tail_rule::padded;
        unit.pad = given.pad;
    }
    // The option can only switch output reversal on; a model that already reverses its output
    // keeps doing so.
    unit.reverse_out = unit.reverse_out || given.reverse_out;
    if (chosen.given.xor_out) {
        unit.xor_out = given.xor_out;
    }
    return unit;
}

namespace {

// Where a parse stands: the options so far, and how it ended if it did.
struct parse_state {
    options chosen;
    // Both switches are kept as they came, since a clash between them, and the mode itself, is
    // decided only in resolve.
    bool data_files = false;
    bool binary_files = false;
    // Empty when --poly was not given or could not be read; in the second case status is set as
    // well.
    std::optional<std::uint32_t> poly;
    std::optional<int> status;  // the run is over: a usage error, or an answer

    void fail(reporter& io, const std::string& message) { status = io.usage_error(message); }
};

// Takes an option that sets the unit's configuration, with its argument.
void take_configuration(int letter, const std::string& text, parse_state& parsed, reporter& io)
{
    options& chosen = parsed.chosen;
    crc_unit& unit = chosen.unit;
    switch (letter) {
    case 'w':
        // The range check alone would let 12 through, so the three widths are tested too.
        if (const auto width = small_number(text.c_str(), 8, 32);
            width && (*width == 8 || *width == 16 || *width == 32)) {
            unit.generator.width = *width;
            chosen.given.width = true;
            return;
        }
        return parsed.fail(io, "invalid width '" + text + "': 8, 16 or 32");
    case 's':
        // Only the text is kept, because the width that bounds the state may come from a later
        // option; unit_fault reads it.
        chosen.state_text = text;
        chosen.given.state = true;
        return;
    case poly_code:
        chosen.poly_text = text;
        // Size and lowest bit are checked in unit_fault, once the width is known.
        parsed.poly = value_of(text);
        chosen.given.poly = true;
        if (!parsed.poly) {
            parsed.fail(io, "invalid generator '" + text + "'");
        }
        return;
    case model_code:
        // A request for the list is an answer, not an error, yet it ends the parse through the
        // same status.
        if (text == "list") {
            print_models(io.out());
            parsed.status = io.finish(success);
            return;
        }
        chosen.model = catalogue_model_named(text);
        chosen.given.model = true;
        if (chosen.model == nullptr) {
            parsed.fail(io, "unknown model '" + text + "': --model=list lists them");
        }
        return;
    case reverse_in_code:
        if (const auto reversal = reversal_named(text)) {
            unit.reversal = *reversal;
            chosen.given.reversal = true;
            return;
        }
        return parsed.fail(io, "invalid reversal '" + text + "': word, none, byte or half");
    case big_endian_code:
    case little_endian_code:
        // Repeating the same order is accepted; only the opposite one after it fails. The given
        // flag is needed because big_endian has a value even before any option sets it.
        if (chosen.given.byte_order && unit.big_endian != (letter == big_endian_code)) {
            return parsed.fail(io, "--big-endian and --little-endian cannot be used together");
        }
        unit.big_endian = letter == big_endian_code;
        chosen.given.byte_order = true;
        return;
    case pad_code:
        // The bound must come before the cast to one byte, which would turn 256 into 0.
        if (const auto value = value_of(text); value && *value <= 0xFFU) {
            unit.tail = tail_rule::padded;
            unit.pad = static_cast<std::uint8_t>(*value);
            chosen.given.pad = true;
            return;
        }
        return parsed.fail(io, "invalid pad byte '" + text + "': 0 to xFF");
    case reverse_out_code:
        unit.reverse_out = true;
        chosen.given.reverse_out = true;
        return;
    case xor_out_code:
        if (const auto value = value_of(text)) {
            unit.xor_out = *value;
            chosen.given.xor_out = true;
            return;
        }
        return parsed.fail(io, "invalid --xor-out value '" + text + "'");
    case 'f':
    case 'B':
        (letter == 'f' ? parsed.data_files : parsed.binary_files) = true;
        chosen.given.mode = true;
        return;
    default:
        return;
    }
}

// Takes an option of what a run does and prints.
void take_run_option(int letter, const std::string& text, parse_state& parsed, reporter& io)
{
    options& chosen = parsed.chosen;
    // Stores the value read and fails the parse if there is none, so an empty optional later means
    // that the option was not given.
    const auto number = [&](std::optional<std::uint32_t>& into, std::string_view what) {
        into = value_of(text);
        if (!into) {
            parsed.fail(io, std::string(what) + " '" + text + "'");
        }
    };
    switch (letter) {
    case 'o':
        // The length test also keeps out an empty text, which strchr would accept because it
        // matches the terminating null.
        if (text.size() != 1 || std::strchr("xbdc", text[0]) == nullptr) {
            return parsed.fail(io, "invalid notation '" + text + "': x, b, d or c");
        }
        chosen.notation = text[0];
        return;
    case 'j':
        if (const auto jobs = small_number(text.c_str(), 1, 4096)) {
            chosen.jobs = *jobs;
            return;
        }
        return parsed.fail(io, "invalid number of jobs '" + text + "': 1 to 4096");
    case expect_code:
        return number(chosen.expected, "invalid expected value");
    case find_code:
        return number(chosen.find, "invalid value to find");
    case 'h':
        print_usage(io.out());
        parsed.status = io.finish(success);
        return;
    case 'V':
        io.out() << program_name << ' ' << CRCCALC_VERSION << '\n';
        parsed.status = io.finish(success);
        return;
    default:
        break;
    }
    // The switches, each a flag of the run.
    constexpr std::array<std::pair<int, bool options::*>, 7> switches{{
        {'n', &options::value_only},
        {with_options_code, &options::with_options},
        {'e', &options::each},
        {'t', &options::trace},
        {'c', &options::check},
        {quiet_code, &options::quiet},
        {status_code, &options::status_only},
    }};
    // A letter that is not in the table changes nothing.
    for (const auto& [switch_letter, flag] : switches) {
        if (switch_letter == letter) {
            chosen.*flag = true;
        }
    }
}

// The rules between the options of what a run does.
std::optional<std::string> run_fault(const options& chosen, std::size_t operand_count)
{
    // The tests below read the mode, so resolve must have settled it first.
    if ((chosen.quiet || chosen.status_only) && !chosen.check) {
        return "--quiet and --status go with --check";
    }
    if (chosen.check && (chosen.expected || chosen.each || chosen.trace)) {
        return chosen.expected ? "--expect cannot be used with --check" : "-e and -t cannot be used with --check";
    }
    // In word mode the operands together form one input, so their number is free; in the file
    // modes each operand is a file of its own, and one expected value fits one file.
    if (chosen.expected && chosen.mode != input_mode::words && operand_count > 1) {
        return "--expect takes the words or one file";
    }
    if (chosen.find && (chosen.check || chosen.expected || chosen.each || chosen.trace)) {
        return "--find cannot be used with -c, -e, -t or --expect";
    }
    if (chosen.find && (chosen.model != nullptr || chosen.value_only)) {
        return "--find cannot be used with --model or -n: it prints the configurations that fit";
    }
    if (chosen.find && chosen.mode != input_mode::words && operand_count > 1) {
        return "--find takes the words or one file";
    }
    // The check list needs its own test here, since --check selects a file mode and would pass the
    // test for words.
    if (chosen.with_options && (chosen.mode == input_mode::words || chosen.check || chosen.find)) {
        return "--with-options goes with -f or -B";
    }
    return std::nullopt;
}

// Why the unit cannot be used, or nothing.
std::optional<std::string> unit_fault(const options& chosen, const std::optional<std::uint32_t>& poly)
{
    // The generator must be in place by now, as its width gives the limit. At width 8, x107 is
    // refused for its top term and x06 for its clear bit 0, while x07 passes.
    const std::uint32_t largest = chosen.unit.generator.mask();
    if (poly && (*poly > largest || (*poly & 1U) == 0)) {
        return "invalid generator '" + chosen.poly_text + "': --poly takes the " +
               std::to_string(chosen.width()) + " bits below the top term, bit 0 set";
    }
    // This is the command line's value, not yet mixed with the model's, but the limit is already
    // that of the model's width.
    if (chosen.unit.xor_out > largest) {
        return "invalid --xor-out value: does not fit " + std::to_string(chosen.width()) + " bits";
    }
    if ((chosen.given.byte_order || chosen.given.pad) && chosen.mode != input_mode::binary_files) {
        return "--big-endian, --little-endian and --pad go with -B";
    }
    // Everything below concerns the state text, which is empty unless -s was given.
    if (!chosen.given.state) {
        return std::nullopt;
    }
    if (chosen.mode == input_mode::data_files) {
        return "-s cannot be used with -f: a data file's first token is its state";
    }
    const number_reader reader = read_strictly(chosen.state_text);
    if (reader.fault() != token_fault::none) {
        return "invalid state '" + chosen.state_text + "': " + refusal(reader);
    }
    // A state that reads without fault can still be too wide: x100 does not fit 8 bits.
    if (reader.value() > largest) {
        return "invalid state '" + chosen.state_text + "': does not fit " + std::to_string(chosen.width()) +
               " bits";
    }
    return std::nullopt;
}

// The rules between options, once all are in; the model's configuration
// beneath the parts that the command line gives.
void resolve(parse_state& parsed, reporter& io)
{
    options& chosen = parsed.chosen;
    if (parsed.data_files && parsed.binary_files) {
        return parsed.fail(io, "-f and -B cannot be used together");
    }
    // A check list names files, binary ones unless -f says otherwise.
    chosen.mode = parsed.data_files                     ? input_mode::data_files
                  : parsed.binary_files || chosen.check ? input_mode::binary_files
                                                        : input_mode::words;
    // This has to precede the assignment of the generator below, which would silently replace the
    // given width and polynomial.
    if (chosen.model != nullptr && (chosen.given.width || chosen.given.poly)) {
        return parsed.fail(io, "--model sets the width and the generator: it cannot be used with -w or --poly");
    }
    if (const auto fault = run_fault(chosen, chosen.operands.size())) {
        return parsed.fail(io, *fault);
    }
    crc_unit& unit = chosen.unit;
    if (chosen.model != nullptr) {
        unit.generator = {chosen.model->width, chosen.model->poly};
    } else {
        // Without --poly, the width alone selects the built-in generator.
        unit.generator =
            parsed.poly ? crc_generator{unit.generator.width, *parsed.poly} : builtin_generator(unit.generator.width);
    }
    if (const auto fault = unit_fault(chosen, parsed.poly)) {
        return parsed.fail(io, *fault);
    }
    // The text can be read without another check, as unit_fault has just refused faulty and
    // oversized states. It must happen before the model is merged, which copies this init.
    if (chosen.given.state) {
        unit.init = read_strictly(chosen.state_text).value();
    }
    if (chosen.model != nullptr) {
        // The call reads the very unit that is assigned here; it builds its result in a local, so
        // nothing is overwritten before it has been read.
        unit = unit_with_model(chosen, *chosen.model);
    }
}

std::string sets_no_configuration(std::string_view argument)
{
    std::string message = "'";
    message.append(argument).append("' sets no configuration");
    return message;
}

// Runs getopt_long over the arguments; with `configuration_only`, an operand
// or an option that sets no configuration ends the parse.
parse_state parse_arguments(int argc, char** argv, reporter& io, bool configuration_only)
{
    parse_state parsed;
    // A check list's configuration is one of files, binary ones unless it says -f.
    parsed.chosen.check = configuration_only;
    // getopt_long keeps its place in globals; a new parse starts afresh, and
    // its own messages are replaced by ours.
    optind = 0;
    opterr = 0;
    // The argument that each call of getopt_long works on: the one at optind
    // when the call begins. The same one twice means a cluster of letters.
    int previous_argument = -1;
    while (!parsed.status) {
        // optind is 0 before the first call, while the first real argument is at 1.
        const int argument = std::max(optind, 1);
        const int letter = getopt_long(argc, argv, short_options.data(), long_options.data(), nullptr);
        // For a cluster such as -ne, optind stays put between the two calls, so the second letter
        // sees the same argument and is not the first.
        const bool first_letter = argument != previous_argument;
        previous_argument = argument;
        if (letter == -1) {
            break;
        }
        // Code 1 marks an operand met among the options, with its text in optarg. A null entry
        // therefore means an operand or an option not in the table, and the branches below tell
        // them apart.
        const option_entry* const entry = letter == 1 ? nullptr : entry_of(letter);
        const std::string text = optarg != nullptr ? optarg : "";
        // This test must stay first: it stops operands, unknown options, run options and the model
        // list before any branch below can act on them or print.
        if (configuration_only &&
            (entry == nullptr || !entry->configures || (letter == model_code && text == "list"))) {
            parsed.fail(io, sets_no_configuration(argv[argument]));
        } else if (letter == 1) {
            parsed.chosen.operands.push_back(text);
        } else if (entry == nullptr) {
            parsed.status = option_error(argv[argument], first_letter, io);
        } else if (entry->configures) {
            take_configuration(letter, text, parsed, io);
        } else {
            take_run_option(letter, text, parsed, io);
        }
    }
    if (!parsed.status) {
        // What is left from optind on are the operands behind a "--", which the loop has not seen;
        // usually there are none.
        parsed.chosen.operands.insert(parsed.chosen.operands.end(), argv + optind, argv + argc);
        // Catches an operand behind "--", which the test in the loop cannot reach.
        if (configuration_only && !parsed.chosen.operands.empty()) {
            parsed.fail(io, sets_no_configuration(parsed.chosen.operands.front()));
        }
    }
    if (!parsed.status) {
        resolve(parsed, io);
    }
    return parsed;
}

}  // namespace

// Writes status only when it returns nothing, which covers usage errors as well as answers such as
// the help text.
std::optional<options> parse(int argc, char** argv, reporter& io, int& status)
{
    parse_state parsed = parse_arguments(argc, argv, io, false);
    if (parsed.status) {
        status = *parsed.status;
        return std::nullopt;
    }
    return std::move(parsed.chosen);
}

// Splits at spaces and tabs with no quoting, so an option's argument cannot contain a blank. The
// reason is written only on failure.
std::optional<options> parse_configuration(std::string_view arguments, std::string& reason)
{
    // The program's name fills the first place, which getopt_long skips.
    std::vector<std::string> words{std::string(program_name)};
    for (std::size_t at = 0; at < arguments.size();) {
        const std::size_t begin = arguments.find_first_not_of(" \t", at);
        if (begin == std::string_view::npos) {
            break;
        }
        // For "-w 16" the second word begins at 3 and no blank follows, so the search gives npos
        // and the minimum brings the end to 5.
        const std::size_t end = std::min(arguments.find_first_of(" \t", begin), arguments.size());
        words.emplace_back(arguments.substr(begin, end - begin));
        at = end;
    }
    // One more entry than there are words, so that the array ends in a null pointer as main's
    // does.
    std::vector<char*> argv(words.size() + 1, nullptr);
    // The pointers lead into the strings in words, which must not grow or move from here until the
    // parse is over.
    std::transform(words.begin(), words.end(), argv.begin(), [](std::string& word) { return word.data(); });
    std::ostringstream out;
    std::ostringstream err;
    reporter quiet_io{out, err};
    parse_state parsed = parse_arguments(static_cast<int>(words.size()), argv.data(), quiet_io, true);
    // The help, version and list requests are refused in this kind of parse, so a status here
    // stands for a failure with its message in err.
    if (parsed.status) {
        // The first line of the message, without the program's name.
        const std::string message = err.str();
        // Skips the name and the two characters after it, and stops before the newline: with a
        // name of 8 letters and the newline at 30, it takes 20 characters from 10 on.
        reason = message.substr(program_name.size() + 2, message.find('\n') - program_name.size() - 2);
        return std::nullopt;
    }
    return std::move(parsed.chosen);
}
