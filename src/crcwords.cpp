#include "crcwords.hpp"

#include "crc.hpp"
#include "crcwords_configuration.hpp"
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
            io.error(text, refusal(token));
            refused = true;
            return false;
        }
        return take(token.value());
    };
    // Every word operand is checked before the first is taken, so that a
    // refusal prints nothing but its message.
    for (const std::string& operand : chosen.operands) {
        const number_reader token = read_strictly(operand);
        if (operand != "-" && token.fault() != token_fault::none) {
            io.error(operand, refusal(token));
            return usage_failed;
        }
    }
    const std::vector<std::string> standard_input_only{"-"};
    for (const std::string& operand : chosen.operands.empty() ? standard_input_only : chosen.operands) {
        if (operand == "-") {
            if (const int read_error = for_each_token(0, literal_reading::c_literals, take_token); read_error != 0) {
                io.error("-", std::strerror(read_error));
                return file_failed;
            }
        } else {
            static_cast<void>(take_token(read_strictly(operand), operand));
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

// What a check of lists found.
struct check_tally {
    unsigned mismatched = 0;
    unsigned unreadable = 0;
    unsigned malformed = 0;
    unsigned empty_lists = 0;    // lists without one well-formed line
    unsigned refused_lists = 0;     // lists whose configuration cannot be used
    unsigned unreadable_lists = 0;  // lists that cannot be opened or read
};

// The word and file loops for one width.
template <class Model>
class runner {
public:
    using register_type = typename Model::register_type;

    runner(const options& chosen, reporter& io) : options_(chosen), io_(io) {}

    int run()
    {
        switch (options_.mode) {
        case input_mode::words:
            return io_.finish(words());
        case input_mode::data_files:
        case input_mode::binary_files:
            break;
        }
        int status = success;
        if (options_.with_options) {
            io_.out() << "# " << program_name << ' ' << configuration_arguments(options_) << '\n';
        }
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

public:
    // Checks the lines that `lines` has left of a list, the first of them
    // already read if `first` holds it; false when the list cannot be read.
    bool check_lines(const std::string& list, line_reader& lines, std::optional<std::string> first,
                     std::size_t number, check_tally& tally)
    {
        std::string line;
        const unsigned malformed_before = tally.malformed;
        std::size_t checked = 0;
        while (first || lines.next(line)) {
            if (first) {
                line = std::move(*first);
                first.reset();
            }
            ++number;
            // A blank line is no line to check, as sha256sum takes it.
            if (line.empty() || line == "\r") {
                continue;
            }
            check_line(list, number, line, tally);
            ++checked;
            if (lost_) {
                return true;
            }
        }
        if (lines.read_error() != 0) {
            io_.error(list, std::strerror(lines.read_error()));
            return false;
        }
        // As sha256sum, a list without one line to check is a failure.
        if (checked == tally.malformed - malformed_before) {
            ++tally.empty_lists;
            io_.error(list, "no properly formatted CRC lines found");
        }
        return true;
    }

    bool lost() const { return lost_; }

private:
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

// The options that check a list: its own configuration, where its first
// line gives one, with the command line's choices of what is printed; none
// where that line is refused or contradicts the command line, which is said.
std::optional<options> list_options(const options& command_line, const std::string& list,
                                    std::string_view first_line, reporter& io)
{
    constexpr std::string_view mark = "# crcwords";
    std::string reason;
    auto listed = parse_configuration(first_line.substr(mark.size()), reason);
    if (!listed) {
        io.error(list, "1: " + reason);
        return std::nullopt;
    }
    if (const auto contradicted = contradiction(command_line, *listed)) {
        io.error(list, *contradicted);
        return std::nullopt;
    }
    listed->check = true;
    listed->quiet = command_line.quiet;
    listed->status_only = command_line.status_only;
    listed->jobs = command_line.jobs;
    listed->notation = command_line.notation;
    return listed;
}

bool is_configuration_line(std::string_view line)
{
    constexpr std::string_view mark = "# crcwords";
    return line.starts_with(mark) && (line.size() == mark.size() || line[mark.size()] == ' ');
}

// Checks one list; false when it cannot be read. `lost` is set when the
// output was lost.
bool check_list(const options& command_line, const std::string& list, check_tally& tally, reporter& io,
                bool& lost)
{
    const input_file opened = list == "-" ? input_file::standard_input() : input_file{list};
    if (!opened.is_open()) {
        io.error(list, std::strerror(opened.open_error()));
        return false;
    }
    line_reader lines{opened.descriptor()};
    std::string first;
    std::optional<std::string> unchecked_first;
    std::optional<options> listed;
    if (lines.next(first)) {
        std::string_view line = first;
        if (line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        if (is_configuration_line(line)) {
            listed = list_options(command_line, list, line, io);
            if (!listed) {
                ++tally.refused_lists;
                return true;
            }
        } else {
            unchecked_first = first;
        }
    }
    const options& chosen = listed ? *listed : command_line;
    const std::size_t lines_before = listed ? 1 : 0;
    bool readable = false;
    with_model(chosen.width, [&]<class Model>(Model) {
        runner<Model> checker{chosen, io};
        readable = checker.check_lines(list, lines, unchecked_first, lines_before, tally);
        lost = checker.lost();
    });
    return readable;
}

void warn(reporter& io, unsigned count, std::string_view one, std::string_view many, std::string_view after)
{
    if (count == 0) {
        return;
    }
    std::ostringstream message;
    message << "WARNING: " << count << ' ' << (count == 1 ? one : many);
    if (!after.empty()) {
        message << ' ' << after;
    }
    io.message(message.str());
}

// Checks every line of the lists, as sha256sum -c does.
int check_lists(const options& command_line, reporter& io)
{
    check_tally tally;
    bool lost = false;
    const std::vector<std::string> standard_input_only{"-"};
    for (const std::string& list : command_line.operands.empty() ? standard_input_only : command_line.operands) {
        if (!check_list(command_line, list, tally, io, lost)) {
            ++tally.unreadable_lists;
        }
        if (lost) {
            break;
        }
    }
    if (!command_line.status_only) {
        warn(io, tally.malformed, "line is", "lines are", "improperly formatted");
        warn(io, tally.unreadable, "listed file could not be read", "listed files could not be read", "");
        warn(io, tally.mismatched, "computed checksum did NOT match", "computed checksums did NOT match", "");
    }
    if (tally.refused_lists != 0) {
        return io.finish(usage_failed);
    }
    const unsigned failures =
        tally.mismatched + tally.unreadable + tally.malformed + tally.empty_lists + tally.unreadable_lists;
    return io.finish(failures == 0 ? success : file_failed);
}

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
            if (options_.given.width && width != options_.width) {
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

    // Every configuration's chain from one reading of the file, so that a
    // pipe, a FIFO or standard input is read once like any file.
    int chain_file()
    {
        const std::string name = options_.operands.empty() ? "-" : options_.operands.front();
        const bool binary = options_.mode == input_mode::binary_files;
        std::vector<word_chain> chains;
        for (const crc_generator& generator : generators()) {
            for (const input_reversal reversal : reversals) {
                for (const bool big_endian : {false, true}) {
                    if (!big_endian || binary) {
                        chains.push_back({generator, big_endian, reversal});
                    }
                }
            }
        }
        const input_file opened = name == "-" ? input_file::standard_input() : input_file{name};
        if (!opened.is_open()) {
            io_.error(name, std::strerror(opened.open_error()));
            return file_failed;
        }
        const std::vector<file_run> runs =
            binary ? crc_of_binary_file_for_each(chains, opened.descriptor(), options_.jobs)
                   : crc_of_data_file_for_each(chains, opened.descriptor(), options_.jobs);
        for (std::size_t at = 0; at < chains.size(); ++at) {
            const file_run& result = runs[at];
            const bool padded = result.error == file_error::partial_word && options_.pad;
            if (result.error != file_error::none && !padded) {
                report_failure(io_, name, result);
                return file_failed;
            }
            chains_.push_back({chains[at].generator, chains[at].reversal, chains[at].big_endian, result.crc,
                               result.words,
                               padded ? std::optional{padded_word(chains[at], result)} : std::nullopt});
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
        // Options in the tool's own notation, as the configuration's line writes them.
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
    // enter as they would in it, in its byte order.
    const catalogue_model* fitting_model(const chained& chain, std::optional<std::uint32_t> state,
                                         bool reverse_out, std::uint32_t xor_out) const
    {
        // A model enters a file's last bytes as bytes; padding them is no model's rule.
        if (chain.padded_word) {
            return nullptr;
        }
        const bool byte_order_free = options_.mode != input_mode::binary_files;
        for (const catalogue_model& model : crc_catalogue()) {
            const bool bytes_in_order =
                chain.reversal == (model.refin ? input_reversal::word : input_reversal::none) &&
                (byte_order_free || chain.big_endian == model.big_endian_files());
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
    if (chosen->check) {
        return check_lists(*chosen, io);
    }
    return with_model(chosen->width, [&]<class Model>(Model) { return runner<Model>{*chosen, io}.run(); });
}
