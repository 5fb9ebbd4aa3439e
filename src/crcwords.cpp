#include "crcwords.hpp"

#include "crc.hpp"
#include "crcwords_options.hpp"
#include "file_engine.hpp"
#include "platform.hpp"

#include <array>
#include <cerrno>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The lines of a descriptor, read through a small buffer, each of at most
// `longest_line` characters: a longer one comes back empty, so that it is
// taken for a malformed line.
class line_reader {
public:
    explicit line_reader(int descriptor) : descriptor_(descriptor) {}

    // The next line without its line end; false at the end of the input
    // or at a failed read, whose errno read_error() then gives.
    bool next(std::string& line)
    {
        constexpr std::size_t longest_line = 8192;
        line.clear();
        bool too_long = false;
        bool any = false;
        for (;;) {
            if (at_ == filled_ && !refill()) {
                if (too_long) {
                    line.clear();
                }
                return any;
            }
            const char c = buffer_[at_++];
            any = true;
            if (c == '\n') {
                if (too_long) {
                    line.clear();
                }
                return true;
            }
            if (line.size() < longest_line) {
                line.push_back(c);
            } else {
                too_long = true;
            }
        }
    }

    int read_error() const { return read_error_; }

private:
    bool refill()
    {
        if (ended_) {
            return false;
        }
        const std::ptrdiff_t count = read_retrying(descriptor_, buffer_.data(), buffer_.size());
        if (count <= 0) {
            read_error_ = count < 0 ? errno : 0;
            ended_ = true;
            return false;
        }
        at_ = 0;
        filled_ = static_cast<std::size_t>(count);
        return true;
    }

    int descriptor_;
    std::array<char, 4096> buffer_{};
    std::size_t at_ = 0;
    std::size_t filled_ = 0;
    bool ended_ = false;
    int read_error_ = 0;
};

// The word and file loops for one width.
template <class Model>
class runner {
public:
    using register_type = typename Model::register_type;

    runner(const options& chosen, reporter& io) : options_(chosen), io_(io) {}

    int run()
    {
        if (options_.check) {
            return io_.finish(check_lists());
        }
        switch (options_.mode) {
        case input_mode::words:
            return io_.finish(words());
        case input_mode::data_files:
        case input_mode::binary_files:
            break;
        }
        int status = success;
        const std::vector<std::string> standard_input_only{"-"};
        for (const std::string& name : options_.operands.empty() ? standard_input_only : options_.operands) {
            if (!file(name)) {
                status = file_failed;
            }
            if (lost_) {
                break;
            }
        }
        return io_.finish(status);
    }

private:
    // Whether each word writes as it goes, so that the words are stepped
    // one by one, in order.
    bool writes_per_word() const { return options_.trace || options_.each; }

    word_chain chain() const { return {generator_, options_.big_endian, options_.reversal}; }

    // The step of every word, as the unit takes its bits, with what --trace
    // and --each write: the word as written, the register as printed.
    bool step(std::uint32_t& register_state, std::uint32_t input_word)
    {
        std::ostream& out = io_.out();
        register_state = generator_step<Model>(generator_, static_cast<register_type>(register_state),
                                               chain_word(options_.reversal, input_word),
                                               options_.trace ? &out : nullptr);
        if (options_.each) {
            print_number(input_word, 32, options_.notation, out);
            out << ' ';
            print_number(options_.printed(register_state), Model::width, options_.notation, out);
            out << '\n';
        }
        return out.good();
    }

    int words()
    {
        std::uint32_t register_state = options_.state.value_or(0);
        bool refused = false;
        const auto take = [&](const number_reader& token, std::string_view text) {
            if (token.fault() != token_fault::none) {
                io_.error(text, refusal(token, text));
                refused = true;
                return false;
            }
            if (writes_per_word()) {
                return step(register_state, token.value());
            }
            register_state = generator_step<Model>(generator_, static_cast<register_type>(register_state),
                                                   chain_word(options_.reversal, token.value()));
            return true;
        };
        // Every word operand is checked before the first is stepped, so that
        // a refusal prints nothing but its message.
        for (const std::string& operand : options_.operands) {
            number_reader token;
            token.feed(operand);
            if (operand != "-" && token.fault() != token_fault::none) {
                io_.error(operand, refusal(token, operand));
                return usage_failed;
            }
        }
        const std::vector<std::string> standard_input_only{"-"};
        for (const std::string& operand :
             options_.operands.empty() ? standard_input_only : options_.operands) {
            if (operand == "-") {
                if (const int read_error = for_each_token(0, take); read_error != 0) {
                    io_.error("-", std::strerror(read_error));
                    return file_failed;
                }
            } else {
                number_reader token;
                token.feed(operand);
                static_cast<void>(take(token, operand));
            }
            if (refused || !io_.out().good()) {
                return refused ? usage_failed : file_failed;
            }
        }
        print_number(options_.printed(register_state), Model::width, options_.notation, io_.out());
        io_.out() << '\n';
        return expected(options_.printed(register_state)) ? success : file_failed;
    }

