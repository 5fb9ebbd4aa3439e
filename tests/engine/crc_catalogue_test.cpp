/*
 * The table of CRC models is held against two independent sources: the rows of a data file, and a
 * plain shift register that works bit by bit. The first tests read the file into rows, turn a row
 * into a model and compare it with the table and with lookups by name. The later ones turn a model
 * into a crc_unit, write a message to a file and run it through the engine, whose register then
 * takes the leftover bytes. They compare the outcome with the model's check value, its residue or
 * the shift register.
 */
#include "crc_catalogue.hpp"
#include "crc_unit.hpp"
#include "file_fixture.hpp"
#include "platform.hpp"
#include "reference_crc.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <ostream>
#include <random>
#include <span>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

// GoogleTest finds this by argument-dependent lookup when a comparison of models fails, so it
// stands outside the unnamed namespace. The width is written before std::hex, and std::dec at the
// end keeps the stream's later numbers decimal.
void PrintTo(const catalogue_model& model, std::ostream* out)
{
    *out << model.name << " (" << model.aliases << ") width " << model.width << std::hex << " poly "
         << model.poly << " init " << model.init << " refin " << model.refin << " refout " << model.refout
         << " xorout " << model.xorout << " check " << model.check << " residue " << model.residue
         << " little-endian words " << model.little_endian_words << std::dec;
}

namespace {

using catalogue_row = std::vector<std::string>;

// The lines of data/crc-catalogue.tsv that are models, each cut at its tabs.
std::vector<catalogue_row> catalogue_rows()
{
    // The macro must expand to a string literal, since it is joined to the one after it at compile
    // time.
    const std::string path = CRCCALC_DATA_DIR "/crc-catalogue.tsv";
    // Binary mode keeps the bytes as they are, so the file needs bare LF line ends: a CR would
    // stay in the row's last field.
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        throw std::runtime_error("cannot read " + path);
    }
    std::vector<catalogue_row> rows;
    for (std::string line; std::getline(file, line);) {
        if (line.empty() || line.starts_with('#')) {
            continue;
        }
        catalogue_row& row = rows.emplace_back();
        std::istringstream fields(line);
        for (std::string field; std::getline(fields, field, '\t');) {
            row.push_back(field);
        }
        // A last field that is empty ends the line with its tab.
        if (line.ends_with('\t')) {
            // A row without aliases has nine tabs and yields nine fields from getline; this adds
            // the tenth, which model_in insists on.
            row.emplace_back();
        }
    }
    return rows;
}

// A field of decimal digits, or of hexadecimal ones after 0x.
std::uint32_t number_in(const std::string& field, int base)
{
    const std::string_view prefix = base == 16 ? "0x" : "";
    // The min keeps substr from throwing on a field shorter than the prefix; such a field is
    // refused below with its text.
    const std::string_view digits = std::string_view{field}.substr(std::min(prefix.size(), field.size()));
    std::uint32_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
    // The prefix was cut off unseen, so it is checked here: "1021" in base 16 would otherwise pass
    // as 0x21. from_chars stops at the first character that is no digit, so "0x1G" is caught by
    // its end, and a value past 32 bits by its error.
    if (!field.starts_with(prefix) || digits.empty() || error != std::errc{} ||
        end != digits.data() + digits.size()) {
        throw std::runtime_error("malformed number '" + field + "'");
    }
    return value;
}

bool truth_in(const std::string& field)
{
    // Only these two spellings pass; "True" or "1" throws instead of counting as false.
    if (field != "true" && field != "false") {
        throw std::runtime_error("malformed truth value '" + field + "'");
    }
    return field == "true";
}

