/*
 * Checks the explanation of a CRC by reading its text back and comparing it with values worked out
 * separately. A test builds a unit and a message, gets the text and the printed value from
 * explained, and chains the message's pieces through stepped to know the register before and after
 * each piece. The divisions, register rows and labelled values found in the text must then agree
 * with that chain. Units and messages are mostly random but from fixed seeds, and the closing test
 * compares whole outputs with stored files.
 */
#include "crcwords_explain.hpp"

#include "crc_force.hpp"
#include "crcwords_numbers.hpp"
#include "explained_messages.hpp"
#include "explanation_reader.hpp"
#include "reference_crc.hpp"
#include "unit_configurations.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <numeric>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

// What one call of explain_words gives: the text it wrote and the value it returned, kept apart so
// that a test can check one against the other.
struct explanation {
    std::string text;
    std::uint32_t printed = 0;
};

explanation explained(const crc_unit& unit, const message_under_test& message,
                      const explanation_request& request)
{
    std::ostringstream out;
    const std::uint32_t printed = explain_words(unit, message.explained(), request, out);
    return {out.str(), printed};
}

// The manual's worked examples, one per width, each the exact output of its
// command line: the explanation, then the line crcwords prints without
// --explain.
struct worked_example {
    const char* fixture;  // in tests/fixtures/explain
    const char* command;  // with c.txt holding the bytes "123456789"
    crc_unit unit;
    message_under_test message;
    explanation_request request;
    // The line after the explanation. It begins with the value and may go on with a file name, as
    // in "x31C3  c.txt".
    const char* result_line;
};

// Sets only what the command lines of the examples set; the other members keep the defaults of
// crc_unit, so a changed default would show in the fixtures.
crc_unit unit_with(const crc_generator& generator, std::uint32_t init, bool reverse_out)
{
    crc_unit unit;
    unit.generator = generator;
    unit.init = init;
    unit.reverse_out = reverse_out;
    return unit;
}

}  // namespace

// Every width, generator, reversal, byte order, tail rule, state and output:
// the value is the one the step prints, and each division, read back from
// its rows alone, is a correct long division of the bits that the manual
// says enter, from the register the step leaves, to the step's remainder.
TEST(ExplainDivision, AgreesWithTheStepForEveryConfiguration)
{
    // The fixed seed gives the same units and messages on every run, so a failure can be repeated.
    std::mt19937 random{20261223};
    for (const crc_generator& generator : generators_to_try(random)) {
        for (const reversal_case& mode : reversal_cases) {
            for (int round = 0; round != 6; ++round) {
                const crc_unit unit = random_unit(generator, mode, random);
                const message_under_test message = random_message(unit, random);
                SCOPED_TRACE(described(unit, mode.name, message));
                // Rounds 0, 2 and 4 ask for the receiver's check as well, so each generator and
                // reversal is tried three times with it and three times without.
                const bool verify = round % 2 == 0;
                const explanation result = explained(unit, message, {.verify = verify});
                const std::vector<piece> pieces = pieces_of(unit, message);
                // Holds one entry more than there are pieces: registers[at] is the state before
                // piece at, and registers[at + 1] the state after it.
                std::vector<std::uint32_t> registers{unit.init};
                for (const piece& each : pieces) {
                    registers.push_back(stepped(unit, registers.back(), each));
                }
                EXPECT_EQ(result.printed, unit.printed(registers.back()));
                // With the check there is a second value under this label, so the message's own is
                // the first.
                EXPECT_EQ(values_labelled(result.text, "printed").front(), unit.printed(registers.back()));

                std::vector<piece> divided = pieces;
                if (verify) {
                    // The check feeds the printed value in as one more 32 bit word, whatever the
                    // width. Its division therefore comes last in the text, and it starts from the
                    // register that the message left, which has to be read before the new state is
                    // appended.
                    divided.push_back({unit.printed(registers.back()), 32});
                    registers.push_back(stepped(unit, registers.back(), divided.back()));
                }
                const auto divisions = divisions_in(result.text);
                // The loop below indexes both lists by piece, so a differing count has to end the
                // test here.
                ASSERT_EQ(divisions.size(), divided.size());
                for (std::size_t at = 0; at < divided.size(); ++at) {
                    SCOPED_TRACE(testing::Message() << "piece " << at);
                    const division_read read = read_division(divisions[at], generator);
                    EXPECT_EQ(read.dividend, dividend_by_hand(unit, mode.name, divided[at], registers[at]));
                    EXPECT_EQ(read.remainder, registers[at + 1]);
                }
                for (const std::string& line : lines_of(result.text)) {
                    EXPECT_LE(line.size(), 100U) << line;
                }
            }
        }
    }
}

