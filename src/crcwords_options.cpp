#include "crcwords_options.hpp"

#include <getopt.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

std::string refusal(const number_reader& token, std::string_view text)
{
    switch (token.fault()) {
    case token_fault::no_digits:
        return "no digits";
    case token_fault::not_a_digit:
        // The C prefix is the usual slip: say what the tool's prefix is.
        if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
            return "not a decimal number; write x" + std::string(text.substr(2)) + " for hexadecimal";
        }
        return "not a " + std::string(token.notation_name()) + " number";
    case token_fault::too_large:
        return "does not fit 32 bits";
    case token_fault::none:
        break;
    }
    return {};
}

std::optional<std::uint32_t> value_of(std::string_view text)
{
    // A C literal, as -o c prints it, is the tool's hexadecimal after its 0.
    const bool c_literal = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    number_reader reader;
    if (c_literal) {
        reader.feed("x");
        text.remove_prefix(2);
    }
    reader.feed(text);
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
    "--model, --reverse-in, --reverse-out, --xor-out, --big-endian and --pad\n"
    "describe the unit, in any form.\n"
    "\n";
constexpr std::string_view usage_tail =
    "\n"
    "Words are WORD operands, or white-space separated tokens on standard input\n"
    "when there are none or an operand is -. A word or a state is an optional b\n"
    "(binary) or x (hexadecimal) prefix and digits, below 2^32; anything else is\n"
    "refused. A file operand - is standard input. Words mode prints the register\n"
    "after the last word; file modes print 'CRC  NAME' per file. Words from\n"
    "standard input are taken as they come: with -e or -t the lines of the\n"
    "words before a refused one are already out.\n"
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

// Every option once, in the order of the help: its letter (a code above 255
// for one with a long name only), its long name,
// the name of its argument (none for a switch) and its help, whose lines
// after the first are indented to the help's column.
struct option_entry {
    int letter;
    const char* name;
    const char* argument;
    std::string_view help;
};

constexpr std::array<option_entry, 23> option_table{{
    {'w', "width", "8|16|32", "the CRC: CRC-8 0x11D, CRC-16 0x11021,\nCRC-32 0x104C11DB7 (default 32)"},
    {poly_code, "poly", "POLY",
     "another generator of the width: its low W terms,\nthe top one implied; its lowest term must be set"},
    {model_code, "model", "NAME",
     "a catalogue model: its width, generator, state,\nreversals and final XOR; --model=list lists them"},
    {'s', "state", "NUMBER", "the initial register state (default 0)"},
    {reverse_in_code, "reverse-in", "word|none|byte|half",
     "how a word's bits enter the register, which takes\nthem top bit first: the whole word reversed "
     "(default),\n"
     "none, the bits of each byte or of each 16-bit half\nreversed in place"},
    {reverse_out_code, "reverse-out", nullptr, "print the register reversed over its W bits"},
    {xor_out_code, "xor-out", "VALUE", "XOR VALUE into the printed register, after\n--reverse-out"},
    {'f', "data-file", nullptr,
     "the operands are data files: white-space separated\ntokens, the first the state (its top W bits), "
     "then\n"
     "the words, read as the calculator reads them"},
    {'B', "binary", nullptr,
     "the operands are binary files of 32-bit words, each\nleast significant byte first"},
    {big_endian_code, "big-endian", nullptr, "with -B, each word's bytes most significant first"},
    {pad_code, "pad", "BYTE", "with -B, a last partial word filled up with BYTE"},
    {'o', "notation", "x|b|d|c",
     "notation of the printed numbers (default x);\nc: a C literal, 0x and W/4 upper-case digits"},
    {'n', "value-only", nullptr, "file modes: print the value alone, without the name"},
    {'e', "each", nullptr, "also print each word and the register after it"},
    {'t', "trace", nullptr, "print the division trace of every word"},
    {'j', "jobs", "N",
     "the number of threads that compute a file\n(default: every core the process may use)"},
    {'c', "check", nullptr,
     "the operands are lists of 'CRC  NAME' lines, as the file\nmodes print them: check each file (binary "
     "unless -f)"},
    {quiet_code, "quiet", nullptr, "with --check, print only the files that fail"},
    {status_code, "status", nullptr, "with --check, print nothing: the status tells"},
    {expect_code, "expect", "VALUE",
     "fail (status 1) unless the result of the words or\nthe one file is VALUE"},
    {find_code, "find", "VALUE",
     "print every configuration that gives VALUE for the\nwords or the one file (status 1 if none)"},
    {'h', "help", nullptr, "print this help and exit"},
    {'V', "version", nullptr, "print the version and exit"},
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
            return io.usage_error("unrecognized option '" + std::string(argument) + "'");
        }
        const std::string name = std::string("'--") + entry->name + "'";
        return io.usage_error(argument.find('=') != std::string_view::npos
                                  ? "option " + name + " doesn't allow an argument"
                                  : "option " + name + " requires an argument");
    }
    if (first_letter && letter >= '0' && letter <= '9') {
        number_reader token;
        token.feed(argument);
        io.error(argument, refusal(token, argument));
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
        if (!model.aliases.empty()) {
            out << "  (also " << model.aliases << ')';
        }
        out << '\n';
    }
}

