#pragma once

// The progress of --find's solving on a terminal: a line on standard error
// that updates itself once the work has run past a couple of seconds, and
// is cleared at the end, so that a long search is never silent and a short
// one leaves nothing behind.

#include "crcwords_reporter.hpp"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <mutex>
#include <string>

class solving_progress {
public:
    // `total` pieces of work, `what` they are (for the line); shown only
    // where `shown`, and then once `quiet_for` has passed.
    solving_progress(reporter& io, std::size_t total, std::string what, bool shown);
    solving_progress(const solving_progress&) = delete;
    solving_progress& operator=(const solving_progress&) = delete;
    ~solving_progress();

    // One piece done; from any thread.
    void advance();

private:
    using clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds quiet_for{2000};
    static constexpr std::chrono::milliseconds between_lines{250};

    std::string line_at(std::size_t done, clock::time_point now) const;

    reporter& io_;
    const std::size_t total_;
    const std::string what_;
    const bool shown_;
    const clock::time_point start_ = clock::now();
    std::atomic<std::size_t> done_{0};
    // Held by the thread that writes a line; the others go on.
    std::mutex writing_;
    clock::time_point last_line_;
    std::size_t longest_line_ = 0;
};
