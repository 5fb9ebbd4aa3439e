#include "crcwords_check.hpp"

#include "crcwords_configuration.hpp"
#include "crcwords_images.hpp"
#include "crcwords_numbers.hpp"
#include "crcwords_operands.hpp"
#include "crcwords_parse.hpp"
#include "crcwords_runs.hpp"
#include "line_reader.hpp"
#include "platform.hpp"

#include <array>
#include <cerrno>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A list's line is at most this long; a longer one is malformed.
constexpr std::size_t longest_line = 8192;

// A line as the reader gave it.
struct read_line {
    line_reader::status status = line_reader::status::end;
    std::string text;

    static read_line from(line_reader& lines)
    {
        read_line got;
        got.status = lines.next(got.text);
        return got;
    }
};

// What a check of lists found.
struct check_tally {
    unsigned mismatched = 0;
    unsigned unreadable = 0;
    unsigned malformed = 0;
    unsigned empty_lists = 0;       // lists without one well-formed line
    unsigned refused_lists = 0;     // lists whose configuration cannot be used
    unsigned unreadable_lists = 0;  // lists that cannot be opened or read
};

// A line "CRC  NAME", or "\\CRC  ESCAPED-NAME": the value and the name.
struct check_line_parts {
    std::uint32_t value = 0;
    std::string name;  // cppcheck-suppress unusedStructMember ; read by the checker
};

std::optional<check_line_parts> parts_of(std::string_view line, std::uint32_t largest)
{
    const bool escaped_name = line.starts_with('\\');
    if (escaped_name) {
        line.remove_prefix(1);
    }
    const std::size_t blank = line.find(' ');
    if (blank == std::string_view::npos || blank + 2 >= line.size() || line[blank + 1] != ' ') {
        return std::nullopt;
    }
    const auto value = value_of(line.substr(0, blank));
    const std::string_view name = line.substr(blank + 2);
    // A NUL names no file, and would be printed as it is.
    if (!value || *value > largest || name.find('\0') != std::string_view::npos) {
        return std::nullopt;
    }
    auto unescaped_name = escaped_name ? unescaped(name) : std::optional<std::string>{std::string(name)};
    if (!unescaped_name) {
        return std::nullopt;
    }
    return check_line_parts{*value, std::move(*unescaped_name)};
}

// The lines of one list, checked with one configuration.
class list_checker {
public:
    list_checker(const options& chosen, reporter& io, check_tally& tally)
        : options_(chosen), printing_(std::get<check_action>(chosen.action)), io_(io), tally_(tally)
    {
    }

    // Checks the lines that `lines` has left of a list, the first of them
    // already read if `first` holds it (with its status); false when the
    // list cannot be read.
    bool check_lines(const std::string& list, line_reader& lines, std::optional<read_line> first, std::size_t number)
    {
        const unsigned malformed_before = tally_.malformed;
        std::size_t checked = 0;
        read_line next = first ? std::move(*first) : read_line::from(lines);
        for (; next.status == line_reader::status::line || next.status == line_reader::status::too_long;
             next = read_line::from(lines)) {
            ++number;
            const bool too_long = next.status == line_reader::status::too_long;
            std::string_view line = next.text;
            if (line.ends_with('\r')) {
                line.remove_suffix(1);
            }
            // A blank line is no line to check, as sha256sum takes it.
            if (line.empty() && !too_long) {
                continue;
            }
            check_line(list, number, too_long ? std::string_view{} : line);
            ++checked;
            if (lost_) {
                return true;
            }
        }
        if (next.status == line_reader::status::failed) {
            io_.error(list, std::strerror(lines.read_error()));
            return false;
        }
        // As sha256sum, a list without one line to check is a failure.
        if (checked == tally_.malformed - malformed_before) {
            ++tally_.empty_lists;
            io_.error(list, "no properly formatted CRC lines found");
        }
        return true;
    }

