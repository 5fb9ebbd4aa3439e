#include "crcwords_runs.hpp"

#include "crcwords_configuration.hpp"
#include "crcwords_images.hpp"
#include "crcwords_numbers.hpp"
#include "crcwords_operands.hpp"
#include "platform.hpp"

#include <sstream>
#include <string>
#include <vector>

namespace {

// The word and file loops, for every width.
class runner {
public:
    runner(const options& chosen, reporter& io) : options_(chosen), unit_(chosen.unit), io_(io) {}

    int words()
    {
        std::uint32_t register_state = options_.state();
        const int status = for_each_word(options_, io_, [&](std::uint32_t input_word) {
            if (writes_per_word()) {
                return step(register_state, input_word);
            }
            register_state = generator_step(unit_.generator, register_state, fed_word(unit_.reversal, input_word));
            return true;
        });
        if (status != success) {
            return status;
        }
        print_number(unit_.printed(register_state), width(), options_.notation, io_.out());
        io_.out() << '\n';
        return expected(unit_.printed(register_state)) ? success : file_failed;
    }

    int files()
    {
        int status = success;
        if (options_.with_options) {
            io_.out() << "# " << program_name << ' ' << configuration_arguments(options_) << '\n';
        }
        for (const std::string& name : file_operands(options_)) {
            if (!file(name)) {
                status = file_failed;
            }
            if (lost_) {
                break;
            }
        }
        return status;
    }

    file_run crc_of(int descriptor)
    {
        const bool data = options_.mode == input_mode::data_files;
        if (writes_per_word()) {
            const word_step each_word = [this](std::uint32_t& register_state, std::uint32_t input_word) {
                return step(register_state, input_word);
            };
            return completed(data ? step_through_data_file(chain(), descriptor, each_word)
                                  : step_through_binary_file(chain(), descriptor, options_.state(), each_word));
        }
        const reading_plan plan{.workers = options_.jobs};
        return completed(data ? crc_of_data_file(chain(), descriptor, plan)
                              : crc_of_binary_file(chain(), descriptor, options_.state(), plan));
    }

private:
    // Whether each word writes as it goes, so that the words are stepped
    // one by one, in order.
    bool writes_per_word() const { return options_.trace || options_.each; }

    unsigned width() const { return unit_.generator.width; }

    chain_plan chain() const { return chain_of(unit_); }

    // The step of every word, as the unit takes its bits, with what --trace
    // and --each write: the word as written, the register as printed.
    bool step(std::uint32_t& register_state, std::uint32_t input_word)
    {
        std::ostream& out = io_.out();
        register_state = generator_step(unit_.generator, register_state, fed_word(unit_.reversal, input_word),
                                        options_.trace ? &out : nullptr);
        if (options_.each) {
            print_number(input_word, 32, options_.notation, out);
            out << ' ';
            print_number(unit_.printed(register_state), width(), options_.notation, out);
            out << '\n';
        }
        return out.good();
    }

    // The register after an operand's words read by address; with -e, each
    // word printed after its address, and the register after it.
    file_run crc_by_address(const addressed_operand& operand, int descriptor)
    {
        if (!options_.each) {
            return crc_of_operand(options_, operand, descriptor);
        }
        std::ostream& out = io_.out();
        return step_through_operand(options_, operand, descriptor,
                                    [&](std::uint64_t address, std::uint32_t stored, std::uint32_t register_after) {
                                        print_address(address, options_.notation, out);
                                        out << ' ';
                                        print_number(stored, 32, options_.notation, out);
                                        out << ' ';
                                        print_number(unit_.printed(register_after), width(), options_.notation, out);
                                        out << '\n';
                                        return out.good();
                                    });
    }

    // Whether `result`, the words' or the file `name`'s, is what --expect
    // asks for; if not, says so, naming the file, since each file is
    // compared.
    bool expected(std::uint32_t result, const std::string& name = {})
    {
        if (!options_.expected || *options_.expected == result) {
            return true;
        }
        std::ostringstream message;
        message << (name.empty() ? "" : "--expect: ") << "the result ";
        print_number(result, width(), options_.notation, message);
        message << " is not the expected ";
        print_number(*options_.expected, width(), options_.notation, message);
        if (name.empty()) {
            io_.error("--expect", message.str());
        } else {
            io_.error(name, message.str());
        }
        return false;
    }

    bool file(const std::string& name)
    {
        return with_opened_operand(name, io_, [&](input_file& opened) { return file(name, opened); });
    }

    bool file(const std::string& name, input_file& opened)
    {
        const int descriptor = opened.descriptor();
        const bool may_warn = options_.mode == input_mode::binary_files && !options_.range;
        const file_shape shape = may_warn ? shape_of(descriptor) : file_shape{};
        std::optional<addressed_operand> operand;
        if (options_.by_address()) {
            auto read = read_by_address(options_, name, descriptor);
            if (const auto* const refused = std::get_if<address_run>(&read)) {
                io_.error(refused->where, refused->reason);
                return false;
            }
            operand = std::move(std::get<addressed_operand>(read));
            warn_of(*operand, name, io_);
        }
        const file_run result = operand ? crc_by_address(*operand, descriptor) : crc_of(descriptor);
        // Looked at once the file is read, so that the look is no part of the reading.
        if (may_warn && shape.regular) {
            warn_if_image(name, descriptor, shape.start, io_);
        }
        if (result.error != file_error::none) {
            lost_ = !report_failure(io_, name, result);
            return false;
        }
        const std::uint32_t printed = unit_.printed(result.crc);
        if (operand && operand->store) {
            if (const auto refused = store_value(options_, *operand, name, opened, printed)) {
                io_.error(name, *refused);
                return false;
            }
        }
        print_result(options_, io_.out(), printed, name);
        return expected(printed, name);
    }

    // A binary file's last partial word filled up and chained as any word,
    // or its last bytes entered one by one, as the unit's tail rule says;
    // otherwise the file stays a partial one.
    file_run completed(file_run run)
    {
        if (run.error != file_error::partial_word || unit_.tail == tail_rule::refused) {
            return run;
        }
        const std::span<const std::uint8_t> last_bytes{run.tail.data(),
                                                       std::min<std::size_t>(run.leftover_bytes, run.tail.size())};
        std::uint32_t register_state = run.crc;
        // A padded last word is a word, whose step -e and -t show.
        if (unit_.tail == tail_rule::padded && writes_per_word()) {
            if (!step(register_state, unit_.padded_word(last_bytes))) {
                return {.error = file_error::output_lost};
            }
        } else {
            register_state = unit_.after_tail(register_state, last_bytes);
        }
        return {.crc = register_state, .words = run.words};
    }

    const options& options_;
    const crc_unit& unit_;
    reporter& io_;
    bool lost_ = false;
};

}  // namespace

int run_words(const options& chosen, reporter& io)
{
    return runner{chosen, io}.words();
}

int run_files(const options& chosen, reporter& io)
{
    return runner{chosen, io}.files();
}

file_run unit_crc_of_file(const options& chosen, reporter& io, int descriptor)
{
    return runner{chosen, io}.crc_of(descriptor);
}
