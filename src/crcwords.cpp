#include "crcwords.hpp"

#include "crc.hpp"
#include "crcwords_options.hpp"
#include "file_engine.hpp"
#include "platform.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <functional>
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

// Hands every word of the operands, or of standard input where there are
// none or an operand is -, to `take` until it returns false; a word that is
// refused ends the run. The status of the run so far.
int for_each_word(const options& chosen, reporter& io, const std::function<bool(std::uint32_t)>& take)
{
    bool refused = false;
    const auto take_token = [&](const number_reader& token, std::string_view text) {
        if (token.fault() != token_fault::none) {
            io.error(text, refusal(token, text));
            refused = true;
            return false;
        }
        return take(token.value());
    };
    // Every word operand is checked before the first is taken, so that a
    // refusal prints nothing but its message.
    for (const std::string& operand : chosen.operands) {
        number_reader token;
        token.feed(operand);
        if (operand != "-" && token.fault() != token_fault::none) {
            io.error(operand, refusal(token, operand));
            return usage_failed;
        }
    }
    const std::vector<std::string> standard_input_only{"-"};
    for (const std::string& operand : chosen.operands.empty() ? standard_input_only : chosen.operands) {
        if (operand == "-") {
            if (const int read_error = for_each_token(0, take_token); read_error != 0) {
                io.error("-", std::strerror(read_error));
                return file_failed;
            }
        } else {
            number_reader token;
            token.feed(operand);
            static_cast<void>(take_token(token, operand));
        }
        if (refused || !io.out().good()) {
            return refused ? usage_failed : file_failed;
        }
    }
    return success;
}

