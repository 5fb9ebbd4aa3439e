#include "engine_internal.hpp"
#include "file_fixture.hpp"
#include "reference_crc.hpp"
#include "test_system.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <new>
#include <random>
#include <set>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace {

// The chain one plain step after the other.
template <class Model>
typename Model::register_type chained(typename Model::register_type state,
                                      const std::vector<std::uint32_t>& words)
{
    for (const std::uint32_t word : words) {
        state = crc_step<Model>(state, word);
    }
    return state;
}

// The chain over `words` from `register_state`, computed by the bulk
// kernels: the words in memory are their own bytes on a little-endian machine.
template <class Model>
typename Model::register_type crc_words(typename Model::register_type register_state,
                                        std::span<const std::uint32_t> words)
{
    if constexpr (std::endian::native == std::endian::little) {
        // The words in memory are their own little-endian bytes.
        return static_cast<typename Model::register_type>(crc_of_words(
            prepared_of<Model>, register_state, reinterpret_cast<const char*>(words.data()), words.size()));
    } else {
        for (const std::uint32_t input_word : words) {
            register_state = crc_step<Model>(register_state, input_word);
        }
        return register_state;
    }
}

// Ranges of a regular file, or blocks of a stream, of `bytes` bytes.
reading_plan in_ranges(unsigned workers, std::uint64_t bytes)
{
    return {reading_strategy::ranges, workers, bytes};
}

reading_plan as_stream(unsigned workers, std::uint64_t bytes)
{
    return {reading_strategy::stream, workers, bytes};
}

// One mapping of a regular file, its units `bytes` bytes long.
reading_plan mapped(unsigned workers, std::uint64_t bytes)
{
    return {reading_strategy::mapped, workers, bytes};
}

template <class Model>
void check_joining(std::mt19937& random)
{
    using register_type = typename Model::register_type;
    for (int round = 0; round < 300; ++round) {
        const auto state = static_cast<register_type>(random());
        // Pieces of no word and of one word included.
        std::vector<std::uint32_t> front(random() % 3 == 0 ? 0 : random() % 40);
        std::vector<std::uint32_t> back(round % 5 == 0 ? 0 : round % 5 == 1 ? 1 : random() % 70);
        const auto random_word = [&random] { return static_cast<std::uint32_t>(random()); };
        std::generate(front.begin(), front.end(), random_word);
        std::generate(back.begin(), back.end(), random_word);
        std::vector<std::uint32_t> whole = front;
        whole.insert(whole.end(), back.begin(), back.end());
        const register_type expected = chained<Model>(state, whole);
        ASSERT_EQ(crc_combine<Model>(chained<Model>(state, front), chained<Model>(0, back), back.size()),
                  expected);
        ASSERT_EQ(crc_words<Model>(state, whole), expected) << whole.size() << " words";
    }
}

TEST(Joining, APieceFromStateZeroJoinsToWhatCameBefore)
{
    std::mt19937 random{2026};
    check_joining<crc8_model>(random);
    check_joining<crc16_model>(random);
    check_joining<crc32_model>(random);
}

TEST(Joining, ALongPieceJoinsToo)
{
    // 2^20 + 3 zero words from state 1: only the power of x acts.
    const std::vector<std::uint32_t> zeros((std::size_t{1} << 20U) + 3, 0);
    EXPECT_EQ(crc_combine<crc32_model>(1, 0, zeros.size()), chained<crc32_model>(1, zeros));
    EXPECT_EQ(crc_combine<crc16_model>(0x8000, 0, zeros.size()), chained<crc16_model>(0x8000, zeros));
}

// Counts of 2^32 words and more, joined as three counts below 2^32 that a
// chain of real words has checked: a power of x cut at 32 bits would differ.
TEST(Joining, CountsOf2To32WordsAndMore)
{
    constexpr std::uint64_t half = std::uint64_t{1} << 31U;
    for (const std::uint64_t extra : {0U, 5U, 0x7FFFFFFFU}) {
        const std::uint64_t count = 2 * half + extra;
        SCOPED_TRACE(count);
        EXPECT_EQ(
            crc_combine<crc32_model>(0x12345678, 0, count),
            crc_combine<crc32_model>(
                crc_combine<crc32_model>(crc_combine<crc32_model>(0x12345678, 0, half), 0, half), 0, extra));
        EXPECT_EQ(
            crc_combine<crc16_model>(0x1234, 0, count),
            crc_combine<crc16_model>(
                crc_combine<crc16_model>(crc_combine<crc16_model>(0x1234, 0, half), 0, half), 0, extra));
        EXPECT_EQ(crc_combine<crc8_model>(0x12, 0, count),
                  crc_combine<crc8_model>(
                      crc_combine<crc8_model>(crc_combine<crc8_model>(0x12, 0, half), 0, half), 0, extra));
    }
}

