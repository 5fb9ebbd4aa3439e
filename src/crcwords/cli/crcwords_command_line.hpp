#pragma once

// The command line as typed, which the option table's entries take their
// values into and their rules read: nothing in it is resolved.

#include "crcwords_options.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Each option's value as it was typed, checked on its own but not against
// the others, the last one standing where an option is given twice. The
// parse resolves it into the options the modes read once every option is in.
struct command_line : typed_settings {
    // The unit's parts that the options set, over the default unit: the
    // width (as the generator's), reversal, byte order, pad, reverse-out and
    // final XOR; the model, the generator and the state are resolved later.
    crc_unit unit;
    const catalogue_model* model = nullptr;
    std::optional<std::uint32_t> poly;
    std::string poly_text;
    std::string state_text;
    // -f, -B and -I, of which the parse lets one stand.
    bool data_files = false;
    bool binary_files = false;
    bool image_files = false;
    // --force=residue, whose value the unit gives.
    bool force_residue = false;
    // The actions, of which the parse lets one stand.
    bool check = false;
    bool quiet = false;
    bool status_only = false;
    std::vector<std::uint32_t> find_values;
    std::optional<explained_view> explain;
    bool verify = false;
    // --help, --version or --model=list, which end the parse.
    parse_answer answer = parse_answer::none;

    // How the operands are read, as the letters say: a check list names
    // files, binary ones unless -f or -I says otherwise.
    input_mode mode() const
    {
        return data_files              ? input_mode::data_files
               : image_files           ? input_mode::images
               : binary_files || check ? input_mode::binary_files
                                       : input_mode::words;
    }
    bool by_address() const { return reads_by_address(mode(), range || range_names, store || store_length); }
};