// The W bits said to stand in front of the message for a state leave that
// state when they enter the register from 0.
TEST(ExplainDivision, BitsInFrontLeaveTheState)
{
    std::mt19937 random{20261224};
    for (const crc_generator& generator : generators_to_try(random)) {
        crc_unit unit;
        unit.generator = generator;
        // The mask keeps the state within the width, and setting the lowest bit keeps it from
        // being 0, so there is a state for the bits in front to account for.
        unit.init = (static_cast<std::uint32_t>(random()) & generator.mask()) | 1U;
        const explanation result = explained(unit, {.words = {0x12345678}, .last_bytes = {}}, {});
        const std::vector<std::string> lines = lines_of(result.text);
        const auto in_front = std::ranges::find_if(
            lines, [](const std::string& line) { return line.rfind("  in front ", 0) == 0; });
        ASSERT_NE(in_front, lines.end()) << result.text;
        // The label "  in front " is 11 characters long, so the bits begin at offset 11. Exactly
        // as many bits as the width are shifted into a register of 0.
        EXPECT_EQ(shift_in_bits(generator, 0, value_of_bits(in_front->substr(11)), generator.width),
                  unit.init)
            << "width " << generator.width;
    }
}

// The register view's bits in are those the manual says enter, each line's
// top bit is the top of the register on the line before, and the last line
// holds the step's remainder.
TEST(ExplainRegister, EndsInTheRemainderOfTheDivision)
{
    std::mt19937 random{20261225};
    for (const crc_generator& generator : generators_to_try(random)) {
        for (const reversal_case& mode : reversal_cases) {
            const crc_unit unit = random_unit(generator, mode, random);
            const message_under_test message = random_message(unit, random);
            SCOPED_TRACE(described(unit, mode.name, message));
            const explanation result = explained(unit, message, {.view = explained_view::shift_register});
            std::uint32_t register_state = unit.init;
            const std::vector<std::string> lines = lines_of(result.text);
            auto line = lines.begin();
            for (const piece& each : pieces_of(unit, message)) {
                // The search goes on from the last row read, so each piece finds its own table and
                // not that of an earlier piece.
                line = std::find(line, lines.end(), "  bit  in  top  feedback  register");
                // The table needs its header and one row a bit. For 32 bits at least 33 lines must
                // be left, counted from the header, or the increment in the loop would run past
                // the end.
                ASSERT_GT(lines.end() - line, static_cast<std::ptrdiff_t>(each.bits));
                // Worked out before the rows are read, because the loop overwrites register_state
                // with what each row shows.
                const std::uint32_t remainder = stepped(unit, register_state, each);
                std::string bits_in;
                for (unsigned place = 0; place < each.bits; ++place) {
                    std::istringstream fields{*++line};
                    unsigned number = 0;
                    char in = 0;
                    char top = 0;
                    char feedback = 0;
                    std::string rest;
                    fields >> number >> in >> top >> feedback;
                    // The first four fields are read one by one, and what is left of the line is
                    // the register after this bit.
                    std::getline(fields, rest);
                    EXPECT_EQ(number, place + 1);
                    // Compares with the register of the row before, or with the initial state for
                    // the very first row, so register_state may only be updated after this.
                    EXPECT_EQ(top == '1', ((register_state >> (generator.width - 1)) & 1U) != 0);
                    bits_in += in;
                    register_state = value_of_bits(rest);
                }
                // With a register of 0 the dividend starts with the bits of the piece alone, and
                // the cut to each.bits drops what follows them.
                EXPECT_EQ(bits_in, dividend_by_hand(unit, mode.name, each, 0).substr(0, each.bits));
                EXPECT_EQ(register_state, remainder);
            }
            EXPECT_EQ(result.printed, unit.printed(register_state));
        }
    }
}