// The options that a model sets, where the command line has not set them.
struct given_options {
    bool reversal = false;
    bool byte_order = false;
    bool xor_out = false;
};

void apply_model(options& chosen, const given_options& given)
{
    const catalogue_model& model = *chosen.model;
    const bool binary = chosen.mode == input_mode::binary_files;
    chosen.width = model.width;
    chosen.poly = model.poly;
    // A data file's state is its first token.
    if (!chosen.state && chosen.mode != input_mode::data_files) {
        chosen.state_text = std::to_string(model.init);
        chosen.state = model.init;
    }
    if (!given.reversal) {
        chosen.reversal = model.refin ? input_reversal::word : input_reversal::none;
    }
    if (!given.byte_order && binary) {
        chosen.big_endian = !model.refin;
    }
    chosen.reverse_out = chosen.reverse_out || model.refout;
    if (!given.xor_out) {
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
    if ((chosen.big_endian || chosen.pad) && chosen.mode != input_mode::binary_files) {
        return "--big-endian and --pad go with -B";
    }
    if (chosen.find && (chosen.check || chosen.expected || chosen.each || chosen.trace)) {
        return "--find cannot be used with -c, -e, -t or --expect";
    }
    return std::nullopt;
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

// The options; none when the run is over already (a usage error reported,
// or --help or --version answered), with its exit status in `status`.
std::optional<options> parse(int argc, char** argv, reporter& io, int& status)
{
    options chosen;
    bool data_files = false;
    bool binary_files = false;
    given_options given;
    // getopt_long keeps its place in globals; a new parse starts afresh, and
    // its own messages are replaced by ours.
    optind = 0;
    opterr = 0;
    // The argument that each call of getopt_long works on: the one at optind
    // when the call begins. The same one twice means a cluster of letters.
    int previous_argument = -1;
    for (;;) {
        const int argument = std::max(optind, 1);
        const int letter = getopt_long(argc, argv, short_options.data(), long_options.data(), nullptr);
        const bool first_letter = argument != previous_argument;
        previous_argument = argument;
        if (letter == -1) {
            break;
        }
        switch (letter) {
        case 1:
            chosen.operands.emplace_back(optarg);
            break;
        case 'w':
            if (const auto width = small_number(optarg, 8, 32);
                width && (*width == 8 || *width == 16 || *width == 32)) {
                chosen.width = *width;
                chosen.width_given = true;
                break;
            }
            status = io.usage_error("invalid width '" + std::string(optarg) + "': 8, 16 or 32");
            return std::nullopt;
        case 's':
            chosen.state_text = optarg;
            chosen.state = 0;
            break;
        case 'o':
            if (std::strlen(optarg) != 1 || std::strchr("xbdc", optarg[0]) == nullptr) {
                status = io.usage_error("invalid notation '" + std::string(optarg) + "': x, b, d or c");
                return std::nullopt;
            }
            chosen.notation = optarg[0];
            break;
        case 'e':
            chosen.each = true;
            break;
        case 'n':
            chosen.value_only = true;
            break;
        case 'c':
            chosen.check = true;
            break;
        case quiet_code:
            chosen.quiet = true;
            break;
        case status_code:
            chosen.status_only = true;
            break;
        case expect_code:
            if (const auto value = value_of(optarg)) {
                chosen.expected = value;
                break;
            }
            status = io.usage_error("invalid expected value '" + std::string(optarg) + "'");
            return std::nullopt;
        case 't':
            chosen.trace = true;
            break;
        case poly_code:
            chosen.poly_text = optarg;
            chosen.poly = value_of(optarg);
            if (!chosen.poly) {
                status = io.usage_error("invalid generator '" + std::string(optarg) + "'");
                return std::nullopt;
            }
            break;
        case model_code:
            if (std::string_view{optarg} == "list") {
                print_models(io.out());
                status = io.finish(success);
                return std::nullopt;
            }
            chosen.model = catalogue_model_named(optarg);
            if (chosen.model == nullptr) {
                status =
                    io.usage_error("unknown model '" + std::string(optarg) + "': --model=list lists them");
                return std::nullopt;
            }
            break;
        case reverse_in_code:
            if (const auto reversal = reversal_named(optarg)) {
                chosen.reversal = *reversal;
                given.reversal = true;
                break;
            }
            status =
                io.usage_error("invalid reversal '" + std::string(optarg) + "': word, none, byte or half");
            return std::nullopt;
        case big_endian_code:
            chosen.big_endian = true;
            given.byte_order = true;
            break;
        case pad_code:
            if (const auto value = value_of(optarg); value && *value <= 0xFFU) {
                chosen.pad = static_cast<std::uint8_t>(*value);
                break;
            }
            status = io.usage_error("invalid pad byte '" + std::string(optarg) + "': 0 to xFF");
            return std::nullopt;
        case reverse_out_code:
            chosen.reverse_out = true;
            break;
        case xor_out_code:
            if (const auto value = value_of(optarg)) {
                chosen.xor_out = *value;
                given.xor_out = true;
                break;
            }
            status = io.usage_error("invalid --xor-out value '" + std::string(optarg) + "'");
            return std::nullopt;
        case find_code:
            if (const auto value = value_of(optarg)) {
                chosen.find = value;
                break;
            }
            status = io.usage_error("invalid value to find '" + std::string(optarg) + "'");
            return std::nullopt;
        case 'j':
            if (const auto jobs = small_number(optarg, 1, 4096)) {
                chosen.jobs = *jobs;
                break;
            }
            status = io.usage_error("invalid number of jobs '" + std::string(optarg) + "': 1 to 4096");
            return std::nullopt;
        case 'f':
            data_files = true;
            break;
        case 'B':
            binary_files = true;
            break;
        case 'h':
            print_usage(io.out());
            status = io.finish(success);
            return std::nullopt;
        case 'V':
            io.out() << program_name << ' ' << CRCCALC_VERSION << '\n';
            status = io.finish(success);
            return std::nullopt;
        default:
            status = option_error(argv[argument], first_letter, io);
            return std::nullopt;
        }
    }
    if (data_files && binary_files) {
        status = io.usage_error("-f and -B cannot be used together");
        return std::nullopt;
    }
    if (data_files && chosen.state) {
        status = io.usage_error("-s cannot be used with -f: a data file's first token is its state");
        return std::nullopt;
    }
    // A check list names files, binary ones unless -f says otherwise.
    chosen.mode = data_files                     ? input_mode::data_files
                  : binary_files || chosen.check ? input_mode::binary_files
                                                 : input_mode::words;
    if ((chosen.quiet || chosen.status_only) && !chosen.check) {
        status = io.usage_error("--quiet and --status go with --check");
        return std::nullopt;
    }
    if (chosen.expected && chosen.check) {
        status = io.usage_error("--expect cannot be used with --check");
        return std::nullopt;
    }
    if (chosen.expected && chosen.mode != input_mode::words &&
        static_cast<std::size_t>(argc - optind) + chosen.operands.size() > 1) {
        status = io.usage_error("--expect takes the words or one file");
        return std::nullopt;
    }
    if (chosen.model != nullptr) {
        if (chosen.width_given || chosen.poly) {
            status = io.usage_error(
                "--model sets the width and the generator: it cannot be used with -w or --poly");
            return std::nullopt;
        }
        apply_model(chosen, given);
    }
    if (const auto fault = configuration_fault(chosen, (std::uint64_t{1} << chosen.width) - 1)) {
        status = io.usage_error(*fault);
        return std::nullopt;
    }
    if (chosen.state) {
        number_reader reader;
        reader.feed(chosen.state_text);
        const std::uint64_t largest = (std::uint64_t{1} << chosen.width) - 1;
        if (reader.fault() != token_fault::none) {
            status = io.usage_error("invalid state '" + chosen.state_text +
                                    "': " + refusal(reader, chosen.state_text));
            return std::nullopt;
        }
        if (reader.value() > largest) {
            status = io.usage_error("invalid state '" + chosen.state_text + "': does not fit " +
                                    std::to_string(chosen.width) + " bits");
            return std::nullopt;
        }
        chosen.state = reader.value();
    }
    chosen.operands.insert(chosen.operands.end(), argv + optind, argv + argc);
    if (chosen.find && chosen.mode != input_mode::words &&
        (chosen.operands.size() != 1 || chosen.operands[0] == "-")) {
        status =
            io.usage_error("--find takes the words or one named file, which it reads once per configuration");
        return std::nullopt;
    }
    return chosen;
}
