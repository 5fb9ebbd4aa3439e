#pragma once

#include <cstdint>
#include <span>
#include <string_view>

// Named CRC models of the published catalogue of parametrised CRC
// algorithms, of the widths 8, 16 and 32: each computes over bytes with a
// register of `width` bits started at `init`, reflected input (`refin`: each
// byte least significant bit first) or not, the register reversed at the end
// (`refout`) or not, XORed with `xorout`; `check` is its CRC of the nine
// bytes "123456789".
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
};

std::span<const catalogue_model> crc_catalogue();

// The model of `name` or of one of its aliases, letter case aside; none if
// there is no such model.
const catalogue_model* catalogue_model_named(std::string_view name);