// What made a file fail, on standard error; false when it was the output
// that was lost, which ends the run.
bool report_failure(reporter& io, const std::string& name, const file_run& result)
{
    switch (result.error) {
    case file_error::none:
        break;
    case file_error::cannot_open:
        io.error(name, std::strerror(result.system_error));
        break;
    case file_error::wrong_format:
        io.error(name, "fewer than two tokens: a data file holds a state and at least one word");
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
        io.error(name, reason);
        break;
    }
    case file_error::changed:
        io.error(name, "file changed while being read");
        break;
    case file_error::output_lost:
        return false;
    }
    return true;
}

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
        register_state =
            generator_step<Model>(generator_, static_cast<register_type>(register_state),
                                  chain_word(options_.reversal, input_word), options_.trace ? &out : nullptr);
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
        const int status = for_each_word(options_, io_, [&](std::uint32_t input_word) {
            if (writes_per_word()) {
                return step(register_state, input_word);
            }
            register_state = generator_step<Model>(generator_, static_cast<register_type>(register_state),
                                                   chain_word(options_.reversal, input_word));
            return true;
        });
        if (status != success) {
            return status;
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

    void report(const std::string& name, const file_run& result)
    {
        if (!report_failure(io_, name, result)) {
            lost_ = true;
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
            std::copy_n(run.tail.begin(), std::min<std::size_t>(run.leftover_bytes, run.tail.size()),
                        bytes.begin());
            if (!step(register_state, stored_word(chain(), bytes.data()))) {
                return {.error = file_error::output_lost};
            }
        } else {
            for (unsigned at = 0; at < run.leftover_bytes; ++at) {
                register_state =
                    shift_in_bits(generator_, register_state, byte_as_entered(run.tail.at(at)), 8);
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

// What --find tries: each generator, each reversal of the words' bits, and
// for a binary file each byte order, chained once from state 0; then each
// state, output reversal and final XOR, which the chain's linearity joins
// to that chain without chaining it again.
class configuration_search {
public:
    configuration_search(const options& chosen, reporter& io) : options_(chosen), io_(io) {}

    int run()
    {
        const int status = options_.mode == input_mode::words ? chain_words() : chain_file();
        if (status != success) {
            return status;
        }
        bool found = false;
        for (const chained& chain : chains_) {
            for (const std::optional<std::uint32_t> state : states(chain.generator)) {
                found = try_outputs(chain, state) || found;
            }
        }
        if (!found) {
            std::ostringstream message;
            message << "no configuration gives ";
            print_number(*options_.find, 32, options_.notation, message);
            io_.message(message.str());
        }
        return io_.finish(found ? success : file_failed);
    }

private:
    // A chain of all the words from state 0, or from a data file's own
    // state, and the last word that --pad fills up, if any.
    struct chained {
        crc_generator generator;
        input_reversal reversal;
        bool big_endian;
        std::uint32_t crc;
        std::uint64_t words;
        std::optional<std::uint32_t> padded_word;
    };

    static constexpr std::array<input_reversal, 4> reversals{input_reversal::word, input_reversal::none,
                                                             input_reversal::byte, input_reversal::half};

    // --poly's generator, or the calculator's and the catalogue's generators
    // of the width that -w gives, or of every width.
    std::vector<crc_generator> generators() const
    {
        if (options_.poly) {
            return {options_.generator()};
        }
        std::vector<crc_generator> found;
        for (const unsigned width : {8U, 16U, 32U}) {
            if (options_.width_given && width != options_.width) {
                continue;
            }
            found.push_back(builtin_generator(width));
            for (const catalogue_model& model : crc_catalogue()) {
                const crc_generator generator{model.width, model.poly};
                if (model.width == width && std::ranges::find(found, generator) == found.end()) {
                    found.push_back(generator);
                }
            }
        }
        return found;
    }

    // The states tried: 0, all ones, and -s where it fits; none, for a data
    // file's own.
    std::vector<std::optional<std::uint32_t>> states(const crc_generator& generator) const
    {
        if (options_.mode == input_mode::data_files) {
            return {std::nullopt};
        }
        std::vector<std::optional<std::uint32_t>> tried{0U, generator.mask()};
        if (options_.state && *options_.state <= generator.mask() && *options_.state != 0 &&
            *options_.state != generator.mask()) {
            tried.emplace_back(*options_.state);
        }
        return tried;
    }

    int chain_words()
    {
        for (const crc_generator& generator : generators()) {
            for (const input_reversal reversal : reversals) {
                // cppcheck-suppress useStlAlgorithm ; a loop in a loop reads plainer than a transform
                chains_.push_back({generator, reversal, false, 0, 0, std::nullopt});
            }
        }
        return for_each_word(options_, io_, [this](std::uint32_t input_word) {
            for (chained& chain : chains_) {
                chain.crc = with_model(chain.generator.width, [&]<class Model>(Model) -> std::uint32_t {
                    return generator_step<Model>(chain.generator,
                                                 static_cast<typename Model::register_type>(chain.crc),
                                                 chain_word(chain.reversal, input_word));
                });
                ++chain.words;
            }
            return true;
        });
    }

    int chain_file()
    {
        const std::string& name = options_.operands.front();
        const bool binary = options_.mode == input_mode::binary_files;
        for (const crc_generator& generator : generators()) {
            for (const input_reversal reversal : reversals) {
                for (const bool big_endian : {false, true}) {
                    if (big_endian && !binary) {
                        continue;
                    }
                    const word_chain chain{generator, big_endian, reversal};
                    const input_file opened{name};
                    if (!opened.is_open()) {
                        io_.error(name, std::strerror(opened.open_error()));
                        return file_failed;
                    }
                    const reading_plan plan{.workers = options_.jobs};
                    const file_run result = binary ? crc_of_binary_file(chain, opened.descriptor(), 0, plan)
                                                   : crc_of_data_file(chain, opened.descriptor(), plan);
                    const bool padded = result.error == file_error::partial_word && options_.pad;
                    if (result.error != file_error::none && !padded) {
                        report_failure(io_, name, result);
                        return file_failed;
                    }
                    chains_.push_back({generator, reversal, big_endian, result.crc, result.words,
                                       padded ? std::optional{padded_word(chain, result)} : std::nullopt});
                }
            }
        }
        return success;
    }

    std::uint32_t padded_word(const word_chain& chain, const file_run& run) const
    {
        std::array<char, 4> bytes{};
        bytes.fill(static_cast<char>(*options_.pad));
        std::copy_n(run.tail.begin(), std::min<std::size_t>(run.leftover_bytes, run.tail.size()),
                    bytes.begin());
        return stored_word(chain, bytes.data());
    }

    // The register after the chain, begun at `state`.
    static std::uint32_t register_after(const chained& chain, std::optional<std::uint32_t> state)
    {
        std::uint32_t register_state =
            state ? chain_shift{chain.generator, chain.words}.join(*state, chain.crc) : chain.crc;
        if (chain.padded_word) {
            register_state = with_model(chain.generator.width, [&]<class Model>(Model) -> std::uint32_t {
                return generator_step<Model>(chain.generator,
                                             static_cast<typename Model::register_type>(register_state),
                                             chain_word(chain.reversal, *chain.padded_word));
            });
        }
        return register_state;
    }

    bool try_outputs(const chained& chain, std::optional<std::uint32_t> state)
    {
        const std::uint32_t register_state = register_after(chain, state);
        bool found = false;
        for (const bool reverse_out : {false, true}) {
            for (const std::uint32_t xor_out : {0U, chain.generator.mask()}) {
                if (options::printed_register(register_state, chain.generator.width, reverse_out, xor_out) ==
                    *options_.find) {
                    print_match(chain, state, reverse_out, xor_out);
                    found = true;
                }
            }
        }
        return found;
    }

    void print_match(const chained& chain, std::optional<std::uint32_t> state, bool reverse_out,
                     std::uint32_t xor_out)
    {
        std::ostream& out = io_.out();
        const unsigned width = chain.generator.width;
        // Options as crcwords reads them back: -s takes no C literal.
        const char notation = options_.notation == 'c' ? 'x' : options_.notation;
        out << "-w " << width;
        if (!is_builtin(chain.generator)) {
            out << " --poly=";
            print_number(chain.generator.poly, width, notation, out);
        }
        if (chain.reversal != input_reversal::word) {
            out << " --reverse-in=" << reversal_name(chain.reversal);
        }
        if (chain.big_endian) {
            out << " --big-endian";
        }
        if (chain.padded_word) {
            out << " --pad=";
            print_number(*options_.pad, 8, notation, out);
        }
        if (state && *state != 0) {
            out << " -s ";
            print_number(*state, width, notation, out);
        }
        if (reverse_out) {
            out << " --reverse-out";
        }
        if (xor_out != 0) {
            out << " --xor-out=";
            print_number(xor_out, width, notation, out);
        }
        if (const catalogue_model* const model = fitting_model(chain, state, reverse_out, xor_out)) {
            out << "  " << model->name;
        }
        out << '\n';
    }

    // The catalogue model that the configuration is, if any: one whose bytes
    // enter as they would in it.
    const catalogue_model* fitting_model(const chained& chain, std::optional<std::uint32_t> state,
                                         bool reverse_out, std::uint32_t xor_out) const
    {
        const bool byte_order_free = options_.mode != input_mode::binary_files;
        for (const catalogue_model& model : crc_catalogue()) {
            const bool bytes_in_order =
                model.refin ? chain.reversal == input_reversal::word && !chain.big_endian
                            : chain.reversal == input_reversal::none && (chain.big_endian || byte_order_free);
            if (model.width == chain.generator.width && model.poly == chain.generator.poly &&
                bytes_in_order && state == model.init && model.refout == reverse_out &&
                model.xorout == xor_out) {
                return &model;
            }
        }
        return nullptr;
    }

    const options& options_;
    reporter& io_;
    std::vector<chained> chains_;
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
    if (chosen->find) {
        return configuration_search{*chosen, io}.run();
    }
    return with_model(chosen->width, [&]<class Model>(Model) { return runner<Model>{*chosen, io}.run(); });
}
