#include "crcwords.hpp"

#include "crc_search.hpp"
#include "crcwords_check.hpp"
#include "crcwords_configuration.hpp"
#include "crcwords_explain_runs.hpp"
#include "crcwords_help.hpp"
#include "crcwords_images.hpp"
#include "crcwords_numbers.hpp"
#include "crcwords_option_table.hpp"
#include "crcwords_options.hpp"
#include "crcwords_parse.hpp"
#include "crcwords_runs.hpp"

#include <sstream>
#include <variant>

namespace {

// Prints the configurations that --find found, each as the options that
// give the value when put after crcwords with the same operands, and after
// one that a catalogue model is, the model as a line of its own.
int print_matches(const options& chosen, const std::vector<search_match>& matches, reporter& io)
{
    // Numbers in the tool's own notation, as the configuration's line writes them.
    const char notation = chosen.notation == 'c' ? 'x' : chosen.notation;
    for (const search_match& match : matches) {
        io.out() << configuration_arguments(match.configuration, notation)
                 << (match.note.empty() ? "" : "  # " + match.note) << '\n';
        if (match.model != nullptr) {
            options as_model = match.configuration;
            as_model.model = match.model;
            io.out() << configuration_arguments(as_model, notation) << '\n';
        }
    }
    if (matches.empty()) {
        std::ostringstream message;
        message << "no configuration gives ";
        const std::vector<std::uint32_t>& values = std::get<find_action>(chosen.action).values;
        for (std::size_t at = 0; at < values.size(); ++at) {
            message << (at == 0 ? "" : ", ");
            print_number(values[at], 32, chosen.notation, message);
        }
        io.message(message.str());
    }
    return io.finish(matches.empty() ? file_failed : success);
}

// What a command line that runs nothing asks for: the help, the version or
// the models, or the usage error.
int answer(const parse_result& parsed, reporter& io)
{
    switch (parsed.answer) {
    case parse_answer::help:
        print_usage(io.out());
        return io.finish(success);
    case parse_answer::version:
        io.out() << program_name << ' ' << CRCCALC_VERSION << '\n';
        return io.finish(success);
    case parse_answer::models:
        print_models(io.out());
        return io.finish(success);
    case parse_answer::none:
        break;
    }
    if (!parsed.refused_word.empty()) {
        io.error(parsed.refused_word, parsed.refusal);
        return usage_failed;
    }
    return io.usage_error(parsed.refusal);
}

// Each action's run over the operands, its exit status.
int run(const compute_action& /*action*/, const options& chosen, reporter& io)
{
    return io.finish(chosen.mode == input_mode::words ? run_words(chosen, io) : run_files(chosen, io));
}

int run(const check_action& /*action*/, const options& chosen, reporter& io)
{
    return check_lists(chosen, io);
}

int run(const find_action& /*action*/, const options& chosen, reporter& io)
{
    int status = success;
    const auto matches = search_configurations(chosen, io, status);
    return matches ? print_matches(chosen, *matches, io) : io.finish(status);
}

int run(const explain_action& /*action*/, const options& chosen, reporter& io)
{
    return io.finish(run_explanations(chosen, io));
}

}  // namespace

int run_crcwords(int argc, char** argv, std::ostream& out, std::ostream& err)
{
    reporter io{out, err};
    parse_result parsed = parse(argc, argv);
    if (!parsed.chosen) {
        return answer(parsed, io);
    }
    // The lent symbol table is read before any operand: a name it lacks is
    // the command line's fault.
    if (const auto refused = resolve_lent_symbols(*parsed.chosen)) {
        io.error(refused->where, refused->reason);
        return usage_failed;
    }
    return std::visit([&chosen = *parsed.chosen, &io](const auto& action) { return run(action, chosen, io); },
                      parsed.chosen->action);
}
