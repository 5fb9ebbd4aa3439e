#pragma once

// The data-file format: white-space separated tokens, the first the state
// token (the top W bits of the initial register state), every further one an
// input word; a file of fewer than two tokens has the wrong format. How its
// tokens are split, read from a range of the file, and cut into blocks of a
// stream.

#include "engine_internal.hpp"

#include <algorithm>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Splits a stream of bytes into white-space separated tokens, which may cross
// the boundaries of the pieces it is fed, and hands each finished token to
// `on_token`, which returns false to stop. Each piece must be followed by a
// white-space byte, a sentinel that ends every scan without a test for the
// piece's end. With `KeepsText` the token's first characters are kept too.
template <class OnToken, bool KeepsText>
class token_splitter {
public:
    explicit token_splitter(OnToken on_token, literal_reading reading = literal_reading::calculator)
        : on_token_(std::move(on_token)), token_(reading)
    {
    }

    // False once `on_token` has asked to stop.
    bool feed(const char* position, const char* const end)
    {
        while (position != end) {
            if (!in_token_) {
                while (position != end && is_white_space(*position)) {
                    ++position;
                }
                if (position == end) {
                    return true;
                }
                in_token_ = true;
            }
            const char* const token_end = token_.feed_until_white_space(position);
            if constexpr (KeepsText) {
                const auto room = std::min<std::size_t>(kept_token_text - text_.size(),
                                                        static_cast<std::size_t>(token_end - position));
                text_.append(position, room);
            }
            position = token_end;
            if (position != end && !finish_token()) {
                return false;
            }
        }
        return true;
    }

    // The end of the input ends a token as white space does.
    bool finish() { return !in_token_ || finish_token(); }

    bool in_token() const { return in_token_; }

private:
    bool finish_token()
    {
        const bool go_on = on_token_(token_, std::string_view{text_});
        token_ = number_reader{token_.literals()};
        text_.clear();
        in_token_ = false;
        return go_on;
    }

    OnToken on_token_;
    number_reader token_;
    std::string text_;
    bool in_token_ = false;
};

// Hands each token that begins in `range` to `on_token` with its text; a
// token whose first byte lies before the range's begin belongs to the range
// before (`begins_inside_token`), the one that crosses its end is read to its
// end. The buffer's last byte is kept for the sentinel.
template <bool KeepsText, class OnToken>
reading read_tokens(int descriptor, const byte_range& range, bool begins_inside_token, OnToken on_token,
                    std::span<char> buffer, literal_reading literals = literal_reading::calculator)
{
    reading outcome;
    token_splitter<OnToken, KeepsText> splitter{on_token, literals};
    const std::size_t room = buffer.size() - 1;
    range_cursor cursor{descriptor, range};
    bool skipping = begins_inside_token;
    for (;;) {
        const bool past_end = cursor.past_end();
        if (past_end && !splitter.in_token()) {
            break;
        }
        const std::ptrdiff_t count = cursor.next(buffer.data(), room);
        if (count <= 0) {
            outcome.read_error = cursor.failure(count);
            break;
        }
        const char* position = buffer.data();
        const char* end = position + count;
        buffer[static_cast<std::size_t>(count)] = '\n';
        if (skipping) {
            position = std::find_if(position, end, is_white_space);
            skipping = position == end;
        }
        if (past_end) {
            // Only the token that crosses the end is still read.
            const char* const token_end = std::find_if(position, end, is_white_space);
            end = token_end == end ? end : token_end + 1;
        }
        if (!splitter.feed(position, end)) {
            outcome.stopped = true;
            return outcome;
        }
    }
    if (outcome.read_error == 0) {
        outcome.stopped = !splitter.finish();
    }
    return outcome;
}

// A token's value rests on its first character, which gives its notation,
// and on its last 32: every digit before those has been multiplied by 2^32
// or more (10^32 is a multiple of 2^32 too) and has fallen off. So a token
// of any length is carried as at most 33 characters of the same value.
class token_digest {
public:
    static constexpr std::size_t longest = 33;

