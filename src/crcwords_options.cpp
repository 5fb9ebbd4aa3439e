#include "crcwords_options.hpp"

#include <getopt.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

std::string refusal(const number_reader& token)
{
    switch (token.fault()) {
    case token_fault::no_digits:
        return "no digits";
    case token_fault::not_a_digit:
        return "not a " + std::string(token.notation_name()) + " number";
    case token_fault::too_large:
        return "does not fit 32 bits";
    case token_fault::none:
        break;
    }
    return {};
}

number_reader read_strictly(std::string_view text)
{
    number_reader reader{literal_reading::c_literals};
    reader.feed(text);
    return reader;
}

std::optional<std::uint32_t> value_of(std::string_view text)
{
    const number_reader reader = read_strictly(text);
    if (reader.fault() != token_fault::none) {
        return std::nullopt;
    }
    return reader.value();
}

void print_number(std::uint32_t value, unsigned width, char notation, std::ostream& out)
{
    if (notation != 'c') {
        num2string(value, notation, out);
        return;
    }
    constexpr std::string_view digits = "0123456789ABCDEF";
    out << "0x";
    for (unsigned shift = width; shift != 0; shift -= 4) {
        out << digits[(value >> (shift - 4)) & 0xFU];
    }
}

namespace {

constexpr std::string_view usage_head =
    "Usage: crcwords [-w 8|16|32] [-s STATE] [-o x|b|d|c] [-e] [-t] [WORD]...\n"
    "  or:  crcwords [-w 8|16|32] [-o x|b|d|c] [-e] [-t] [-n] [-j N] -f DATA_FILE...\n"
    "  or:  crcwords [-w 8|16|32] [-s STATE] [-o x|b|d|c] [-e] [-t] [-n] [-j N] -B BINARY_FILE...\n"
    "  or:  crcwords [-w 8|16|32] [-s STATE] [-f] [-j N] [--quiet|--status] -c [LIST]...\n"
    "  or:  crcwords [-w 8|16|32] [-s STATE] --find=VALUE [WORD... | -f FILE | -B FILE]\n"
    "Compute CRC-8, CRC-16 or CRC-32 over 32-bit words, each word's result\n"
    "starting the next word, as a word-fed hardware CRC unit does; --poly,\n"
    "--model, --reverse-in, --reverse-out, --xor-out, --big-endian,\n"
    "--little-endian and --pad describe the unit, in any form.\n"
    "\n";
constexpr std::string_view usage_tail =
    "\n"
    "Words are WORD operands, or white-space separated tokens on standard input\n"
    "when there are none or an operand is -. Every number is an optional b\n"
    "(binary) or x, 0x or 0X (hexadecimal) prefix and digits, below 2^32; anything\n"
    "else is refused. A file operand - is standard input. Words mode prints the\n"
    "register after the last word, the state where there are none; file modes\n"
    "print 'CRC  NAME' per file. Words from standard input are taken as they\n"
    "come: with -e or -t the lines of the words before a refused one are out.\n"
    "With --model, -s and the options of the reversals, the final XOR, the\n"
    "byte order and the padding win over the model's; without --pad a binary\n"
    "file's last 1 to 3 bytes enter as bytes, as the model takes them.\n"
    "Exit status: 0 success, 1 a file failed, the output was lost or --find\n"
    "found nothing, 2 a usage error or a refused word.\n";

// The codes of the options that have a long name only.
constexpr int quiet_code = 256;
constexpr int status_code = 257;
constexpr int expect_code = 258;
constexpr int poly_code = 259;
constexpr int model_code = 260;
constexpr int reverse_in_code = 261;
constexpr int big_endian_code = 262;
constexpr int pad_code = 263;
constexpr int reverse_out_code = 264;
constexpr int xor_out_code = 265;
constexpr int find_code = 266;
constexpr int little_endian_code = 267;
constexpr int with_options_code = 268;

// Every option once, in the order of the help: its letter (a code above 255
// for one with a long name only), its long name, the name of its argument
// (none for a switch), whether it sets the unit's configuration (the only
// options a check list's own line may hold) and its help, whose lines after
// the first are indented to the help's column.
struct option_entry {
    int letter;
    const char* name;
    const char* argument;
    bool configures;
    std::string_view help;
};

constexpr std::array<option_entry, 25> option_table{{
    {'w', "width", "8|16|32", true, "the CRC: CRC-8 0x11D, CRC-16 0x11021,\nCRC-32 0x104C11DB7 (default 32)"},
    {poly_code, "poly", "POLY", true,
     "another generator of the width: its low W terms,\nthe top one implied; its lowest term must be set"},
    {model_code, "model", "NAME", true,
     "a catalogue model: its width, generator, state,\nreversals and final XOR; a file as its bytes\n"
     "in order, words most significant byte first where\nthe input is not reflected; WORD/MPEG-2: the\n"
     "usual unit's reset, little-endian words;\n--model=list lists them with their byte order"},
    {'s', "state", "NUMBER", true, "the initial register state (default 0)"},
    {reverse_in_code, "reverse-in", "word|none|byte|half", true,
     "how a word's bits enter the register, which takes\nthem top bit first: the whole word reversed "
     "(default),\n"
     "none, the bits of each byte or of each 16-bit half\nreversed in place"},
    {reverse_out_code, "reverse-out", nullptr, true, "print the register reversed over its W bits"},
    {xor_out_code, "xor-out", "VALUE", true, "XOR VALUE into the printed register, after\n--reverse-out"},
    {'f', "data-file", nullptr, true,
     "the operands are data files: white-space separated\ntokens, the first the state (its top W bits), "
     "then\n"
     "the words, read as the calculator reads them"},
    {'B', "binary", nullptr, true,
     "the operands are binary files of 32-bit words, each\nleast significant byte first"},
    {big_endian_code, "big-endian", nullptr, true, "with -B, each word's bytes most significant first"},
    {little_endian_code, "little-endian", nullptr, true,
     "with -B, each word's bytes least significant first,\nwhatever the model's order"},
    {pad_code, "pad", "BYTE", true, "with -B, a last partial word filled up with BYTE"},
    {'o', "notation", "x|b|d|c", false,
     "notation of the printed numbers (default x);\nc: a C literal, 0x and W/4 upper-case digits"},
    {'n', "value-only", nullptr, false, "file modes: print the value alone, without the name"},
    {with_options_code, "with-options", nullptr, false,
     "file modes: first print '# crcwords OPTIONS', the\noptions of the configuration, which -c takes"},
    {'e', "each", nullptr, false, "also print each word and the register after it"},
    {'t', "trace", nullptr, false, "print the division trace of every word"},
    {'j', "jobs", "N", false,
     "the number of threads that compute a file\n(default: every core the process may use)"},
    {'c', "check", nullptr, false,
     "the operands are lists of 'CRC  NAME' lines, as the file\nmodes print them: check each file (binary "
     "unless -f)"},
    {quiet_code, "quiet", nullptr, false, "with --check, print only the files that fail"},
    {status_code, "status", nullptr, false, "with --check, print nothing: the status tells"},
    {expect_code, "expect", "VALUE", false,
     "fail (status 1) unless the result of the words or\nthe one file is VALUE"},
    {find_code, "find", "VALUE", false,
     "print every configuration that gives VALUE for the\nwords or the one file (status 1 if none)"},
    {'h', "help", nullptr, false, "print this help and exit"},
    {'V', "version", nullptr, false, "print the version and exit"},
}};

// The option letters for getopt_long, those with an argument followed by
// ':'. The leading '-' keeps the operands in their place among the options,
// whatever POSIXLY_CORRECT says, so that options may follow operands.
constexpr auto short_options = [] {
    std::array<char, 2 * option_table.size() + 2> letters{'-'};
    std::size_t length = 1;
    for (const option_entry& entry : option_table) {
        if (entry.letter > 255) {
            continue;
        }
        letters.at(length++) = static_cast<char>(entry.letter);
        if (entry.argument != nullptr) {
            letters.at(length++) = ':';
        }
    }
    return letters;
}();

constexpr std::array<option, option_table.size() + 1> long_options_of_specs()
{
    std::array<option, option_table.size() + 1> table{};
    std::size_t at = 0;
    for (const option_entry& entry : option_table) {
        table.at(at++) = {entry.name, entry.argument != nullptr ? required_argument : no_argument, nullptr,
                          entry.letter};
    }
    return table;
}

constexpr auto long_options = long_options_of_specs();

const option_entry* entry_of(int letter)
{
    const auto* const found =
        std::find_if(option_table.begin(), option_table.end(),
                     [letter](const option_entry& entry) { return entry.letter == letter; });
    return found == option_table.end() ? nullptr : found;
}

void print_usage(std::ostream& out)
{
    constexpr std::size_t help_column = 25;
    out << usage_head;
    for (const option_entry& entry : option_table) {
        std::string line = entry.letter > 255
                               ? std::string("      --") + entry.name
                               : std::string("  -") + static_cast<char>(entry.letter) + ", --" + entry.name;
        if (entry.argument != nullptr) {
            line += std::string("=") + entry.argument;
        }
        // An option too long for the column has its help on the lines below.
        if (line.size() >= help_column) {
            out << line << '\n';
            line.clear();
        }
        line.resize(help_column, ' ');
        for (const char c : entry.help) {
            line += c;
            if (c == '\n') {
                line.append(help_column, ' ');
            }
        }
        out << line << '\n';
    }
    out << usage_tail;
}

std::optional<unsigned> small_number(const char* text, unsigned first, unsigned last)
{
    number_reader reader;
    reader.feed(text);
    if (reader.fault() != token_fault::none || reader.notation_name() != "decimal" ||
        reader.value() < first || reader.value() > last) {
        return std::nullopt;
    }
    return reader.value();
}

// What getopt_long refused in `argument`; `first_letter` tells whether the
// refused letter is the argument's first. An argument that begins with - and
// a digit is a negative number: it is refused as a word.
int option_error(std::string_view argument, bool first_letter, reporter& io)
{
    // The code of an option with a long name only is above any letter.
    const option_entry* const entry = entry_of(optopt);
    const auto letter = static_cast<char>(optopt);
    if (argument.starts_with("--")) {
        if (entry == nullptr) {
            const std::string_view name = argument.substr(2, argument.find('=') - 2);
            std::string possibilities;
            for (const option_entry& each : option_table) {
                if (std::string_view{each.name}.starts_with(name)) {
                    possibilities.append(" '--").append(each.name).append("'");
                }
            }
            std::string message = "option '";
            message.append(argument.substr(0, name.size() + 2));
            return io.usage_error(possibilities.find(' ', 1) != std::string::npos
                                      ? message + "' is ambiguous; possibilities:" + possibilities
                                      : "unrecognized option '" + std::string(argument) + "'");
        }
        const std::string name = std::string("'--") + entry->name + "'";
        return io.usage_error(argument.find('=') != std::string_view::npos
                                  ? "option " + name + " doesn't allow an argument"
                                  : "option " + name + " requires an argument");
    }
    if (first_letter && letter >= '0' && letter <= '9') {
        io.error(argument, refusal(read_strictly(argument)));
        return usage_failed;
    }
    if (entry != nullptr && entry->argument != nullptr) {
        return io.usage_error("option requires an argument -- '" + std::string(1, letter) + "'");
    }
    return io.usage_error("invalid option -- '" + std::string(1, letter) + "'");
}

constexpr std::array<std::pair<std::string_view, input_reversal>, 4> reversal_names{{
    {"word", input_reversal::word},
    {"none", input_reversal::none},
    {"byte", input_reversal::byte},
    {"half", input_reversal::half},
}};

std::optional<input_reversal> reversal_named(std::string_view name)
{
    for (const auto& [each, reversal] : reversal_names) {
        if (each == name) {
            return reversal;
        }
    }
    return std::nullopt;
}

void print_models(std::ostream& out)
{
    for (const catalogue_model& model : crc_catalogue()) {
        const auto number = [&](std::string_view name, std::uint32_t value) {
            out << ' ' << name << '=';
            print_number(value, model.width, 'c', out);
        };
        out << model.name << "  width=" << model.width;
        number("poly", model.poly);
        number("init", model.init);
        out << " refin=" << (model.refin ? "true" : "false")
            << " refout=" << (model.refout ? "true" : "false");
        number("xorout", model.xorout);
        number("check", model.check);
        out << " words=" << (model.big_endian_files() ? "big-endian" : "little-endian");
        if (!model.aliases.empty()) {
            out << "  (also " << model.aliases << ')';
        }
        out << '\n';
    }
}

void apply_model(options& chosen)
{
    const catalogue_model& model = *chosen.model;
    chosen.width = model.width;
    chosen.poly = model.poly;
    // A data file's state is its first token.
    if (!chosen.state && chosen.mode != input_mode::data_files) {
        chosen.state_text = std::to_string(model.init);
        chosen.state = model.init;
    }
    if (!chosen.given.reversal) {
        chosen.reversal = model.refin ? input_reversal::word : input_reversal::none;
    }
    if (!chosen.given.byte_order && chosen.mode == input_mode::binary_files) {
        chosen.big_endian = model.big_endian_files();
    }
    chosen.reverse_out = chosen.reverse_out || model.refout;
    if (!chosen.given.xor_out) {
        chosen.xor_out = model.xorout;
    }
    chosen.bytes_at_end = !chosen.pad;
}

// Why the configuration cannot be used, or nothing.
std::optional<std::string> configuration_fault(const options& chosen, std::uint64_t largest)
{
    if (chosen.poly && (*chosen.poly > largest || (*chosen.poly & 1U) == 0)) {
        return "invalid generator '" + chosen.poly_text + "': --poly takes the " +
               std::to_string(chosen.width) + " bits below the top term, bit 0 set";
    }
    if (chosen.xor_out > largest) {
        return "invalid --xor-out value: does not fit " + std::to_string(chosen.width) + " bits";
    }
    if ((chosen.given.byte_order || chosen.pad) && chosen.mode != input_mode::binary_files) {
        return "--big-endian, --little-endian and --pad go with -B";
    }
    if (chosen.find && (chosen.check || chosen.expected || chosen.each || chosen.trace)) {
        return "--find cannot be used with -c, -e, -t or --expect";
    }
    if (chosen.with_options && (chosen.mode == input_mode::words || chosen.check || chosen.find)) {
        return "--with-options goes with -f or -B";
    }
    return std::nullopt;
}

// Where a parse stands: the options so far, and how it ended if it did.
struct parse_state {
    options chosen;
    bool data_files = false;
    bool binary_files = false;
    std::optional<int> status;  // the run is over: a usage error, or an answer

