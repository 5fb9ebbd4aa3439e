#include "crccalc.hpp"

#include <array>
#include <cstdio>
#include <memory>

namespace {

// The file was only read, so closing it cannot lose anything.
struct file_closer {
    void operator()(std::FILE* file) const { static_cast<void>(std::fclose(file)); }
};
using file_handle = std::unique_ptr<std::FILE, file_closer>;

// Splits a stream of bytes into white-space separated tokens, which may cross
// the boundaries of the pieces it is fed, and hands each finished token's
// value to `on_token`. Each piece must be followed by a white-space byte, a
// sentinel that ends every scan without a test for the piece's end.
template <class OnToken>
class token_splitter {
public:
    explicit token_splitter(OnToken on_token) : on_token_(on_token) {}

    void feed(const char* position, const char* const end)
    {
        while (position != end) {
            if (!in_token_) {
                while (position != end && is_white_space(*position)) {
                    ++position;
                }
                if (position == end) {
                    return;
                }
                in_token_ = true;
            }
            position = token_.feed_until_white_space(position);
            if (position != end) {
                finish_token();
            }
        }
    }

    // The end of the input ends a token as white space does.
    void finish()
    {
        if (in_token_) {
            finish_token();
        }
    }

private:
    void finish_token()
    {
        on_token_(token_.value());
        token_ = number_reader{};
        in_token_ = false;
    }

    OnToken on_token_;
    number_reader token_;
    bool in_token_ = false;
};

// Streams the file through one buffer; the tokens are parsed in place.
template <class OnToken>
bool for_each_token(const std::string& file_name, OnToken on_token)
{
    // A name with a NUL byte in it cannot name a file; opening it would open
    // the name cut at the NUL instead.
    if (file_name.find('\0') != std::string::npos) {
        return false;
    }
    const file_handle file{std::fopen(file_name.c_str(), "r")};
    if (!file) {
        return false;
    }
    constexpr std::size_t buffer_size = std::size_t{1} << 16U;
    std::array<char, buffer_size + 1> buffer{};
    token_splitter<OnToken> splitter{on_token};
    std::size_t count = 0;
    while ((count = std::fread(buffer.data(), 1, buffer_size, file.get())) != 0) {
        buffer.at(count) = '\n';
        splitter.feed(buffer.data(), buffer.data() + count);
    }
    if (std::ferror(file.get()) != 0) {
        return false;
    }
    splitter.finish();
    return true;
}

// The first token gives the top W bits of the initial register state, every
// further token is one input word of the chain.
template <class Model, class Step>
typename Model::register_type crc_of_file(const std::string& file_name, file_error& error, Step step)
{
    using register_type = typename Model::register_type;
    register_type register_state = 0;
    std::size_t tokens = 0;
    const auto on_token = [&](std::uint32_t value) {
        if (tokens++ == 0) {
            register_state = static_cast<register_type>(value >> (32U - Model::width));
        } else {
            register_state = step(register_state, value);
        }
    };
    if (!for_each_token(file_name, on_token)) {
        error = file_error::cannot_open;
        return 0;
    }
    if (tokens < 2) {
        error = file_error::wrong_format;
        return 0;
    }
    return register_state;
}

}  // namespace

std::uint8_t CRC_8_file(char bit_order, const std::string& file_name, file_error& error, std::ostream& trace)
{
    return crc_of_file<crc8_model>(file_name, error, [&](std::uint8_t state, std::uint32_t word) {
        return CRC_8_LE(state, word, bit_order, trace);
    });
}

std::uint16_t CRC_16_file(char bit_order, const std::string& file_name, file_error& error)
{
    return crc_of_file<crc16_model>(file_name, error, [&](std::uint16_t state, std::uint32_t word) {
        return CRC_16_LE(state, word, bit_order);
    });
}

std::uint32_t CRC_32_file(char bit_order, const std::string& file_name, file_error& error)
{
    return crc_of_file<crc32_model>(file_name, error, [&](std::uint32_t state, std::uint32_t word) {
        return CRC_32_LE(state, word, bit_order);
    });
}
