#include "crccalc.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <iterator>
#include <new>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

input_file::input_file(const std::string& name) : descriptor_(-1), owned_(true)
{
    if (name.find('\0') != std::string::npos) {
        open_error_ = ENOENT;
        return;
    }
    descriptor_ = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor_ < 0) {
        open_error_ = errno;
    }
}

input_file::~input_file()
{
    // The file was only read, so closing it cannot lose anything.
    if (owned_ && descriptor_ >= 0) {
        static_cast<void>(::close(descriptor_));
    }
}

namespace {

constexpr std::size_t stream_buffer_bytes = std::size_t{1} << 16U;
constexpr std::size_t range_buffer_bytes = std::size_t{1} << 17U;
// Below a few megabytes the threads cost more than they save.
constexpr std::uint64_t smallest_parallel_file = std::uint64_t{4} << 20U;
constexpr std::uint64_t smallest_range = std::uint64_t{1} << 20U;
// A few ranges per worker even out the workers' speeds.
constexpr std::uint64_t ranges_per_worker = 4;
constexpr std::size_t stream_block_bytes = std::size_t{1} << 16U;
constexpr std::size_t words_per_block = 2048;
constexpr std::uint64_t to_the_end = UINT64_MAX;
// A reading's error that is no errno: a regular file ended before the length
// it had when its reading began.
constexpr int changed_while_read = -1;

// Reads a stream on from where it stands, or a regular file at an offset, so
// that the workers share its descriptor.
std::ptrdiff_t read_bytes(int descriptor, bool at_offsets, std::uint64_t offset, char* data, std::size_t size)
{
    if (!at_offsets) {
        return read_retrying(descriptor, data, size);
    }
    for (;;) {
        const ssize_t count = ::pread(descriptor, data, size, static_cast<off_t>(offset));
        if (count >= 0 || errno != EINTR) {
            return count;
        }
    }
}

// Reads a range of bytes piece by piece: up to its end, and on past it, up
// to the limit, for as long as the caller asks. The limit of a regular file
// is its length when its reading began, so that an end found before it means
// that the file was cut meanwhile; a stream has none.
class range_cursor {
public:
    range_cursor(int descriptor, bool at_offsets, std::uint64_t begin, std::uint64_t end, std::uint64_t limit)
        : descriptor_(descriptor), at_offsets_(at_offsets), offset_(begin), end_(end), limit_(limit)
    {
    }

    bool past_end() const { return offset_ >= end_; }

    // At most `room` bytes, and none beyond the end unless already past it;
    // 0 at the limit, without a read.
    std::ptrdiff_t next(char* data, std::size_t room)
    {
        const std::uint64_t stop = past_end() ? limit_ : end_;
        const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(room, stop - offset_));
        if (wanted == 0) {
            return 0;
        }
        const std::ptrdiff_t count = read_bytes(descriptor_, at_offsets_, offset_, data, wanted);
        if (count > 0) {
            offset_ += static_cast<std::uint64_t>(count);
        }
        return count;
    }

    // What ended the reading when `next` returned `count` (0 or less): 0 for
    // the end, or the error.
    int failure(std::ptrdiff_t count) const
    {
        if (count < 0) {
            return errno;
        }
        return limit_ != to_the_end && offset_ < limit_ ? changed_while_read : 0;
    }

private:
    int descriptor_;
    bool at_offsets_;
    std::uint64_t offset_;
    std::uint64_t end_;
    std::uint64_t limit_;
};

// Splits a stream of bytes into white-space separated tokens, which may cross
// the boundaries of the pieces it is fed, and hands each finished token to
// `on_token`, which returns false to stop. Each piece must be followed by a
// white-space byte, a sentinel that ends every scan without a test for the
// piece's end. With `KeepsText` the token's first characters are kept too.
template <class OnToken, bool KeepsText>
class token_splitter {
public:
    explicit token_splitter(OnToken on_token) : on_token_(std::move(on_token)) {}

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
        token_ = number_reader{};
        text_.clear();
        in_token_ = false;
        return go_on;
    }

    OnToken on_token_;
    number_reader token_;
    std::string text_;
    bool in_token_ = false;
};

