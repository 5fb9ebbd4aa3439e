#include "dialogue.hpp"

#include "calculator_names.hpp"

#include <algorithm>
#include <limits>
#include <optional>
#include <string_view>

namespace {

constexpr std::string_view banner =
    "=================================================================\n"
    "=                Welcome to CRC calculator                      =\n"
    "=================================================================\n";
constexpr std::string_view width_question =
    "Which CRC do you want to count?\n 1 - 8bit CRC, 2 - 16 bit CRC, 3 - 32 bit CRC :";
constexpr std::string_view source_question = "What is source of data? 1 - file, 2 - keyboard :";
constexpr std::string_view inner_state_prompt = "Insert inner state- b-for binary number,x-for hexa number: ";
constexpr std::string_view input_sequence_prompt =
    "Insert input sequence - b-for binary number,x-for hexa number: ";
constexpr std::string_view next_sequence_question = "Insert next sequence? 1 - yes 2 - no\n";
constexpr std::string_view continue_question = "Do you want to continue? 1-yes 2-no\n";
constexpr std::string_view file_name_prompt = "Name of file: ";
constexpr std::string_view file_does_not_exist = "ERROR 1: File doesnt exist !!!\n";
constexpr std::string_view wrong_file_format = "ERROR 2: Wrong format of file !!!\n";
constexpr std::string_view clear_console_sequence = "\x1b[H\x1b[2J\x1b[3J";

constexpr std::size_t longest_typed_token = 51;
// No longer name can be opened: the system's limit on a path.
constexpr std::size_t longest_file_name = 4096;

// The notation of every number the dialogue prints.
constexpr char base = 'x';

enum class source_answer { file = 1, keyboard = 2 };

// Standard input and output of the dialogue. Every read first prints its
// prompt and flushes, so that a prompt is visible before the dialogue waits.
// A read gives no value when the input has ended or the output has failed;
// once the input has ended, nothing more is read.
class console {
public:
    console(std::istream& in, std::ostream& out, console_clearing clearing)
        : in_(*in.rdbuf()), out_(out), clearing_(clearing)
    {
    }

    std::ostream& out() { return out_; }
    bool input_ended() const { return input_ended_; }

    // An answer as "%d" reads one: an optional sign and decimal digits after
    // white space. Where no digit stands, the run of other characters is
    // discarded and the prompt shown again; so is a number beyond int.
    std::optional<int> answer(std::string_view prompt)
    {
        while (show(prompt) && skip_white_space()) {
            if (const auto value = read_integer()) {
                return value;
            }
        }
        return std::nullopt;
    }

    // An answer from `first` to `last`; any other brings the prompt back.
    std::optional<int> choice(std::string_view prompt, int first, int last)
    {
        while (const auto value = answer(prompt)) {
            if (*value >= first && *value <= last) {
                return value;
            }
        }
        return std::nullopt;
    }

    // The next run of characters other than white space, of at most
    // `longest_typed_token` characters; a longer one is refused whole.
    std::optional<std::string> token(std::string_view prompt)
    {
        while (show(prompt) && skip_white_space()) {
            std::string text;
            if (read_run(text, longest_typed_token)) {
                return text;
            }
            out_ << "ERROR: number longer than " << longest_typed_token << " characters !!!\n";
        }
        return std::nullopt;
    }

    struct typed_name {
        std::string text;  // at most longest_file_name characters of it
        bool complete;
    };

    // The next run of characters other than white space, as a file name.
    std::optional<typed_name> file_name(std::string_view prompt)
    {
        if (!show(prompt) || !skip_white_space()) {
            return std::nullopt;
        }
        typed_name name;
        name.complete = read_run(name.text, longest_file_name);
        return name;
    }

    // The console shows none of the earlier output afterwards; only a
    // console has anything to clear.
    void clear()
    {
        switch (clearing_) {
        case console_clearing::none:
            break;
        case console_clearing::escape_sequences:
            out_ << clear_console_sequence << std::flush;
            break;
        case console_clearing::console_calls:
            out_ << std::flush;
            clear_console_through_calls();
            break;
        }
    }

private:
    using traits = std::streambuf::traits_type;