    void fail(reporter& io, const std::string& message) { status = io.usage_error(message); }
};

// Takes one option of getopt_long with its argument, if any.
void take_option(int letter, const char* argument, parse_state& parsed, reporter& io)
{
    options& chosen = parsed.chosen;
    const std::string text = argument != nullptr ? argument : "";
    switch (letter) {
    case 'w':
        if (const auto width = small_number(argument, 8, 32);
            width && (*width == 8 || *width == 16 || *width == 32)) {
            chosen.width = *width;
            chosen.given.width = true;
            return;
        }
        return parsed.fail(io, "invalid width '" + text + "': 8, 16 or 32");
    case 's':
        chosen.state_text = text;
        chosen.state = 0;
        chosen.given.state = true;
        return;
    case 'o':
        if (text.size() != 1 || std::strchr("xbdc", text[0]) == nullptr) {
            return parsed.fail(io, "invalid notation '" + text + "': x, b, d or c");
        }
        chosen.notation = text[0];
        return;
    case 'e':
        chosen.each = true;
        return;
    case 'n':
        chosen.value_only = true;
        return;
    case 'c':
        chosen.check = true;
        return;
    case quiet_code:
        chosen.quiet = true;
        return;
    case status_code:
        chosen.status_only = true;
        return;
    case with_options_code:
        chosen.with_options = true;
        return;
    case expect_code:
        chosen.expected = value_of(text);
        if (!chosen.expected) {
            parsed.fail(io, "invalid expected value '" + text + "'");
        }
        return;
    case 't':
        chosen.trace = true;
        return;
    case poly_code:
        chosen.poly_text = text;
        chosen.poly = value_of(text);
        chosen.given.poly = true;
        if (!chosen.poly) {
            parsed.fail(io, "invalid generator '" + text + "'");
        }
        return;
    case model_code:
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
            chosen.reversal = *reversal;
            chosen.given.reversal = true;
            return;
        }
        return parsed.fail(io, "invalid reversal '" + text + "': word, none, byte or half");
    case big_endian_code:
    case little_endian_code:
        if (chosen.given.byte_order && chosen.big_endian != (letter == big_endian_code)) {
            return parsed.fail(io, "--big-endian and --little-endian cannot be used together");
        }
        chosen.big_endian = letter == big_endian_code;
        chosen.given.byte_order = true;
        return;
    case pad_code:
        if (const auto value = value_of(text); value && *value <= 0xFFU) {
            chosen.pad = static_cast<std::uint8_t>(*value);
            chosen.given.pad = true;
            return;
        }
        return parsed.fail(io, "invalid pad byte '" + text + "': 0 to xFF");
    case reverse_out_code:
        chosen.reverse_out = true;
        chosen.given.reverse_out = true;
        return;
    case xor_out_code:
        if (const auto value = value_of(text)) {
            chosen.xor_out = *value;
            chosen.given.xor_out = true;
            return;
        }
        return parsed.fail(io, "invalid --xor-out value '" + text + "'");
    case find_code:
        chosen.find = value_of(text);
        if (!chosen.find) {
            parsed.fail(io, "invalid value to find '" + text + "'");
        }
        return;
    case 'j':
        if (const auto jobs = small_number(argument, 1, 4096)) {
            chosen.jobs = *jobs;
            return;
        }
        return parsed.fail(io, "invalid number of jobs '" + text + "': 1 to 4096");
    case 'f':
        parsed.data_files = true;
        chosen.given.mode = true;
        return;
    case 'B':
        parsed.binary_files = true;
        chosen.given.mode = true;
        return;
    case 'h':
        print_usage(io.out());
        parsed.status = io.finish(success);
        return;
    case 'V':
        io.out() << program_name << ' ' << CRCCALC_VERSION << '\n';
        parsed.status = io.finish(success);
        return;
    default:
        return;
    }
}