// A row as the table holds it, its names viewed in the row.
catalogue_model model_in(const catalogue_row& row)
{
    // front() has a field to show, because catalogue_rows skips empty lines and another line
    // yields at least one.
    if (row.size() != 10) {
        throw std::runtime_error("a row of " + std::to_string(row.size()) + " fields: " + row.front());
    }
    // The last field of the row comes second here. The file has no column for little-endian words,
    // so a table entry that sets them cannot equal a row.
    return {.name = row[0],
            .aliases = row[9],
            .width = number_in(row[1], 10),
            .poly = number_in(row[2], 16),
            .init = number_in(row[3], 16),
            .refin = truth_in(row[4]),
            .refout = truth_in(row[5]),
            .xorout = number_in(row[6], 16),
            .check = number_in(row[7], 16),
            .residue = number_in(row[8], 16),
            .little_endian_words = false};
}

// Bit k moves to bit bits - 1 - k, and bits above the width are dropped: 0xD over 4 bits, 1101,
// becomes 1011, or 0xB. The width may be at most 32, or the shift would be undefined.
std::uint32_t reflected(std::uint32_t value, unsigned bits)
{
    std::uint32_t result = 0;
    for (unsigned k = 0; k < bits; ++k) {
        result |= ((value >> k) & 1U) << (bits - 1 - k);
    }
    return result;
}

// The model's CRC of `bytes` as a plain shift register: each byte's bits
// enter at the top, bit 0 first where the input is reflected and bit 7
// first where not; the register reversed where the output is, then XORed.
std::uint32_t shift_register_crc(const catalogue_model& model, const std::string& bytes)
{
    std::vector<std::uint8_t> entered;
    for (const char c : bytes) {
        const auto byte = static_cast<std::uint8_t>(c);
        // reference_crc is fed bytes whose lowest bit enters first, so the other order needs a
        // reversal beforehand: 0x31 goes in as 0x31 where the input is reflected and as 0x8C where
        // not.
        entered.push_back(model.refin ? byte : static_cast<std::uint8_t>(reflected(byte, 8)));
    }
    const std::uint32_t register_state = reference_crc(model.width, model.poly, model.init, entered);
    return (model.refout ? reflected(register_state, model.width) : register_state) ^ model.xorout;
}

TEST(Catalogue, TheTableIsThePublishedCatalogueInItsOrderThenTheToolsOwn)
{
    const std::vector<catalogue_row> rows = catalogue_rows();
    const std::span<const catalogue_model> table = crc_catalogue();
    // Stops on a table that is too short, which the indexing and the subspan below would overrun.
    ASSERT_GE(table.size(), rows.size());
    for (std::size_t k = 0; k < rows.size(); ++k) {
        EXPECT_EQ(table[k], model_in(rows[k])) << "line " << k + 1 << " of the catalogue's models";
    }
    for (const catalogue_model& own : table.subspan(rows.size())) {
        EXPECT_TRUE(own.little_endian_words) << own.name << " is in the table, not in the catalogue";
    }
    // --model=list shows the table in its order.
    EXPECT_TRUE(std::ranges::is_sorted(table, {}, &catalogue_model::width));
}

TEST(Catalogue, EveryNameAndAliasFindsItsModelInAnyLetterCase)
{
    for (const catalogue_row& row : catalogue_rows()) {
        const catalogue_model model = model_in(row);
        std::vector<std::string> names{row[0]};
        std::istringstream aliases(row[9]);
        for (std::string alias; aliases >> alias;) {
            names.push_back(alias);
        }
        for (const std::string& name : names) {
            std::string lower = name;
            // Letters are lowered by hand for ASCII alone, so the locale plays no part and a
            // negative char does no harm, as it could with std::tolower.
            std::ranges::transform(lower, lower.begin(), [](char c) {
                return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
            });
            for (const std::string& spelling : {name, lower}) {
                const catalogue_model* const found = catalogue_model_named(spelling);
                ASSERT_NE(found, nullptr) << spelling;
                EXPECT_EQ(*found, model) << spelling;
            }
        }
    }
    // A lookup has to match one whole name: the start of a name, a name with a space after it and
    // two names in a row all find nothing.
    for (const std::string_view unknown :
         {"", "CRC-99", "CRC-32/ISO", "CRC-32/ISO-HDLC ", "CRC-4/ITU CRC-32"}) {
        EXPECT_EQ(catalogue_model_named(unknown), nullptr) << '"' << unknown << '"';
    }
}