    // A prompt is shown before every read, even the one that then finds the
    // input ended, so the transcript does not depend on a final line end.
    bool show(std::string_view prompt)
    {
        out_ << prompt << std::flush;
        return out_.good();
    }

    // Looks at the next character without taking it; notes the end of input.
    std::optional<char> peek()
    {
        if (input_ended_) {
            return std::nullopt;
        }
        const auto c = in_.sgetc();
        if (traits::eq_int_type(c, traits::eof())) {
            input_ended_ = true;
            return std::nullopt;
        }
        return traits::to_char_type(c);
    }

    bool skip_white_space()
    {
        std::optional<char> c;
        while ((c = peek()) && is_white_space(*c)) {
            in_.sbumpc();
        }
        return c.has_value();
    }

    // Takes the run of non-white-space characters, keeping at most `longest`
    // of them in `text`. False when the run was longer.
    bool read_run(std::string& text, std::size_t longest)
    {
        std::size_t length = 0;
        std::optional<char> c;
        while ((c = peek()) && !is_white_space(*c)) {
            if (++length <= longest) {
                text.push_back(*c);
            }
            in_.sbumpc();
        }
        return length <= longest;
    }

    std::optional<int> read_integer()
    {
        bool negative = false;
        auto c = peek();
        if (c && (*c == '+' || *c == '-')) {
            negative = *c == '-';
            in_.sbumpc();
            c = peek();
        }
        if (!c || *c < '0' || *c > '9') {
            std::string discarded;
            read_run(discarded, 0);
            return std::nullopt;
        }
        // Enough to tell every int from every number beyond it.
        constexpr long long saturation = 1LL << 40;
        long long magnitude = 0;
        while ((c = peek()) && *c >= '0' && *c <= '9') {
            magnitude = std::min(magnitude * 10 + (*c - '0'), saturation);
            in_.sbumpc();
        }
        const long long value = negative ? -magnitude : magnitude;
        if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) {
            return std::nullopt;
        }
        return static_cast<int>(value);
    }

    std::streambuf& in_;
    std::ostream& out_;
    console_clearing clearing_;
    bool input_ended_ = false;
};

void print_result_line(std::ostream& out, std::uint32_t input_word, std::uint32_t initial_state,
                       std::uint32_t register_state)
{
    out << "Input: ";
    num2string(input_word, base, out);
    out << "  Initial state: ";
    num2string(initial_state, base, out);
    out << "  CRC: ";
    num2string(register_state, base, out);
    out << '\n';
}

// What each width answer picks: the step of a typed word, the reader of a
// data file, and how a file that cannot be read is reported (CRC-16 by its
// error code, the others by their own message). Registers travel in 32 bits.
struct width_choice {
    unsigned width;
    std::uint32_t (*step)(std::uint32_t register_state, std::uint32_t input_word, std::ostream& trace);
    std::uint32_t (*file_run)(const std::string& file_name, file_error& error, std::ostream& trace);
    bool reports_by_error_code;
};

constexpr std::array<width_choice, 3> width_choices{{
    {8,
     [](std::uint32_t state, std::uint32_t word, std::ostream& trace) -> std::uint32_t {
         return CRC_8_LE(static_cast<std::uint8_t>(state), word, 1, trace);
     },
     [](const std::string& name, file_error& error, std::ostream& trace) -> std::uint32_t {
         return CRC_8_file(1, name, error, trace);
     },
     false},
    {16,
     [](std::uint32_t state, std::uint32_t word, std::ostream& /*trace*/) -> std::uint32_t {
         return CRC_16_LE(static_cast<std::uint16_t>(state), word, 1);
     },
     [](const std::string& name, file_error& error, std::ostream& /*trace*/) -> std::uint32_t {
         return CRC_16_file(1, name, error);
     },
     true},
    {32,
     [](std::uint32_t state, std::uint32_t word, std::ostream& /*trace*/) {
         return CRC_32_LE(state, word, 1);
     },
     [](const std::string& name, file_error& error, std::ostream& /*trace*/) {
         return CRC_32_file(1, name, error);
     },
     false},
}};