// The receiver's check ends in the unit's residue where it has one, which is
// 0 where it has no final XOR, and says that it depends on the message
// where the unit has none; in either view.
TEST(ExplainVerify, EndsInZeroOrTheResidue)
{
    std::mt19937 random{20261226};
    for (const crc_generator& generator : generators_to_try(random)) {
        for (const reversal_case& mode : reversal_cases) {
            for (int round = 0; round != 4; ++round) {
                crc_unit unit = random_unit(generator, mode, random);
                // The four rounds pair both views with both kinds of final XOR: rounds 0 and 1
                // have none, rounds 2 and 3 keep the random one, and even rounds show the division
                // while odd ones show the register.
                unit.xor_out = round < 2 ? 0 : unit.xor_out;
                const message_under_test message = random_message(unit, random);
                SCOPED_TRACE(described(unit, mode.name, message));
                const explained_view view =
                    round % 2 == 0 ? explained_view::division : explained_view::shift_register;
                const explanation result = explained(unit, message, {.view = view, .verify = true});
                const std::vector<std::uint32_t> printed = values_labelled(result.text, "printed");
                const std::vector<std::uint32_t> registers = values_labelled(result.text, "register");
                // The first value under each label belongs to the message and the second to the
                // check, which is why index 1 is used below.
                ASSERT_EQ(printed.size(), 2U);
                ASSERT_EQ(registers.size(), 2U);
                const std::optional<std::uint32_t> residue = residue_of(unit);
                // Without a residue there is no fixed value to compare with, so only the wording
                // is checked and the next round follows.
                if (!residue) {
                    EXPECT_NE(result.text.find("The remainder depends on the message"), std::string::npos);
                    continue;
                }
                EXPECT_EQ(printed[1], *residue);
                if (unit.xor_out == 0) {
                    EXPECT_EQ(registers[1], 0U);
                }
                // The wording goes by the register and not by the printed value: with a final XOR
                // the two can differ, so a register of 0 need not print as 0.
                const std::string said = registers[1] == 0 ? "The remainder is 0, for every message"
                                                           : ", not 0, but the same for every message";
                EXPECT_NE(result.text.find(said), std::string::npos);
            }
        }
    }
}

// Notation is for the values: the rows of bits stay as they are, and every
// value is written as crcwords writes it.
TEST(ExplainNotation, AppliesToTheValuesAndNotToTheRows)
{
    // Width 12 differs from the 32 bits of a message word, so the text has to write the result and
    // the words at different widths.
    crc_unit unit;
    unit.generator = {12, 0x80F};
    unit.init = 0xABC;
    unit.reverse_out = true;
    unit.xor_out = 0x5A5;
    const message_under_test message{.words = {0x12345678, 0x9ABCDEF0}, .last_bytes = {}};
    // The request leaves the notation at its default. This text is the standard for the rows in
    // the loop below.
    const explanation in_hexadecimal = explained(unit, message, {.verify = true});
    for (const char notation : {'b', 'd', 'c'}) {
        SCOPED_TRACE(testing::Message() << "notation " << notation);
        const explanation result = explained(unit, message, {.verify = true, .notation = notation});
        EXPECT_EQ(result.printed, in_hexadecimal.printed);
        EXPECT_EQ(divisions_in(result.text), divisions_in(in_hexadecimal.text));
        std::ostringstream printed;
        print_number(result.printed, 12, notation, printed);
        // The spaces in front and the line end behind make the whole value match, not a part of a
        // longer one.
        EXPECT_NE(result.text.find("  " + printed.str() + "\n"), std::string::npos) << result.text;
        std::ostringstream word;
        print_number(0x9ABCDEF0, 32, notation, word);
        EXPECT_NE(result.text.find("Word 2 of 2, " + word.str() + "\n"), std::string::npos);
    }
}

