/*
 * Feeds the words of the operands to a callback, opens operand files for the modes that read them,
 * and turns results, names and failures into text. The two openers share one path, so a file that
 * cannot be opened is reported in one place. Result lines and check lists rest on one escaping
 * scheme: what escaped() writes, unescaped() turns back into the same name.
 */
#include "crcwords_operands.hpp"

#include "crcwords_numbers.hpp"

#include <cstring>
#include <vector>

int for_each_word(const options& chosen, reporter& io, const std::function<bool(std::uint32_t)>& take)
{
    // Set by take_token, whose own false cannot tell a refused token from a `take` that wants no
    // more.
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
        // A - is exempt because it stands for standard input, whose tokens are checked only as
        // they arrive; a bad one there is refused after earlier words have been taken.
        if (operand != "-" && token.fault() != token_fault::none) {
            io.error(operand, refusal(token));
            return usage_failed;
        }
    }
    for (const std::string& operand : file_operands(chosen)) {
        if (operand == "-") {
            if (const int read_error = for_each_token(0, literal_reading::c_literals, take_token); read_error != 0) {
                io.error("-", std::strerror(read_error));
                return file_failed;
            }
        } else {
            // The result is dropped because the test below reads the outcome from `refused` and
            // the output stream.
            static_cast<void>(take_token(read_strictly(operand), operand));
        }
        if (refused || !io.out().good()) {
            // A refusal outranks lost output when both have happened.
            return refused ? usage_failed : file_failed;
        }
    }
    return success;
}

std::vector<std::string> file_operands(const options& chosen)
{
    // Standing in a single - for an empty list lets callers loop without a special case.
    return chosen.operands.empty() ? std::vector<std::string>{"-"} : chosen.operands;
}

bool with_operand(const std::string& name, reporter& io, const std::function<bool(int descriptor)>& read)
{
    return with_opened_operand(name, io, [&read](const input_file& opened) { return read(opened.descriptor()); });
}

bool with_opened_operand(const std::string& name, reporter& io, const std::function<bool(input_file& opened)>& read)
{
    // The file is a local of this call, so `read` must not keep the reference or its descriptor
    // after it returns.
    input_file opened = open_operand(name);
    if (!opened.is_open()) {
        io.error(name, std::strerror(opened.open_error()));
        return false;
    }
    return read(opened);
}

void print_result(const options& chosen, std::ostream& out, std::uint32_t printed, const std::string& name)
{
    // The marker goes before the number, not before the name, and is left out with -n, where no
    // name follows.
    if (!chosen.value_only && needs_escape(name)) {
        out << '\\';
    }
    print_number(printed, chosen.width(), chosen.notation, out);
    if (!chosen.value_only) {
        out << "  " << escaped(name);
    }
    out << '\n';
}

std::string failure_reason(const file_run& result)
{
    switch (result.error) {
    case file_error::none:
    case file_error::output_lost:
        break;
    case file_error::cannot_open:
        return std::strerror(result.system_error);
    case file_error::wrong_format:
        return "fewer than two tokens: a data file holds a state and at least one word";
    case file_error::partial_word: {
        const std::string count = std::to_string(result.leftover_bytes);
        // Ten bytes, for example, leave "2 bytes left over", nine leave "1 byte".
        return "length is not a multiple of 4 bytes: " + count + " byte" + (result.leftover_bytes == 1 ? "" : "s") +
               " left over; --pad=BYTE fills up the last word";
    }
    case file_error::changed:
        return "file changed while being read";
    }
    return {};
}

bool report_failure(reporter& io, const std::string& name, const file_run& result)
{
    // Lost output is no fault of this file, so nothing is said against its name; after any other
    // failure the caller may go on to the next file.
    if (result.error == file_error::output_lost) {
        return false;
    }
    if (result.error != file_error::none) {
        io.error(name, failure_reason(result));
    }
    return true;
}

bool needs_escape(std::string_view name)
{
    // These three characters must stay the ones that escaped() replaces, or a changed name would
    // lack its marker.
    return name.find_first_of("\\\n\r") != std::string_view::npos;
}

std::string escaped(std::string_view name)
{
    std::string text;
    for (const char c : name) {
        switch (c) {
        // Doubling the backslash keeps a name holding a backslash and an n distinct from one
        // holding a line feed.
        case '\\':
            text += "\\\\";
            break;
        case '\n':
            text += "\\n";
            break;
        case '\r':
            text += "\\r";
            break;
        default:
            text += c;
            break;
        }
    }
    return text;
}

std::optional<std::string> unescaped(std::string_view name)
{
    std::string text;
    for (std::size_t at = 0; at < name.size(); ++at) {
        if (name[at] != '\\') {
            text += name[at];
            continue;
        }
        // Steps onto the character after the backslash; a backslash at the very end yields a null
        // character, which the next test refuses like any unknown escape.
        const char next = ++at < name.size() ? name[at] : '\0';
        if (next != '\\' && next != 'n' && next != 'r') {
            return std::nullopt;
        }
        text += next == 'n' ? '\n' : next == 'r' ? '\r' : '\\';
    }
    return text;
}
