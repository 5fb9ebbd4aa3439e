#pragma once

#include <cstdint>
#include <span>
#include <string_view>

// Named CRC models: the published catalogue of parametrised CRC algorithms,
// of the widths 3 to 32, and the tool's own. Each computes over bytes with a
// register of `width` bits started at `init`, reflected input (`refin`: each
// byte least significant bit first) or not, the register reversed at the end
// (`refout`) or not, XORed with `xorout`; `check` is its CRC of the nine
// bytes "123456789", `residue` the register after a message followed by its
// CRC (sent least significant bit first where the output is reversed),
// before the XOR and reversed where the output is. A file is taken as its
// bytes in order: its words least significant byte first where the input is
// reflected, most significant first where not, unless `little_endian_words`
// takes every file's words least significant byte first, as a little-endian
// processor writes them.
struct catalogue_model {
    std::string_view name;
    std::string_view aliases;  // separated by blanks
    unsigned width;
    std::uint32_t poly;
    std::uint32_t init;
    bool refin;
    bool refout;
    std::uint32_t xorout;
    std::uint32_t check;
    std::uint32_t residue;
    bool little_endian_words;

    // Whether a binary file's words are most significant byte first.
    constexpr bool big_endian_files() const { return !refin && !little_endian_words; }

    constexpr bool operator==(const catalogue_model&) const = default;
};

std::span<const catalogue_model> crc_catalogue();

// The model of `name` or of one of its aliases, letter case aside; none if
// there is no such model.
const catalogue_model* catalogue_model_named(std::string_view name);
