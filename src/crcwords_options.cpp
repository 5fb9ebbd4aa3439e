#include "crccalc.hpp"

#include <getopt.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr std::string_view program = "crcwords";
constexpr std::string_view usage_text =
    "Usage: crcwords [-w 8|16|32] [-s STATE] [-o x|b|d] [-e] [-t] [WORD]...\n"
    "  or:  crcwords [-w 8|16|32] [-o x|b|d] [-e] [-t] [-j N] -f DATA_FILE...\n"
    "  or:  crcwords [-w 8|16|32] [-s STATE] [-o x|b|d] [-e] [-t] [-j N] -B BINARY_FILE...\n"
    "Compute CRC-8, CRC-16 or CRC-32 over 32-bit words, each word's result\n"
    "starting the next word.\n"
    "\n"
    "  -w, --width=8|16|32    the CRC: CRC-8 0x11D, CRC-16 0x11021,\n"
    "                         CRC-32 0x104C11DB7 (default 32)\n"
    "  -s, --state=NUMBER     the initial register state (default 0)\n"
    "  -f, --data-file        the operands are data files: white-space separated\n"
    "                         tokens, the first the state (its top W bits), then\n"
    "                         the words, read as the calculator reads them\n"
    "  -B, --binary           the operands are binary files of 32-bit words, each\n"
    "                         least significant byte first\n"
    "  -o, --notation=x|b|d   notation of the printed numbers (default x)\n"
    "  -e, --each             also print each word and the register after it\n"
    "  -t, --trace            print the division trace of every word\n"
    "  -j, --jobs=N           the number of threads that compute a file\n"
    "                         (default: every core the process may use)\n"
    "  -h, --help             print this help and exit\n"
    "  -V, --version          print the version and exit\n"
    "\n"
    "Words are WORD operands, or white-space separated tokens on standard input\n"
    "when there are none or an operand is -. A word or a state is an optional b\n"
    "(binary) or x (hexadecimal) prefix and digits, below 2^32; anything else is\n"
    "refused. A file operand - is standard input. Words mode prints the register\n"
    "after the last word; file modes print 'CRC  NAME' per file. Words from\n"
    "standard input are taken as they come: with -e or -t the lines of the\n"
    "words before a refused one are already out.\n"
    "Exit status: 0 success, 1 a file failed or the output was lost, 2 a usage\n"
    "error or a refused word.\n";

enum class mode : std::uint8_t { words, data_files, binary_files };

struct options {
    unsigned width = 32;
    std::optional<std::uint32_t> state;
    std::string state_text;
    char notation = 'x';
    bool each = false;
    bool trace = false;
    unsigned jobs = 0;
    mode chosen = mode::words;
    std::vector<std::string> operands;
};

// The exit statuses.
constexpr int success = 0;
constexpr int file_failed = 1;
constexpr int usage_failed = 2;

class console {
public:
    console(std::ostream& out, std::ostream& err) : out_(out), err_(err) {}

    std::ostream& out() { return out_; }

    void error(std::string_view name, std::string_view reason)
    {
        err_ << program << ": " << name << ": " << reason << '\n';
    }

    int usage_error(std::string_view message)
    {
        err_ << program << ": " << message << "\nTry 'crcwords --help' for more information.\n";
        return usage_failed;
    }

    // The exit status, made 1 when the output was lost.
    int finish(int status)
    {
        out_.flush();
        if (!out_.good()) {
            err_ << program << ": cannot write to standard output\n";
            return file_failed;
        }
        return status;
    }

private:
    std::ostream& out_;
    std::ostream& err_;
};

std::string refusal(const number_reader& token)
{
    switch (token.fault()) {
    case token_fault::no_digits:
        return "no digits";
    case token_fault::not_a_digit:
        return "not a " + std::string(token.notation_name()) + " number";
    case token_fault::too_large:
        return "does not fit 32 bits";
    case token_fault::none:
        break;
    }
    return {};
}

std::optional<unsigned> small_number(const char* text, unsigned first, unsigned last)
{
    number_reader reader;
    reader.feed(text);
    if (reader.fault() != token_fault::none || reader.notation_name() != "decimal" ||
        reader.value() < first || reader.value() > last) {
        return std::nullopt;
    }
    return reader.value();
}

// The option letters, those with an argument followed by ':'. The leading
// '-' keeps the operands in their place among the options, whatever
// POSIXLY_CORRECT says, so that options may follow operands.
constexpr const char* short_options = "-w:s:o:etj:fBhV";

