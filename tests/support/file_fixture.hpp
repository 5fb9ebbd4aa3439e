/*
 * Gives a test files to read and a comparable form of the result. GoogleTest calls SetUp before
 * the test body and TearDown after it, so paths from file_with last only as long as the test.
 * outcome_of reduces a file_run to an outcome.
 */
#pragma once

#include "file_engine.hpp"
#include "test_system.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>

// A fresh folder for each test, and files in it with the given content.
class FileFixture : public testing::Test {
protected:
    void SetUp() override
    {
        folder_ = std::filesystem::temp_directory_path() /
                  ("crccalc_test_" + std::to_string(test_system::process_id()) + "_" +
                   testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    std::string file_with(const std::string& content)
    {
        const auto path = folder_ / ("file" + std::to_string(files_++) + ".txt");
        // The temporary stream closes at the end of this statement, so the content is written out
        // before the path is returned.
        std::ofstream(path, std::ios::binary) << content;
        return path.string();
    }

    std::string folder() const { return folder_.string(); }

private:
    std::filesystem::path folder_;
    int files_ = 0;
};

// A file run as the tests compare it, printed readably when they differ.
struct outcome {
    std::uint32_t crc;
    file_error error;
    unsigned leftover = 0;
    std::string tail{};  // the leftover bytes
    friend bool operator==(const outcome&, const outcome&) = default;
    friend std::ostream& operator<<(std::ostream& out, const outcome& o)
    {
        // std::hex also holds for the numbers after it: a leftover of 10 prints as a.
        out << "crc " << std::hex << o.crc << " error " << static_cast<int>(o.error) << " leftover "
            << o.leftover << " tail";
        for (const char c : o.tail) {
            out << ' ' << static_cast<int>(static_cast<unsigned char>(c));
        }
        return out << std::dec;
    }
};

inline outcome outcome_of(const file_run& run)
{
    // Keeps the copy below within run.tail; the returned count stays unclamped.
    const std::size_t leftover = std::min<std::size_t>(run.leftover_bytes, run.tail.size());
    return {run.crc, run.error, run.leftover_bytes,
            std::string(run.tail.begin(), run.tail.begin() + leftover)};
}
