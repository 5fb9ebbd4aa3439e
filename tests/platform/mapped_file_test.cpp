#include "mapped_file.hpp"
#include "platform.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// A file of `size` bytes, each its offset's low byte, removed with the object.
class numbered_file {
public:
    explicit numbered_file(std::size_t size)
        : path_(std::filesystem::temp_directory_path() /
                ("crccalc_mapped_" + std::string{testing::UnitTest::GetInstance()->current_test_info()->name()}))
    {
        std::string bytes(size, '\0');
        for (std::size_t at = 0; at < size; ++at) {
            bytes[at] = static_cast<char>(at);
        }
        std::ofstream(path_, std::ios::binary) << bytes;
    }
    numbered_file(const numbered_file&) = delete;
    numbered_file& operator=(const numbered_file&) = delete;
    ~numbered_file() { std::filesystem::remove(path_); }

    std::string name() const { return path_.string(); }
    void cut_to(std::uintmax_t size) const { std::filesystem::resize_file(path_, size); }

private:
    std::filesystem::path path_;
};

// A byte of a mapping, read as the kernels read them.
struct byte_read {
    const char* at = nullptr;
    char seen = 0;
};

void read_the_byte(void* context)
{
    byte_read& read = *static_cast<byte_read*>(context);
    read.seen = *static_cast<const volatile char*>(read.at);
}

bool reads(const char* at, char& seen)
{
    byte_read read{at};
    const bool read_whole = run_on_mapped_bytes(read_the_byte, &read);
    seen = read.seen;
    return read_whole;
}

constexpr std::size_t file_bytes = std::size_t{1} << 18U;

TEST(MappedFile, ShowsTheFilesBytesFromAnyOffset)
{
    const numbered_file file{file_bytes};
    const input_file opened{file.name()};
    const mapped_file mapping{opened.descriptor(), 5001, file_bytes};
    if (!mapping.is_mapped()) {
        GTEST_SKIP() << "this system maps no file";
    }
    for (const std::size_t at : {std::size_t{5001}, std::size_t{8192}, file_bytes - 1}) {
        char seen = 0;
        EXPECT_TRUE(reads(mapping.bytes() + (at - 5001), seen));
        EXPECT_EQ(seen, static_cast<char>(at)) << at;
    }
}

// A page cut from the file while it is mapped fails the work that reads it,
// on every thread that does, again and again, and not the process; the
// pages the file kept are read as before.
TEST(MappedFile, APageCutAwayFailsTheWorkThatReadsItNotTheProcess)
{
    const numbered_file file{file_bytes};
    const input_file opened{file.name()};
    const mapped_file mapping{opened.descriptor(), 0, file_bytes};
    if (!mapping.is_mapped()) {
        GTEST_SKIP() << "this system maps no file";
    }
    file.cut_to(8192);
    char seen = 0;
    EXPECT_FALSE(reads(mapping.bytes() + 65536, seen));
    EXPECT_FALSE(reads(mapping.bytes() + file_bytes - 1, seen));
    EXPECT_TRUE(reads(mapping.bytes() + 8191, seen));
    EXPECT_EQ(seen, static_cast<char>(8191));
    std::vector<int> failed(8);
    {
        std::vector<std::jthread> threads;
        for (std::size_t thread = 0; thread < failed.size(); ++thread) {
            threads.emplace_back([&failed, &mapping, thread] {
                for (int round = 0; round < 100; ++round) {
                    char byte = 0;
                    failed[thread] += reads(mapping.bytes() + 12288 + 4096 * thread, byte) ? 0 : 1;
                }
            });
        }
    }
    EXPECT_EQ(failed, std::vector<int>(8, 100));
}

// Outside run_on_mapped_bytes a fault is the system's, as without it: the
// process ends.
TEST(MappedFileDeathTest, AFaultOutsideTheMappedWorkEndsTheProcess)
{
    const numbered_file file{file_bytes};
    const input_file opened{file.name()};
    const mapped_file mapping{opened.descriptor(), 0, file_bytes};
    if (!mapping.is_mapped()) {
        GTEST_SKIP() << "this system maps no file";
    }
    file.cut_to(8192);
    char seen = 0;
    ASSERT_FALSE(reads(mapping.bytes() + 65536, seen));
    EXPECT_DEATH(static_cast<void>(*static_cast<const volatile char*>(mapping.bytes() + 65536)), "");
}

}  // namespace
