/*
 * Holds a fixed table of CRC models and looks them up by name or alias. A lookup walks the rows in
 * order and tests the name before the aliases, so the first matching row wins. Results point into
 * the table itself, which lasts as long as the program.
 */
#include "crc_catalogue.hpp"

#include <algorithm>
#include <array>

namespace {

// The count must equal the rows: a spare element would be zeroed, and its empty name would match
// an empty query.
constexpr std::array<catalogue_model, 15> models{{
    {"CRC-32/ISO-HDLC", "CRC-32 CRC-32/ADCCP CRC-32/V-42 CRC-32/XZ PKZIP", 32, 0x04C11DB7, 0xFFFFFFFF, true,
     true, 0xFFFFFFFF, 0xCBF43926, false},
    {"CRC-32/BZIP2", "CRC-32/AAL5 CRC-32/DECT-B B-CRC-32", 32, 0x04C11DB7, 0xFFFFFFFF, false, false,
     0xFFFFFFFF, 0xFC891918, false},
    {"CRC-32/MPEG-2", "", 32, 0x04C11DB7, 0xFFFFFFFF, false, false, 0, 0x0376E6E7, false},
    {"CRC-32/JAMCRC", "JAMCRC", 32, 0x04C11DB7, 0xFFFFFFFF, true, true, 0, 0x340BC6D9, false},
    {"CRC-32/CKSUM", "CKSUM CRC-32/POSIX", 32, 0x04C11DB7, 0, false, false, 0xFFFFFFFF, 0x765E7680, false},
    {"CRC-32/ISCSI", "CRC-32/BASE91-C CRC-32/CASTAGNOLI CRC-32/INTERLAKEN CRC-32C CRC-32/NVME", 32,
     0x1EDC6F41, 0xFFFFFFFF, true, true, 0xFFFFFFFF, 0xE3069283, false},
    {"CRC-16/XMODEM", "CRC-16/ACORN CRC-16/LTE CRC-16/V-41-MSB XMODEM ZMODEM", 16, 0x1021, 0, false, false, 0,
     0x31C3, false},
    {"CRC-16/KERMIT", "CRC-16/BLUETOOTH CRC-16/CCITT CRC-16/CCITT-TRUE CRC-16/V-41-LSB CRC-CCITT KERMIT", 16,
     0x1021, 0, true, true, 0, 0x2189, false},
    {"CRC-16/IBM-3740", "CRC-16/AUTOSAR CRC-16/CCITT-FALSE", 16, 0x1021, 0xFFFF, false, false, 0, 0x29B1, false},
    {"CRC-16/ARC", "ARC CRC-16 CRC-16/LHA CRC-IBM", 16, 0x8005, 0, true, true, 0, 0xBB3D, false},
    {"CRC-16/MODBUS", "MODBUS", 16, 0x8005, 0xFFFF, true, true, 0, 0x4B37, false},
    {"CRC-8/SMBUS", "CRC-8", 8, 0x07, 0, false, false, 0, 0xF4, false},
    {"CRC-8/SAE-J1850", "", 8, 0x1D, 0xFF, false, false, 0xFF, 0x4B, false},
    {"CRC-8/MAXIM-DOW", "CRC-8/MAXIM DOW-CRC", 8, 0x31, 0, true, true, 0, 0xA1, false},
    // The tool's own: the usual word-fed unit after its reset, fed 32-bit words
    // as numbers, bit 31 first, a file's words least significant byte first.
    {"WORD/MPEG-2", "CRC-32/WORD", 32, 0x04C11DB7, 0xFFFFFFFF, false, false, 0, 0xBF99399C, true},
}};

bool same_name(std::string_view a, std::string_view b)
{
    // Folds only a to z, whatever the locale; digits, '-' and '/' must match exactly.
    const auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
    // Lengths must agree too, so "crc-32" does not match "CRC-32C".
    return std::ranges::equal(a, b, [&](char x, char y) { return upper(x) == upper(y); });
}

bool is_named(const catalogue_model& model, std::string_view name)
{
    if (same_name(model.name, name)) {
        return true;
    }
    std::string_view aliases = model.aliases;
    while (!aliases.empty()) {
        // For "CKSUM CRC-32/POSIX" blank is 5 and "CKSUM" is compared; next time it is npos, and
        // substr takes all that is left.
        const std::size_t blank = aliases.find(' ');
        if (same_name(aliases.substr(0, blank), name)) {
            return true;
        }
        // The npos case needs its own branch: npos + 1 wraps to 0, which would keep the last alias
        // and loop forever.
        aliases = blank == std::string_view::npos ? std::string_view{} : aliases.substr(blank + 1);
    }
    return false;
}

}  // namespace

std::span<const catalogue_model> crc_catalogue()
{
    return models;
}

const catalogue_model* catalogue_model_named(std::string_view name)
{
    const auto* const found =
        std::ranges::find_if(models, [name](const catalogue_model& model) { return is_named(model, name); });
    // The caller must test for null before use, and does not own the model.
    return found == models.end() ? nullptr : found;
}