// One chain of typed words: the inner state, cut to the register's low bits,
// starts the first word, and each result starts the next word.
bool keyboard_pass(console& io, const width_choice& choice)
{
    const auto inner_state = io.token(inner_state_prompt);
    if (!inner_state) {
        return false;
    }
    const std::uint32_t low_bits =
        choice.width == 32 ? ~std::uint32_t{0} : (std::uint32_t{1} << choice.width) - 1;
    const std::uint32_t initial_state = read_number(*inner_state) & low_bits;
    std::uint32_t register_state = initial_state;
    std::optional<int> next_sequence;
    do {
        const auto token = io.token(input_sequence_prompt);
        if (!token) {
            return false;
        }
        const std::uint32_t input_word = read_number(*token);
        register_state = choice.step(register_state, input_word, io.out());
        print_result_line(io.out(), input_word, initial_state, register_state);
        next_sequence = io.choice(next_sequence_question, 1, 2);
        if (!next_sequence) {
            return false;
        }
    } while (*next_sequence == 1);
    return true;
}

void report_file_run(std::ostream& out, const width_choice& choice, std::string_view file_name,
                     std::uint32_t crc, file_error error)
{
    switch (error) {
    case file_error::none:
        out << "CRC:";
        num2string(crc, base, out);
        out << '\n';
        break;
    case file_error::cannot_open:
    case file_error::changed:
        if (choice.reports_by_error_code) {
            out << file_does_not_exist;
        } else {
            out << "Soubor nenalezen " << file_name << " !!!\n";
        }
        break;
    case file_error::wrong_format:
        out << wrong_file_format;
        break;
    case file_error::output_lost:
    case file_error::partial_word:
        break;
    }
}

bool file_pass(console& io, const width_choice& choice)
{
    const auto name = io.file_name(file_name_prompt);
    if (!name) {
        return false;
    }
    file_error error = file_error::none;
    std::uint32_t crc = 0;
    if (!name->complete) {
        error = file_error::cannot_open;
    } else {
        crc = choice.file_run(name->text, error, io.out());
    }
    report_file_run(io.out(), choice, name->text, crc, error);
    return true;
}

enum class pass_end { next_pass, quit, stopped };

pass_end run_pass(console& io)
{
    const auto width_answer = io.choice(width_question, 1, static_cast<int>(width_choices.size()));
    if (!width_answer) {
        return pass_end::stopped;
    }
    const auto source = io.choice(source_question, 1, 2);
    if (!source) {
        return pass_end::stopped;
    }
    const width_choice& choice = width_choices.at(static_cast<std::size_t>(*width_answer - 1));
    const bool pass_done = static_cast<source_answer>(*source) == source_answer::file
                               ? file_pass(io, choice)
                               : keyboard_pass(io, choice);
    if (!pass_done) {
        return pass_end::stopped;
    }
    const auto continue_answer = io.answer(continue_question);
    if (!continue_answer) {
        return pass_end::stopped;
    }
    io.clear();
    return *continue_answer == 2 ? pass_end::quit : pass_end::next_pass;
}

}  // namespace

dialogue_outcome run_dialogue(std::istream& in, std::ostream& out, console_clearing clearing)
{
    console io{in, out, clearing};
    out << banner;
    pass_end end = pass_end::next_pass;
    while (end == pass_end::next_pass) {
        end = run_pass(io);
    }
    if (io.input_ended() && end == pass_end::stopped) {
        out << '\n';
    }
    out << std::flush;
    return out.good() ? dialogue_outcome::finished : dialogue_outcome::output_failed;
}
