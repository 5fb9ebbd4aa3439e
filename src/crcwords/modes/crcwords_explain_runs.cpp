#include "crcwords_explain_runs.hpp"

#include "crcwords_explain.hpp"
#include "crcwords_explain_page_output.hpp"
#include "crcwords_images.hpp"
#include "crcwords_numbers.hpp"
#include "crcwords_operands.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace {

// An explanation holds its message's words: a message longer than this is
// refused rather than held.
constexpr std::size_t longest_explained_message = std::size_t{1} << 20U;

constexpr std::string_view too_long = "--explain takes at most 1048576 words";

explanation_request request_of(const options& chosen)
{
    const auto& explaining = std::get<explain_action>(chosen.action);
    return {.view = explaining.view, .verify = explaining.verify, .notation = chosen.notation};
}

// The words taken one by one, up to the bound; false once it is passed.
class word_collector {
public:
    // Room for the words of a binary file of this shape, taken at once:
    // grown as they come, a million words held twice their memory for a while.
    void reserve_for(const file_shape& shape)
    {
        if (shape.regular) {
            words_.reserve(static_cast<std::size_t>(
                std::min<std::uint64_t>((shape.size - shape.start) / 4, longest_explained_message)));
        }
    }

    bool take(std::uint32_t input_word)
    {
        if (words_.size() == longest_explained_message) {
            too_long_ = true;
            return false;
        }
        words_.push_back(input_word);
        return true;
    }

    const std::vector<std::uint32_t>& words() const { return words_; }
    bool too_long() const { return too_long_; }

private:
    std::vector<std::uint32_t> words_;
    bool too_long_ = false;
};

// The words that a file gives the unit, each taken by `collect`: an
// operand read by address gives those of its range, gaps filled; none,
// with the refusal reported, where its image is refused.
std::optional<file_run> run_through(const options& chosen, reporter& io, const std::string& name, int descriptor,
                                    const word_step& collect, std::optional<explained_addresses>& addresses)
{
    const crc_unit& unit = chosen.unit;
    const chain_plan chain = chain_of(unit);
    if (chosen.by_address()) {
        const auto read = read_by_address(chosen, name, descriptor);
        if (const auto* const refused = std::get_if<address_run>(&read)) {
            io.error(refused->where, refused->reason);
            return std::nullopt;
        }
        const auto& operand = std::get<addressed_operand>(read);
        warn_of(operand, name, io);
        addresses = explained_addresses{.begin = operand.range.begin, .end = operand.range.end, .fill = chosen.fill};
        return step_through_image_range(chain, operand.image, descriptor, operand.range, chosen.fill, unit.init,
                                        collect);
    }
    return chosen.mode == input_mode::data_files ? step_through_data_file(chain, descriptor, collect)
                                                 : step_through_binary_file(chain, descriptor, unit.init, collect);
}

// A file's words as written to the unit, its state for a data file, and a
// binary file's last bytes; false, with the failure reported, otherwise.
bool explain_file(const options& chosen, reporter& io, const std::string& name, int descriptor)
{
    crc_unit unit = chosen.unit;
    word_collector collected;
    if (chosen.mode == input_mode::binary_files && !chosen.by_address()) {
        collected.reserve_for(shape_of(descriptor));
    }
    std::optional<std::uint32_t> file_state;
    const word_step collect = [&](std::uint32_t& register_state, std::uint32_t input_word) {
        file_state = file_state.value_or(register_state);
        return collected.take(input_word);
    };
    std::optional<explained_addresses> addresses;
    const std::optional<file_run> read = run_through(chosen, io, name, descriptor, collect, addresses);
    if (!read) {
        return false;
    }
    const file_run& run = *read;
    if (collected.too_long()) {
        io.error(name, too_long);
        return false;
    }
    const bool tail_taken = run.error == file_error::partial_word && unit.tail != tail_rule::refused;
    if (run.error != file_error::none && !tail_taken) {
        report_failure(io, name, run);
        return false;
    }
    const bool data = chosen.mode == input_mode::data_files;
    if (data) {
        // A data file without words leaves its own state as the register.
        unit.init = file_state.value_or(run.crc);
    }
    const std::span<const std::uint8_t> last_bytes{run.tail.data(), tail_taken ? run.leftover_bytes : 0U};
    const explained_message message{
        .words = collected.words(), .last_bytes = last_bytes, .from_file_bytes = !data, .addresses = addresses};
    if (request_of(chosen).view == explained_view::html) {
        return write_explanation_page(chosen, io, unit, message, name);
    }
    const std::uint32_t printed = explain_words(unit, message, request_of(chosen), io.out());
    print_result(chosen, io.out(), printed, name);
    return io.out().good();
}

}  // namespace

int run_explanations(const options& chosen, reporter& io)
{
    if (chosen.mode == input_mode::words) {
        word_collector collected;
        const int status = for_each_word(chosen, io, [&](std::uint32_t input_word) { return collected.take(input_word); });
        if (collected.too_long()) {
            io.message(too_long);
            return file_failed;
        }
        if (status != success) {
            return status;
        }
        const explained_message message{
            .words = collected.words(), .last_bytes = {}, .from_file_bytes = false, .addresses = {}};
        if (request_of(chosen).view == explained_view::html) {
            return write_explanation_page(chosen, io, chosen.unit, message, "") ? success : file_failed;
        }
        const std::uint32_t printed = explain_words(chosen.unit, message, request_of(chosen), io.out());
        print_number(printed, chosen.width(), chosen.notation, io.out());
        io.out() << '\n';
        return success;
    }
    int status = success;
    for (const std::string& name : file_operands(chosen)) {
        if (!with_operand(name, io, [&](int descriptor) { return explain_file(chosen, io, name, descriptor); })) {
            status = file_failed;
        }
    }
    return status;
}