// The register state that a data file's first token gives: its top W bits.
template <class Model>
typename Model::register_type state_of_token(std::uint32_t value)
{
    return static_cast<typename Model::register_type>(value >> (32U - Model::width));
}

// Where the words of a reading go: a chain from a register state, which a
// data file's state token sets. A piece takes the words in blocks, for
// crc_words; a step takes them one by one.
template <class Model>
class piece_sink {
public:
    explicit piece_sink(typename Model::register_type register_state = 0) : crc_(register_state) {}

    void state_token(std::uint32_t value) { crc_ = state_of_token<Model>(value); }

    bool word(std::uint32_t input_word)
    {
        block_[filled_++] = input_word;
        if (filled_ == block_.size()) {
            flush();
        }
        return true;
    }

    chain_piece piece()
    {
        flush();
        return {crc_, words_};
    }

private:
    void flush()
    {
        crc_ = crc_words<Model>(crc_, std::span<const std::uint32_t>{block_.data(), filled_});
        words_ += filled_;
        filled_ = 0;
    }

    std::array<std::uint32_t, words_per_block> block_{};
    std::size_t filled_ = 0;
    typename Model::register_type crc_;
    std::uint64_t words_ = 0;
};

template <class Model>
class step_sink {
public:
    step_sink(const word_step<Model>& step, typename Model::register_type register_state)
        : step_(step), register_state_(register_state)
    {
    }

    void state_token(std::uint32_t value) { register_state_ = state_of_token<Model>(value); }

    bool word(std::uint32_t input_word)
    {
        ++words_;
        return step_(register_state_, input_word);
    }

    chain_piece piece() const { return {register_state_, words_}; }

private:
    const word_step<Model>& step_;
    typename Model::register_type register_state_;
    std::uint64_t words_ = 0;
};

struct range_reading {
    int read_error = 0;
    bool stopped = false;  // the tokens' taker asked to stop
};

// The bytes of a data file that a reading covers: the tokens that begin in
// [begin, end). One whose first byte lies before `begin` belongs to the range
// before; the one that crosses `end` is read to its end.
struct token_range {
    std::uint64_t begin = 0;
    std::uint64_t end = to_the_end;
    std::uint64_t limit = to_the_end;  // the file's length, for a file in ranges
    bool at_offsets = false;
    bool begins_inside_token = false;  // the range begins within a token of the range before
};

// Hands each token that begins in the range to `on_token` with its text.
template <bool KeepsText, class OnToken>
range_reading read_tokens(int descriptor, const token_range& range, OnToken on_token, std::span<char> buffer)
{
    range_reading reading;
    token_splitter<OnToken, KeepsText> splitter{on_token};
    // The last byte of the buffer is kept for the sentinel.
    const std::size_t room = buffer.size() - 1;
    range_cursor cursor{descriptor, range.at_offsets, range.begin, range.end, range.limit};
    bool skipping = range.begins_inside_token;
    for (;;) {
        const bool past_end = cursor.past_end();
        if (past_end && !splitter.in_token()) {
            break;
        }
        const std::ptrdiff_t count = cursor.next(buffer.data(), room);
        if (count <= 0) {
            reading.read_error = cursor.failure(count);
            break;
        }
        const char* position = buffer.data();
        const char* end = position + count;
        buffer[static_cast<std::size_t>(count)] = '\n';
        if (skipping) {
            while (position != end && !is_white_space(*position)) {
                ++position;
            }
            skipping = position == end;
        }
        if (past_end) {
            // Only the token that crosses the end is still read.
            const char* token_end = position;
            while (token_end != end && !is_white_space(*token_end)) {
                ++token_end;
            }
            end = token_end == end ? end : token_end + 1;
        }
        if (!splitter.feed(position, end)) {
            reading.stopped = true;
            return reading;
        }
    }
    if (reading.read_error == 0) {
        reading.stopped = !splitter.finish();
    }
    return reading;
}

// The word whose four bytes, least significant first, begin at `bytes`.
std::uint32_t word_at(const char* bytes)
{
    const auto byte = [bytes](unsigned at) { return std::uint32_t{static_cast<unsigned char>(bytes[at])}; };
    return byte(0) | (byte(1) << 8U) | (byte(2) << 16U) | (byte(3) << 24U);
}