    void feed(const char* begin, const char* end)
    {
        if (begin == end) {
            return;
        }
        if (length_ == 0) {
            text_[0] = *begin++;
            length_ = 1;
        }
        const auto piece = static_cast<std::size_t>(end - begin);
        const std::size_t taken = std::min(piece, longest - 1);
        const std::size_t kept = std::min(length_ - 1, (longest - 1) - taken);
        std::copy(text_.begin() + static_cast<std::ptrdiff_t>(length_ - kept),
                  text_.begin() + static_cast<std::ptrdiff_t>(length_), text_.begin() + 1);
        std::copy(end - taken, end, text_.begin() + 1 + static_cast<std::ptrdiff_t>(kept));
        length_ = 1 + kept + taken;
    }

    std::string_view text() const { return {text_.data(), length_}; }

private:
    std::array<char, longest> text_{};
    std::size_t length_ = 0;
};

// Room in a block before its bytes for a long token's digest, and behind
// them for the sentinel.
constexpr std::size_t block_spare_bytes = token_digest::longest + 1;

// Cuts a data file's stream into blocks that begin and end between tokens,
// for the workers, taking out the state token on the way. The token that
// goes on past a block is carried into the next as its digest, so that no
// token is parsed here and memory stays bounded whatever its length.
template <class Register>
class token_block_cutter {
public:
    // The chain starts from the state token, whatever state it is given.
    token_block_cutter(int descriptor, Register /*register_state*/)
        : descriptor_(descriptor)
    {
    }

    // Fills `block` with whole tokens and a sentinel behind them; 0 at the end.
    std::size_t fill(std::span<char> block)
    {
        const std::span<char> bytes = block.subspan(token_digest::longest, block.size() - block_spare_bytes);
        for (;;) {
            const std::size_t length = read_fully(descriptor_, bytes, read_error_, ended_);
            if (read_error_ != 0) {
                return 0;
            }
            char* begin = bytes.data();
            char* end = begin + length;
            if (long_token_ && !finish_long_token(begin, end)) {
                continue;
            }
            if (!state_token_ && !take_state_token(begin, end)) {
                if (ended_ && begin == end) {
                    return 0;
                }
                continue;
            }
            if (!ended_) {
                end = carry_last_token(begin, end);
            }
            if (begin != end) {
                return hand_out(block, begin, end);
            }
            if (ended_) {
                return 0;
            }
        }
    }

    // The state the blocks' pieces are joined from, once a block was filled.
    Register start_state(unsigned width) const
    {
        return static_cast<Register>(state_of_token(width, state_token_.value_or(0)));
    }

    // What the reading found, but for the chain.
    reading finish() const
    {
        return {.chain = {}, .saw_state = state_token_.has_value(), .read_error = read_error_};
    }

private:
    // Feeds the carried token up to its end; once it has ended, its digest
    // takes its place, in the room before the block's bytes if need be.
    // False while it goes on past the block.
    bool finish_long_token(char*& begin, char* end)
    {
        char* const token_end = std::find_if(begin, end, is_white_space);
        long_token_->feed(begin, token_end);
        if (token_end == end && !ended_) {
            return false;
        }
        const std::string_view digest = long_token_->text();
        if (!state_token_) {
            state_token_ = read_number(digest);
            begin = token_end;
        } else {
            begin = token_end - digest.size();
            std::copy(digest.begin(), digest.end(), begin);
        }
        long_token_.reset();
        return true;
    }

    // Takes the state token from the front; false while only white space has
    // come, or while the token goes on past the block.
    bool take_state_token(char*& begin, char* end)
    {
        begin = std::find_if_not(begin, end, is_white_space);
        if (begin == end) {
            return false;
        }
        char* const token_end = std::find_if(begin, end, is_white_space);
        if (token_end == end && !ended_) {
            long_token_.emplace().feed(begin, end);
            return false;
        }
        state_token_ = read_number({begin, token_end});
        begin = token_end;
        return true;
    }

    // Takes the token that goes on past the block out of it, as a digest to
    // be carried; the block's new end.
    char* carry_last_token(char* begin, char* end)
    {
        char* const last_token =
            std::find_if(std::make_reverse_iterator(end), std::make_reverse_iterator(begin), is_white_space)
                .base();
        if (last_token != end) {
            long_token_.emplace().feed(last_token, end);
        }
        return last_token;
    }

