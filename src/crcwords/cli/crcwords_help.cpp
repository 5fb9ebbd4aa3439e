/*
 * Writes the help and the list of models to a given stream, and words the message for an option
 * that getopt_long turned down. The help and the refusals both read the option table, so a new
 * entry there appears in the list and among an ambiguous prefix's candidates without a change
 * here. The prose around that list is fixed text and has to be kept in step by hand. The refusal
 * prints nothing: it hands back its text and a flag.
 */
#include "crcwords_help.hpp"

#include "crc_force.hpp"
#include "crcwords_numbers.hpp"
#include "crcwords_option_table.hpp"

#include <algorithm>
#include <sstream>
#include <string>

namespace {

constexpr std::string_view usage_head =
    "Usage: crcwords [-w W] [-s STATE] [-o x|b|d|c] [-e] [-t] [WORD]...\n"
    "  or:  crcwords [-w W] [-o x|b|d|c] [-e] [-t] [-n] [-j N] -f DATA_FILE...\n"
    "  or:  crcwords [-w W] [-s STATE] [-o x|b|d|c] [-e] [-t] [-n] [-j N] -B BINARY_FILE...\n"
    "  or:  crcwords [-w W] [-s STATE] [-o x|b|d|c] [-n] [--range=RANGE] [--fill=BYTE] -I IMAGE...\n"
    "  or:  crcwords [-w W] [-s STATE] [-f] [-j N] [--quiet|--status] -c [LIST]...\n"
    "  or:  crcwords [-w W] [-s STATE] --find=VALUE... [WORD... | -f FILE... | -B FILE... | -I IMAGE...]\n"
    "Compute a CRC of any width from 1 to 32 (CRC-32 by default) over 32-bit\n"
    "words, each word's result starting the next word, as a word-fed hardware\n"
    "CRC unit does; --poly, --model, --reverse-in, --reverse-out, --xor-out,\n"
    "--big-endian, --little-endian and --pad describe the unit, in any form.\n"
    "\n";
// Starts with a newline, as the head ends with an empty line, so the generated option list stands
// between blank lines.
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

}  // namespace

void print_usage(std::ostream& out)
{
    constexpr std::size_t help_column = 25;
    out << usage_head;
    for (const option_entry& entry : option_table()) {
        // A code above 255 fits no character, so such an entry shows its long name only, indented
        // to line up with the others' long names.
        std::string line = entry.letter > 255
                               ? std::string("      --") + entry.name
                               : std::string("  -") + static_cast<char>(entry.letter) + ", --" + entry.name;
        if (entry.argument != nullptr) {
            // The table writes an optional argument in brackets, and the equals sign has to go
            // inside them: [X] becomes --name[=X], while X becomes --name=X.
            const std::string_view argument = entry.argument;
            const bool optional = argument.starts_with('[');
            line.append(optional ? "[=" : "=").append(argument.substr(optional ? 1 : 0));
        }
        // An option too long for the column has its help on the lines below.
        if (line.size() >= help_column) {
            out << line << '\n';
            line.clear();
        }
        // The line is shorter than the column here, so this only pads; a 24-character option still
        // gets one space before its help.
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

std::string refused_option(std::string_view argument, bool first_letter, int option_code, bool& as_word)
{
    // The code of an option with a long name only is above any letter.
    const option_entry* const entry = entry_of(option_code);
    const std::string letter(1, static_cast<char>(option_code));
    as_word = false;
    if (argument.starts_with("--")) {
        // getopt_long reports the option's own code when it knew the option but not its use, so
        // the fault lies in the argument: one given with = was not allowed, else one was missing.
        // The name comes from the entry, so an abbreviation is shown in full.
        if (entry != nullptr) {
            const std::string name = std::string("'--") + entry->name + "'";
            return argument.find('=') != std::string_view::npos ? "option " + name + " doesn't allow an argument"
                                                                : "option " + name + " requires an argument";
        }
        // For --re=5 the = is at 4, so two characters from 2 on give "re". Without an = the count
        // is huge and substr stops at the argument's end.
        const std::string_view name = argument.substr(2, argument.find('=') - 2);
        std::string possibilities;
        for (const option_entry& each : option_table()) {
            if (std::string_view{each.name}.starts_with(name)) {
                possibilities.append(" '--").append(each.name).append("'");
            }
        }
        std::string message = "option '";
        message.append(argument.substr(0, name.size() + 2));
        // Each candidate brings a leading space, so a space found past the first character means
        // at least two candidates. One or none counts as unrecognized.
        return possibilities.find(' ', 1) != std::string::npos
                   ? message + "' is ambiguous; possibilities:" + possibilities
                   : "unrecognized option '" + std::string(argument) + "'";
    }
    // Only a leading digit makes a number: -5 is refused as a word, minus sign included, but the 5
    // in -e5 is an invalid option.
    if (first_letter && letter[0] >= '0' && letter[0] <= '9') {
        as_word = true;
        return refusal(read_strictly(argument));
    }
    if (entry != nullptr && entry->argument != nullptr) {
        return "option requires an argument -- '" + letter + "'";
    }
    return "invalid option -- '" + letter + "'";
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
        // The catalogue's residue is the register's; the one printed after a
        // stored CRC, --force=residue's, has its own name, the plain one.
        number("register-residue", model.residue);
        // A unit may have no such residue, which is printed as none so that the field is still
        // there.
        if (const auto printed = residue_of(unit_of(model))) {
            number("residue", *printed);
        } else {
            out << " residue=none";
        }
        out << " words=" << (model.big_endian_files() ? "big-endian" : "little-endian");
        if (!model.aliases.empty()) {
            out << "  (also " << model.aliases << ')';
        }
        out << '\n';
    }
}

