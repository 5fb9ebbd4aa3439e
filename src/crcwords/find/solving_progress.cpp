#include "solving_progress.hpp"

#include <algorithm>
#include <cmath>
#include <sstream>

solving_progress::solving_progress(reporter& io, std::size_t total, std::string what, bool shown)
    : io_(io), total_(total), what_(std::move(what)), shown_(shown)
{
}

solving_progress::~solving_progress()
{
    const std::lock_guard lock{writing_};
    if (longest_line_ != 0) {
        io_.clear_progress(longest_line_);
    }
}

void solving_progress::advance()
{
    const std::size_t done = ++done_;
    if (!shown_) {
        return;
    }
    const clock::time_point now = clock::now();
    if (now - start_ < quiet_for) {
        return;
    }
    const std::unique_lock lock{writing_, std::try_to_lock};
    if (!lock.owns_lock() || (longest_line_ != 0 && now - last_line_ < between_lines)) {
        return;
    }
    const std::string line = line_at(done, now);
    // Blanks wipe what a longer line before it left.
    io_.progress(line + std::string(longest_line_ > line.size() ? longest_line_ - line.size() : 0, ' '));
    longest_line_ = std::max(longest_line_, line.size());
    last_line_ = now;
}

// "solving: 37 of 60 GCDs of 524288 bits, about 3 s left", within the
// 80 columns of a terminal, where a longer line would wrap and the return
// to its start redraw only its last row.
std::string solving_progress::line_at(std::size_t done, clock::time_point now) const
{
    const double elapsed = std::chrono::duration<double>(now - start_).count();
    const double left = elapsed * static_cast<double>(total_ - done) / static_cast<double>(done);
    std::ostringstream line;
    line << "solving: " << done << " of " << total_ << ' ' << what_ << ", about "
         << std::llround(left) << " s left";
    return line.str();
}