    static std::size_t hand_out(std::span<char> block, const char* begin, const char* end)
    {
        char* const after = std::copy(begin, end, block.data());
        *after = '\n';
        return static_cast<std::size_t>(after - block.data());
    }

    int descriptor_;
    std::optional<token_digest> long_token_;
    std::optional<std::uint32_t> state_token_;
    bool ended_ = false;
    int read_error_ = 0;
};

template <class Register>
struct text_format {
    using register_type = Register;
    // A range may begin at any byte; a reading's buffer keeps one for the sentinel.
    static constexpr std::uint64_t alignment = 1;
    static constexpr std::size_t buffer_padding = 1;
    static constexpr std::size_t in_order_buffer_bytes = stream_buffer_bytes;
    // Its tokens are parsed by code that no fault may end where it stands.
    static constexpr bool reads_mapped = false;

    // Reads the tokens of `range` into `sink`. A range that begins the chain
    // begins with the state token; another may begin inside a token of the
    // range before, which the byte before it tells.
    // Kept out of line, as the binary format's reading is.
    template <class Sink>
    [[gnu::noinline]] static reading read(int descriptor, const byte_range& range, bool begins_chain,
                                          Sink& sink, std::span<char> buffer)
    {
        bool begins_inside_token = false;
        if (!begins_chain) {
            char before = ' ';
            const std::ptrdiff_t count = read_at(descriptor, &before, 1, range.begin - 1);
            if (count <= 0) {
                return {.chain = {}, .read_error = count < 0 ? errno : changed_while_read};
            }
            begins_inside_token = !is_white_space(before);
        }
        bool awaiting_state = begins_chain;
        const auto on_token = [&sink, &awaiting_state](const number_reader& token,
                                                       std::string_view /*text*/) {
            if (awaiting_state) {
                awaiting_state = false;
                sink.state_token(token.value());
                return true;
            }
            return sink.word(token.value());
        };
        reading outcome = read_tokens<false>(descriptor, range, begins_inside_token, on_token, buffer);
        outcome.saw_state = begins_chain && !awaiting_state;
        outcome.chain = sink.piece();
        return outcome;
    }

    // The bytes that ranges cover: from the first token, where the state
    // token begins the chain, to the end; none in a file of white space only.
    static std::optional<byte_range> covered(int descriptor, const file_shape& shape, int& read_error)
    {
        page_buffer probe(stream_buffer_bytes);
        for (std::uint64_t offset = shape.start;;) {
            const std::ptrdiff_t count = read_at(descriptor, probe.data(), probe.size(), offset);
            if (count <= 0) {
                read_error = count < 0 ? errno : 0;
                return std::nullopt;
            }
            const auto* const found = std::find_if_not(probe.data(), probe.data() + count, is_white_space);
            if (found != probe.data() + count) {
                const std::uint64_t first_token = offset + static_cast<std::uint64_t>(found - probe.data());
                return byte_range{first_token, std::max(shape.size, first_token + 1), shape.size, true};
            }
            offset += static_cast<std::uint64_t>(count);
        }
    }

    using stream_cutter = token_block_cutter<Register>;
    static constexpr std::size_t block_spare = block_spare_bytes;

    // The piece of a block of whole tokens, with a sentinel behind them.
    static chain_piece block_piece(const chain_plan& chain, std::span<char> block)
    {
        piece_sink<Register> sink{chain};
        const auto on_token = [&sink](const number_reader& token, std::string_view /*text*/) {
            return sink.word(token.value());
        };
        token_splitter<decltype(on_token), false> splitter{on_token};
        splitter.feed(block.data(), block.data() + block.size());
        splitter.finish();
        return sink.piece();
    }

    static file_run verdict(const reading& outcome)
    {
        if (const auto failure = failure_of(outcome)) {
            return *failure;
        }
        if (!outcome.saw_state || outcome.chain.words == 0) {
            return {.error = file_error::wrong_format};
        }
        return {.crc = outcome.chain.crc, .words = outcome.chain.words};
    }
};
