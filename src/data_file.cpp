#include "crccalc.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>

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

constexpr std::size_t buffer_size = std::size_t{1} << 16U;

// Splits a stream of bytes into white-space separated tokens, which may cross
// the boundaries of the pieces it is fed, and hands each finished token to
// `on_token`, which returns false to stop. Each piece must be followed by a
// white-space byte, a sentinel that ends every scan without a test for the
// piece's end. With `KeepsText` the token's first characters are kept too.
template <class OnToken, bool KeepsText>
class token_splitter {
public:
    explicit token_splitter(OnToken on_token) : on_token_(on_token) {}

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
    void finish()
    {
        if (in_token_) {
            static_cast<void>(finish_token());
        }
    }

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

// Streams the descriptor through one buffer; the tokens are parsed in place.
template <bool KeepsText, class OnToken>
int split_tokens(int descriptor, OnToken on_token)
{
    std::array<char, buffer_size + 1> buffer{};
    token_splitter<OnToken, KeepsText> splitter{on_token};
    for (;;) {
        const std::ptrdiff_t count = read_retrying(descriptor, buffer.data(), buffer_size);
        if (count < 0) {
            return errno;
        }
        if (count == 0) {
            splitter.finish();
            return 0;
        }
        const auto length = static_cast<std::size_t>(count);
        buffer.at(length) = '\n';
        if (!splitter.feed(buffer.data(), buffer.data() + length)) {
            return 0;
        }
    }
}

// Takes the chain one word further through `step`, or through the plain step
// where there is none; false when the run must stop.
template <class Model>
bool advance(const word_step<Model>& step, typename Model::register_type& register_state, std::uint32_t input_word)
{
    if (step) {
        return step(register_state, input_word);
    }
    register_state = crc_step<Model>(register_state, input_word, 1);
    return true;
}

}  // namespace

int for_each_token(int descriptor,
                   const std::function<bool(const number_reader& token, std::string_view text)>& on_token)
{
    return split_tokens<true>(descriptor, on_token);
}

// The first token gives the top W bits of the initial register state, every
// further token is one input word of the chain.
template <class Model>
file_run crc_of_data_file(int descriptor, const word_step<Model>& step)
{
    using register_type = typename Model::register_type;
    register_type register_state = 0;
    std::uint64_t tokens = 0;
    bool stopped = false;
    const auto on_token = [&](const number_reader& token, std::string_view /*text*/) {
        if (tokens++ == 0) {
            register_state = static_cast<register_type>(token.value() >> (32U - Model::width));
            return true;
        }
        stopped = !advance<Model>(step, register_state, token.value());
        return !stopped;
    };
    if (const int read_error = split_tokens<false>(descriptor, on_token); read_error != 0) {
        return {.error = file_error::cannot_open, .system_error = read_error};
    }
    if (stopped) {
        return {.error = file_error::output_lost};
    }
    if (tokens < 2) {
        return {.error = file_error::wrong_format};
    }
    return {.crc = register_state};
}

template <class Model>
file_run crc_of_binary_file(int descriptor, typename Model::register_type register_state,
                            const word_step<Model>& step)
{
    // A word can cross the boundary of two reads: its first bytes are carried
    // to the front of the buffer.
    std::array<unsigned char, buffer_size + 3> buffer{};
    std::size_t carried = 0;
    for (;;) {
        const std::ptrdiff_t count =
            read_retrying(descriptor, reinterpret_cast<char*>(buffer.data() + carried), buffer_size);
        if (count < 0) {
            return {.error = file_error::cannot_open, .system_error = errno};
        }
        if (count == 0) {
            break;
        }
        const std::size_t filled = carried + static_cast<std::size_t>(count);
        const std::size_t whole = filled - filled % 4;
        for (std::size_t at = 0; at < whole; at += 4) {
            const std::uint32_t input_word = std::uint32_t{buffer[at]} | (std::uint32_t{buffer[at + 1]} << 8U) |
                                             (std::uint32_t{buffer[at + 2]} << 16U) |
                                             (std::uint32_t{buffer[at + 3]} << 24U);
            if (!advance<Model>(step, register_state, input_word)) {
                return {.error = file_error::output_lost};
            }
        }
        carried = filled - whole;
        std::copy(buffer.begin() + static_cast<std::ptrdiff_t>(whole),
                  buffer.begin() + static_cast<std::ptrdiff_t>(filled), buffer.begin());
    }
    if (carried != 0) {
        return {.error = file_error::partial_word, .leftover_bytes = static_cast<unsigned>(carried)};
    }
    return {.crc = register_state};
}

template file_run crc_of_data_file<crc8_model>(int, const word_step<crc8_model>&);
template file_run crc_of_data_file<crc16_model>(int, const word_step<crc16_model>&);
template file_run crc_of_data_file<crc32_model>(int, const word_step<crc32_model>&);
template file_run crc_of_binary_file<crc8_model>(int, std::uint8_t, const word_step<crc8_model>&);
template file_run crc_of_binary_file<crc16_model>(int, std::uint16_t, const word_step<crc16_model>&);
template file_run crc_of_binary_file<crc32_model>(int, std::uint32_t, const word_step<crc32_model>&);

namespace {

// A reader of the dialogue: the named file, its outcome in the error code.
template <class Model>
typename Model::register_type dialogue_file_run(const std::string& file_name, file_error& error,
                                                const word_step<Model>& step)
{
    const input_file file{file_name};
    const file_run run =
        file.is_open() ? crc_of_data_file<Model>(file.descriptor(), step) : file_run{.error = file_error::cannot_open};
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
    return dialogue_file_run<crc8_model>(file_name, error, [&](std::uint8_t& register_state, std::uint32_t word) {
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
