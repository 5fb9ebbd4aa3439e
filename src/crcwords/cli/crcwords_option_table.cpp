/*
 * Describes the command line's options in one table, from which the short and long tables for
 * getopt_long() are built at compile time. An entry joins an option's names and argument with a
 * taker, which stores the value in the command_line or returns the text of a refusal, and, where
 * the option depends on others, with a rule: a predicate and its message. A taker sees only the
 * options typed so far, while a predicate asks about combinations, so its answer is final only
 * once all the options are taken. entry_of() leads from a code back to its entry.
 */
#include "crcwords_option_table.hpp"

#include "crcwords_image_options.hpp"
#include "crcwords_numbers.hpp"

#include <algorithm>
#include <cstring>

namespace {

using taken = std::optional<std::string>;

// The value of an option that takes a number, or the refusal `what 'VALUE'`.
taken number_into(std::optional<std::uint32_t>& into, const std::string& value, std::string_view what)
{
    // Assigned even when the reading fails, so a refused value leaves the target empty instead of
    // holding an earlier one.
    into = value_of(value);
    return into ? taken{} : std::string(what) + " '" + value + "'";
}

// A switch: the flag it sets, the command line's own or one of the
// settings it holds as typed.
template <auto Flag>
taken set_flag(const std::string& /*value*/, command_line& typed)
{
    // Flag is a pointer to a member given as a template argument, so every switch gets a function
    // of its own with the signature of a taker, and needs no lambda.
    typed.*Flag = true;
    return std::nullopt;
}

// Sets the width and nothing else of the generator: --poly may come before or after -w, so whether
// the two fit together cannot be told here.
taken take_width(const std::string& value, command_line& typed)
{
    const auto width = small_number(value, 1, 32);
    if (!width) {
        return "invalid width '" + value + "': 1 to 32";
    }
    typed.unit.generator.width = *width;
    return std::nullopt;
}

// Keeps the text as typed beside its value. The value is tested only as a 32-bit number, not
// against the width, which a later -w may still change.
taken take_poly(const std::string& value, command_line& typed)
{
    typed.poly_text = value;
    return number_into(typed.poly, value, "invalid generator");
}

taken take_model(const std::string& value, command_line& typed)
{
    // Caught before the lookup, so that "list" sets the answer and leaves the model pointer as it
    // was. Any other name replaces the pointer, with null where the catalogue has no such model,
    // and that null is what the refusal is told by.
    if (value == "list") {
        typed.answer = parse_answer::models;
        return std::nullopt;
    }
    typed.model = catalogue_model_named(value);
    return typed.model != nullptr ? taken{} : "unknown model '" + value + "': --model=list lists them";
}

// The unit is written only after the name is found, so a refused value leaves its reversal
// unchanged.
taken take_reversal(const std::string& value, command_line& typed)
{
    const auto reversal = reversal_named(value);
    if (!reversal) {
        return "invalid reversal '" + value + "': word, none, byte or half";
    }
    typed.unit.reversal = *reversal;
    return std::nullopt;
}

// One taker serves both options, told apart by the template argument. They share the given field
// byte_order, which tells that an order was typed, while unit.big_endian tells which one.
template <bool BigEndian>
taken take_byte_order(const std::string& /*value*/, command_line& typed)
{
    // Typing the same option twice passes; the opposite one is refused, whichever came first. The
    // given field must still speak of earlier options when this runs: if it were set beforehand, a
    // single option that differs from the unit's default order would be refused.
    if (typed.given.byte_order && typed.unit.big_endian != BigEndian) {
        return "--big-endian and --little-endian cannot be used together";
    }
    typed.unit.big_endian = BigEndian;
    return std::nullopt;
}

taken take_pad(const std::string& value, command_line& typed)
{
    const auto byte = value_of(value);
    // The upper bound also keeps the cast below from dropping bits: xFF is taken, x100 is refused.
    if (!byte || *byte > 0xFFU) {
        return "invalid pad byte '" + value + "': 0 to xFF";
    }
    // Giving the byte is what selects padding, so the option needs no switch beside it.
    typed.unit.tail = tail_rule::padded;
    typed.unit.pad = static_cast<std::uint8_t>(*byte);
    return std::nullopt;
}

taken take_xor_out(const std::string& value, command_line& typed)
{
    // number_into() fills an optional, so the number passes through a local one; a refused value
    // leaves 0 in the unit, and the refusal is returned with it.
    std::optional<std::uint32_t> xor_out;
    taken refused = number_into(xor_out, value, "invalid --xor-out value");
    typed.unit.xor_out = xor_out.value_or(0);
    return refused;
}

taken take_notation(const std::string& value, command_line& typed)
{
    // The size is tested first because an empty value has the null character as value[0], and
    // strchr() finds that one at the end of its list: without the test an empty notation would
    // pass.
    if (value.size() != 1 || std::strchr("xbdc", value[0]) == nullptr) {
        return "invalid notation '" + value + "': x, b, d or c";
    }
    typed.notation = value[0];
    return std::nullopt;
}

taken take_jobs(const std::string& value, command_line& typed)
{
    const auto jobs = small_number(value, 1, 4096);
    // A refused value leaves 0, which no accepted value can be, as they begin at 1.
    typed.jobs = jobs.value_or(0);
    return jobs ? taken{} : "invalid number of jobs '" + value + "': 1 to 4096";
}

// A rule holds its predicate as a function, so even this one-field test is written as one.
// --quiet, which --find admits as well, has its own predicate but shares the message with
// --status.
bool with_check(const command_line& typed)
{
    return typed.check;
}

bool binary(const command_line& typed)
{
    return typed.mode() == input_mode::binary_files;
}

// The operands are read by address: images, or binary files with --range
// or --store; --fill and --base mean nothing otherwise.
bool by_address(const command_line& typed)
{
    return typed.by_address();
}

// Both halves are needed for --base: an image file brings its own addresses, and a binary file
// read in order has no use for one.
bool binary_by_address(const command_line& typed)
{
    return binary(typed) && by_address(typed);
}

// The operands are bytes in order: binary files or images.
bool bytes_in_order(const command_line& typed)
{
    // Words and data files fail here: they are typed as numbers, so there is no order of bytes to
    // choose and no address to start from.
    return typed.mode() == input_mode::images || typed.mode() == input_mode::binary_files;
}

// -t writes as the words are stepped in order, which neither a check list
// nor a reading by address does.
bool word_by_word(const command_line& typed)
{
    return !typed.check && !typed.by_address();
}

// -e writes each word as it is stepped, in order or by address; a check
// list prints lines of its own, and a store's run is about its output.
bool each_word(const command_line& typed)
{
    // Unlike word_by_word(), this does not ask about reading by address: --range with -e passes,
    // while --range with -t is refused.
    return !typed.check && !typed.store;
}

// --model, -n and --with-options are not tested here because their own rules require find_values
// to be empty; such a pair is caught from the other side.
bool searching_alone(const command_line& typed)
{
    return !typed.check && !typed.expected && !typed.each && !typed.trace;
}

// An empty value counts as division, since the argument is optional. An unknown view is refused
// without touching the view already set.
taken take_explain(const std::string& value, command_line& typed)
{
    if (value.empty() || value == "division") {
        typed.explain = explained_view::division;
    } else if (value == "register") {
        typed.explain = explained_view::shift_register;
    } else if (value == "html") {
        typed.explain = explained_view::html;
    } else {
        return "invalid view '" + value + "': division, register or html";
    }
    return {};
}

// Both store options are tested, because --store-length can ask for an output image without
// --store. An --output beside an accepted --explain can therefore only be the page's.
bool explaining(const command_line& typed)
{
    return !typed.check && !typed.each && !typed.trace && !typed.expected && typed.find_values.empty() &&
           !typed.store && !typed.store_length;
}

bool explaining_as_page(const command_line& typed)
{
    // False as well where --explain was not typed, since an empty optional compares unequal to
    // every view.
    return typed.explain == explained_view::html;
}

// --output names the image that --store writes, or the page of --explain=html.
bool writing_output(const command_line& typed)
{
    // The second half lets --output through for the page only while --store is absent. With both
    // typed, the answer rests on storing() alone, and explaining() refuses the pair under the rule
    // of --explain.
    return storing(typed) || (explaining_as_page(typed) && !typed.store);
}

// The options as the help lists them; those with a long name only are
// numbered by numbered_options() below.
constexpr auto listed_options = std::to_array<option_entry>({
    {'w', "width", "W", &configuration_given::width, take_width,
     {[](const command_line& typed) { return typed.model == nullptr; },
      "--model sets the width and the generator: it cannot be used with -w or --poly"},
     "the CRC's width, 1 to 32 (default 32): 8, 16\nand 32 have generators, CRC-8 0x11D, CRC-16\n"
     "0x11021, CRC-32 0x104C11DB7; any other needs\n--poly"},
    {long_only, "poly", "POLY", &configuration_given::poly, take_poly,
     {[](const command_line& typed) { return typed.model == nullptr; },
      "--model sets the width and the generator: it cannot be used with -w or --poly"},
     "another generator of the width: its low W terms,\nthe top one implied; its lowest term must be set"},
    {long_only, "model", "NAME", &configuration_given::model, take_model,
     {[](const command_line& typed) { return typed.find_values.empty(); },
      "--find cannot be used with --model or -n: it prints the configurations that fit"},
     "a catalogue model: its width, generator, state,\nreversals and final XOR; a file as its bytes\n"
     "in order, words most significant byte first where\nthe input is not reflected; WORD/MPEG-2: the\n"
     "usual unit's reset, little-endian words;\n--model=list lists them with their byte order"},
    {'s', "state", "NUMBER", &configuration_given::state,
     [](const std::string& value, command_line& typed) -> taken {
         // Only the text is kept and nothing is refused here: the width that the state belongs to
         // may still change with a later -w or --model.
         typed.state_text = value;
         return std::nullopt;
     },
     {[](const command_line& typed) { return typed.mode() != input_mode::data_files; },
      "-s cannot be used with -f: a data file's first token is its state"},
     "the initial register state (default 0)"},
    {long_only, "reverse-in", "word|none|byte|half", &configuration_given::reversal, take_reversal, {},
     "how a word's bits enter the register, which takes\nthem top bit first: the whole word reversed "
     "(default),\nnone, the bits of each byte or of each 16-bit half\nreversed in place"},
    {long_only, "reverse-out", nullptr, &configuration_given::reverse_out,
     [](const std::string& /*value*/, command_line& typed) -> taken {
         typed.unit.reverse_out = true;
         return std::nullopt;
     },
     {}, "print the register reversed over its W bits"},
    {long_only, "xor-out", "VALUE", &configuration_given::xor_out, take_xor_out, {},
     "XOR VALUE into the printed register, after\n--reverse-out"},
    {'f', "data-file", nullptr, &configuration_given::mode,
     [](const std::string& /*value*/, command_line& typed) -> taken {
         // -f, -B and -I each set a flag of their own, though they share the given field mode, so
         // typing a second one does not erase the first. The rules ask mode() and not these flags.
         typed.data_files = true;
         return std::nullopt;
     },
     {}, "the operands are data files: white-space separated\ntokens, the first the state (its top W bits), then\n"
         "the words, read as the calculator reads them"},
    {'B', "binary", nullptr, &configuration_given::mode,
     [](const std::string& /*value*/, command_line& typed) -> taken {
         typed.binary_files = true;
         return std::nullopt;
     },
     {}, "the operands are binary files of 32-bit words, each\nleast significant byte first"},
    {'I', "image", nullptr, &configuration_given::mode,
     [](const std::string& /*value*/, command_line& typed) -> taken {
         typed.image_files = true;
         return std::nullopt;
     },
     {[](const command_line& typed) { return !typed.trace; }, "-I cannot be used with -t"},
     "the operands are firmware images, ELF, Intel HEX or\nS-record, told by their content: their bytes by\n"
     "address, every address no record holds filled"},
    {long_only, "fill", "BYTE", &configuration_given::fill, take_fill,
     {by_address, "--fill goes with -I, or with -B and --range or --store, which read by address"},
     "with -I, or -B and --range, the byte of every\naddress that nothing holds, as erased flash reads\n(default xFF)"},
    {long_only, "range", "START-END", &configuration_given::range, take_range, {bytes_in_order, "--fill, --range and --base go with -I or -B"},
     "with -I or -B, the addresses the CRC covers:\nSTART-END (END not among them) or START+LENGTH,\n"
     "whole words (default: all the image holds); a\nsymbol's name may stand for any of them"},
    {long_only, "sections", nullptr, &configuration_given::sections, set_flag<&command_line::by_sections>,
     {[](const command_line& typed) { return typed.mode() == input_mode::images; }, "--sections goes with -I"},
     "with -I, read an ELF by its allocated sections with\nbytes, each where its segment loads it, as\n"
     "objcopy's HEX, S-records and binary of it hold them,\nnot by its loadable segments"},
    {long_only, "base", "ADDRESS", &configuration_given::base, take_base,
     {binary_by_address, "--base goes with -B and --range or --store, which read the file by address"},
     "with -B and --range or --store, the address of\nthe file's first byte (default 0)"},
    {long_only, "symbols", "FILE", nullptr, take_symbols,
     {bytes_in_order, "--symbols goes with -I or -B"},
     "with -I or -B, the ELF whose symbol table gives the\nnames that --range, --base, --store and\n"
     "--store-length take for addresses (default: each\nELF operand's own)"},
    {long_only, "big-endian", nullptr, &configuration_given::byte_order, take_byte_order<true>,
     {bytes_in_order, "--big-endian and --little-endian go with -B or -I"},
     "with -B or -I, each word's bytes most significant\nfirst"},
    {long_only, "little-endian", nullptr, &configuration_given::byte_order, take_byte_order<false>,
     {bytes_in_order, "--big-endian and --little-endian go with -B or -I"},
     "with -B or -I, each word's bytes least significant\nfirst, whatever the model's order"},
    {long_only, "pad", "BYTE", &configuration_given::pad, take_pad, {binary, "--pad goes with -B"},
     "with -B, a last partial word filled up with BYTE"},
    {long_only, "store", "ADDRESS", nullptr, take_store,
     {storing, "--store and --output go together, with -I or -B, without -c or --find"},
     "with -I or -B and --output, write the printed CRC\nas a 32-bit word at ADDRESS (or end: the range's\n"
     "end), in the image's byte order"},
    {long_only, "store-length", "ADDRESS", nullptr, take_store_length,
     {storing, "--store-length goes with --output, with -I or -B, without -c or --find"},
     "with -I or -B and --output, write the range's\nlength in bytes as a 32-bit word at ADDRESS, in\n"
     "the image's byte order, before the CRC is taken:\ninside the range, the CRC covers it"},
    {long_only, "output", "FILE", nullptr,
     [](const std::string& value, command_line& typed) -> taken {
         typed.output = value;
         // The form --output= brings an empty name, which is refused here instead of being left
         // for the opening of the file.
         return value.empty() ? taken{"--output needs a file name"} : taken{};
     },
     {writing_output,
      "--output goes with --store or --store-length, with -I or -B, without -c or --find, or with --explain=html"},
     "with --store or --store-length, the image written\nwith the words in it, whole or not at all: HEX,\n"
     "S-records or raw bytes where its name ends in .hex,\n.srec, .mot, .s19, .s28, .s37 or .bin, else in the\n"
     "input's format; with --explain=html, the page"},
    {long_only, "force", "VALUE", nullptr, take_force,
     {forcing, "--force goes with --store and --output, with -I or -B, without -c, --find, -e or -t"},
     "with --store inside the range, store there the word\nthat makes the range's CRC VALUE, and print VALUE;\n"
     "residue: the unit's, what any message followed by\nits CRC gives"},
    {'o', "notation", "x|b|d|c", nullptr, take_notation, {},
     "notation of the printed numbers (default x);\nc: a C literal, 0x and W/4 upper-case digits,\nrounded up"},
    {'n', "value-only", nullptr, nullptr, set_flag<&command_line::value_only>,
     {[](const command_line& typed) { return typed.find_values.empty(); },
      "--find cannot be used with --model or -n: it prints the configurations that fit"},
     "file modes: print the value alone, without the name"},
    {long_only, "with-options", nullptr, nullptr, set_flag<&command_line::with_options>,
     {[](const command_line& typed) {
          // Every mode but the words passes. The line printed is one that -c reads, so -c itself
          // is barred, and so is --find, which has no single configuration to print.
          return typed.mode() != input_mode::words && !typed.check && typed.find_values.empty();
      },
      "--with-options goes with -f, -B or -I, without -c or --find"},
     "file modes: first print '# crcwords OPTIONS', the\noptions of the configuration, which -c takes"},
    {'e', "each", nullptr, nullptr, set_flag<&command_line::each>,
     {each_word, "-e cannot be used with --check or --store"},
     "also print each word and the register after it; read\nby address, each word's address first"},
    {'t', "trace", nullptr, nullptr, set_flag<&command_line::trace>,
     {word_by_word, "-t cannot be used with --check, -I, --range or --store"},
     "print the division trace of every word"},
    {long_only, "explain", "[division|register|html]", nullptr, take_explain,
     {explaining, "--explain goes with the words, -f, -B or -I, without -c, -e, -t, --expect, --find or --store"},
     "write each word's division out as worked by hand,\nor its shift register bit by bit, and the printed\n"
     "value from the register; over 64 words, the first\nand the last; html: a page that draws the register\n"
     "and steps it bit by bit beside the division"},
    {long_only, "verify", nullptr, nullptr, set_flag<&command_line::verify>,
     {[](const command_line& typed) { return typed.explain.has_value() && !explaining_as_page(typed); },
      "--verify goes with --explain or --explain=register"},
     "with --explain, the receiver's division of the\nmessage followed by its CRC"},
    {'j', "jobs", "N", nullptr, take_jobs, {},
     "the number of threads that compute a file\n(default: every core the process may use)"},
    {'c', "check", nullptr, nullptr, set_flag<&command_line::check>, {},
     "the operands are lists of 'CRC  NAME' lines, as the file\nmodes print them: check each file (binary "
     "unless -f)"},
    {long_only, "quiet", nullptr, nullptr, set_flag<&command_line::quiet>,
     {[](const command_line& typed) { return typed.check || !typed.find_values.empty(); },
      "--quiet goes with --check or --find, --status with --check"},
     "with --check, print only the files that fail;\nwith --find, show no progress"},
    {long_only, "status", nullptr, nullptr, set_flag<&command_line::status_only>,
     {with_check, "--quiet goes with --check or --find, --status with --check"}, "with --check, print nothing: the status tells"},
    {long_only, "expect", "VALUE", nullptr,
     [](const std::string& value, command_line& typed) {
         // The target stays an optional: presence, not the number, tells that --expect was typed,
         // so an expected value of 0 counts too in the rules that test it.
         return number_into(typed.expected, value, "invalid expected value");
     },
     {[](const command_line& typed) { return !typed.check; }, "--expect cannot be used with --check"},
     "fail (status 1) unless the result of the words, or\nof each file, is VALUE"},
    {long_only, "find", "VALUE", nullptr,
     [](const std::string& value, command_line& typed) {
         // Read into a local optional first, so that a refused value adds nothing to the list:
         // --find 1 --find 2 leaves two values in the order typed, which is the order of the files
         // they belong to.
         std::optional<std::uint32_t> found;
         taken refused = number_into(found, value, "invalid value to find");
         if (found) {
             typed.find_values.push_back(*found);
         }
         return refused;
     },
     {searching_alone, "--find cannot be used with -c, -e, -t or --expect"},
     "print every configuration that gives VALUE for the\nwords or the one file (status 1 if none); given\n"
     "again, the next file's value: every one must fit"},
    {'h', "help", nullptr, nullptr,
     [](const std::string& /*value*/, command_line& typed) -> taken {
         // Only records what to answer; nothing is printed from a taker. --version and
         // --model=list write the same field, so it holds one answer at a time.
         typed.answer = parse_answer::help;
         return std::nullopt;
     },
     {}, "print this help and exit"},
    {'V', "version", nullptr, nullptr,
     [](const std::string& /*value*/, command_line& typed) -> taken {
         typed.answer = parse_answer::version;
         return std::nullopt;
     },
     {}, "print the version and exit"},
});

// The table, each option with a long name only given the code 256 and its
// place in the table.
constexpr auto numbered_options(std::array<option_entry, listed_options.size()> table)
{
    // A letter's code is at most 255, so codes from 256 cannot clash with one. --poly, at place 1,
    // gets 257 and --model, at place 2, gets 258. The codes move when an entry is inserted above,
    // so code elsewhere must not rely on their numbers.
    for (std::size_t at = 0; at < table.size(); ++at) {
        if (table.at(at).letter == long_only) {
            table.at(at).letter = static_cast<int>(256 + at);
        }
    }
    return table;
}

// Everything below uses this numbered copy. In listed_options the entries without a letter all
// carry the same long_only code, by which entry_of() could not tell them apart.
constexpr auto entries = numbered_options(listed_options);
constexpr std::size_t option_count = entries.size();

// The leading '-' keeps the operands in their place among the options,
// whatever POSIXLY_CORRECT says, so that options may follow operands.
constexpr auto short_options = [] {
    // Room for the leading '-', a letter and a colon for each option, and the closing null: 1 + 2
    // * option_count + 1. The rest of the array starts as nulls, so the string ends wherever the
    // last letter falls.
    std::array<char, 2 * option_count + 2> letters{'-'};
    std::size_t length = 1;
    for (const option_entry& entry : entries) {
        // Codes from 256 have no letter, and the cast to char would cut them down to an unrelated
        // one.
        if (entry.letter <= 255) {
            letters.at(length++) = static_cast<char>(entry.letter);
            // One colon makes the argument required: -w adds "w:" and -B only "B". An optional
            // argument would take two colons; --explain, the one entry that has such an argument,
            // has no letter, so the case does not arise. Giving it a letter would need a change
            // here.
            if (entry.argument != nullptr) {
                letters.at(length++) = ':';
            }
        }
    }
    return letters;
}();

constexpr auto long_options = [] {
    // One element more than there are options: getopt_long() finds the end of the table by an
    // element of zeros, which the initialiser leaves in the last place.
    std::array<option, option_count + 1> table{};
    std::size_t at = 0;
    for (const option_entry& entry : entries) {
        // The argument's text for the help also decides how it is parsed: null means none, a
        // leading '[' an optional one, anything else a required one. Changing the brackets in an
        // entry therefore changes the parsing. getopt_long() reads an optional long argument only
        // after '=': in "--explain html" the word html is an operand.
        const int argument = entry.argument == nullptr  ? no_argument
                             : entry.argument[0] == '[' ? optional_argument
                                                        : required_argument;
        // With a null flag pointer, getopt_long() returns the code itself, so --width and -w both
        // come back as 'w' and lead to the same entry.
        table.at(at++) = {entry.name, argument, nullptr, entry.letter};
    }
    return table;
}();

}  // namespace

// The span refers to a constant of static storage, so it stays valid for the whole run, as do the
// pointers that the functions below return.
std::span<const option_entry> option_table()
{
    return entries;
}

// Null for a code that is no option's: getopt_long() returns '?' for an option it does not know
// and, because of the leading '-', 1 for an operand. Callers must handle both before using the
// entry.
const option_entry* entry_of(int letter)
{
    const auto* const found =
        std::ranges::find_if(entries, [letter](const option_entry& entry) { return entry.letter == letter; });
    return found == entries.end() ? nullptr : found;
}

// The array can be passed as a C string because its last element is never written by the loop and
// stays null.
const char* short_option_letters()
{
    return short_options.data();
}

const option* long_option_table()
{
    return long_options.data();
}