// Bytes as crcwords takes a binary file of them under a model's unit.
class CatalogueUnits : public FileFixture {
protected:
    // The register after `bytes`: the whole words through the engine, the
    // last 1 to 3 bytes one by one.
    std::uint32_t register_after(const crc_unit& unit, const std::string& bytes)
    {
        const input_file file{file_with(bytes)};
        const file_run run = crc_of_binary_file({unit.generator, unit.big_endian, unit.reversal},
                                                file.descriptor(), unit.init);
        // A partial word is an expected outcome here: "123456789" is two words and 1 byte, and
        // run.crc still holds the register after the two words.
        EXPECT_EQ(run.error, bytes.size() % 4 == 0 ? file_error::none : file_error::partial_word);
        EXPECT_EQ(run.leftover_bytes, bytes.size() % 4);
        // The expectations above do not stop the test, so the min keeps first() within the tail
        // even when the count is wrong.
        const std::size_t leftover = std::min<std::size_t>(run.leftover_bytes, run.tail.size());
        return unit.after_tail(run.crc, std::span<const std::uint8_t>(run.tail).first(leftover));
    }
};

TEST_F(CatalogueUnits, EveryModelGivesItsCheckValue)
{
    for (const catalogue_model& model : crc_catalogue()) {
        const crc_unit unit = unit_of(model);
        EXPECT_EQ(unit.printed(register_after(unit, "123456789")), model.check) << model.name;
    }
}

TEST_F(CatalogueUnits, EveryModelLeavesItsResidueAfterAMessageAndItsCheckValue)
{
    for (const catalogue_model& model : crc_catalogue()) {
        const crc_unit unit = unit_of(model);
        // The CRC goes out as the register's bits, the top one first: the
        // printed value's lowest bit first where the output is reversed.
        const std::uint32_t sent = model.refout ? reflected(model.check, model.width) : model.check;
        // The check value enters after the raw register, not after the printed value, and only as
        // many bits of it as the model is wide.
        const std::uint32_t after =
            shift_in_bits(unit.generator, register_after(unit, "123456789"), sent, model.width);
        // The residue is the register in the output's bit order but without the final XOR, so
        // printed() would not do here.
        EXPECT_EQ(model.refout ? reflected(after, model.width) : after, model.residue) << model.name;
    }
}

TEST_F(CatalogueUnits, ModelsOfEveryKindEqualAShiftRegisterOverEveryShortLength)
{
    // A fixed seed gives the same bytes on each run, so a failure can be repeated.
    std::mt19937 random{3};
    for (const std::string_view name :
         {"CRC-3/GSM", "CRC-5/USB", "CRC-8/AUTOSAR", "CRC-12/UMTS", "CRC-16/IBM-SDLC", "CRC-24/BLE",
          "CRC-31/PHILIPS", "CRC-32/AUTOSAR"}) {
        const catalogue_model* const model = catalogue_model_named(name);
        ASSERT_NE(model, nullptr) << name;
        const crc_unit unit = unit_of(*model);
        // Lengths 0 to 9 cover no word, one and two, with 0 to 3 bytes left over after none and
        // after one; length 0 leaves the initial register alone.
        for (std::size_t length = 0; length <= 9; ++length) {
            for (int sample = 0; sample < 4; ++sample) {
                std::string bytes(length, '\0');
                // The generator is captured by reference: a copy would start from the same state
                // for each sample and repeat its bytes.
                std::ranges::generate(bytes, [&random] { return static_cast<char>(random()); });
                ASSERT_EQ(unit.printed(register_after(unit, bytes)), shift_register_crc(*model, bytes))
                    << name << ", " << length << " bytes";
            }
        }
    }
}

}  // namespace