// A binary file's bytes [begin, end) as words; a word that crosses the
// boundary of two reads has its first bytes carried to the front.
struct word_range {
    std::uint64_t begin = 0;
    std::uint64_t end = to_the_end;
    bool at_offsets = false;
};

struct word_reading {
    int read_error = 0;
    bool stopped = false;
    unsigned leftover_bytes = 0;  // after the last whole word
};

template <class Sink>
word_reading read_words(int descriptor, const word_range& range, Sink& sink, std::span<char> buffer)
{
    word_reading reading;
    const std::size_t room = buffer.size() - 3;
    std::size_t carried = 0;
    // A range of words is read to its end and no further.
    range_cursor cursor{descriptor, range.at_offsets, range.begin, range.end,
                        range.at_offsets ? range.end : to_the_end};
    while (!cursor.past_end()) {
        const std::ptrdiff_t count = cursor.next(buffer.data() + carried, room);
        if (count <= 0) {
            reading.read_error = cursor.failure(count);
            break;
        }
        const std::size_t filled = carried + static_cast<std::size_t>(count);
        const std::size_t whole = filled - filled % 4;
        for (std::size_t at = 0; at < whole; at += 4) {
            if (!sink.word(word_at(buffer.data() + at))) {
                reading.stopped = true;
                return reading;
            }
        }
        carried = filled - whole;
        std::copy(buffer.begin() + static_cast<std::ptrdiff_t>(whole),
                  buffer.begin() + static_cast<std::ptrdiff_t>(filled), buffer.begin());
    }
    reading.leftover_bytes = static_cast<unsigned>(carried);
    return reading;
}

file_run failed_reading(int read_error)
{
    if (read_error == changed_while_read) {
        return {.error = file_error::changed};
    }
    return {.error = file_error::cannot_open, .system_error = read_error};
}

// A regular file is read in ranges from where its descriptor stands, as a
// reading in order would begin, to its end. Its length and times tell, once
// it is read, whether it changed meanwhile.
struct file_shape {
    bool regular = false;
    std::uint64_t start = 0;
    std::uint64_t size = 0;
    timespec modified{};
    timespec status_changed{};
};

file_shape shape_of(int descriptor)
{
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        return {};
    }
    const off_t start = ::lseek(descriptor, 0, SEEK_CUR);
    if (start < 0 || start > status.st_size) {
        return {};
    }
    return {true, static_cast<std::uint64_t>(start), static_cast<std::uint64_t>(status.st_size),
            status.st_mtim, status.st_ctim};
}

bool same_time(const timespec& one, const timespec& other)
{
    return one.tv_sec == other.tv_sec && one.tv_nsec == other.tv_nsec;
}

bool changed_since(int descriptor, const file_shape& before)
{
    const file_shape now = shape_of(descriptor);
    return now.size != before.size || !same_time(now.modified, before.modified) ||
           !same_time(now.status_changed, before.status_changed);
}

// Leaves a file read in ranges where reading it in order would have left
// it, at its end, for whoever reads the descriptor next.
void leave_at_end(int descriptor, const file_shape& shape)
{
    static_cast<void>(::lseek(descriptor, static_cast<off_t>(shape.size), SEEK_SET));
}

unsigned workers_of(const engine_settings& settings)
{
    return settings.workers != 0 ? settings.workers : available_cores();
}

// The ranges of [begin, end) for the workers: a few per worker, none under
// a megabyte, unless the settings fix their length; lengths are a multiple
// of `alignment`.
struct range_plan {
    std::uint64_t begin = 0;
    std::uint64_t end = 0;
    std::uint64_t length = 1;
    std::size_t count = 0;
};

range_plan plan_ranges(std::uint64_t begin, std::uint64_t end, const engine_settings& settings,
                       std::uint64_t alignment)
{
    std::uint64_t length = settings.range_bytes;
    if (length == 0) {
        const std::uint64_t ranges = std::uint64_t{workers_of(settings)} * ranges_per_worker;
        length = std::max(smallest_range, (end - begin + ranges - 1) / ranges);
    }
    length = std::max(alignment, length - length % alignment);
    return {begin, end, length, static_cast<std::size_t>((end - begin + length - 1) / length)};
}

