/*
 * Checks the order of prompts, answers and screen clearing in a live dialogue. terminal_session
 * starts the program in a child process and collects its output in one string, with a mark for how
 * far the test has read; wait_for moves that mark, while type and send write keys. A test asks for
 * the exit status last, since that blocks until the child has ended.
 */
#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <string>
#include <string_view>

// Runs the real crccalc on a pseudo-terminal and answers each prompt only
// after it has appeared, as a person at the keyboard would.

namespace {

constexpr std::string_view clear_sequence = "\x1b[H\x1b[2J\x1b[3J";

class terminal_session {
public:
    terminal_session()
    {
        // forkpty returns in both processes: the child gets 0 and the terminal as its standard
        // streams, the parent gets the child's id and the other end in terminal_.
        pid_ = forkpty(&terminal_, nullptr, nullptr, nullptr);
        if (pid_ == 0) {
            execl(CRCCALC_PATH, CRCCALC_PATH, static_cast<char*>(nullptr));
            // Reached only if execl fails. _exit does not flush the buffers copied from the test
            // process, and 127 then shows in exit_status.
            _exit(127);
        }
    }
    terminal_session(const terminal_session&) = delete;
    terminal_session& operator=(const terminal_session&) = delete;
    ~terminal_session()
    {
        if (terminal_ >= 0) {
            close(terminal_);
        }
    }

    bool started() const { return pid_ > 0; }

    // Waits until `text` appears after what was already consumed, and
    // consumes up to its end. Returns what stood before it.
    std::string wait_for(std::string_view text)
    {
        for (;;) {
            // Searching from the mark keeps an earlier copy of a repeated prompt from matching,
            // and since the output is kept, a text split over two reads is still found.
            const auto found = seen_.find(text, consumed_);
            if (found != std::string::npos) {
                std::string before = seen_.substr(consumed_, found - consumed_);
                consumed_ = found + text.size();
                return before;
            }
            pollfd ready{terminal_, POLLIN, 0};
            if (poll(&ready, 1, 5000) <= 0) {
                ADD_FAILURE() << "timed out waiting for \"" << text << "\"; output so far:\n" << seen_;
                return {};
            }
            std::array<char, 4096> chunk{};
            const ssize_t count = read(terminal_, chunk.data(), chunk.size());
            // On Linux the read fails with EIO instead of returning 0 once the child's side is
            // closed, so both count as the end.
            if (count <= 0) {
                ADD_FAILURE() << "output ended before \"" << text << "\"; output so far:\n" << seen_;
                return {};
            }
            seen_.append(chunk.data(), static_cast<std::size_t>(count));
        }
    }

    void type(std::string_view line) const { send(std::string(line) + "\n"); }

    void send(std::string_view keys) const
    {
        ASSERT_EQ(write(terminal_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    }

    int exit_status() const
    {
        int status = 0;
        waitpid(pid_, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    int terminal_ = -1;
    pid_t pid_ = -1;
    std::string seen_;
    std::size_t consumed_ = 0;
};

void keyboard_pass(terminal_session& session)
{
    session.wait_for("3 - 32 bit CRC :");
    session.type("2");
    session.wait_for("2 - keyboard :");
    session.type("2");
    session.wait_for("Insert inner state- b-for binary number,x-for hexa number: ");
    session.type("xFFFF");
    session.wait_for("Insert input sequence - b-for binary number,x-for hexa number: ");
    session.type("x12345678");
    // The program's line feed arrives as carriage return and line feed, because the terminal
    // translates it on output.
    session.wait_for("Input: x12345678  Initial state: xFFFF  CRC: xEBD0\r\n");
    session.wait_for("Insert next sequence? 1 - yes 2 - no\r\n");
    session.type("2");
    session.wait_for("Do you want to continue? 1-yes 2-no\r\n");
}

TEST(Terminal, PromptsComeBeforeEachReadAndEachPassEndsByClearing)
{
    terminal_session session;
    ASSERT_TRUE(session.started());

    const std::string before_first_pass = session.wait_for("Welcome to CRC calculator");
    EXPECT_EQ(before_first_pass.find(clear_sequence), std::string::npos);
    keyboard_pass(session);
    session.type("1");
    const std::string after_continue = session.wait_for(clear_sequence);
    EXPECT_EQ(after_continue.find("Which CRC"), std::string::npos)
        << "the new pass began before the clearing";

    keyboard_pass(session);
    session.type("2");
    session.wait_for(clear_sequence);
    EXPECT_EQ(session.exit_status(), 0);
}

// The Ctrl-D that ends one read ends every later one: "2" and Ctrl-D twice
// answer the width question, and the source question then finds the input
// ended without waiting for a third.
TEST(Terminal, OneEndOfInputEndsTheDialogue)
{
    terminal_session session;
    ASSERT_TRUE(session.started());
    session.wait_for("3 - 32 bit CRC :");
    // Ctrl-D hands over what the line holds so far, so the first one delivers the 2 without a line
    // end. The second comes on an empty line and makes a read return 0 bytes, which is the end of
    // input.
    session.send("2\x04");
    session.send("\x04");
    session.wait_for("2 - keyboard :");
    session.wait_for("\r\n");
    EXPECT_EQ(session.exit_status(), 0);
}

}  // namespace
