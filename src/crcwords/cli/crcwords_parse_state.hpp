#pragma once

// The parse under way, which the option table's entries take their values
// into.

#include "crcwords_options.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The parse under way, which each option's entry takes its value into.
// Where it stands: the options so far, the letters given, and how the
// parse ended if it did.
struct parse_state {
    options chosen;
    bool data_files = false;
    bool binary_files = false;
    bool image_files = false;
    std::optional<std::uint32_t> poly;
    // As typed, for the unit to be resolved from once every option is in.
    std::string poly_text;
    std::string state_text;
    bool force_residue = false;
    // The actions as typed, of which the parse lets one stand.
    bool check = false;
    bool quiet = false;
    bool status_only = false;
    std::vector<std::uint32_t> find_values;
    std::optional<explained_view> explain;
    bool verify = false;
    std::vector<int> letters;
    parse_result result;

    bool over() const { return result.answer != parse_answer::none || !result.refusal.empty(); }
    void fail(std::string message) { result.refusal = std::move(message); }
};
