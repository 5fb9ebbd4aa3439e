/*
 * Checks the reading of 32-bit numbers written in decimal, in binary after b or in hexadecimal
 * after x, and the writing of them back. One reader serves two views: its value, which exists even
 * for malformed tokens, and its fault, which says what was wrong. Tokens are fed whole and cut in
 * two, because the reader has to carry its state from one piece to the next. Writing is checked
 * against fixed texts and then by reading the texts back.
 */
#include "number_notation.hpp"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Collects what num2string writes to a stream; `notation` is 'd', 'b' or 'x'.
std::string text_of(std::uint32_t value, char notation)
{
    std::ostringstream out;
    num2string(value, notation, out);
    return out.str();
}

struct reading_case {
    std::string token;
    std::uint32_t value;
};

// A character outside the notation still takes up a position. In "X1D" the X and the D count as 0,
// giving the decimal digits 0, 1, 0 and so 10; "12abc" becomes 12 followed by three zeros, 12000.
TEST(ReadNumber, WorkedExamples)
{
    // Two tokens need care in their spelling. The literal after \xB9 is split because a
    // hexadecimal escape would otherwise swallow the digit 2, and the token with a NUL passes its
    // length, 3, because a plain C string would end at the NUL.
    const std::vector<reading_case> cases = {
        // Digits of either case; leading zeros add nothing.
        {"x1D", 0x1D},
        {"x1d", 0x1D},
        {"x001D", 0x1D},
        {"b11101", 0x1D},
        {"b00011101", 0x1D},
        {"29", 29},
        {"029", 29},
        {"0", 0},
        {"x0", 0},
        {"b0", 0},
        // No digit position.
        {"", 0},
        {"x", 0},
        {"b", 0},
        // Upper-case prefixes are no prefix: the token is decimal.
        {"X1D", 10},
        {"B101", 101},
        {"0x1F", 10},
        // Characters outside the notation are zero digits.
        {"xb1", 0xB1},
        {"bx1", 1},
        {"b12", 2},
        {"b1a1", 5},
        {"x1g", 0x10},
        {"-12", 12},
        {"5-", 50},
        {"1,000", 10000},
        {"12abc", 12000},
        {"1\xB9"
         "2",
         102},
        {std::string("1\0"
                     "2",
                     3),
         102},
        // Too many digits wrap modulo 2^32.
        {"xFFFFFFFF", 0xFFFFFFFF},
        {"x123456789", 0x23456789},
        {"x100000000", 0},
        {"b" + std::string(32, '1'), 0xFFFFFFFF},
        {"b1" + std::string(32, '0'), 0},
        {"4294967295", 0xFFFFFFFF},
        {"4294967296", 0},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE("token \"" + row.token + "\"");
        EXPECT_EQ(read_number(row.token), row.value);
    }
}

TEST(ReadNumber, LongTokensKeepOnlyTheirLastPositions)
{
    // Each hexadecimal digit moves the value up four bits, so just the last eight digits survive
    // in 32 bits. In the binary token the last 32 positions are a 1 and 31 zeros, hence
    // 0x80000000.
    EXPECT_EQ(read_number("x" + std::string(5000, 'F') + "1234ABCD"), 0x1234ABCDU);
    EXPECT_EQ(read_number("b" + std::string(5000, '1') + std::string(31, '0')), 0x80000000U);
    // 10^5000 is divisible by 2^32, so only the last digits count.
    EXPECT_EQ(read_number("7" + std::string(5000, '0') + "42"), 42U);
}

TEST(ReadNumber, TokenFedInPiecesEqualsWholeToken)
{
    for (const std::string token : {"x12345678", "b1011001", "305419896", "X1D", "x"}) {
        SCOPED_TRACE(token);
        // The cuts run from 0 to the full size, so an empty first piece and an empty last piece
        // are both tried. A cut at 1 leaves the prefix alone in the first piece, and the notation
        // must be remembered for the second.
        for (std::size_t cut = 0; cut <= token.size(); ++cut) {
            number_reader reader;
            reader.feed(std::string_view(token).substr(0, cut));
            reader.feed(std::string_view(token).substr(cut));
            EXPECT_EQ(reader.value(), read_number(token)) << "cut at " << cut;
        }
    }
}

// `fault` is what the reader reports once the whole token has been fed.
struct fault_case {
    std::string token;
    token_fault fault;
};

