#pragma once

// crcwords --find: every configuration that gives a value over the words or
// one file, found from one reading of them. The chain of each generator,
// reversal and byte order is computed once from state 0; the states, output
// reversals and final XORs are joined to it by the chain's linearity.

#include "crcwords_options.hpp"
#include "crcwords_reporter.hpp"

#include <optional>
#include <string>
#include <vector>

// A configuration that gives the value: its options (those of a model and
// what differs from it where only a model's rule for a file's last bytes
// gives it), and the catalogue model that is exactly this configuration,
// if one is; and what the options cannot say of it, where they cannot.
struct search_match {
    options configuration;
    const catalogue_model* model = nullptr;
    std::string note;
};

// Every configuration that gives `chosen.find`, narrowed to the parts of the
// configuration that `chosen` gives; none when the words or the file fail,
// with the exit status in `status`.
std::optional<std::vector<search_match>> search_configurations(const options& chosen, reporter& io,
                                                                int& status);