bool parallel_pays(const file_shape& shape, const engine_settings& settings)
{
    return shape.regular &&
           (settings.range_bytes != 0 ||
            (shape.size - shape.start >= smallest_parallel_file && workers_of(settings) > 1));
}

// The errno of the first range, in file order, whose reading failed; 0 if none.
int first_failure(const std::vector<int>& read_errors)
{
    const auto failed =
        std::find_if(read_errors.begin(), read_errors.end(), [](int error) { return error != 0; });
    return failed == read_errors.end() ? 0 : *failed;
}

// Joins the pieces in file order, from `register_state`.
template <class Model>
typename Model::register_type join_pieces(typename Model::register_type register_state,
                                          std::span<const chain_piece> pieces, std::uint64_t& words)
{
    for (const chain_piece& piece : pieces) {
        register_state = crc_combine<Model>(
            register_state, static_cast<typename Model::register_type>(piece.crc), piece.words);
        words += piece.words;
    }
    return register_state;
}

// The offset of the file's first token, where its ranges begin; none in a
// file of white space only.
std::optional<std::uint64_t> first_token_offset(int descriptor, std::uint64_t offset, std::span<char> buffer,
                                                int& read_error)
{
    for (;;) {
        const std::ptrdiff_t count = read_bytes(descriptor, true, offset, buffer.data(), buffer.size());
        if (count <= 0) {
            read_error = count < 0 ? errno : 0;
            return std::nullopt;
        }
        const auto* const found = std::find_if_not(buffer.data(), buffer.data() + count, is_white_space);
        if (found != buffer.data() + count) {
            return offset + static_cast<std::uint64_t>(found - buffer.data());
        }
        offset += static_cast<std::uint64_t>(count);
    }
}

// A data file's tokens for a sink: the state token, when the reading begins
// with it, and then the words.
template <class Sink>
auto data_file_tokens(Sink& sink, bool& awaiting_state)
{
    return [&sink, &awaiting_state](const number_reader& token, std::string_view /*text*/) {
        if (awaiting_state) {
            awaiting_state = false;
            sink.state_token(token.value());
            return true;
        }
        return sink.word(token.value());
    };
}

// The whole of a data file, in order, on this thread.
template <class Sink>
file_run data_file_in_order(int descriptor, Sink& sink)
{
    std::vector<char> buffer(stream_buffer_bytes + 1);
    bool awaiting_state = true;
    const range_reading reading =
        read_tokens<false>(descriptor, token_range{}, data_file_tokens(sink, awaiting_state), buffer);
    if (reading.read_error != 0) {
        return failed_reading(reading.read_error);
    }
    if (reading.stopped) {
        return {.error = file_error::output_lost};
    }
    const chain_piece piece = sink.piece();
    if (awaiting_state || piece.words == 0) {
        return {.error = file_error::wrong_format};
    }
    return {.crc = piece.crc};
}

// The whole of a binary file, in order, on this thread.
template <class Sink>
file_run binary_file_in_order(int descriptor, Sink& sink)
{
    std::vector<char> buffer(stream_buffer_bytes + 3);
    const word_reading reading = read_words(descriptor, word_range{}, sink, buffer);
    if (reading.read_error != 0) {
        return failed_reading(reading.read_error);
    }
    if (reading.stopped) {
        return {.error = file_error::output_lost};
    }
    if (reading.leftover_bytes != 0) {
        return {.error = file_error::partial_word, .leftover_bytes = reading.leftover_bytes};
    }
    return {.crc = sink.piece().crc};
}

// Reads every range of `plan` on the workers. `read_range(index, begin, end,
// buffer, piece)` computes one range's piece and returns 0 or the errno of
// its failed read; the result holds the first failure in file order.
struct range_pieces {
    std::vector<chain_piece> pieces;
    int read_error = 0;
};