constexpr std::array<option, 11> long_options{{
    {"width", required_argument, nullptr, 'w'},
    {"state", required_argument, nullptr, 's'},
    {"notation", required_argument, nullptr, 'o'},
    {"each", no_argument, nullptr, 'e'},
    {"trace", no_argument, nullptr, 't'},
    {"jobs", required_argument, nullptr, 'j'},
    {"data-file", no_argument, nullptr, 'f'},
    {"binary", no_argument, nullptr, 'B'},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {nullptr, 0, nullptr, 0},
}};

bool takes_argument(char letter)
{
    const char* const found = std::strchr(short_options + 1, letter);
    return found != nullptr && found[1] == ':';
}

std::string long_name(int letter)
{
    const auto* const found = std::find_if(long_options.begin(), long_options.end(),
                                           [letter](const option& each) { return each.val == letter; });
    return found != long_options.end() && found->name != nullptr ? found->name : "";
}

// What getopt_long refused in `argument`; `first_letter` tells whether the
// refused letter is the argument's first. An argument that begins with - and
// a digit is a negative number: it is refused as a word.
int option_error(std::string_view argument, bool first_letter, console& io)
{
    const auto letter = static_cast<char>(optopt);
    if (argument.starts_with("--")) {
        if (letter == 0) {
            return io.usage_error("unrecognized option '" + std::string(argument) + "'");
        }
        const std::string name = "'--" + long_name(letter) + "'";
        return io.usage_error(argument.find('=') != std::string_view::npos
                                  ? "option " + name + " doesn't allow an argument"
                                  : "option " + name + " requires an argument");
    }
    if (first_letter && letter >= '0' && letter <= '9') {
        number_reader token;
        token.feed(argument);
        io.error(argument, refusal(token));
        return usage_failed;
    }
    if (takes_argument(letter)) {
        return io.usage_error("option requires an argument -- '" + std::string(1, letter) + "'");
    }
    return io.usage_error("invalid option -- '" + std::string(1, letter) + "'");
}

// The options; none when the run is over already (a usage error reported,
// or --help or --version answered), with its exit status in `status`.
std::optional<options> parse(int argc, char** argv, console& io, int& status)
{
    options chosen;
    bool data_files = false;
    bool binary_files = false;
    // getopt_long keeps its place in globals; a new parse starts afresh, and
    // its own messages are replaced by ours.
    optind = 0;
    opterr = 0;
    // The argument that each call of getopt_long works on: the one at optind
    // when the call begins. The same one twice means a cluster of letters.
    int previous_argument = -1;
    for (;;) {
        const int argument = std::max(optind, 1);
        const int letter = getopt_long(argc, argv, short_options, long_options.data(), nullptr);
        const bool first_letter = argument != previous_argument;
        previous_argument = argument;
        if (letter == -1) {
            break;
        }
        switch (letter) {
        case 1:
            chosen.operands.emplace_back(optarg);
            break;
        case 'w':
            if (const auto width = small_number(optarg, 8, 32);
                width && (*width == 8 || *width == 16 || *width == 32)) {
                chosen.width = *width;
                break;
            }
            status = io.usage_error("invalid width '" + std::string(optarg) + "': 8, 16 or 32");
            return std::nullopt;
        case 's':
            chosen.state_text = optarg;
            chosen.state = 0;
            break;
        case 'o':
            if (std::strlen(optarg) != 1 || std::strchr("xbd", optarg[0]) == nullptr) {
                status = io.usage_error("invalid notation '" + std::string(optarg) + "': x, b or d");
                return std::nullopt;
            }
            chosen.notation = optarg[0];
            break;
        case 'e':
            chosen.each = true;
            break;
        case 't':
            chosen.trace = true;
            break;
        case 'j':
            if (const auto jobs = small_number(optarg, 1, 4096)) {
                chosen.jobs = *jobs;
                break;
            }
            status = io.usage_error("invalid number of jobs '" + std::string(optarg) + "': 1 to 4096");
            return std::nullopt;
        case 'f':
            data_files = true;
            break;
        case 'B':
            binary_files = true;
            break;
        case 'h':
            io.out() << usage_text;
            status = io.finish(success);
            return std::nullopt;
        case 'V':
            io.out() << program << ' ' << CRCCALC_VERSION << '\n';
            status = io.finish(success);
            return std::nullopt;
        default:
            status = option_error(argv[argument], first_letter, io);
            return std::nullopt;
        }
    }
    if (data_files && binary_files) {
        status = io.usage_error("-f and -B cannot be used together");
        return std::nullopt;
    }
    if (data_files && chosen.state) {
        status = io.usage_error("-s cannot be used with -f: a data file's first token is its state");
        return std::nullopt;
    }
    chosen.chosen = data_files ? mode::data_files : binary_files ? mode::binary_files : mode::words;
    if (chosen.state) {
        number_reader reader;
        reader.feed(chosen.state_text);
        const std::uint64_t largest = (std::uint64_t{1} << chosen.width) - 1;
        if (reader.fault() != token_fault::none) {
            status = io.usage_error("invalid state '" + chosen.state_text + "': " + refusal(reader));
            return std::nullopt;
        }
        if (reader.value() > largest) {
            status = io.usage_error("invalid state '" + chosen.state_text + "': does not fit " +
                                    std::to_string(chosen.width) + " bits");
            return std::nullopt;
        }
        chosen.state = reader.value();
    }
    chosen.operands.insert(chosen.operands.end(), argv + optind, argv + argc);
    return chosen;
}

