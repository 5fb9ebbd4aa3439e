#include "crc_catalogue.hpp"

#include <algorithm>
#include <array>

namespace {

// The models of data/crc-catalogue.tsv in its order, by width, as
// --model=list shows them, then the tool's own; a unit test holds the two
// equal.
constexpr std::array<catalogue_model, 102> models{{
    {"CRC-3/GSM", "", 3, 0x3, 0x0, false, false, 0x7, 0x4, 0x2, false},
    {"CRC-3/ROHC", "", 3, 0x3, 0x7, true, true, 0x0, 0x6, 0x0, false},
    {"CRC-4/G-704", "CRC-4/ITU", 4, 0x3, 0x0, true, true, 0x0, 0x7, 0x0, false},
    {"CRC-4/INTERLAKEN", "", 4, 0x3, 0xF, false, false, 0xF, 0xB, 0x2, false},
    {"CRC-5/EPC-C1G2", "CRC-5/EPC", 5, 0x09, 0x09, false, false, 0x00, 0x00, 0x00, false},
    {"CRC-5/G-704", "CRC-5/ITU", 5, 0x15, 0x00, true, true, 0x00, 0x07, 0x00, false},
    {"CRC-5/USB", "", 5, 0x05, 0x1F, true, true, 0x1F, 0x19, 0x06, false},
    {"CRC-6/CDMA2000-A", "", 6, 0x27, 0x3F, false, false, 0x00, 0x0D, 0x00, false},
    {"CRC-6/CDMA2000-B", "", 6, 0x07, 0x3F, false, false, 0x00, 0x3B, 0x00, false},
    {"CRC-6/DARC", "", 6, 0x19, 0x00, true, true, 0x00, 0x26, 0x00, false},
    {"CRC-6/G-704", "CRC-6/ITU", 6, 0x03, 0x00, true, true, 0x00, 0x06, 0x00, false},
    {"CRC-6/GSM", "", 6, 0x2F, 0x00, false, false, 0x3F, 0x13, 0x3A, false},
    {"CRC-7/MMC", "CRC-7", 7, 0x09, 0x00, false, false, 0x00, 0x75, 0x00, false},
    {"CRC-7/ROHC", "", 7, 0x4F, 0x7F, true, true, 0x00, 0x53, 0x00, false},
    {"CRC-7/UMTS", "", 7, 0x45, 0x00, false, false, 0x00, 0x61, 0x00, false},
    {"CRC-8/AUTOSAR", "", 8, 0x2F, 0xFF, false, false, 0xFF, 0xDF, 0x42, false},
    {"CRC-8/BLUETOOTH", "", 8, 0xA7, 0x00, true, true, 0x00, 0x26, 0x00, false},
    {"CRC-8/CDMA2000", "", 8, 0x9B, 0xFF, false, false, 0x00, 0xDA, 0x00, false},
    {"CRC-8/DARC", "", 8, 0x39, 0x00, true, true, 0x00, 0x15, 0x00, false},
    {"CRC-8/DVB-S2", "", 8, 0xD5, 0x00, false, false, 0x00, 0xBC, 0x00, false},
    {"CRC-8/GSM-A", "", 8, 0x1D, 0x00, false, false, 0x00, 0x37, 0x00, false},
    {"CRC-8/GSM-B", "", 8, 0x49, 0x00, false, false, 0xFF, 0x94, 0x53, false},
    {"CRC-8/I-432-1", "CRC-8/ITU", 8, 0x07, 0x00, false, false, 0x55, 0xA1, 0xAC, false},
    {"CRC-8/I-CODE", "", 8, 0x1D, 0xFD, false, false, 0x00, 0x7E, 0x00, false},
    {"CRC-8/LTE", "", 8, 0x9B, 0x00, false, false, 0x00, 0xEA, 0x00, false},
    {"CRC-8/MAXIM-DOW", "CRC-8/MAXIM DOW-CRC", 8, 0x31, 0x00, true, true, 0x00, 0xA1, 0x00, false},
    {"CRC-8/MIFARE-MAD", "", 8, 0x1D, 0xC7, false, false, 0x00, 0x99, 0x00, false},
    {"CRC-8/NRSC-5", "", 8, 0x31, 0xFF, false, false, 0x00, 0xF7, 0x00, false},
    {"CRC-8/OPENSAFETY", "", 8, 0x2F, 0x00, false, false, 0x00, 0x3E, 0x00, false},
    {"CRC-8/ROHC", "", 8, 0x07, 0xFF, true, true, 0x00, 0xD0, 0x00, false},
    {"CRC-8/SAE-J1850", "", 8, 0x1D, 0xFF, false, false, 0xFF, 0x4B, 0xC4, false},
    {"CRC-8/SMBUS", "CRC-8", 8, 0x07, 0x00, false, false, 0x00, 0xF4, 0x00, false},
    {"CRC-8/TECH-3250", "CRC-8/AES CRC-8/EBU", 8, 0x1D, 0xFF, true, true, 0x00, 0x97, 0x00, false},
    {"CRC-8/WCDMA", "", 8, 0x9B, 0x00, true, true, 0x00, 0x25, 0x00, false},
    {"CRC-10/ATM", "CRC-10 CRC-10/I-610", 10, 0x233, 0x000, false, false, 0x000, 0x199, 0x000, false},
    {"CRC-10/CDMA2000", "", 10, 0x3D9, 0x3FF, false, false, 0x000, 0x233, 0x000, false},
    {"CRC-10/GSM", "", 10, 0x175, 0x000, false, false, 0x3FF, 0x12A, 0x0C6, false},
    {"CRC-11/FLEXRAY", "CRC-11", 11, 0x385, 0x01A, false, false, 0x000, 0x5A3, 0x000, false},
    {"CRC-11/UMTS", "", 11, 0x307, 0x000, false, false, 0x000, 0x061, 0x000, false},
    {"CRC-12/CDMA2000", "", 12, 0xF13, 0xFFF, false, false, 0x000, 0xD4D, 0x000, false},
    {"CRC-12/DECT", "CRC-12-X", 12, 0x80F, 0x000, false, false, 0x000, 0xF5B, 0x000, false},
    {"CRC-12/GSM", "", 12, 0xD31, 0x000, false, false, 0xFFF, 0xB34, 0x178, false},
    {"CRC-12/UMTS", "CRC-12/3GPP", 12, 0x80F, 0x000, false, true, 0x000, 0xDAF, 0x000, false},
    {"CRC-13/BBC", "", 13, 0x1CF5, 0x0000, false, false, 0x0000, 0x04FA, 0x0000, false},
    {"CRC-14/DARC", "", 14, 0x0805, 0x0000, true, true, 0x0000, 0x082D, 0x0000, false},
    {"CRC-14/GSM", "", 14, 0x202D, 0x0000, false, false, 0x3FFF, 0x30AE, 0x031E, false},
    {"CRC-15/CAN", "CRC-15", 15, 0x4599, 0x0000, false, false, 0x0000, 0x059E, 0x0000, false},
    {"CRC-15/MPT1327", "", 15, 0x6815, 0x0000, false, false, 0x0001, 0x2566, 0x6815, false},
    {"CRC-16/ARC", "ARC CRC-16/LHA CRC-IBM", 16, 0x8005, 0x0000, true, true, 0x0000, 0xBB3D, 0x0000, false},
    {"CRC-16/CDMA2000", "", 16, 0xC867, 0xFFFF, false, false, 0x0000, 0x4C06, 0x0000, false},
    {"CRC-16/CMS", "", 16, 0x8005, 0xFFFF, false, false, 0x0000, 0xAEE7, 0x0000, false},
    {"CRC-16/DDS-110", "", 16, 0x8005, 0x800D, false, false, 0x0000, 0x9ECF, 0x0000, false},
    {"CRC-16/DECT-R", "R-CRC-16", 16, 0x0589, 0x0000, false, false, 0x0001, 0x007E, 0x0589, false},
    {"CRC-16/DECT-X", "X-CRC-16", 16, 0x0589, 0x0000, false, false, 0x0000, 0x007F, 0x0000, false},
    {"CRC-16/DNP", "", 16, 0x3D65, 0x0000, true, true, 0xFFFF, 0xEA82, 0x66C5, false},
    {"CRC-16/EN-13757", "", 16, 0x3D65, 0x0000, false, false, 0xFFFF, 0xC2B7, 0xA366, false},
    {"CRC-16/GENIBUS", "CRC-16/DARC CRC-16/EPC CRC-16/EPC-C1G2 CRC-16/I-CODE", 16, 0x1021, 0xFFFF, false,
     false, 0xFFFF, 0xD64E, 0x1D0F, false},
    {"CRC-16/GSM", "", 16, 0x1021, 0x0000, false, false, 0xFFFF, 0xCE3C, 0x1D0F, false},
    {"CRC-16/IBM-3740", "CRC-16/AUTOSAR CRC-16/CCITT-FALSE", 16, 0x1021, 0xFFFF, false, false, 0x0000, 0x29B1,
     0x0000, false},
    {"CRC-16/IBM-SDLC", "CRC-16/ISO-HDLC CRC-16/ISO-IEC-14443-3-B CRC-16/X-25 CRC-B X-25", 16, 0x1021, 0xFFFF,
     true, true, 0xFFFF, 0x906E, 0xF0B8, false},
    {"CRC-16/ISO-IEC-14443-3-A", "CRC-A", 16, 0x1021, 0xC6C6, true, true, 0x0000, 0xBF05, 0x0000, false},
    {"CRC-16/KERMIT", "CRC-16/CCITT CRC-16/CCITT-TRUE CRC-16/V-41-LSB CRC-CCITT KERMIT", 16, 0x1021, 0x0000,
     true, true, 0x0000, 0x2189, 0x0000, false},
    {"CRC-16/LJ1200", "", 16, 0x6F63, 0x0000, false, false, 0x0000, 0xBDF4, 0x0000, false},
    {"CRC-16/MAXIM-DOW", "CRC-16/MAXIM", 16, 0x8005, 0x0000, true, true, 0xFFFF, 0x44C2, 0xB001, false},
    {"CRC-16/MCRF4XX", "", 16, 0x1021, 0xFFFF, true, true, 0x0000, 0x6F91, 0x0000, false},
    {"CRC-16/MODBUS", "MODBUS", 16, 0x8005, 0xFFFF, true, true, 0x0000, 0x4B37, 0x0000, false},
    {"CRC-16/NRSC-5", "", 16, 0x080B, 0xFFFF, true, true, 0x0000, 0xA066, 0x0000, false},
    {"CRC-16/OPENSAFETY-A", "", 16, 0x5935, 0x0000, false, false, 0x0000, 0x5D38, 0x0000, false},
    {"CRC-16/OPENSAFETY-B", "", 16, 0x755B, 0x0000, false, false, 0x0000, 0x20FE, 0x0000, false},
    {"CRC-16/PROFIBUS", "CRC-16/IEC-61158-2", 16, 0x1DCF, 0xFFFF, false, false, 0xFFFF, 0xA819, 0xE394,
     false},
    {"CRC-16/RIELLO", "", 16, 0x1021, 0xB2AA, true, true, 0x0000, 0x63D0, 0x0000, false},
    {"CRC-16/SPI-FUJITSU", "CRC-16/AUG-CCITT", 16, 0x1021, 0x1D0F, false, false, 0x0000, 0xE5CC, 0x0000,
     false},
    {"CRC-16/T10-DIF", "", 16, 0x8BB7, 0x0000, false, false, 0x0000, 0xD0DB, 0x0000, false},
    {"CRC-16/TELEDISK", "", 16, 0xA097, 0x0000, false, false, 0x0000, 0x0FB3, 0x0000, false},
    {"CRC-16/TMS37157", "", 16, 0x1021, 0x89EC, true, true, 0x0000, 0x26B1, 0x0000, false},
    {"CRC-16/UMTS", "CRC-16/BUYPASS CRC-16/VERIFONE", 16, 0x8005, 0x0000, false, false, 0x0000, 0xFEE8,
     0x0000, false},
    {"CRC-16/USB", "", 16, 0x8005, 0xFFFF, true, true, 0xFFFF, 0xB4C8, 0xB001, false},
    {"CRC-16/XMODEM", "CRC-16/ACORN CRC-16/LTE CRC-16/V-41-MSB XMODEM ZMODEM", 16, 0x1021, 0x0000, false,
     false, 0x0000, 0x31C3, 0x0000, false},
    {"CRC-17/CAN-FD", "", 17, 0x1685B, 0x00000, false, false, 0x00000, 0x04F03, 0x00000, false},
    {"CRC-21/CAN-FD", "", 21, 0x102899, 0x000000, false, false, 0x000000, 0x0ED841, 0x000000, false},
    {"CRC-24/BLE", "", 24, 0x00065B, 0x555555, true, true, 0x000000, 0xC25A56, 0x000000, false},
    {"CRC-24/FLEXRAY-A", "", 24, 0x5D6DCB, 0xFEDCBA, false, false, 0x000000, 0x7979BD, 0x000000, false},
    {"CRC-24/FLEXRAY-B", "", 24, 0x5D6DCB, 0xABCDEF, false, false, 0x000000, 0x1F23B8, 0x000000, false},
    {"CRC-24/INTERLAKEN", "", 24, 0x328B63, 0xFFFFFF, false, false, 0xFFFFFF, 0xB4F3E6, 0x144E63, false},
    {"CRC-24/LTE-A", "", 24, 0x864CFB, 0x000000, false, false, 0x000000, 0xCDE703, 0x000000, false},
    {"CRC-24/LTE-B", "", 24, 0x800063, 0x000000, false, false, 0x000000, 0x23EF52, 0x000000, false},
    {"CRC-24/OPENPGP", "CRC-24", 24, 0x864CFB, 0xB704CE, false, false, 0x000000, 0x21CF02, 0x000000, false},
    {"CRC-24/OS-9", "", 24, 0x800063, 0xFFFFFF, false, false, 0xFFFFFF, 0x200FA5, 0x800FE3, false},
    {"CRC-30/CDMA", "", 30, 0x2030B9C7, 0x3FFFFFFF, false, false, 0x3FFFFFFF, 0x04C34ABF, 0x34EFA55A, false},
    {"CRC-31/PHILIPS", "", 31, 0x04C11DB7, 0x7FFFFFFF, false, false, 0x7FFFFFFF, 0x0CE9E46C, 0x4EAF26F1,
     false},
    {"CRC-32/AIXM", "CRC-32Q", 32, 0x814141AB, 0x00000000, false, false, 0x00000000, 0x3010BF7F, 0x00000000,
     false},
    {"CRC-32/AUTOSAR", "", 32, 0xF4ACFB13, 0xFFFFFFFF, true, true, 0xFFFFFFFF, 0x1697D06A, 0x904CDDBF, false},
    {"CRC-32/BASE91-D", "CRC-32D", 32, 0xA833982B, 0xFFFFFFFF, true, true, 0xFFFFFFFF, 0x87315576, 0x45270551,
     false},
    {"CRC-32/BZIP2", "CRC-32/AAL5 CRC-32/DECT-B B-CRC-32", 32, 0x04C11DB7, 0xFFFFFFFF, false, false,
     0xFFFFFFFF, 0xFC891918, 0xC704DD7B, false},
    {"CRC-32/CD-ROM-EDC", "", 32, 0x8001801B, 0x00000000, true, true, 0x00000000, 0x6EC2EDC4, 0x00000000,
     false},
    {"CRC-32/CKSUM", "CKSUM CRC-32/POSIX", 32, 0x04C11DB7, 0x00000000, false, false, 0xFFFFFFFF, 0x765E7680,
     0xC704DD7B, false},
    {"CRC-32/ISCSI", "CRC-32/BASE91-C CRC-32/CASTAGNOLI CRC-32/INTERLAKEN CRC-32C", 32, 0x1EDC6F41,
     0xFFFFFFFF, true, true, 0xFFFFFFFF, 0xE3069283, 0xB798B438, false},
    {"CRC-32/ISO-HDLC", "CRC-32 CRC-32/ADCCP CRC-32/V-42 CRC-32/XZ PKZIP", 32, 0x04C11DB7, 0xFFFFFFFF, true,
     true, 0xFFFFFFFF, 0xCBF43926, 0xDEBB20E3, false},
    {"CRC-32/JAMCRC", "JAMCRC", 32, 0x04C11DB7, 0xFFFFFFFF, true, true, 0x00000000, 0x340BC6D9, 0x00000000,
     false},
    {"CRC-32/MPEG-2", "", 32, 0x04C11DB7, 0xFFFFFFFF, false, false, 0x00000000, 0x0376E6E7, 0x00000000,
     false},
    {"CRC-32/XFER", "XFER", 32, 0x000000AF, 0x00000000, false, false, 0x00000000, 0xBD0BE338, 0x00000000,
     false},
    // The tool's own: the usual word-fed unit after its reset, fed 32-bit words
    // as numbers, bit 31 first, a file's words least significant byte first.
    {"WORD/MPEG-2", "CRC-32/WORD", 32, 0x04C11DB7, 0xFFFFFFFF, false, false, 0, 0xBF99399C, 0, true},
}};

bool same_name(std::string_view a, std::string_view b)
{
    const auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
    return std::ranges::equal(a, b, [&](char x, char y) { return upper(x) == upper(y); });
}

bool is_named(const catalogue_model& model, std::string_view name)
{
    if (same_name(model.name, name)) {
        return true;
    }
    std::string_view aliases = model.aliases;
    while (!aliases.empty()) {
        const std::size_t blank = aliases.find(' ');
        if (same_name(aliases.substr(0, blank), name)) {
            return true;
        }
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
    return found == models.end() ? nullptr : found;
}
