#include "crc_force.hpp"

#include "image_chain.hpp"
#include "image_writers.hpp"
#include "reference_crc.hpp"
#include "unit_configurations.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <string>
#include <vector>

namespace {

// A unit of `generator` and `mode`, its state, output reversal and final
// XOR random.
crc_unit random_unit(const crc_generator& generator, const reversal_case& mode, std::mt19937& random)
{
    crc_unit unit;
    unit.generator = generator;
    unit.reversal = mode.reversal;
    unit.init = static_cast<std::uint32_t>(random()) & generator.mask();
    unit.reverse_out = random() % 2 == 0;
    unit.xor_out = random() % 3 == 0 ? 0 : static_cast<std::uint32_t>(random()) & generator.mask();
    return unit;
}

// The register as printed, bit by bit: reversed over the width where the
// unit says so, then XORed.
std::uint32_t printed_by_hand(const crc_unit& unit, std::uint32_t register_state)
{
    const unsigned width = unit.generator.width;
    std::uint32_t printed = register_state;
    if (unit.reverse_out) {
        printed = 0;
        for (unsigned bit = 0; bit < width; ++bit) {
            printed |= ((register_state >> bit) & 1U) << (width - 1 - bit);
        }
    }
    return printed ^ unit.xor_out;
}

// The unit's register after `words` from `state`, as the plain shift
// register fed bit by bit computes it.
std::uint32_t shifted(const crc_unit& unit, const char* reversal, std::uint32_t state,
                      const std::vector<std::uint32_t>& words)
{
    return unit_register(unit.generator.width, unit.generator.poly, state, reversal, words);
}

std::vector<std::uint32_t> random_words(std::mt19937& random, std::size_t count)
{
    std::vector<std::uint32_t> words(count);
    std::generate(words.begin(), words.end(), [&random] { return static_cast<std::uint32_t>(random()); });
    return words;
}

std::string described(const crc_unit& unit, const char* reversal)
{
    return (testing::Message() << "width " << unit.generator.width << " poly " << std::hex << unit.generator.poly
                               << " reversal " << reversal << " init " << unit.init << " reverse_out "
                               << unit.reverse_out << " xor_out " << unit.xor_out)
        .GetString();
}

}  // namespace

// Every width, generator, reversal, state, output and place of the word in
// chains of random lengths, the first and the last word among the places:
// the chain with the forced word in place, stepped word by word and run
// through the shift register, prints the value forced.
TEST(ForcedWord, MakesTheChainPrintTheValue)
{
    std::mt19937 random{20261222};
    for (const crc_generator& generator : generators_to_try(random)) {
        for (const reversal_case& mode : reversal_cases) {
            for (int round = 0; round != 20; ++round) {
                const crc_unit unit = random_unit(generator, mode, random);
                std::vector<std::uint32_t> words = random_words(random, 1 + random() % 40);
                const std::size_t place = round % 3 == 0   ? 0
                                          : round % 3 == 1 ? words.size() - 1
                                                           : random() % words.size();
                const std::uint32_t value = static_cast<std::uint32_t>(random()) & generator.mask();
                SCOPED_TRACE(testing::Message() << described(unit, mode.name) << " words " << words.size() << " place "
                                              << place);
                const std::vector<std::uint32_t> before(words.begin(), words.begin() + static_cast<std::ptrdiff_t>(place));
                const std::vector<std::uint32_t> after(words.begin() + static_cast<std::ptrdiff_t>(place) + 1,
                                                       words.end());
                const chain_around_word cut{.before = shifted(unit, mode.name, unit.init, before),
                                            .words_after = after.size(),
                                            .after_from_zero = shifted(unit, mode.name, 0, after)};
                words.at(place) = forcing_word(unit, cut, register_printed_as(unit, value));

                std::uint32_t stepped = unit.init;
                for (const std::uint32_t word : words) {
                    stepped = generator_step(generator, stepped, fed_word(unit.reversal, word));
                }
                EXPECT_EQ(printed_by_hand(unit, stepped), value);
                EXPECT_EQ(printed_by_hand(unit, shifted(unit, mode.name, unit.init, words)), value);
            }
        }
    }
}