template <class ReadRange>
range_pieces pieces_of_ranges(const range_plan& plan, const engine_settings& settings,
                              std::size_t buffer_bytes, const ReadRange& read_range)
{
    range_pieces result{std::vector<chain_piece>(plan.count)};
    std::vector<int> read_errors(plan.count, 0);
    for_each_index_in_parallel(
        plan.count, workers_of(settings), buffer_bytes, [&](std::size_t index, std::span<char> buffer) {
            const std::uint64_t begin = plan.begin + index * plan.length;
            read_errors[index] = read_range(index, begin, std::min(plan.end, begin + plan.length), buffer,
                                            result.pieces[index]);
        });
    result.read_error = first_failure(read_errors);
    return result;
}

// The pieces of a regular data file's ranges.
template <class Model>
file_run data_file_in_ranges(int descriptor, const file_shape& shape, const engine_settings& settings)
{
    std::vector<char> probe(stream_buffer_bytes);
    int read_error = 0;
    const auto first_token = first_token_offset(descriptor, shape.start, probe, read_error);
    if (!first_token) {
        return read_error != 0 ? failed_reading(read_error) : file_run{.error = file_error::wrong_format};
    }
    const range_plan plan = plan_ranges(*first_token, std::max(shape.size, *first_token + 1), settings, 1);
    const auto read_range = [descriptor, &shape](std::size_t index, std::uint64_t begin, std::uint64_t end,
                                                 std::span<char> buffer, chain_piece& piece) {
        token_range range{.begin = begin, .end = end, .limit = shape.size, .at_offsets = true};
        if (index > 0) {
            char before = ' ';
            const std::ptrdiff_t count = read_bytes(descriptor, true, begin - 1, &before, 1);
            if (count <= 0) {
                return count < 0 ? errno : changed_while_read;
            }
            range.begins_inside_token = !is_white_space(before);
        }
        // The first range begins with the state token, so its piece starts
        // from the initial register state.
        piece_sink<Model> sink;
        bool awaiting_state = index == 0;
        const int error =
            read_tokens<false>(descriptor, range, data_file_tokens(sink, awaiting_state), buffer).read_error;
        piece = sink.piece();
        return error;
    };
    const range_pieces read = pieces_of_ranges(plan, settings, range_buffer_bytes + 1, read_range);
    if (read.read_error != 0) {
        return failed_reading(read.read_error);
    }
    std::uint64_t words = 0;
    const auto register_state = join_pieces<Model>(0, read.pieces, words);
    if (words == 0) {
        return {.error = file_error::wrong_format};
    }
    return {.crc = register_state};
}

// The pieces of a regular binary file's ranges, on word boundaries.
template <class Model>
file_run binary_file_in_ranges(int descriptor, typename Model::register_type register_state,
                               const file_shape& shape, const engine_settings& settings)
{
    const auto leftover = static_cast<unsigned>((shape.size - shape.start) % 4);
    const range_plan plan = plan_ranges(shape.start, shape.size - leftover, settings, 4);
    const auto read_range = [descriptor](std::size_t /*index*/, std::uint64_t begin, std::uint64_t end,
                                         std::span<char> buffer, chain_piece& piece) {
        piece_sink<Model> sink;
        const int error = read_words(descriptor, word_range{begin, end, true}, sink, buffer).read_error;
        piece = sink.piece();
        return error;
    };
    const range_pieces read = pieces_of_ranges(plan, settings, range_buffer_bytes + 3, read_range);
    if (read.read_error != 0) {
        return failed_reading(read.read_error);
    }
    if (leftover != 0) {
        return {.error = file_error::partial_word, .leftover_bytes = leftover};
    }
    std::uint64_t words = 0;
    return {.crc = join_pieces<Model>(register_state, read.pieces, words)};
}

// Reads until `into` is full or the stream has ended; the count of bytes.
std::size_t read_fully(int descriptor, std::span<char> into, int& read_error, bool& ended)
{
    std::size_t length = 0;
    while (length < into.size() && !ended) {
        const std::ptrdiff_t count = read_retrying(descriptor, into.data() + length, into.size() - length);
        if (count <= 0) {
            read_error = count < 0 ? errno : 0;
            ended = true;
        } else {
            length += static_cast<std::size_t>(count);
        }
    }
    return length;
}