TEST(ReadNumber, StrictReadingRefusesWhatLenientReadingBends)
{
    constexpr auto none = token_fault::none;
    // Size is judged by value and not by length: a b with 40 zeros and a 1 is accepted, while b1
    // with 32 zeros is 2^32 and too large. The last row shows that a verdict may still change,
    // since the g arrives after the digits have already overflowed.
    const std::vector<fault_case> cases = {
        {"x12345678", none},
        {"xffffFFFF", none},
        {"b" + std::string(32, '1'), none},
        {"4294967295", none},
        {"0", none},
        {"x000000000001", none},
        {"b" + std::string(40, '0') + "1", none},
        {"", token_fault::no_digits},
        {"x", token_fault::no_digits},
        {"b", token_fault::no_digits},
        {"0x12345678", token_fault::not_a_digit},
        {"FFFF", token_fault::not_a_digit},
        {"-1", token_fault::not_a_digit},
        {"X1D", token_fault::not_a_digit},
        {"b12", token_fault::not_a_digit},
        {"x1g", token_fault::not_a_digit},
        {"1\xB9", token_fault::not_a_digit},
        {"x123456789", token_fault::too_large},
        {"4294967296", token_fault::too_large},
        {"99999999999999999999", token_fault::too_large},
        {"b1" + std::string(32, '0'), token_fault::too_large},
        // A character outside the notation is the fault named first.
        {"x123456789g", token_fault::not_a_digit},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE("token \"" + row.token + "\"");
        number_reader whole;
        whole.feed(row.token);
        EXPECT_EQ(whole.fault(), row.fault);
        // Fed in two pieces, the verdict is the same.
        number_reader pieces;
        // Halving rounds down, so a one-character token such as "x" gives an empty first piece and
        // arrives whole in the second.
        pieces.feed(std::string_view(row.token).substr(0, row.token.size() / 2));
        pieces.feed(std::string_view(row.token).substr(row.token.size() / 2));
        EXPECT_EQ(pieces.fault(), row.fault);
    }
}

// The value is expected for faulty tokens too, because a fault does not stop the digits from being
// counted.
struct literal_case {
    std::string token;
    token_fault fault;
    std::uint32_t value;
};

// A C-literal reader takes 0x and 0X for hexadecimal, in any pieces, and
// leaves every other token as the calculator's reader takes it.
TEST(ReadNumber, CLiteralsAreHexadecimalWhereAsked)
{
    constexpr auto none = token_fault::none;
    // The 0x prefix counts only at the very start. "00x1" is read as decimal digits 0, 0, 0, 1,
    // giving 1 with a fault, and "0b1" gets no binary reading either. "0x" alone has no digits,
    // although its 0 would be one in decimal.
    const std::vector<literal_case> cases = {
        {"0x12345678", none, 0x12345678},
        {"0XffffFFFF", none, 0xFFFFFFFF},
        {"0x0000000000001", none, 1},
        {"0", none, 0},
        {"007", none, 7},
        {"x1D", none, 0x1D},
        {"b101", none, 5},
        {"0x", token_fault::no_digits, 0},
        {"0x1g", token_fault::not_a_digit, 0x10},
        {"0b1", token_fault::not_a_digit, 1},
        {"00x1", token_fault::not_a_digit, 1},
        {"0x123456789", token_fault::too_large, 0x23456789},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE("token \"" + row.token + "\"");
        // A cut at 1 parts the 0 from its x: after the first piece the token could still be a
        // plain decimal, so the reader must settle the notation when the next piece comes.
        for (std::size_t cut = 0; cut <= row.token.size(); ++cut) {
            number_reader reader{literal_reading::c_literals};
            reader.feed(std::string_view(row.token).substr(0, cut));
            reader.feed(std::string_view(row.token).substr(cut));
            EXPECT_EQ(reader.fault(), row.fault) << "cut at " << cut;
            EXPECT_EQ(reader.value(), row.value) << "cut at " << cut;
        }
    }
    // Without the option, 0x1F is decimal with x and F as zero digits: 0, 0, 1, 0, which is 10.
    number_reader calculator;
    calculator.feed("0x1F");
    EXPECT_EQ(calculator.fault(), token_fault::not_a_digit);
    EXPECT_EQ(calculator.value(), read_number("0x1F"));
}

struct writing_case {
    std::uint32_t value;
    std::string decimal, binary, hexadecimal;};

TEST(Num2string, WorkedExamples)
{
    // The expected texts have no leading zeros, a lone 0 for zero, upper-case hexadecimal digits,
    // and no prefix for decimal.
    const std::vector<writing_case> cases = {
        {0, "0", "b0", "x0"},
        {0x5, "5", "b101", "x5"},
        {0x1D, "29", "b11101", "x1D"},
        {0xFF, "255", "b11111111", "xFF"},
        {0x1021, "4129", "b1000000100001", "x1021"},
        {0xEBD0, "60368", "b1110101111010000", "xEBD0"},
        {0x12345678, "305419896", "b10010001101000101011001111000", "x12345678"},
        {0x80000000, "2147483648", "b1" + std::string(31, '0'), "x80000000"},
        {0xFFFFFFFF, "4294967295", "b" + std::string(32, '1'), "xFFFFFFFF"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.hexadecimal);
        EXPECT_EQ(text_of(row.value, 'd'), row.decimal);
        EXPECT_EQ(text_of(row.value, 'b'), row.binary);
        EXPECT_EQ(text_of(row.value, 'x'), row.hexadecimal);
    }
}

TEST(Num2string, EveryTextReadsBackAsItsValue)
{
    std::mt19937 random{2026};
    std::vector<std::uint32_t> values{0, 1, 9, 10, 15, 16, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFE, 0xFFFFFFFF};
    for (int i = 0; i < 2000; ++i) {
        // Shifting by 0 to 31 spreads the values over all bit lengths; unshifted random words
        // would hardly ever be short.
        values.push_back(static_cast<std::uint32_t>(random()) >> (i % 32));
    }
    for (const std::uint32_t value : values) {
        for (const char notation : {'d', 'b', 'x'}) {
            const std::string text = text_of(value, notation);
            // The text alone must tell read_number its notation, so a missing or wrong prefix
            // shows here as a different value.
            ASSERT_EQ(read_number(text), value) << text;
        }
    }
}

}  // namespace
