#include "line_reader.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

// A file of records of megabytes is read in a few large blocks, each line
// whole whatever block boundary it crosses.
TEST(LineReader, ReadsAFileOfMegabytesInAFewLargeBlocks)
{
    std::string content;
    for (int line = 0; content.size() < (std::size_t{3} << 20U); ++line) {
        content += ":10" + std::to_string(line) + "00000102030405060708090A0B0C0D0E0F\n";
    }
    std::size_t served = 0;
    int reads = 0;
    line_reader lines{[&](char* data, std::size_t size) -> std::ptrdiff_t {
                          ++reads;
                          const std::size_t count = content.copy(data, size, served);
                          served += count;
                          return static_cast<std::ptrdiff_t>(count);
                      },
                      80};
    std::string line;
    std::string joined;
    while (lines.next(line) == line_reader::status::line) {
        joined += line + '\n';
    }
    EXPECT_EQ(joined, content);
    EXPECT_LE(reads, 5);
}

}  // namespace