    // Whether `result` is what --expect asks for; if not, says so.
    bool expected(std::uint32_t result)
    {
        if (!options_.expected || *options_.expected == result) {
            return true;
        }
        std::ostringstream message;
        message << "the result ";
        print_number(result, Model::width, options_.notation, message);
        message << " is not the expected ";
        print_number(*options_.expected, Model::width, options_.notation, message);
        io_.error("--expect", message.str());
        return false;
    }

    // What a check of lists found.
    struct check_tally {
        unsigned mismatched = 0;
        unsigned unreadable = 0;
        unsigned malformed = 0;
        unsigned empty_lists = 0;  // lists without one well-formed line
    };

    // Checks every line of the lists, as sha256sum -c does.
    int check_lists()
    {
        check_tally tally;
        const std::vector<std::string> standard_input_only{"-"};
        for (const std::string& list : options_.operands.empty() ? standard_input_only : options_.operands) {
            if (!check_list(list, tally)) {
                ++tally.unreadable;
            }
            if (lost_) {
                break;
            }
        }
        if (!options_.status_only) {
            warn(tally.malformed, "line is", "lines are", "improperly formatted");
            warn(tally.unreadable, "listed file could not be read", "listed files could not be read", "");
            warn(tally.mismatched, "computed checksum did NOT match", "computed checksums did NOT match", "");
        }
        return tally.mismatched + tally.unreadable + tally.malformed + tally.empty_lists == 0 ? success
                                                                                              : file_failed;
    }

    void warn(unsigned count, std::string_view one, std::string_view many, std::string_view after)
    {
        if (count == 0) {
            return;
        }
        std::ostringstream message;
        message << "WARNING: " << count << ' ' << (count == 1 ? one : many);
        if (!after.empty()) {
            message << ' ' << after;
        }
        io_.message(message.str());
    }

    // False when the list itself cannot be read.
    bool check_list(const std::string& list, check_tally& tally)
    {
        const input_file opened = list == "-" ? input_file::standard_input() : input_file{list};
        if (!opened.is_open()) {
            io_.error(list, std::strerror(opened.open_error()));
            return false;
        }
        line_reader lines{opened.descriptor()};
        std::string line;
        const unsigned malformed_before = tally.malformed;
        std::size_t number = 0;
        while (lines.next(line)) {
            check_line(list, ++number, line, tally);
            if (lost_) {
                return true;
            }
        }
        if (lines.read_error() != 0) {
            io_.error(list, std::strerror(lines.read_error()));
            return false;
        }
        // As sha256sum, a list without one line to check is a failure.
        if (number == tally.malformed - malformed_before) {
            ++tally.empty_lists;
            io_.error(list, "no properly formatted CRC lines found");
        }
        return true;
    }

    void check_line(const std::string& list, std::size_t number, std::string line, check_tally& tally)
    {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        const std::size_t blank = line.find(' ');
        const auto value =
            blank == std::string::npos ? std::nullopt : value_of(std::string_view{line}.substr(0, blank));
        const bool fits = value && *value <= (std::uint64_t{1} << Model::width) - 1;
        if (!fits || blank + 2 >= line.size() || line[blank + 1] != ' ') {
            ++tally.malformed;
            if (!options_.status_only) {
                io_.error(list, std::to_string(number) + ": improperly formatted CRC line");
            }
            return;
        }
        const std::string name = line.substr(blank + 2);
        const input_file opened = name == "-" ? input_file::standard_input() : input_file{name};
        const file_run result = opened.is_open() ? crc_of(opened.descriptor())
                                                 : file_run{.error = file_error::cannot_open,
                                                            .system_error = opened.open_error()};
        std::string_view verdict = "OK";
        if (result.error == file_error::output_lost) {
            lost_ = true;
            return;
        }
        if (result.error != file_error::none) {
            report(name, result);
            ++tally.unreadable;
            verdict = "FAILED open or read";
        } else if (options_.printed(result.crc) != *value) {
            ++tally.mismatched;
            verdict = "FAILED";
        }
        if (!options_.status_only && (verdict != "OK" || !options_.quiet)) {
            io_.out() << name << ": " << verdict << '\n';
        }
    }