    bool lost() const { return lost_; }

private:
    void check_line(const std::string& list, std::size_t number, std::string_view line)
    {
        const auto parts = parts_of(line, options_.unit.generator.mask());
        if (!parts) {
            ++tally_.malformed;
            if (!printing_.status_only) {
                io_.error(list, std::to_string(number) + ": improperly formatted CRC line");
            }
            return;
        }
        const input_file opened = open_operand(parts->name);
        const std::optional<file_run> computed =
            opened.is_open() ? crc_of(parts->name, opened.descriptor())
                             : file_run{.error = file_error::cannot_open, .system_error = opened.open_error()};
        const file_run result = computed.value_or(file_run{.error = file_error::cannot_open});
        std::string_view verdict = "OK";
        if (result.error == file_error::output_lost) {
            lost_ = true;
            return;
        }
        if (result.error != file_error::none) {
            lost_ = computed && !report_failure(io_, parts->name, result);
            ++tally_.unreadable;
            verdict = "FAILED open or read";
        } else if (options_.unit.printed(result.crc) != parts->value) {
            ++tally_.mismatched;
            verdict = "FAILED";
        }
        if (!printing_.status_only && !(printing_.quiet && verdict == "OK")) {
            std::ostream& out = io_.out();
            if (needs_escape(parts->name)) {
                out << '\\';
            }
            out << escaped(parts->name) << ": " << verdict << '\n';
        }
    }

    // The register after a listed file; none for an image refused, whose
    // reason is said: it counts as a file that cannot be read.
    std::optional<file_run> crc_of(const std::string& name, int descriptor)
    {
        if (!options_.by_address()) {
            return unit_crc_of_file(options_, io_, descriptor);
        }
        const address_run by_address = crc_by_address(options_, name, descriptor);
        if (by_address.reason.empty()) {
            return by_address.run;
        }
        io_.error(by_address.where, by_address.reason);
        return std::nullopt;
    }

    const options& options_;
    const check_action& printing_;
    reporter& io_;
    check_tally& tally_;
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
    listed->action = command_line.action;
    listed->jobs = command_line.jobs;
    listed->notation = command_line.notation;
    return listed;
}

bool is_configuration_line(std::string_view line)
{
    constexpr std::string_view mark = "# crcwords";
    return line.starts_with(mark) && (line.size() == mark.size() || line[mark.size()] == ' ');
}

// Checks one list, open on `descriptor`; false when it cannot be read.
// `lost` is set when the output was lost.
bool check_list(const options& command_line, const std::string& list, int descriptor, check_tally& tally,
                reporter& io, bool& lost)
{
    line_reader lines{[descriptor](char* data, std::size_t size) { return read_retrying(descriptor, data, size); },
                      longest_line};
    std::optional<read_line> first = read_line::from(lines);
    std::optional<options> listed;
    std::string_view line = first->text;
    if (line.ends_with('\r')) {
        line.remove_suffix(1);
    }
    if (first->status == line_reader::status::too_long && is_configuration_line(line)) {
        io.error(list, "1: the options line is longer than " + std::to_string(longest_line) + " characters");
        ++tally.refused_lists;
        return true;
    }
    if (first->status == line_reader::status::line && is_configuration_line(line)) {
        listed = list_options(command_line, list, line, io);
        if (!listed) {
            ++tally.refused_lists;
            return true;
        }
        first.reset();
    }
    const options& chosen = listed ? *listed : command_line;
    const std::size_t lines_before = listed ? 1 : 0;
    list_checker checker{chosen, io, tally};
    const bool readable = checker.check_lines(list, lines, std::move(first), lines_before);
    lost = checker.lost();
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

}  // namespace

int check_lists(const options& command_line, reporter& io)
{
    check_tally tally;
    bool lost = false;
    for (const std::string& list : file_operands(command_line)) {
        const auto check = [&](int descriptor) { return check_list(command_line, list, descriptor, tally, io, lost); };
        if (!with_operand(list, io, check)) {
            ++tally.unreadable_lists;
        }
        if (lost) {
            break;
        }
    }
    if (!std::get<check_action>(command_line.action).status_only) {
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