// The stream pipeline with blocks that each hold their number: a failure of
// any stage reaches the caller, and every thread has been joined by then.
struct failing_at {
    std::size_t fill = SIZE_MAX;
    std::size_t work = SIZE_MAX;
    std::size_t join = SIZE_MAX;
    bool on_helpers = false;  // work fails on every thread but the reading one
};

struct numbered_blocks {
    explicit numbered_blocks(std::size_t blocks, const failing_at& failing = {})
        : count(blocks), failing_(failing)
    {
    }

    std::size_t count;
    failing_at failing_;
    std::size_t filled = 0;
    std::size_t joined = 0;
    std::mutex mutex;
    std::set<std::thread::id> threads;  // that filled, worked or joined
    std::atomic<bool> helper_began{false};

    void run(unsigned workers)
    {
        const std::thread::id reader = std::this_thread::get_id();
        threads.insert(reader);
        const auto fill = [this](std::span<char> block) -> std::size_t {
            if (filled == failing_.fill) {
                throw std::bad_alloc{};
            }
            if (filled == count) {
                return 0;
            }
            std::memcpy(block.data(), &filled, sizeof filled);
            ++filled;
            return sizeof filled;
        };
        const auto work = [this, reader](std::span<const char> block) {
            std::size_t number = 0;
            std::memcpy(&number, block.data(), sizeof number);
            {
                const std::scoped_lock lock{mutex};
                threads.insert(std::this_thread::get_id());
            }
            if (number == failing_.work || (failing_.on_helpers && std::this_thread::get_id() != reader)) {
                helper_began = true;
                throw std::bad_alloc{};
            }
            // Where helpers fail, a helper begins before the reading
            // thread takes more, however slowly threads start.
            const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (failing_.on_helpers && !helper_began && std::chrono::steady_clock::now() < give_up) {
                std::this_thread::sleep_for(std::chrono::microseconds(100));
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            return chain_piece{static_cast<std::uint32_t>(number), 1};
        };
        const auto join = [this](const chain_piece& piece) {
            EXPECT_EQ(piece.crc, joined) << "joined out of order";
            if (joined == failing_.join) {
                throw std::bad_alloc{};
            }
            ++joined;
        };
        for_each_block_in_parallel(workers, 64, fill, work, join);
    }
};

TEST(StreamPipeline, JoinsInOrderOnAsManyThreadsAsWorkers)
{
    for (const unsigned workers : {1U, 2U, 3U, 8U}) {
        SCOPED_TRACE(workers);
        numbered_blocks blocks{300};
        blocks.run(workers);
        EXPECT_EQ(blocks.joined, 300U);
        EXPECT_LE(blocks.threads.size(), workers);
    }
}

TEST(StreamPipeline, AFailureOfAnyStageReachesTheCaller)
{
    for (const unsigned workers : {1U, 4U}) {
        SCOPED_TRACE(workers);
        numbered_blocks failing_fill{100, {.fill = 37}};
        EXPECT_THROW(failing_fill.run(workers), std::bad_alloc);
        numbered_blocks failing_work{100, {.work = 37}};
        EXPECT_THROW(failing_work.run(workers), std::bad_alloc);
        EXPECT_LE(failing_work.joined, 37U);
        if (workers > 1) {
            numbered_blocks failing_helpers{100, {.on_helpers = true}};
            EXPECT_THROW(failing_helpers.run(workers), std::bad_alloc);
        }
        numbered_blocks failing_join{100, {.join = 37}};
        EXPECT_THROW(failing_join.run(workers), std::bad_alloc);
    }
}

TEST(RangesInParallel, AFailureOnAnyThreadReachesTheCallerAndStopsTheRest)
{
    const std::thread::id caller = std::this_thread::get_id();
    std::atomic<std::size_t> done{0};
    const auto failing_at_7 = [&done](std::size_t index, std::span<char> /*buffer*/) {
        if (index == 7) {
            throw std::bad_alloc{};
        }
        ++done;
    };
    EXPECT_THROW(for_each_index_in_parallel(100000, 1, 16, failing_at_7), std::bad_alloc);
    EXPECT_EQ(done.load(), 7U);
    // Every helper fails; this thread does not, and waits for a helper to
    // have begun, however slowly threads start, before it takes more.
    std::atomic<bool> helper_began{false};
    const auto failing_on_helpers = [caller, &helper_began](std::size_t /*index*/,
                                                            std::span<char> /*buffer*/) {
        if (std::this_thread::get_id() != caller) {
            helper_began = true;
            throw std::bad_alloc{};
        }
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!helper_began && std::chrono::steady_clock::now() < give_up) {
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
    };
    EXPECT_THROW(for_each_index_in_parallel(1000, 4, 16, failing_on_helpers), std::bad_alloc);
}

using FileEngine = FileFixture;

// The reading front to back: a step taken word by word.
template <class Model>
outcome data_file_in_order(const std::string& name)
{
    const input_file file{name};
    const word_step plain = [](std::uint32_t& state, std::uint32_t word) {
        state = crc_step<Model>(static_cast<typename Model::register_type>(state), word);
        return true;
    };
    return outcome_of(step_through_data_file(chain_plan{generator_of<Model>}, file.descriptor(), plain));
}

template <class Model>
outcome data_file_in_ranges(const std::string& name, const reading_plan& plan)
{
    const input_file file{name};
    return outcome_of(crc_of_data_file(chain_plan{generator_of<Model>}, file.descriptor(), plan));
}

// `bytes` through a pipe, as standard input would bring them, to `reading`.
template <class Reading>
outcome through_pipe(const std::string& bytes, const Reading& reading)
{
    std::array<int, 2> ends{-1, -1};
    EXPECT_TRUE(test_system::make_pipe(ends));
    std::thread writer([&bytes, write_end = ends[1]] {
        std::size_t written = 0;
        while (written < bytes.size()) {
            const std::ptrdiff_t count = test_system::write_to(
                write_end, bytes.data() + written, std::min<std::size_t>(bytes.size() - written, 1000));
            if (count <= 0) {
                break;
            }
            written += static_cast<std::size_t>(count);
        }
        test_system::close_descriptor(write_end);
    });
    const file_run run = reading(ends[0]);
    writer.join();
    test_system::close_descriptor(ends[0]);
    return outcome_of(run);
}

template <class Model>
outcome data_stream(const std::string& content, const reading_plan& plan)
{
    return through_pipe(content, [&plan](int descriptor) {
        return crc_of_data_file(chain_plan{generator_of<Model>}, descriptor, plan);
    });
}

// Ranges of a file, and blocks of a stream, of every small length.
template <class Model>
void check_every_split(const std::string& name, const std::string& content)
{
    const outcome expected = data_file_in_order<Model>(name);
    for (std::uint64_t range_bytes = 1; range_bytes <= 12; ++range_bytes) {
        for (const unsigned workers : {1U, 3U}) {
            SCOPED_TRACE(testing::Message()
                         << "ranges of " << range_bytes << " bytes, " << workers << " workers");
            ASSERT_EQ(data_file_in_ranges<Model>(name, in_ranges(workers, range_bytes)), expected);
        }
        SCOPED_TRACE(testing::Message() << "stream blocks of " << range_bytes << " bytes");
        ASSERT_EQ(data_stream<Model>(content, as_stream(3, range_bytes)), expected);
    }
    ASSERT_EQ(data_file_in_ranges<Model>(name, {}), expected);
    ASSERT_EQ(data_stream<Model>(content, as_stream(3, 0)), expected);
}

// Ranges of a few bytes make tokens cross every kind of border: inside the
// prefix, inside the digits, on white space, between CR and LF.
TEST_F(FileEngine, TinyRangesGiveTheResultOfReadingInOrder)
{
    const std::vector<std::string> contents = {
        "xFFFF0000\nx12345678\nx9ABCDEF0\n",
        "xffff0000\r\n305419896\r\nx9abcdef0\r\n",
        "  \n\t xFFFFFFFF  b1010 x1 7\t\r\n 4294967296 X1D 0x1F 12abc",
        "b11111111000000000000000000000000 x12345678",
        "x0 x" + std::string(40, 'F') + "12345678 x9 b" + std::string(35, '1') + " 1",
        "",
        " \n\t\r\n\n",
        "xFFFF0000",
        "\n\nxFFFF0000 \n\n",
        "x1\nx2",
    };
    for (const std::string& content : contents) {
        SCOPED_TRACE("content \"" + content.substr(0, 40) + "\"");
        const std::string name = file_with(content);
        check_every_split<crc8_model>(name, content);
        check_every_split<crc16_model>(name, content);
        check_every_split<crc32_model>(name, content);
    }
}

TEST_F(FileEngine, ALargeFileOnEveryCoreEqualsReadingInOrder)
{
    std::mt19937 random{7};
    std::string content = "x89ABCDEF";
    for (int word = 0; word < 1000000; ++word) {
        content += (word % 7 == 0 ? "\r\n" : " ") + std::string(word % 3 == 0 ? "x" : "") +
                   std::to_string(random() % 100000);
    }
    const std::string name = file_with(content);
    EXPECT_EQ(data_file_in_ranges<crc32_model>(name, {}), data_file_in_order<crc32_model>(name));
    EXPECT_EQ(data_file_in_ranges<crc16_model>(name, {.workers = 4}), data_file_in_order<crc16_model>(name));
    EXPECT_EQ(data_stream<crc32_model>(content, {.workers = 4}), data_file_in_order<crc32_model>(name));
}

TEST_F(FileEngine, AStateTokenLongerThanManyRanges)
{
    const std::string content = "x" + std::string(300, '0') + "FF x12345678 x9ABCDEF0";
    const std::string name = file_with(content);
    check_every_split<crc32_model>(name, content);
    EXPECT_EQ(data_file_in_ranges<crc32_model>(name, in_ranges(2, 7)),
              (outcome{reference_chain(32, 0xFF, {0x12345678, 0x9ABCDEF0}), file_error::none, 0}));
}

// Tokens longer than a stream's blocks are read by the reading thread and
// passed on as their value.
TEST_F(FileEngine, TokensLongerThanTheStreamBlocks)
{
    std::string content = "b";
    content.append(70, '1')
        .append("\n7 x")
        .append(100, '0')
        .append("1 X")
        .append(50, 'D')
        .append("  ")
        .append(90, '9');
    // Only the first character and the last 32 of a token give its value:
    // digits of every kind, and characters outside the notation, in both.
    for (int repeat = 0; repeat < 7; ++repeat) {
        content += " x123456789ABCDEF" + std::string(static_cast<std::size_t>(repeat), 'q') + " 1234567890" +
                   std::to_string(repeat) + "1234567890123456789012345678901 b1" +
                   std::string(static_cast<std::size_t>(30 + repeat), '0') +
                   "11 z9876543210987654321098765432109876543210";
    }
    const std::string name = file_with(content);
    check_every_split<crc16_model>(name, content);
    check_every_split<crc32_model>(name, content);
}

std::string bytes_of(const std::vector<std::uint32_t>& words, std::size_t extra_bytes)
{
    const std::vector<std::uint8_t> bytes = ::bytes_of(words);
    return std::string(bytes.begin(), bytes.end()) + std::string(extra_bytes, '\x5A');
}

template <class Model>
outcome binary_file(const std::string& name, const reading_plan& plan)
{
    const input_file file{name};
    return outcome_of(crc_of_binary_file(chain_plan{generator_of<Model>}, file.descriptor(), 0x5A, plan));
}

// Bytes through a pipe, as standard input would bring them.
template <class Model>
outcome binary_stream(const std::string& bytes, const reading_plan& plan)
{
    return through_pipe(bytes, [&plan](int descriptor) {
        return crc_of_binary_file(chain_plan{generator_of<Model>}, descriptor, 0x5A, plan);
    });
}

TEST_F(FileEngine, BinaryFilesInRangesAndStreamsEqualTheChain)
{
    std::mt19937 random{11};
    for (const std::size_t words : {0U, 1U, 4U, 5U, 300000U}) {
        std::vector<std::uint32_t> chain(words);
        std::generate(chain.begin(), chain.end(), [&random] { return static_cast<std::uint32_t>(random()); });
        for (const std::size_t extra : {0U, 1U, 3U}) {
            SCOPED_TRACE(testing::Message() << words << " words and " << extra << " bytes");
            const std::string bytes = bytes_of(chain, extra);
            const std::string name = file_with(bytes);
            // A partial file's run still tells the chain of its whole words and its last bytes.
            const outcome expected{chained<crc32_model>(0x5A, chain),
                                   extra == 0 ? file_error::none : file_error::partial_word,
                                   static_cast<unsigned>(extra), bytes.substr(bytes.size() - extra)};
            EXPECT_EQ(binary_file<crc32_model>(name, {}), expected);
            EXPECT_EQ(binary_file<crc32_model>(name, in_ranges(3, 8)), expected);
            EXPECT_EQ(binary_file<crc32_model>(name, in_ranges(2, 5)), expected);
            EXPECT_EQ(binary_file<crc32_model>(name, mapped(8, 0)), expected);
            EXPECT_EQ(binary_file<crc32_model>(name, mapped(3, 4096)), expected);
            EXPECT_EQ(binary_file<crc32_model>(name, mapped(15, 12)), expected);
            EXPECT_EQ(binary_stream<crc32_model>(bytes, as_stream(3, 0)), expected);
            EXPECT_EQ(binary_stream<crc32_model>(bytes, as_stream(3, words < 100 ? 6U : 4096U)), expected);
            EXPECT_EQ(binary_stream<crc32_model>(bytes, {.workers = 1}), expected);
        }
    }
}

// A unit's configuration reaches every reading: words stored most
// significant byte first, their bits reversed by half, another generator.
TEST_F(FileEngine, ConfiguredChainsInRangesAndStreamsEqualTheUnit)
{
    std::mt19937 random{17};
    std::vector<std::uint32_t> words(200000);
    std::generate(words.begin(), words.end(), [&random] { return static_cast<std::uint32_t>(random()); });
    std::string bytes;
    for (const std::uint32_t word : words) {
        for (int shift = 24; shift >= 0; shift -= 8) {
            bytes.push_back(static_cast<char>(word >> shift));
        }
    }
    bytes += "\x01\x02";
    const std::string name = file_with(bytes);
    for (const crc_generator& generator : {crc_generator{32, 0x1EDC6F41}, builtin_generator(16), crc_generator{12, 0x80F}}) {
        SCOPED_TRACE(testing::Message() << "width " << generator.width << " poly " << std::hex << generator.poly);
        const chain_plan chain{generator, true, input_reversal::half};
        const outcome expected{unit_register(generator.width, generator.poly, 0x5A, "half", words),
                               file_error::partial_word, 2, "\x01\x02"};
        for (const reading_plan& plan : {reading_plan{.strategy = reading_strategy::in_order},
                                         in_ranges(3, 1 << 16), in_ranges(4, 4096), mapped(8, 1 << 16),
                                         mapped(2, 4100)}) {
            const input_file file{name};
            EXPECT_EQ(outcome_of(crc_of_binary_file(chain, file.descriptor(), 0x5A, plan)), expected);
        }
        EXPECT_EQ(through_pipe(bytes,
                               [&](int descriptor) {
                                   return crc_of_binary_file(chain, descriptor, 0x5A, as_stream(3, 4096));
                               }),
                  expected);
    }
}

// A data file of a width the calculator has not: the state token gives the
// register its top W bits, in every reading.
TEST_F(FileEngine, AnyWidthsDataFileTakesTheTopBitsOfItsStateToken)
{
    std::mt19937 random{12};
    std::vector<std::uint32_t> words(30000);
    std::generate(words.begin(), words.end(), [&random] { return static_cast<std::uint32_t>(random()); });
    constexpr std::uint32_t state_token = 0xABCDE123;
    std::ostringstream content;
    content << std::hex << 'x' << state_token;
    for (const std::uint32_t word : words) {
        content << " x" << word;
    }
    const std::string name = file_with(content.str());
    for (const crc_generator& generator : {crc_generator{12, 0x80F}, crc_generator{5, 0x15}, crc_generator{31, 0x1}}) {
        SCOPED_TRACE(testing::Message() << "width " << generator.width);
        const chain_plan chain{generator};
        const outcome expected{
            unit_register(generator.width, generator.poly, state_token >> (32 - generator.width), "word", words),
            file_error::none};
        for (const reading_plan& plan :
             {reading_plan{.strategy = reading_strategy::in_order}, in_ranges(3, 4096), reading_plan{},
              mapped(8, 4096)}) {
            const input_file file{name};
            EXPECT_EQ(outcome_of(crc_of_data_file(chain, file.descriptor(), plan)), expected);
        }
        EXPECT_EQ(through_pipe(content.str(),
                               [&](int descriptor) { return crc_of_data_file(chain, descriptor, as_stream(3, 4096)); }),
                  expected);
    }
}

// Whether nothing is left to read on the descriptor.
bool at_end(int descriptor)
{
    char byte = 0;
    return read_retrying(descriptor, &byte, 1) == 0;
}

// A descriptor that has been read from already, as a shared standard input
// may have been, is read on from where it stands, and is left at the file's
// end, as a reading in order leaves it.
TEST_F(FileEngine, RangesBeginWhereTheDescriptorStands)
{
    const std::string name = file_with("x1 " + bytes_of({0x12345678, 0x9ABCDEF0}, 0));
    const input_file file{name};
    ASSERT_EQ(test_system::seek_to(file.descriptor(), 3), 3);
    EXPECT_EQ(outcome_of(crc_of_binary_file(chain_plan{builtin_generator(32)}, file.descriptor(), 0x5A,
                                            in_ranges(2, 4))),
              (outcome{chained<crc32_model>(0x5A, {0x12345678, 0x9ABCDEF0}), file_error::none, 0}));
    EXPECT_TRUE(at_end(file.descriptor()));
    // A mapping begins on a page's boundary, before where the descriptor stands.
    ASSERT_EQ(test_system::seek_to(file.descriptor(), 3), 3);
    EXPECT_EQ(outcome_of(crc_of_binary_file(chain_plan{builtin_generator(32)}, file.descriptor(), 0x5A,
                                            mapped(8, 4))),
              (outcome{chained<crc32_model>(0x5A, {0x12345678, 0x9ABCDEF0}), file_error::none, 0}));
    EXPECT_TRUE(at_end(file.descriptor()));
    const std::string text = file_with("garbage xFFFF0000 x12345678 x9ABCDEF0");
    const input_file data{text};
    ASSERT_EQ(test_system::seek_to(data.descriptor(), 8), 8);
    EXPECT_EQ(
        outcome_of(crc_of_data_file(chain_plan{builtin_generator(16)}, data.descriptor(), in_ranges(2, 3))),
        (outcome{0xBB63, file_error::none, 0}));
    EXPECT_TRUE(at_end(data.descriptor()));
}

// A positioned read leaves the descriptor where it stood, for whoever reads
// it in order next, and a failed one tells the system's reason.
TEST_F(FileEngine, ReadAtLeavesThePositionAlone)
{
    const input_file file{file_with("0123456789")};
    ASSERT_EQ(test_system::seek_to(file.descriptor(), 3), 3);
    std::array<char, 4> bytes{};
    ASSERT_EQ(read_at(file.descriptor(), bytes.data(), 4, 6), 4);
    EXPECT_EQ(std::string(bytes.data(), 4), "6789");
    ASSERT_EQ(read_retrying(file.descriptor(), bytes.data(), 2), 2);
    EXPECT_EQ(std::string(bytes.data(), 2), "34");
    EXPECT_EQ(read_at(file.descriptor(), bytes.data(), 4, 10), 0);

    const int closed = test_system::duplicate(file.descriptor());
    test_system::close_descriptor(closed);
    errno = 0;
    EXPECT_EQ(read_at(closed, bytes.data(), 4, 0), -1);
    EXPECT_EQ(errno, EBADF);
}

// A standard input closed when the program starts is taken up, so that no
// file opened later becomes standard input, and reading it fails.
TEST_F(FileEngine, AClosedStandardInputIsTakenUpAtTheStart)
{
    const std::string name = file_with("x1 x2");
    const int saved = test_system::duplicate(0);
    test_system::close_descriptor(0);
    prepare_standard_streams(output_line_ends::lf);
    const input_file file{name};
    std::array<char, 4> bytes{};
    errno = 0;
    const std::ptrdiff_t count = read_retrying(0, bytes.data(), bytes.size());
    const int reason = errno;
    test_system::duplicate_onto(saved, 0);
    test_system::close_descriptor(saved);
    EXPECT_NE(file.descriptor(), 0);
    EXPECT_EQ(count, -1);
    EXPECT_EQ(reason, EBADF);
}

// A device is no file on Windows, where a reserved name opens one in every
// folder; on POSIX systems a device is read as it reads.
TEST_F(FileEngine, ADeviceIsAFileOnlyOnPosixSystems)
{
#ifdef _WIN32
    for (const char* name : {"nul", "aux"}) {
        SCOPED_TRACE(name);
        const input_file device{name};
        EXPECT_FALSE(device.is_open());
        EXPECT_EQ(device.open_error(), ENODEV);
    }
    // Where a reserved name with an extension names the device too, it is
    // refused as well; where it does not, there is no such file.
    EXPECT_FALSE(input_file{"aux.bin"}.is_open());
#else
    const input_file device{"/dev/null"};
    ASSERT_TRUE(device.is_open());
    EXPECT_EQ(outcome_of(crc_of_binary_file(chain_plan{builtin_generator(32)}, device.descriptor(), 0x5A)),
              (outcome{0x5A, file_error::none, 0}));
#endif
}

// A token longer than a worker's range buffer crosses several ranges, each
// of which skips it but the one where it begins.
TEST_F(FileEngine, ATokenLongerThanTheRangeBuffers)
{
    const std::string content =
        "xFFFF0000 x12345678 x" + std::string(600000, '0') + "9ABCDEF0 " + std::string(200000, '7') + " x1";
    const std::string name = file_with(content);
    const outcome expected = data_file_in_order<crc32_model>(name);
    ASSERT_EQ(expected.error, file_error::none);
    for (const std::uint64_t range_bytes : {1000U, 65537U, 131072U, 200000U, 250000U}) {
        SCOPED_TRACE(range_bytes);
        EXPECT_EQ(data_file_in_ranges<crc32_model>(name, in_ranges(3, range_bytes)), expected);
        EXPECT_EQ(data_file_in_ranges<crc16_model>(name, in_ranges(2, range_bytes)),
                  data_file_in_order<crc16_model>(name));
    }
}

// A file that grows while it is read in order gives no CRC, as in ranges.
TEST_F(FileEngine, AFileThatGrowsWhileReadGivesNoCrc)
{
    const std::string name = file_with("xFFFF0000 x12345678 x9ABCDEF0 " + bytes_of({1, 2, 3}, 0));
    bool appended = false;
    const word_step appending = [&](std::uint32_t& state, std::uint32_t word) {
        if (!appended) {
            std::ofstream(name, std::ios::app) << " x1";
            appended = true;
        }
        state = crc_step<crc32_model>(state, word);
        return true;
    };
    const input_file data{name};
    EXPECT_EQ(step_through_data_file(chain_plan{builtin_generator(32)}, data.descriptor(), appending).error,
              file_error::changed);
    appended = false;
    const input_file binary{name};
    EXPECT_EQ(
        step_through_binary_file(chain_plan{builtin_generator(32)}, binary.descriptor(), 0, appending).error,
        file_error::changed);
}

TEST_F(FileEngine, AFolderCannotBeRead)
{
    const input_file folder{std::filesystem::temp_directory_path().string()};
    EXPECT_EQ(crc_of_data_file(chain_plan{builtin_generator(32)}, folder.descriptor(), in_ranges(3, 4)).error,
              file_error::cannot_open);
    const int reason =
        crc_of_binary_file(chain_plan{builtin_generator(32)}, folder.descriptor(), 0, in_ranges(3, 4))
            .system_error;
#ifdef _WIN32
    // Windows' reason depends on where it refuses a folder.
    EXPECT_NE(reason, 0);
#else
    EXPECT_EQ(reason, EISDIR);
#endif
}

}  // namespace