    bool file(const std::string& name)
    {
        const input_file opened = name == "-" ? input_file::standard_input() : input_file{name};
        if (!opened.is_open()) {
            io_.error(name, std::strerror(opened.open_error()));
            return false;
        }
        const file_run result = crc_of(opened.descriptor());
        if (result.error == file_error::none) {
            const std::uint32_t printed = options_.printed(result.crc);
            print_number(printed, Model::width, options_.notation, io_.out());
            if (!options_.value_only) {
                io_.out() << "  " << name;
            }
            io_.out() << '\n';
            return expected(printed);
        }
        report(name, result);
        return false;
    }

    // What made a file fail, on standard error.
    void report(const std::string& name, const file_run& result)
    {
        switch (result.error) {
        case file_error::none:
            break;
        case file_error::cannot_open:
            io_.error(name, std::strerror(result.system_error));
            break;
        case file_error::wrong_format:
            io_.error(name, "fewer than two tokens: a data file holds a state and at least one word");
            break;
        case file_error::partial_word: {
            // Say how to cut the bytes off, where the file has a name to cut.
            const std::string count = std::to_string(result.leftover_bytes);
            std::string reason = "length is not a multiple of 4 bytes: " + count + " byte" +
                                 (result.leftover_bytes == 1 ? "" : "s") + " left over";
            if (name != "-") {
                reason += " (truncate -s -" + count + " " + name + " drops them)";
            }
            reason += "; --pad=BYTE fills up the last word";
            io_.error(name, reason);
            break;
        }
        case file_error::changed:
            io_.error(name, "file changed while being read");
            break;
        case file_error::output_lost:
            lost_ = true;
            break;
        }
    }

    file_run crc_of(int descriptor)
    {
        const std::uint32_t state = options_.state.value_or(0);
        const bool data = options_.mode == input_mode::data_files;
        if (writes_per_word()) {
            const word_step each_word = [this](std::uint32_t& register_state, std::uint32_t input_word) {
                return step(register_state, input_word);
            };
            return completed(data ? step_through_data_file(chain(), descriptor, each_word)
                                  : step_through_binary_file(chain(), descriptor, state, each_word));
        }
        const reading_plan plan{.workers = options_.jobs};
        return completed(data ? crc_of_data_file(chain(), descriptor, plan)
                              : crc_of_binary_file(chain(), descriptor, state, plan));
    }

    // A binary file's last partial word filled up with --pad, or its last
    // bytes entered one by one as a model takes them; without either the
    // file stays a partial one.
    file_run completed(file_run run)
    {
        if (run.error != file_error::partial_word || (!options_.pad && !options_.bytes_at_end)) {
            return run;
        }
        std::uint32_t register_state = run.crc;
        if (options_.pad) {
            std::array<char, 4> bytes{};
            bytes.fill(static_cast<char>(*options_.pad));
            std::copy_n(run.tail.begin(), std::min<std::size_t>(run.leftover_bytes, run.tail.size()), bytes.begin());
            if (!step(register_state, stored_word(chain(), bytes.data()))) {
                return {.error = file_error::output_lost};
            }
        } else {
            for (unsigned at = 0; at < run.leftover_bytes; ++at) {
                register_state = shift_in_bits(generator_, register_state, byte_as_entered(run.tail.at(at)), 8);
            }
        }
        return {.crc = register_state, .words = run.words};
    }

    // A byte goes in least significant bit first but where no bits are reversed.
    std::uint32_t byte_as_entered(std::uint8_t byte) const
    {
        return options_.reversal == input_reversal::none ? byte : crc_detail::reverse_bits(byte) >> 24U;
    }

    const options& options_;
    reporter& io_;
    crc_generator generator_ = options_.generator();
    bool lost_ = false;
};

}  // namespace

int run_crcwords(int argc, char** argv, std::ostream& out, std::ostream& err)
{
    reporter io{out, err};
    int status = success;
    const auto chosen = parse(argc, argv, io, status);
    if (!chosen) {
        return status;
    }
    return with_model(chosen->width, [&]<class Model>(Model) { return runner<Model>{*chosen, io}.run(); });
}