// The state checked against the width, once the width is known.
void resolve_state(parse_state& parsed, reporter& io)
{
    options& chosen = parsed.chosen;
    if (!chosen.state) {
        return;
    }
    const number_reader reader = read_strictly(chosen.state_text);
    const std::uint64_t largest = (std::uint64_t{1} << chosen.width) - 1;
    if (reader.fault() != token_fault::none) {
        return parsed.fail(io, "invalid state '" + chosen.state_text + "': " + refusal(reader));
    }
    if (reader.value() > largest) {
        return parsed.fail(io, "invalid state '" + chosen.state_text + "': does not fit " +
                                   std::to_string(chosen.width) + " bits");
    }
    chosen.state = reader.value();
}

// The rules between options, once all are in; the model's configuration
// beneath those the command line gives.
void resolve(parse_state& parsed, std::size_t operand_count, reporter& io)
{
    options& chosen = parsed.chosen;
    if (parsed.data_files && parsed.binary_files) {
        return parsed.fail(io, "-f and -B cannot be used together");
    }
    if (parsed.data_files && chosen.state) {
        return parsed.fail(io, "-s cannot be used with -f: a data file's first token is its state");
    }
    // A check list names files, binary ones unless -f says otherwise.
    chosen.mode = parsed.data_files                     ? input_mode::data_files
                  : parsed.binary_files || chosen.check ? input_mode::binary_files
                                                        : input_mode::words;
    if ((chosen.quiet || chosen.status_only) && !chosen.check) {
        return parsed.fail(io, "--quiet and --status go with --check");
    }
    if (chosen.expected && chosen.check) {
        return parsed.fail(io, "--expect cannot be used with --check");
    }
    if ((chosen.each || chosen.trace) && chosen.check) {
        return parsed.fail(io, "-e and -t cannot be used with --check");
    }
    if (chosen.expected && chosen.mode != input_mode::words && operand_count > 1) {
        return parsed.fail(io, "--expect takes the words or one file");
    }
    if (chosen.model != nullptr) {
        if (chosen.given.width || chosen.given.poly) {
            return parsed.fail(io,
                               "--model sets the width and the generator: it cannot be used with -w or --poly");
        }
        apply_model(chosen);
    }
    if (const auto fault = configuration_fault(chosen, (std::uint64_t{1} << chosen.width) - 1)) {
        return parsed.fail(io, *fault);
    }
    resolve_state(parsed, io);
    if (!parsed.status && chosen.find && chosen.mode != input_mode::words && operand_count > 1) {
        parsed.fail(io, "--find takes the words or one file");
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
    // getopt_long keeps its place in globals; a new parse starts afresh, and
    // its own messages are replaced by ours.
    optind = 0;
    opterr = 0;
    // The argument that each call of getopt_long works on: the one at optind
    // when the call begins. The same one twice means a cluster of letters.
    int previous_argument = -1;
    while (!parsed.status) {
        const int argument = std::max(optind, 1);
        const int letter = getopt_long(argc, argv, short_options.data(), long_options.data(), nullptr);
        const bool first_letter = argument != previous_argument;
        previous_argument = argument;
        if (letter == -1) {
            break;
        }
        const option_entry* const entry = entry_of(letter);
        if (letter == 1 || letter == '?' || letter == ':' || entry == nullptr) {
            if (configuration_only) {
                parsed.fail(io, sets_no_configuration(argv[argument]));
            } else if (letter == 1) {
                parsed.chosen.operands.emplace_back(optarg);
            } else {
                parsed.status = option_error(argv[argument], first_letter, io);
            }
            continue;
        }
        if (configuration_only && (!entry->configures || (letter == model_code && optarg == std::string("list")))) {
            parsed.fail(io, sets_no_configuration(argv[argument]));
            continue;
        }
        take_option(letter, optarg, parsed, io);
    }
    if (!parsed.status) {
        parsed.chosen.operands.insert(parsed.chosen.operands.end(), argv + optind, argv + argc);
        if (configuration_only && !parsed.chosen.operands.empty()) {
            parsed.fail(io, sets_no_configuration(parsed.chosen.operands.front()));
        }
    }
    if (!parsed.status) {
        resolve(parsed, parsed.chosen.operands.size(), io);
    }
    return parsed;
}

}  // namespace

std::string_view reversal_name(input_reversal reversal)
{
    for (const auto& [name, each] : reversal_names) {
        if (each == reversal) {
            return name;
        }
    }
    return {};
}

std::optional<options> parse(int argc, char** argv, reporter& io, int& status)
{
    parse_state parsed = parse_arguments(argc, argv, io, false);
    if (parsed.status) {
        status = *parsed.status;
        return std::nullopt;
    }
    return std::move(parsed.chosen);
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
    std::ostringstream out;
    std::ostringstream err;
    reporter quiet_io{out, err};
    parse_state parsed = parse_arguments(static_cast<int>(words.size()), argv.data(), quiet_io, true);
    if (parsed.status) {
        // The first line of the message, without the program's name.
        const std::string message = err.str();
        reason = message.substr(program_name.size() + 2, message.find('\n') - program_name.size() - 2);
        return std::nullopt;
    }
    return std::move(parsed.chosen);
}
