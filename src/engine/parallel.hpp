#pragma once

// The engine's threads: indices handed out to a pool, and the blocks of a
// stream passed through a bounded ring and joined in order.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

// A piece of a chain: the register after its words, started from state 0
// unless the piece begins the chain, and the number of its words.
struct chain_piece {
    std::uint32_t crc = 0;
    std::uint64_t words = 0;
};

// Calls `work` for every index below `count` on `workers` threads, each
// index once, each thread with a buffer of `buffer_bytes` of its own. What
// one call of `work` throws ends the others and is thrown again here.
void for_each_index_in_parallel(std::size_t count, unsigned workers, std::size_t buffer_bytes,
                                const std::function<void(std::size_t index, std::span<char> buffer)>& work);

// Reads a stream in blocks of `block_bytes` on this thread with `fill` (the
// bytes it put in the block; 0 at the end), computes each block's piece with
// `work` on `workers` threads in all, this one among them, and hands the
// pieces to `join` in stream order. Blocks and threads are taken as the
// stream comes, at most two blocks per thread; memory refused for a block
// beyond the first only means fewer blocks in flight. What any stage
// throws ends the others and is thrown again here.
void for_each_block_in_parallel(unsigned workers, std::size_t block_bytes,
                                const std::function<std::size_t(std::span<char> block)>& fill,
                                const std::function<chain_piece(std::span<char> block)>& work,
                                const std::function<void(const chain_piece& piece)>& join);