// An image of a few segments with gaps, either byte order: the range's
// pieces around the word chained as the image chain reads them, and the
// word stored as the front end stores it, in the unit's byte order; the
// range written out in full then prints the value forced.
TEST(ForcedWord, InAnImageOfEitherByteOrder)
{
    std::mt19937 random{20261223};
    for (const crc_generator& generator : generators_to_try(random)) {
        for (const reversal_case& mode : reversal_cases) {
            for (const bool big_endian : {false, true}) {
                const crc_unit unit = random_unit(generator, mode, random);
                firmware_image image;
                for (std::uint64_t address = 0x08000000; image.segments.size() != 3; address += 40) {
                    const std::size_t size = 1 + random() % 30;
                    std::vector<std::uint8_t> bytes(size);
                    std::generate(bytes.begin(), bytes.end(), [&random] { return static_cast<std::uint8_t>(random()); });
                    image.segments.push_back(
                        {.address = address + random() % 8, .size = size, .bytes = std::move(bytes), .file_offset = 0});
                }
                const address_range range{0x08000000 - 4, 0x08000000 + 124};
                const std::uint64_t address = range.begin + 4 * (random() % (range.size() / 4));
                const std::uint8_t fill = 0xFF;
                const std::uint32_t value = static_cast<std::uint32_t>(random()) & generator.mask();
                SCOPED_TRACE(testing::Message() << described(unit, mode.name)
                             << (big_endian ? " big-endian" : " little-endian") << " at " << address);
                const chain_plan chain{generator, big_endian, unit.reversal};
                const file_run before =
                    crc_of_image_range(chain, image, -1, {range.begin, address}, fill, unit.init);
                const file_run after = crc_of_image_range(chain, image, -1, {address + 4, range.end}, fill, 0);
                const std::uint32_t word = forcing_word(
                    unit, {.before = before.crc, .words_after = after.words, .after_from_zero = after.crc},
                    register_printed_as(unit, value));
                std::array<std::uint8_t, 4> stored{};
                for (unsigned at = 0; at < 4; ++at) {
                    stored.at(big_endian ? 3 - at : at) = static_cast<std::uint8_t>(word >> (8 * at));
                }
                const firmware_image forced = with_word(image, address, stored);

                std::vector<std::uint8_t> flat(range.size(), fill);
                for (const image_segment& segment : forced.segments) {
                    for (std::uint64_t at = 0; at < segment.size; ++at) {
                        if (segment.address + at >= range.begin && segment.address + at < range.end) {
                            flat.at(segment.address + at - range.begin) = segment.bytes.at(at);
                        }
                    }
                }
                std::vector<std::uint32_t> words;
                for (std::size_t at = 0; at < flat.size(); at += 4) {
                    std::uint32_t read = 0;
                    for (unsigned byte = 0; byte < 4; ++byte) {
                        read |= std::uint32_t{flat.at(at + (big_endian ? 3 - byte : byte))} << (8 * byte);
                    }
                    words.push_back(read);
                }
                EXPECT_EQ(printed_by_hand(unit, shifted(unit, mode.name, unit.init, words)), value);
            }
        }
    }
}

// A message followed by its printed CRC as one more word: where the unit
// has a residue, every message then prints it, and forcing the last word to
// it stores what the unit prints for the message (for a width of 32, where
// the word is the only one); where it has none, messages print different
// values.
TEST(Residue, IsWhatEveryMessageFollowedByItsCrcPrints)
{
    std::mt19937 random{20261224};
    int with_residue = 0;
    int without = 0;
    for (const crc_generator& generator : generators_to_try(random)) {
        for (const reversal_case& mode : reversal_cases) {
            for (int round = 0; round != 8; ++round) {
                const crc_unit unit = random_unit(generator, mode, random);
                SCOPED_TRACE(described(unit, mode.name));
                const std::optional<std::uint32_t> residue = residue_of(unit);
                std::vector<std::uint32_t> values;
                for (int message = 0; message != 24; ++message) {
                    std::vector<std::uint32_t> words = random_words(random, 1 + random() % 12);
                    const std::uint32_t crc = printed_by_hand(unit, shifted(unit, mode.name, unit.init, words));
                    words.push_back(crc);
                    values.push_back(printed_by_hand(unit, shifted(unit, mode.name, unit.init, words)));
                    if (residue && generator.width == 32) {
                        words.pop_back();
                        const chain_around_word cut{shifted(unit, mode.name, unit.init, words), 0, 0};
                        EXPECT_EQ(forcing_word(unit, cut, register_printed_as(unit, *residue)), crc);
                    }
                }
                if (residue) {
                    ++with_residue;
                    EXPECT_TRUE(std::ranges::all_of(values, [&](std::uint32_t value) { return value == *residue; }));
                } else {
                    ++without;
                    EXPECT_FALSE(std::ranges::all_of(values, [&](std::uint32_t value) { return value == values[0]; }));
                }
            }
        }
    }
    EXPECT_GT(with_residue, 0);
    EXPECT_GT(without, 0);
}

// The residues of catalogue models, the CRC stored after the message as a
// 32-bit word in the model's byte order: a model whose CRC is the
// register's image, and none for a width below 32 fed top bit first,
// whose word's zero top bits enter before the CRC.
TEST(Residue, OfCatalogueModels)
{
    struct model_case {
        const char* name;
        std::optional<std::uint32_t> residue;
    };
    const std::array<model_case, 7> cases{{
        {"CRC-32/ISO-HDLC", 0x2144DF1C},
        {"CRC-32/MPEG-2", 0},
        {"CRC-32/BZIP2", 0x38FB2284},
        {"CRC-16/KERMIT", 0},
        {"CRC-8/MAXIM-DOW", 0},
        {"CRC-16/XMODEM", std::nullopt},
        {"CRC-8/SMBUS", std::nullopt},
    }};
    for (const model_case& model : cases) {
        const catalogue_model* const found = catalogue_model_named(model.name);
        ASSERT_NE(found, nullptr) << model.name;
        EXPECT_EQ(residue_of(unit_of(*found)), model.residue) << model.name;
    }
}
