/*
 * Puts data file contents through the 8, 16 and 32 bit CRC file functions and compares the value
 * and the error code they hand back. A test writes its content with the fixture's file_with, which
 * gives the name that crc_of_file passes to the function for the width. Value and code come back
 * as one outcome, so a failure must give 0 as well as its code. The last three tests call the
 * functions directly, because they look at the trace or start from an error code of their own.
 */
#include "calculator_names.hpp"
#include "file_fixture.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Writes each case's content into a data file of its own in a fresh folder.
using DataFile = FileFixture;

outcome crc_of_file(unsigned width, const std::string& name)
{
    // Success leaves the code as it was, so it has to start as none for the outcome to show
    // success.
    file_error error = file_error::none;
    std::ostringstream trace;
    std::uint32_t crc = 0;
    switch (width) {
    case 8:
        crc = CRC_8_file(1, name, error, trace);
        break;
    case 16:
        crc = CRC_16_file(1, name, error);
        break;
    default:
        crc = CRC_32_file(1, name, error);
        break;
    }
    return {crc, error};
}

struct file_case {
    std::string content;
    unsigned width;
    outcome expected;
};

TEST_F(DataFile, ChainsTheWordsFromTheStateTokensTopBits)
{
    constexpr auto ok = file_error::none;
    // The state is the top of a 32 bit value: at width 16 xFFFF0000 starts from FFFF but xFFFF
    // from 0, hence BB63 and 8A5D for the same words. In the boundary cases, 65530 spaces put the
    // nine characters of the state token at offsets 65530 to 65538, and 19 characters with 65516
    // spaces put the x of the last token at 65535, just before 65536.
    const std::vector<file_case> cases = {
        {"xFFFF0000\nx12345678\nx9ABCDEF0\n", 16, {0xBB63, ok}},
        {"xFFFF\nx12345678\nx9ABCDEF0\n", 16, {0x8A5D, ok}},
        {"xFFFFFFFF\nx12345678\nx9ABCDEF0\n", 32, {0x2846BE9E, ok}},
        {"xFF000000\nx12345678\nx9ABCDEF0\n", 8, {0xF5, ok}},
        {"255\nx12345678\nx9ABCDEF0\n", 8, {0xE3, ok}},
        {"b11111111000000000000000000000000 x12345678", 8, {0xD0, ok}},
        {"x0 x1", 8, {0x35, ok}},
        // A valid file whose CRC is 0 is a success.
        {"x0 x0", 32, {0, ok}},
        // Any white space separates tokens, with or without a final line end.
        {"xffff0000 305419896 x9abcdef0", 16, {0xBB63, ok}},
        {"xffff0000\r\n305419896\r\nx9abcdef0\r\n", 16, {0xBB63, ok}},
        {"\n\n  xFFFF0000\t\n\n\nx12345678 \v\f x9ABCDEF0\n\n\n", 16, {0xBB63, ok}},
        // A long token's value is that of the whole token.
        {"xFFFF0000 x" + std::string(5000, 'F') + "12345678 x9ABCDEF0", 16, {0xBB63, ok}},
        // A token across the boundary of the read buffer.
        {std::string(65530, ' ') + "xFFFF0000 x12345678 x9ABCDEF0", 16, {0xBB63, ok}},
        {"xFFFF0000 x12345678" + std::string(65536 - 20, ' ') + "x9ABCDEF0", 16, {0xBB63, ok}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.content.substr(0, 60));
        EXPECT_EQ(crc_of_file(row.width, file_with(row.content)), row.expected);
    }
}

TEST_F(DataFile, FewerThanTwoTokensIsTheWrongFormat)
{
    for (const std::string content : {"", " \n\t\r\n\n", "xFFFF0000", "xFFFF0000\n\n"}) {
        const std::string name = file_with(content);
        for (const unsigned width : {8U, 16U, 32U}) {
            SCOPED_TRACE(testing::Message() << "width " << width << " content \"" << content << "\"");
            EXPECT_EQ(crc_of_file(width, name), (outcome{0, file_error::wrong_format}));
        }
    }
}

TEST_F(DataFile, AFileThatCannotBeOpenedOrReadIsReportedSo)
{
    const std::string missing = folder() + "/no_such_file.txt";
    // Cut at the NUL, this would name an existing file with two good tokens, so the error shows
    // that the whole name counts.
    const std::string with_nul = file_with("x0 x1") + std::string(1, '\0') + "ignored";
    for (const std::string& name : {missing, folder(), with_nul}) {
        for (const unsigned width : {8U, 16U, 32U}) {
            SCOPED_TRACE(testing::Message() << "width " << width << " name " << name);
            EXPECT_EQ(crc_of_file(width, name), (outcome{0, file_error::cannot_open}));
        }
    }
}

TEST_F(DataFile, Crc8TracesEveryStep)
{
    file_error error = file_error::none;
    std::ostringstream trace;
    EXPECT_EQ(CRC_8_file(1, file_with("xFF000000 x12345678 x9ABCDEF0"), error, trace), 0xF5);
    EXPECT_EQ(error, file_error::none);
    const std::string lines = trace.str();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 28 + 32);
    EXPECT_TRUE(lines.ends_with("i=-1 input=0 CRC=f5\n"));
}

// A stream buffer that takes nothing: every write fails.
class lost_output : public std::streambuf {
protected:
    // With no buffer area set, each character written ends up here, and eof makes the stream go
    // bad.
    int_type overflow(int_type /*c*/) override { return traits_type::eof(); }
};

TEST_F(DataFile, Crc8StopsWhenItsTraceCannotBeWritten)
{
    std::string content = "xFF000000";
    for (int word = 0; word < 1000; ++word) {
        content += " x12345678";
    }
    lost_output sink;
    std::ostream trace{&sink};
    file_error error = file_error::none;
    EXPECT_EQ(CRC_8_file(1, file_with(content), error, trace), 0);
    EXPECT_EQ(error, file_error::output_lost);
}

TEST_F(DataFile, SuccessLeavesTheErrorCodeAlone)
{
    // Starting from a code other than none shows that success does not write none either.
    file_error error = file_error::wrong_format;
    EXPECT_EQ(CRC_16_file(1, file_with("xFFFF0000 x12345678"), error), 0xEBD0);
    EXPECT_EQ(error, file_error::wrong_format);
}

}  // namespace
