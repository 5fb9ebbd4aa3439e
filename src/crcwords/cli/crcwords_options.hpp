#pragma once

// crcwords' options as resolved from the command line, which the modes
// read, and what the parse answers.

#include "crc.hpp"
#include "crc_catalogue.hpp"
#include "crc_unit.hpp"
#include "image_chain.hpp"
#include "number_notation.hpp"

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// --explain=division, the default, --explain=register, or --explain=html,
// the page that draws the register and steps it beside the division.
enum class explained_view : std::uint8_t { division, shift_register, html };

enum class input_mode : std::uint8_t { words, data_files, binary_files, images };

// Which parts of the configuration the command line itself sets, as
// opposed to a model or a default: those are the ones a check list's own
// configuration must agree with.
struct configuration_given {
    bool mode = false;
    bool model = false;
    bool width = false;
    bool poly = false;
    bool state = false;
    bool reversal = false;
    bool byte_order = false;
    bool pad = false;
    bool reverse_out = false;
    bool xor_out = false;
    bool fill = false;
    bool range = false;
    bool base = false;
    bool sections = false;
};

// What a run does with its operands, one of these alone, as the parse
// resolved it: compute their CRCs (and -e, -t, --store on the way), check
// them as lists, find the configuration that gives their values, or
// explain the division.
struct compute_action {};

struct check_action {
    bool quiet = false;        // only the failures are printed
    bool status_only = false;  // nothing is printed
};

// The values that a configuration should give, one for each sample: the
// words, or each file in turn.
struct find_action {
    std::vector<std::uint32_t> values;
    bool quiet = false;  // no progress on a terminal
};

// --explain's view of the division, and --verify's receiver's check.
struct explain_action {
    explained_view view = explained_view::division;
    bool verify = false;
};

using crcwords_action = std::variant<compute_action, check_action, find_action, explain_action>;

// Where --store writes: at an address, or at the range's end. A name of a
// symbol table may stand for the address, which `symbol` holds until the
// table resolves it.
struct store_place {
    bool at_range_end = false;
    std::uint64_t address = 0;
    std::string symbol;
};

// An address or a length as typed: a number, or the name of a symbol that
// a symbol table gives the value of, which `symbol` holds until then.
struct address_term {
    std::uint64_t value = 0;
    std::string symbol;
};

// --range as typed where a symbol's name stands for an end or the length,
// resolved into the range once a symbol table gives their values.
struct range_terms {
    std::string text;
    address_term start;
    address_term other;  // the end, or with `by_length` the length
    bool by_length = false;
};

// Whether the operands are read by address: images, or binary files
// placed at an address with a range to cover or a word to store.
constexpr bool reads_by_address(input_mode mode, bool with_range, bool with_store)
{
    return mode == input_mode::images || (mode == input_mode::binary_files && (with_range || with_store));
}

// The settings that the options take as the command line typed them: how
// the operands are read by address, what is stored, how the results are
// printed. The command line and the options both hold them, so that each is
// declared once and the parse copies them whole.
struct typed_settings {
    // Which bytes of an image, or of a binary file at `base`, the words are:
    // the addresses of `range` (all the image holds where none is given),
    // `fill` where nothing is held.
    std::uint8_t fill = 0xFF;
    std::optional<address_range> range;
    std::optional<range_terms> range_names;
    std::uint64_t base = 0;
    std::string base_symbol;
    // The ELF whose symbol table gives the names of the addresses, read
    // before the operands: none where each image's own table gives them.
    std::string symbols_file;
    // An ELF read by its allocated sections, as objcopy's output of it
    // holds them, not by its loadable segments.
    bool by_sections = false;
    // Where the printed register is written into a copy of the image, as one
    // 32-bit word, and that copy's name.
    std::optional<store_place> store;
    // Where the range's length in bytes is written, as one 32-bit word in the
    // unit's byte order, before the CRC is taken.
    std::optional<store_place> store_length;
    std::string output;
    // With --force, the value the range's CRC is made, by the word written
    // at `store` inside the range: as given, or for --force=residue the
    // unit's residue, once the parse has resolved the unit.
    std::optional<std::uint32_t> force;
    configuration_given given;
    char notation = 'x';
    bool value_only = false;
    bool with_options = false;  // file modes: the configuration's options first
    std::optional<std::uint32_t> expected;
    bool each = false;
    bool trace = false;
    unsigned jobs = 0;
    std::vector<std::string> operands;
};

// The options as the parse resolved them from the command line, which the
// modes read: the unit, how the operands are read and at which addresses,
// what is stored, how the results are printed, and the one action.
struct options : typed_settings {
    // The unit: its generator (whose width is the CRC's), reversals, byte
    // order, tail rule, initial state (unused for data files, which hold
    // their own) and output.
    crc_unit unit;
    const catalogue_model* model = nullptr;  // the model the unit comes from, if any
    input_mode mode = input_mode::words;
    crcwords_action action;

    unsigned width() const { return unit.generator.width; }
    bool by_address() const { return reads_by_address(mode, range || range_names, store || store_length); }
    // The state a chain of words or of a binary file starts from.
    std::uint32_t state() const { return unit.init; }
};

// What the command line asks for: a run with its options, an answer, or
// neither, for the reason in `refusal`: a usage error, or a word refused
// as `refused_word` says. The parse writes nothing itself.
enum class parse_answer : std::uint8_t { none, help, version, models };

struct parse_result {
    std::optional<options> chosen;
    parse_answer answer = parse_answer::none;
    std::string refusal;
    std::string refused_word;
};