// The word and file loops for one width.
template <class Model>
class runner {
public:
    using register_type = typename Model::register_type;

    runner(const options& chosen, console& io) : options_(chosen), io_(io) {}

    int run()
    {
        switch (options_.chosen) {
        case mode::words:
            return io_.finish(words());
        case mode::data_files:
        case mode::binary_files:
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
    // The step of every word: with --trace or --each it writes as it goes.
    word_step<Model> step()
    {
        if (!options_.trace && !options_.each) {
            return {};
        }
        return [this](register_type& register_state, std::uint32_t input_word) {
            std::ostream& out = io_.out();
            register_state = options_.trace ? crc_step_traced<Model>(register_state, input_word, 1, out)
                                            : crc_step<Model>(register_state, input_word, 1);
            if (options_.each) {
                num2string(input_word, options_.notation, out);
                out << ' ';
                num2string(register_state, options_.notation, out);
                out << '\n';
            }
            return out.good();
        };
    }

    int words()
    {
        register_type register_state = static_cast<register_type>(options_.state.value_or(0));
        const word_step<Model> each_word = step();
        bool refused = false;
        const auto take = [&](const number_reader& token, std::string_view text) {
            if (token.fault() != token_fault::none) {
                io_.error(text, refusal(token));
                refused = true;
                return false;
            }
            if (each_word) {
                return each_word(register_state, token.value());
            }
            register_state = crc_step<Model>(register_state, token.value(), 1);
            return true;
        };
        // Every word operand is checked before the first is stepped, so that
        // a refusal prints nothing but its message.
        for (const std::string& operand : options_.operands) {
            number_reader token;
            token.feed(operand);
            if (operand != "-" && token.fault() != token_fault::none) {
                io_.error(operand, refusal(token));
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
        num2string(register_state, options_.notation, io_.out());
        io_.out() << '\n';
        return success;
    }

    bool file(const std::string& name)
    {
        const input_file opened = name == "-" ? input_file::standard_input() : input_file{name};
        if (!opened.is_open()) {
            io_.error(name, std::strerror(opened.open_error()));
            return false;
        }
        const engine_settings settings{.workers = options_.jobs};
        const file_run result =
            options_.chosen == mode::data_files
                ? crc_of_data_file<Model>(opened.descriptor(), step(), settings)
                : crc_of_binary_file<Model>(opened.descriptor(),
                                            static_cast<register_type>(options_.state.value_or(0)), step(),
                                            settings);
        switch (result.error) {
        case file_error::none:
            num2string(result.crc, options_.notation, io_.out());
            io_.out() << "  " << name << '\n';
            return true;
        case file_error::cannot_open:
            io_.error(name, std::strerror(result.system_error));
            break;
        case file_error::wrong_format:
            io_.error(name, "fewer than two tokens: a data file holds a state and at least one word");
            break;
        case file_error::partial_word:
            io_.error(name, "length is not a multiple of 4 bytes: " + std::to_string(result.leftover_bytes) +
                                " byte" + (result.leftover_bytes == 1 ? "" : "s") + " left over");
            break;
        case file_error::changed:
            io_.error(name, "file changed while being read");
            break;
        case file_error::output_lost:
            lost_ = true;
            break;
        }
        return false;
    }

    const options& options_;
    console& io_;
    bool lost_ = false;
};

}  // namespace

int run_crcwords(int argc, char** argv, std::ostream& out, std::ostream& err)
{
    console io{out, err};
    int status = success;
    const auto chosen = parse(argc, argv, io, status);
    if (!chosen) {
        return status;
    }
    switch (chosen->width) {
    case 8:
        return runner<crc8_model>{*chosen, io}.run();
    case 16:
        return runner<crc16_model>{*chosen, io}.run();
    default:
        return runner<crc32_model>{*chosen, io}.run();
    }
}