// Up to 64 pieces each is explained; beyond, the first and the last, the
// others chained all the same.
TEST(ExplainLongMessages, ShowTheFirstAndTheLastPieceBeyond64)
{
    crc_unit unit;
    unit.init = 0xFFFFFFFF;
    // 64 is the last count explained in full and 65 the first that is shortened, so both sides of
    // the limit are tried.
    for (const std::size_t count : {std::size_t{64}, std::size_t{65}, std::size_t{1000}}) {
        SCOPED_TRACE(testing::Message() << count << " words");
        message_under_test message;
        for (std::size_t at = 0; at < count; ++at) {
            // The product is cut to its low 32 bits, which gives words that differ from their
            // neighbours: 0, then 9E3779B9, then 3C6EF372.
            message.words.push_back(static_cast<std::uint32_t>(at * 0x9E3779B9U));
        }
        // Chains every word, including those that the text leaves out, so a result that skipped
        // the middle words would not match.
        const std::uint32_t register_state =
            std::accumulate(message.words.begin(), message.words.end(), unit.init,
                            [&unit](std::uint32_t state, std::uint32_t word) {
                                return stepped(unit, state, {word, 32});
                            });
        const explanation result = explained(unit, message, {});
        EXPECT_EQ(result.printed, unit.printed(register_state));
        // For 65 words only two divisions are expected, those of word 1 and word 65.
        const std::size_t shown = count <= pieces_explained_in_full ? count : 2;
        EXPECT_EQ(divisions_in(result.text).size(), shown);
        const std::string last = "Word " + std::to_string(count) + " of " + std::to_string(count) + ", ";
        EXPECT_NE(result.text.find(last), std::string::npos);
        const std::string skipped = "Words 2 to " + std::to_string(count - 1) + " enter the same way";
        // Checks both directions: the line about skipped words must be there when two pieces are
        // shown and must be missing when all are. For 65 words it reads "Words 2 to 64 enter the
        // same way".
        EXPECT_EQ(result.text.find(skipped) != std::string::npos, shown == 2);
    }
}

TEST(ExplainNoWords, PrintsTheStateAsTheUnitDoes)
{
    // With an empty message no step changes the register, so the result is the initial state put
    // through the unit's output rules, here the reversal.
    crc_unit unit;
    unit.generator = builtin_generator(16);
    unit.init = 0x1234;
    unit.reverse_out = true;
    const explanation result = explained(unit, {}, {});
    EXPECT_EQ(result.printed, unit.printed(0x1234));
    EXPECT_TRUE(divisions_in(result.text).empty());
}

// The manual's worked examples, one per width.
TEST(ExplainWorkedExamples, MatchTheFixturesByteForByte)
{
    // In the CRC-16 example the nine bytes of c.txt, 31 to 39 in hexadecimal, make two words with
    // the first byte on top, and the ninth byte is left over in last_bytes. The command is only
    // shown when a case fails; the unit, message and request beside it are what runs, so they have
    // to be kept in step with it.
    const std::vector<worked_example> examples{
        {"crc8_word.txt",
         "crcwords -w 8 --explain x1",
         unit_with(builtin_generator(8), 0, false),
         {.words = {0x1}, .last_bytes = {}},
         {},
         "x35"},
        {"crc16_file.txt",
         "crcwords --model=CRC-16/XMODEM --explain -B c.txt",
         unit_of(*catalogue_model_named("CRC-16/XMODEM")),
         {.words = {0x31323334, 0x35363738}, .last_bytes = {0x39}, .from_file_bytes = true},
         {},
         "x31C3  c.txt"},
        {"crc32_verify.txt",
         "crcwords --model=CRC-32/ISO-HDLC --explain --verify x34333231",
         unit_of(*catalogue_model_named("CRC-32/ISO-HDLC")),
         {.words = {0x34333231}, .last_bytes = {}},
         {.verify = true},
         "x9BE3E0A3"},
        {"crc5_register.txt",
         "crcwords -w 5 --poly=x05 -s x1F --reverse-out --explain=register --verify x34333231",
         unit_with({5, 0x05}, 0x1F, true),
         {.words = {0x34333231}, .last_bytes = {}},
         {.view = explained_view::shift_register, .verify = true},
         "x10"},
    };
    for (const worked_example& example : examples) {
        SCOPED_TRACE(example.command);
        // Binary mode keeps the line ends as stored, which a comparison byte for byte needs.
        std::ifstream file{std::string(CRCCALC_DATA_DIR "/../tests/fixtures/explain/") + example.fixture,
                           std::ios::binary};
        ASSERT_TRUE(file.is_open()) << example.fixture;
        // The stream buffer iterators take every byte, white space included, where reading with >>
        // would skip it.
        const std::string expected{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        const explanation result = explained(example.unit, example.message, example.request);
        std::ostringstream value;
        print_number(result.printed, example.unit.generator.width, example.request.notation, value);
        // True when result_line starts with the computed value, which ties the line written by
        // hand in the table to the result. A file name may follow, so the two need not be equal.
        EXPECT_EQ(std::string(example.result_line).rfind(value.str(), 0), 0U) << value.str();
        EXPECT_EQ(result.text + example.result_line + "\n", expected);
    }
}
