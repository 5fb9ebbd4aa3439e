#pragma once

// What crcwords' modes share about their operands: opening one, the words
// of words mode, a file's failure as a message, and names as printed.

#include "crcwords_options.hpp"
#include "crcwords_reporter.hpp"
#include "file_engine.hpp"
#include "platform.hpp"

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

// The file that an operand names; standard input for -.
inline input_file open_operand(const std::string& name)
{
    return name == "-" ? input_file::standard_input() : input_file{name};
}

// The file operands, standard input (-) where there are none.
std::vector<std::string> file_operands(const options& chosen);

// Opens the file an operand names and hands its descriptor to `read`,
// whose result it returns; false, with the reason reported, where it cannot
// be opened.
bool with_operand(const std::string& name, reporter& io, const std::function<bool(int descriptor)>& read);

// The same, handing `read` the open file itself, which it may close early.
bool with_opened_operand(const std::string& name, reporter& io, const std::function<bool(input_file& opened)>& read);

// The chain that the unit makes of a file's stored words.
inline chain_plan chain_of(const crc_unit& unit)
{
    return {unit.generator, unit.big_endian, unit.reversal};
}

// A file's result line, "CRC  NAME", or the value alone with -n.
void print_result(const options& chosen, std::ostream& out, std::uint32_t printed, const std::string& name);

// Hands every word of the operands, or of standard input where there are
// none or an operand is -, to `take` until it returns false; a word that is
// refused ends the run. The status of the run so far.
int for_each_word(const options& chosen, reporter& io, const std::function<bool(std::uint32_t)>& take);

// What made a file fail, on standard error; false when it was the output
// that was lost, which ends the run.
bool report_failure(reporter& io, const std::string& name, const file_run& result);

// What made a file fail, as report_failure() says it; empty where it did
// not, or where the output was lost.
std::string failure_reason(const file_run& result);

// A name as a result line shows it: a name with a line feed, a carriage
// return or a backslash has them escaped (\n, \r, \\), and its line then
// begins with a backslash, so that no name can forge a line and a check
// list reads every name back.
bool needs_escape(std::string_view name);
std::string escaped(std::string_view name);

// The name of an escaped line, unescaped; none where an escape is unknown.
std::optional<std::string> unescaped(std::string_view name);
