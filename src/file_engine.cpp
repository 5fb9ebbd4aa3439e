#include "crccalc.hpp"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

unsigned available_cores()
{
    cpu_set_t cores;
    CPU_ZERO(&cores);
    if (sched_getaffinity(0, sizeof cores, &cores) == 0) {
        return static_cast<unsigned>(std::max(1, CPU_COUNT(&cores)));
    }
    return std::max(1U, std::thread::hardware_concurrency());
}

namespace {

// Starts up to `count` threads running `body`; where the system refuses one,
// the work goes to those already running, so fewer threads only cost time.
template <class Body>
void start_threads(std::vector<std::jthread>& threads, std::size_t count, const Body& body)
{
    try {
        while (threads.size() < count) {
            threads.emplace_back(body);
        }
    } catch (const std::system_error&) {
        return;
    }
}

}  // namespace

void for_each_index_in_parallel(std::size_t count, unsigned workers, std::size_t buffer_bytes,
                                const std::function<void(std::size_t index, std::span<char> buffer)>& work)
{
    std::atomic<std::size_t> next_index{0};
    const auto worker = [&] {
        std::vector<char> buffer(buffer_bytes);
        for (std::size_t index = next_index++; index < count; index = next_index++) {
            work(index, buffer);
        }
    };
    const std::size_t threads = std::min<std::size_t>(std::max(workers, 1U), count);
    std::vector<std::jthread> helpers;
    start_threads(helpers, threads - std::min<std::size_t>(threads, 1), worker);
    worker();
}

namespace {

// The blocks of a stream on their way: filled by the reading thread, worked
// on by a worker, and joined, in order, by the reading thread again.
class block_ring {
public:
    block_ring(std::size_t slots, std::size_t block_bytes) : slots_(slots)
    {
        for (slot& each : slots_) {
            each.bytes.resize(block_bytes);
        }
    }

    std::span<char> block(std::size_t number) { return slots_[number % slots_.size()].bytes; }

    void hand_out(std::size_t number, std::size_t length)
    {
        const std::scoped_lock lock{mutex_};
        slots_[number % slots_.size()].length = length;
        waiting_.push_back(number);
        work_ready_.notify_one();
    }

    // The next block to work on, or none once the stream has ended.
    std::optional<std::size_t> take()
    {
        std::unique_lock lock{mutex_};
        work_ready_.wait(lock, [this] { return !waiting_.empty() || ended_; });
        if (waiting_.empty()) {
            return std::nullopt;
        }
        const std::size_t number = waiting_.front();
        waiting_.pop_front();
        return number;
    }

    std::span<const char> filled(std::size_t number)
    {
        const std::scoped_lock lock{mutex_};
        const slot& each = slots_[number % slots_.size()];
        return {each.bytes.data(), each.length};
    }

    void finish(std::size_t number, const chain_piece& piece)
    {
        const std::scoped_lock lock{mutex_};
        slot& each = slots_[number % slots_.size()];
        each.piece = piece;
        each.done = true;
        piece_ready_.notify_all();
    }

    // Waits for the piece of block `number` and frees its slot.
    chain_piece collect(std::size_t number)
    {
        std::unique_lock lock{mutex_};
        slot& each = slots_[number % slots_.size()];
        piece_ready_.wait(lock, [&each] { return each.done; });
        each.done = false;
        return each.piece;
    }

    void end()
    {
        const std::scoped_lock lock{mutex_};
        ended_ = true;
        work_ready_.notify_all();
    }

private:
    struct slot {
        std::vector<char> bytes;
        std::size_t length = 0;
        chain_piece piece;
        bool done = false;
    };

    std::vector<slot> slots_;
    std::deque<std::size_t> waiting_;
    bool ended_ = false;
    std::mutex mutex_;
    std::condition_variable work_ready_;
    std::condition_variable piece_ready_;
};

}  // namespace

void for_each_block_in_parallel(unsigned workers, std::size_t block_bytes,
                                const std::function<std::size_t(std::span<char> block)>& fill,
                                const std::function<chain_piece(std::span<const char> block)>& work,
                                const std::function<void(const chain_piece& piece)>& join)
{
    const std::size_t slots = 2 * std::size_t{std::max(workers, 1U)};
    block_ring ring{slots, block_bytes};
    std::vector<std::jthread> helpers;
    start_threads(helpers, std::max(workers, 1U), [&ring, &work] {
        while (const auto number = ring.take()) {
            ring.finish(*number, work(ring.filled(*number)));
        }
    });
    if (helpers.empty()) {
        // No thread could be started: this one does it all, block by block.
        for (std::size_t length = fill(ring.block(0)); length != 0; length = fill(ring.block(0))) {
            join(work(ring.block(0).first(length)));
        }
        return;
    }
    std::size_t next_to_fill = 0;
    std::size_t next_to_join = 0;
    for (;;) {
        // A slot is filled again only once its last block has been joined.
        if (next_to_fill >= slots) {
            join(ring.collect(next_to_join++));
        }
        const std::size_t length = fill(ring.block(next_to_fill));
        if (length == 0) {
            break;
        }
        ring.hand_out(next_to_fill++, length);
    }
    while (next_to_join < next_to_fill) {
        join(ring.collect(next_to_join++));
    }
    ring.end();
}
