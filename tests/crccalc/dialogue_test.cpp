#include "dialogue.hpp"
#include "platform.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {

constexpr std::string_view clear_sequence = "\x1b[H\x1b[2J\x1b[3J";

// Two keyboard passes of CRC-16, the first answered "continue".
std::string dialogue_output(console_clearing clearing)
{
    std::istringstream in{"2\n2\nxFFFF\nx12345678\n1\nb1010\n2\n1\n2\n2\nxFFFF\nx1\n2\n2\n"};
    std::ostringstream out;
    EXPECT_EQ(run_dialogue(in, out, clearing), dialogue_outcome::finished);
    return out.str();
}

std::size_t count_of(const std::string& text, std::string_view part)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

}  // namespace

// A terminal gets the escape sequences after each pass; a console cleared
// through its own calls, and output that is no console, get none in the text.
TEST(ConsoleClearing, TheSequenceAfterEachPassOnlyWhereTheConsoleTakesIt)
{
    const std::string with_sequences = dialogue_output(console_clearing::escape_sequences);
    EXPECT_EQ(count_of(with_sequences, clear_sequence), 2U);
    const std::string plain = dialogue_output(console_clearing::none);
    EXPECT_EQ(count_of(plain, "\x1b"), 0U);
    EXPECT_EQ(dialogue_output(console_clearing::console_calls), plain);
    // Without the sequences the text is the same.
    std::string without = with_sequences;
    for (std::size_t at = without.find(clear_sequence); at != std::string::npos;
         at = without.find(clear_sequence)) {
        without.erase(at, clear_sequence.size());
    }
    EXPECT_EQ(without, plain);
}

// The tests' output is a file or a pipe, no console: nothing is cleared.
TEST(ConsoleClearing, NoneWhereTheOutputIsNoConsole)
{
#ifdef _WIN32
    const bool terminal = _isatty(1) != 0;
#else
    const bool terminal = isatty(1) != 0;
#endif
    if (terminal) {
        GTEST_SKIP() << "standard output is a terminal";
    }
    EXPECT_EQ(console_on_output(), console_clearing::none);
}
