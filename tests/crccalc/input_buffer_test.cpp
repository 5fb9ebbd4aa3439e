#include "input_buffer.hpp"
#include "platform.hpp"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>
#endif

#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// Serves `text` in one read, then fails every read with `error` (0: the end
// of the input), counting the reads.
struct scripted_reads {
    std::string text;
    int error = 0;
    int reads = 0;

    input_buffer::read_function function()
    {
        return [this](char* data, std::size_t size) -> std::ptrdiff_t {
            ++reads;
            if (!text.empty()) {
                const std::size_t count = std::min(size, text.size());
                std::memcpy(data, text.data(), count);
                text.erase(0, count);
                return static_cast<std::ptrdiff_t>(count);
            }
            errno = error;
            return error == 0 ? 0 : -1;
        };
    }
};

// The words that an istream over `buffer` reads until it ends.
std::vector<std::string> words_of(input_buffer& buffer)
{
    std::istream in{&buffer};
    std::vector<std::string> words;
    for (std::string word; in >> word;) {
        words.push_back(word);
    }
    return words;
}

TEST(InputBuffer, AFailedReadEndsTheInputAsItsEndDoes)
{
    for (const int error : {0, EIO, EISDIR, EBADF}) {
        SCOPED_TRACE(std::strerror(error));
        scripted_reads reads{"2 x1", error};
        input_buffer buffer{reads.function()};
        EXPECT_EQ(words_of(buffer), (std::vector<std::string>{"2", "x1"}));
        EXPECT_EQ(buffer.read_error(), error);
    }
}

TEST(InputBuffer, OnceEndedNoFurtherReadIsMade)
{
    scripted_reads reads{"", 0};
    input_buffer buffer{reads.function()};
    std::istream in{&buffer};
    EXPECT_EQ(in.get(), EOF);
    in.clear();
    EXPECT_EQ(in.get(), EOF);
    EXPECT_EQ(reads.reads, 1);
}

// Descriptors that do not block and signals that interrupt reads are POSIX
// things: Windows has neither, so these run on POSIX systems only.
#ifndef _WIN32

// A descriptor without input yet (EAGAIN) is waited on, not taken for a
// failure or for the end.
TEST(InputBuffer, WaitsForInputOnADescriptorThatDoesNotBlock)
{
    std::array<int, 2> ends{-1, -1};
    ASSERT_EQ(pipe(ends.data()), 0);
    ASSERT_EQ(fcntl(ends[0], F_SETFL, O_NONBLOCK), 0);
    std::thread writer([write_end = ends[1]] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_EQ(write(write_end, "2 2", 3), 3);
        close(write_end);
    });
    input_buffer buffer{ends[0]};
    EXPECT_EQ(words_of(buffer), (std::vector<std::string>{"2", "2"}));
    writer.join();
    close(ends[0]);
    EXPECT_EQ(buffer.read_error(), 0);
}

std::atomic<bool> signal_arrived{false};

void note_signal(int /*signal*/)
{
    signal_arrived = true;
}

// A signal whose handler does not restart system calls makes a blocked read
// fail with EINTR; the read is made again and brings the data.
TEST(ReadRetrying, ARetriesAReadInterruptedByASignal)
{
    struct sigaction action {};
    action.sa_handler = note_signal;
    action.sa_flags = 0;  // no SA_RESTART
    struct sigaction previous {};
    ASSERT_EQ(sigaction(SIGUSR1, &action, &previous), 0);
    std::array<int, 2> ends{-1, -1};
    ASSERT_EQ(pipe(ends.data()), 0);
    const pthread_t reader = pthread_self();
    std::thread writer([reader, write_end = ends[1]] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        pthread_kill(reader, SIGUSR1);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_EQ(write(write_end, "abc", 3), 3);
        close(write_end);
    });
    std::array<char, 8> data{};
    EXPECT_EQ(read_retrying(ends[0], data.data(), data.size()), 3);
    writer.join();
    close(ends[0]);
    sigaction(SIGUSR1, &previous, nullptr);
    EXPECT_TRUE(signal_arrived);
    EXPECT_EQ(std::string_view(data.data(), 3), "abc");
}

// On a descriptor that does not block, data are read as soon as they come,
// while the writer still holds its end open.
TEST(ReadRetrying, ReadsWhatANonBlockingDescriptorBringsBeforeItsWriterCloses)
{
    std::array<int, 2> ends{-1, -1};
    ASSERT_EQ(pipe(ends.data()), 0);
    ASSERT_EQ(fcntl(ends[0], F_SETFL, O_NONBLOCK), 0);
    std::atomic<bool> closed{false};
    std::thread writer([&closed, write_end = ends[1]] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_EQ(write(write_end, "2 2", 3), 3);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        closed = true;
        close(write_end);
    });
    std::array<char, 8> data{};
    EXPECT_EQ(read_retrying(ends[0], data.data(), data.size()), 3);
    EXPECT_FALSE(closed) << "read only once the writer closed";
    writer.join();
    close(ends[0]);
}

#endif

}  // namespace
