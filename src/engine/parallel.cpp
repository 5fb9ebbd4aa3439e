#include "parallel.hpp"

#include "page_buffer.hpp"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <new>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

namespace {

// Starts threads running `body` until there are `count`; where the system
// refuses one, the work goes to those already running, so fewer threads only
// cost time.
// False when one was refused.
template <class Body>
bool start_threads(std::vector<std::jthread>& threads, std::size_t count, const Body& body)
{
    try {
        threads.reserve(count);
        while (threads.size() < count) {
            threads.emplace_back(body);
        }
        return true;
    } catch (const std::system_error&) {
        return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// The first failure of any of several threads, kept to be thrown again on
// the thread that waits for them all.
class first_failure {
public:
    void keep(std::exception_ptr failure)
    {
        const std::scoped_lock lock{mutex_};
        if (!failure_) {
            failure_ = std::move(failure);
        }
    }

    void throw_if_any()
    {
        const std::scoped_lock lock{mutex_};
        if (failure_) {
            std::rethrow_exception(failure_);
        }
    }

private:
    std::mutex mutex_;
    std::exception_ptr failure_;
};

}  // namespace

void for_each_index_in_parallel(std::size_t count, unsigned workers, std::size_t buffer_bytes,
                                const std::function<void(std::size_t index, std::span<char> buffer)>& work)
{
    std::atomic<std::size_t> next_index{0};
    first_failure failure;
    const auto run = [&](std::span<char> buffer) {
        try {
            for (std::size_t index = next_index++; index < count; index = next_index++) {
                work(index, buffer);
            }
        } catch (...) {
            failure.keep(std::current_exception());
            next_index = count;
        }
    };
    // This thread's buffer comes first: without it nothing can be read.
    page_buffer own_buffer(buffer_bytes);
    const std::size_t threads = std::min<std::size_t>(std::max(workers, 1U), count);
    {
        std::vector<std::jthread> helpers;
        start_threads(helpers, threads - std::min<std::size_t>(threads, 1), [&] {
            page_buffer buffer;
            try {
                buffer.resize(buffer_bytes);
            } catch (const std::bad_alloc&) {
                // A helper without a buffer leaves the work to the others.
                return;
            }
            run(buffer.span());
        });
        run(own_buffer.span());
    }
    failure.throw_if_any();
}

namespace {

// The blocks of a stream on their way: filled by the reading thread, worked
// on by any thread that computes, and joined, in order, by the reading thread.
// Blocks are numbered in stream order; block n lives in slot n mod the
// capacity, which is filled again only once its last block has been joined.
// A slot's memory is taken when the slot is first used, so that a short
// stream costs one block whatever the number of workers; memory refused for
// a further slot leaves the ring with the slots it has, as a refused thread
// leaves the work to fewer threads. A failure on any thread closes the ring
// and is thrown again to the reading thread.
class block_ring {
public:
    block_ring(std::size_t capacity, std::size_t block_bytes)
        : slots_(capacity), capacity_(capacity), block_bytes_(block_bytes)
    {
    }

    // For the reading thread: whether every slot holds a block not yet joined.
    bool full() const { return next_to_fill_ - next_to_join_ == capacity_; }
    bool all_joined() const { return next_to_join_ == next_to_fill_; }

    // The slot of the next block, for the reading thread to fill; empty
    // where the memory of a further slot was refused: the ring is then cut
    // to the slots it has, and the next block waits for room in them.
    // Without the memory of one block the stream cannot be read, and the
    // refusal is thrown.
    std::span<char> next_block()
    {
        page_buffer& bytes = slot_of(next_to_fill_).bytes;
        if (bytes.empty()) {
            try {
                bytes.resize(block_bytes_);
            } catch (const std::bad_alloc&) {
                if (next_to_fill_ == 0) {
                    throw;
                }
                // Slots are first used in order, so the blocks in flight are
                // those below this one, and they stay in their slots.
                const std::scoped_lock lock{mutex_};
                capacity_ = next_to_fill_;
                return {};
            }
        }
        return bytes;
    }

    // Hands the block just filled to the threads that compute.
    void hand_out(std::size_t length)
    {
        const std::scoped_lock lock{mutex_};
        throw_failure();
        slot_of(next_to_fill_).length = length;
        ++next_to_fill_;
        work_ready_.notify_one();
    }

    // Whether more blocks wait than threads wait for them.
    bool needs_worker()
    {
        const std::scoped_lock lock{mutex_};
        return next_to_fill_ - next_to_take_ > idle_;
    }

    // The next block to work on, waiting for one; none once the ring is closed.
    std::optional<std::size_t> take()
    {
        std::unique_lock lock{mutex_};
        ++idle_;
        work_ready_.wait(lock, [this] { return next_to_take_ != next_to_fill_ || closed_; });
        --idle_;
        return next_waiting();
    }

    // The next block to work on, if one waits.
    std::optional<std::size_t> try_take()
    {
        const std::scoped_lock lock{mutex_};
        return next_waiting();
    }

    std::span<char> filled(std::size_t number)
    {
        const std::scoped_lock lock{mutex_};
        slot& each = slot_of(number);
        return {each.bytes.data(), each.length};
    }

    void finish(std::size_t number, const chain_piece& piece)
    {
        const std::scoped_lock lock{mutex_};
        slot& each = slot_of(number);
        each.piece = piece;
        each.done = true;
        piece_ready_.notify_all();
    }

    // The piece of the oldest block not yet joined, once it is done,
    // freeing its slot.
    std::optional<chain_piece> try_collect()
    {
        const std::scoped_lock lock{mutex_};
        throw_failure();
        return collected();
    }

    // Waits for the piece of the oldest block not yet joined.
    chain_piece collect()
    {
        std::unique_lock lock{mutex_};
        const slot& oldest = slot_of(next_to_join_);
        piece_ready_.wait(lock, [this, &oldest] { return oldest.done || failure_; });
        throw_failure();
        return *collected();
    }

    // A worker's failure, for the reading thread.
    void fail(std::exception_ptr failure)
    {
        const std::scoped_lock lock{mutex_};
        if (!failure_) {
            failure_ = std::move(failure);
        }
        close_locked();
        piece_ready_.notify_all();
    }

    // No more blocks: the threads that wait for one leave, and blocks not yet
    // taken are dropped.
    void close()
    {
        const std::scoped_lock lock{mutex_};
        close_locked();
    }

private:
    struct slot {
        page_buffer bytes;
        std::size_t length = 0;
        chain_piece piece;
        bool done = false;
    };

    slot& slot_of(std::size_t number) { return slots_[number % capacity_]; }
    const slot& slot_of(std::size_t number) const { return slots_[number % capacity_]; }

    std::optional<std::size_t> next_waiting()
    {
        if (next_to_take_ == next_to_fill_) {
            return std::nullopt;
        }
        return next_to_take_++;
    }

    std::optional<chain_piece> collected()
    {
        slot& oldest = slot_of(next_to_join_);
        if (!oldest.done) {
            return std::nullopt;
        }
        oldest.done = false;
        ++next_to_join_;
        return oldest.piece;
    }

    void throw_failure() const
    {
        if (failure_) {
            std::rethrow_exception(failure_);
        }
    }

    void close_locked()
    {
        closed_ = true;
        next_to_take_ = next_to_fill_;
        work_ready_.notify_all();
    }

    std::vector<slot> slots_;
    std::size_t capacity_;  // the slots in use, changed by the reading thread under the lock
    std::size_t block_bytes_;
    // Blocks are taken in the order they are handed out, so those that wait
    // are the numbers from next_to_take_ to next_to_fill_: a queue that
    // needs no memory, which may be short by the time it would grow.
    std::size_t next_to_fill_ = 0;  // changed by the reading thread alone, under the lock
    std::size_t next_to_join_ = 0;  // the reading thread's alone
    std::size_t next_to_take_ = 0;
    std::size_t idle_ = 0;
    bool closed_ = false;
    std::exception_ptr failure_;
    std::mutex mutex_;
    std::condition_variable work_ready_;
    std::condition_variable piece_ready_;
};

// Closes the ring however the reading thread leaves, so that the helpers,
// joined after it, are not left waiting.
class ring_closer {
public:
    explicit ring_closer(block_ring& ring) : ring_(ring) {}
    ring_closer(const ring_closer&) = delete;
    ring_closer& operator=(const ring_closer&) = delete;
    ~ring_closer() { ring_.close(); }

private:
    block_ring& ring_;
};

}  // namespace

void for_each_block_in_parallel(unsigned workers, std::size_t block_bytes,
                                const std::function<std::size_t(std::span<char> block)>& fill,
                                const std::function<chain_piece(std::span<char> block)>& work,
                                const std::function<void(const chain_piece& piece)>& join)
{
    // The reading thread computes too, whenever the ring is full, so that
    // `workers` threads compute in all.
    const std::size_t computing = std::max(workers, 1U);
    block_ring ring{2 * computing, block_bytes};
    const auto work_on = [&ring, &work](std::size_t number) {
        ring.finish(number, work(ring.filled(number)));
    };
    const auto helper = [&ring, &work_on] {
        try {
            while (const auto number = ring.take()) {
                work_on(*number);
            }
        } catch (...) {
            ring.fail(std::current_exception());
        }
    };
    std::vector<std::jthread> helpers;
    const ring_closer closer{ring};
    bool threads_refused = false;
    // Frees a slot, or works towards it: joins the oldest piece once done,
    // and meanwhile works on a waiting block.
    const auto make_room = [&] {
        if (const auto piece = ring.try_collect()) {
            join(*piece);
        } else if (const auto number = ring.try_take()) {
            work_on(*number);
        } else {
            join(ring.collect());
        }
    };
    for (;;) {
        if (ring.full()) {
            make_room();
            continue;
        }
        const std::span<char> block = ring.next_block();
        if (block.empty()) {
            continue;
        }
        const std::size_t length = fill(block);
        if (length == 0) {
            break;
        }
        ring.hand_out(length);
        // Helpers start as blocks arrive, so that threads follow the input.
        if (!threads_refused && helpers.size() + 1 < computing && ring.needs_worker()) {
            threads_refused = !start_threads(helpers, helpers.size() + 1, helper);
        }
    }
    while (!ring.all_joined()) {
        make_room();
    }
}