// The length of the stream blocks; the tests set it small.
std::size_t stream_block_length(const engine_settings& settings, std::size_t alignment)
{
    if (settings.range_bytes == 0) {
        return stream_block_bytes;
    }
    const auto length =
        static_cast<std::size_t>(std::min<std::uint64_t>(settings.range_bytes, stream_block_bytes));
    return std::max(alignment, length - length % alignment);
}

// A stream read in order on this thread, its blocks of whole words worked on
// by the others.
template <class Model>
file_run binary_stream(int descriptor, typename Model::register_type register_state,
                       const engine_settings& settings)
{
    int read_error = 0;
    bool ended = false;
    std::size_t last_length = 0;
    const auto fill = [&](std::span<char> block) {
        const std::size_t length = read_fully(descriptor, block, read_error, ended);
        // Every block but the last is full, so only the last can end in a part of a word.
        if (length != 0) {
            last_length = length;
        }
        return read_error == 0 ? length : 0;
    };
    const auto work = [](std::span<const char> block) {
        piece_sink<Model> sink;
        for (std::size_t at = 0; at + 4 <= block.size(); at += 4) {
            sink.word(word_at(block.data() + at));
        }
        return sink.piece();
    };
    std::uint64_t words = 0;
    const auto join = [&](const chain_piece& piece) {
        register_state = join_pieces<Model>(register_state, {&piece, 1}, words);
    };
    for_each_block_in_parallel(workers_of(settings), stream_block_length(settings, 4), fill, work, join);
    if (read_error != 0) {
        return failed_reading(read_error);
    }
    if (last_length % 4 != 0) {
        return {.error = file_error::partial_word, .leftover_bytes = static_cast<unsigned>(last_length % 4)};
    }
    return {.crc = register_state};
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
class token_block_cutter {
public:
    explicit token_block_cutter(int descriptor) : descriptor_(descriptor) {}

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

    std::optional<std::uint32_t> state_token() const { return state_token_; }
    int read_error() const { return read_error_; }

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

// A data file's stream read in order on this thread, cut into blocks of whole
// tokens, whose pieces the others compute.
template <class Model>
file_run data_stream(int descriptor, const engine_settings& settings)
{
    token_block_cutter cutter{descriptor};
    const auto fill = [&cutter](std::span<char> block) { return cutter.fill(block); };
    const auto work = [](std::span<const char> block) {
        piece_sink<Model> sink;
        const auto on_token = [&sink](const number_reader& token, std::string_view /*text*/) {
            return sink.word(token.value());
        };
        token_splitter<decltype(on_token), false> splitter{on_token};
        // The cutter put a sentinel behind the block.
        splitter.feed(block.data(), block.data() + block.size());
        splitter.finish();
        return sink.piece();
    };
    typename Model::register_type pieces_crc = 0;
    std::uint64_t words = 0;
    const auto join = [&](const chain_piece& piece) {
        pieces_crc = join_pieces<Model>(pieces_crc, {&piece, 1}, words);
    };
    for_each_block_in_parallel(workers_of(settings), stream_block_length(settings, 1) + block_spare_bytes,
                               fill, work, join);
    if (cutter.read_error() != 0) {
        return failed_reading(cutter.read_error());
    }
    if (!cutter.state_token() || words == 0) {
        return {.error = file_error::wrong_format};
    }
    return {.crc = crc_combine<Model>(state_of_token<Model>(*cutter.state_token()), pieces_crc, words)};
}

}  // namespace

int for_each_token(int descriptor,
                   const std::function<bool(const number_reader& token, std::string_view text)>& on_token)
{
    std::vector<char> buffer(stream_buffer_bytes + 1);
    return read_tokens<true>(descriptor, token_range{}, on_token, buffer).read_error;
}

namespace {

// Runs `reading` on the file's shape. A regular file that changed while it
// was read gives no CRC, and memory or threads that cannot be had fail the
// file instead of the program.
template <class Reading>
file_run guarded(int descriptor, const Reading& reading)
{
    try {
        const file_shape shape = shape_of(descriptor);
        const file_run run = reading(shape);
        const bool read_whole = run.error == file_error::none || run.error == file_error::wrong_format ||
                                run.error == file_error::partial_word;
        if (shape.regular && read_whole && changed_since(descriptor, shape)) {
            return {.error = file_error::changed};
        }
        return run;
    } catch (const std::bad_alloc&) {
        return failed_reading(ENOMEM);
    } catch (const std::system_error& failure) {
        return failed_reading(failure.code().value());
    }
}

}  // namespace

template <class Model>
file_run crc_of_data_file(int descriptor, const word_step<Model>& step, const engine_settings& settings)
{
    return guarded(descriptor, [&](const file_shape& shape) {
        if (step) {
            step_sink<Model> sink{step, 0};
            return data_file_in_order(descriptor, sink);
        }
        if (parallel_pays(shape, settings)) {
            const file_run run = data_file_in_ranges<Model>(descriptor, shape, settings);
            leave_at_end(descriptor, shape);
            return run;
        }
        if (!shape.regular && workers_of(settings) > 1) {
            return data_stream<Model>(descriptor, settings);
        }
        piece_sink<Model> sink;
        return data_file_in_order(descriptor, sink);
    });
}

template <class Model>
file_run crc_of_binary_file(int descriptor, typename Model::register_type register_state,
                            const word_step<Model>& step, const engine_settings& settings)
{
    return guarded(descriptor, [&](const file_shape& shape) {
        if (step) {
            step_sink<Model> sink{step, register_state};
            return binary_file_in_order(descriptor, sink);
        }
        if (parallel_pays(shape, settings)) {
            const file_run run = binary_file_in_ranges<Model>(descriptor, register_state, shape, settings);
            leave_at_end(descriptor, shape);
            return run;
        }
        if (!shape.regular && workers_of(settings) > 1) {
            return binary_stream<Model>(descriptor, register_state, settings);
        }
        piece_sink<Model> sink{register_state};
        return binary_file_in_order(descriptor, sink);
    });
}

template file_run crc_of_data_file<crc8_model>(int, const word_step<crc8_model>&, const engine_settings&);
template file_run crc_of_data_file<crc16_model>(int, const word_step<crc16_model>&, const engine_settings&);
template file_run crc_of_data_file<crc32_model>(int, const word_step<crc32_model>&, const engine_settings&);
template file_run crc_of_binary_file<crc8_model>(int, std::uint8_t, const word_step<crc8_model>&,
                                                 const engine_settings&);
template file_run crc_of_binary_file<crc16_model>(int, std::uint16_t, const word_step<crc16_model>&,
                                                  const engine_settings&);
template file_run crc_of_binary_file<crc32_model>(int, std::uint32_t, const word_step<crc32_model>&,
                                                  const engine_settings&);

namespace {

// A reader of the dialogue: the named file, its outcome in the error code.
template <class Model>
typename Model::register_type dialogue_file_run(const std::string& file_name, file_error& error,
                                                const word_step<Model>& step)
{
    const input_file file{file_name};
    const file_run run = file.is_open() ? crc_of_data_file<Model>(file.descriptor(), step)
                                        : file_run{.error = file_error::cannot_open};
    if (run.error != file_error::none) {
        error = run.error;
    }
    return static_cast<typename Model::register_type>(run.crc);
}

// The plain step serves bit order 1; any other is stepped word by word.
template <class Model>
word_step<Model> step_in_bit_order(char bit_order)
{
    if (bit_order == 1) {
        return {};
    }
    return [bit_order](typename Model::register_type& register_state, std::uint32_t input_word) {
        register_state = crc_step<Model>(register_state, input_word, bit_order);
        return true;
    };
}

}  // namespace

std::uint8_t CRC_8_file(char bit_order, const std::string& file_name, file_error& error, std::ostream& trace)
{
    return dialogue_file_run<crc8_model>(
        file_name, error, [&](std::uint8_t& register_state, std::uint32_t word) {
            register_state = CRC_8_LE(register_state, word, bit_order, trace);
            return trace.good();
        });
}

std::uint16_t CRC_16_file(char bit_order, const std::string& file_name, file_error& error)
{
    return dialogue_file_run<crc16_model>(file_name, error, step_in_bit_order<crc16_model>(bit_order));
}

std::uint32_t CRC_32_file(char bit_order, const std::string& file_name, file_error& error)
{
    return dialogue_file_run<crc32_model>(file_name, error, step_in_bit_order<crc32_model>(bit_order));
}
