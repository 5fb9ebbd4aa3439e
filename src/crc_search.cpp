#include "crc_search.hpp"

#include "crc_join.hpp"
#include "crcwords_configuration.hpp"
#include "crcwords_images.hpp"
#include "crcwords_operands.hpp"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

// A chain of all the words from state 0, or from a data file's own state,
// with the bytes after the file's last whole word.
struct chained {
    word_chain chain;
    std::uint32_t crc = 0;
    std::uint64_t words = 0;
    std::array<std::uint8_t, 3> tail{};
    unsigned tail_bytes = 0;
};

constexpr std::array<input_reversal, 4> every_reversal{input_reversal::word, input_reversal::none,
                                                       input_reversal::byte, input_reversal::half};

class configuration_search {
public:
    configuration_search(const options& chosen, reporter& io) : options_(chosen), io_(io) {}

    int chain_operands() { return options_.mode == input_mode::words ? chain_words() : chain_file(); }

    std::vector<search_match> matches() const
    {
        std::vector<search_match> found;
        for (const chained& each : chains_) {
            for (const std::optional<std::uint32_t> state : states(each.chain.generator)) {
                try_outputs(each, state, found);
            }
        }
        return found;
    }

private:
    // --poly's generator, or the calculator's and the catalogue's generators
    // of the width that -w gives, or of every width.
    std::vector<crc_generator> generators() const
    {
        if (options_.given.poly) {
            return {options_.unit.generator};
        }
        std::vector<crc_generator> found;
        for (const unsigned width : {8U, 16U, 32U}) {
            if (options_.given.width && width != options_.width()) {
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

    // Each generator, each reversal and each byte order that the options
    // leave open.
    std::vector<word_chain> candidate_chains() const
    {
        std::vector<word_chain> chains;
        const bool binary = options_.mode == input_mode::binary_files || options_.mode == input_mode::images;
        for (const crc_generator& generator : generators()) {
            for (const input_reversal reversal : every_reversal) {
                if (options_.given.reversal && reversal != options_.unit.reversal) {
                    continue;
                }
                for (const bool big_endian : {false, true}) {
                    const bool order_open = binary && !options_.given.byte_order;
                    if (order_open || big_endian == (binary && options_.unit.big_endian)) {
                        chains.push_back({generator, big_endian, reversal});
                    }
                }
            }
        }
        return chains;
    }

    // The states tried: -s where it is given, else 0 and all ones; none, for
    // a data file's own.
    std::vector<std::optional<std::uint32_t>> states(const crc_generator& generator) const
    {
        if (options_.mode == input_mode::data_files) {
            return {std::nullopt};
        }
        if (options_.given.state) {
            return {options_.state()};
        }
        return {0U, generator.mask()};
    }

    int chain_words()
    {
        for (const word_chain& chain : candidate_chains()) {
            // cppcheck-suppress useStlAlgorithm ; a loop reads plainer than a transform
            chains_.push_back({.chain = chain});
        }
        return for_each_word(options_, io_, [this](std::uint32_t input_word) {
            for (chained& each : chains_) {
                each.crc = shift_in_bits(each.chain.generator, each.crc,
                                         crc_detail::reverse_bits(chain_word(each.chain.reversal, input_word)), 32);
                ++each.words;
            }
            return true;
        });
    }

    // Every configuration's chain from one reading of the file, so that a
    // pipe, a FIFO or standard input is read once like any file.
    int chain_file()
    {
        const std::string name = options_.operands.empty() ? "-" : options_.operands.front();
        const std::vector<word_chain> chains = candidate_chains();
        const input_file opened = open_operand(name);
        if (!opened.is_open()) {
            io_.error(name, std::strerror(opened.open_error()));
            return file_failed;
        }
        std::vector<file_run> runs;
        if (options_.by_address()) {
            auto read = read_by_address(options_, name, opened.descriptor());
            if (const auto* const refused = std::get_if<address_run>(&read)) {
                io_.error(refused->where, refused->reason);
                return file_failed;
            }
            // An image is read once; each configuration chains its range.
            const addressed_operand& operand = std::get<addressed_operand>(read);
            for (const word_chain& chain : chains) {
                // cppcheck-suppress useStlAlgorithm ; a loop reads plainer than a transform
                runs.push_back(
                    crc_of_image_range(chain, operand.image, opened.descriptor(), operand.range, options_.fill, 0));
            }
        } else {
            runs = options_.mode == input_mode::binary_files
                       ? crc_of_binary_file_for_each(chains, opened.descriptor(), options_.jobs)
                       : crc_of_data_file_for_each(chains, opened.descriptor(), options_.jobs);
        }
        for (std::size_t at = 0; at < chains.size(); ++at) {
            const file_run& result = runs[at];
            if (result.error != file_error::none && result.error != file_error::partial_word) {
                report_failure(io_, name, result);
                return file_failed;
            }
            chains_.push_back({chains[at], result.crc, result.words, result.tail, result.leftover_bytes});
        }
        return success;
    }

    // The unit of a chain begun at `state`, its last bytes taken as the
    // options say: padded, or else as bytes, as a model takes them.
    crc_unit unit_of_chain(const chained& each, std::optional<std::uint32_t> state) const
    {
        return {.generator = each.chain.generator,
                .reversal = each.chain.reversal,
                .big_endian = each.chain.big_endian,
                .tail = options_.given.pad ? tail_rule::padded : tail_rule::bytes,
                .pad = options_.unit.pad,
                .init = state.value_or(0)};
    }

    // The register after the chain, begun at `state`, and its last bytes.
    static std::uint32_t register_after(const chained& each, std::optional<std::uint32_t> state,
                                        const crc_unit& unit)
    {
        const crc_generator& generator = each.chain.generator;
        std::uint32_t register_state = state ? chain_shift{generator, each.words}.join(*state, each.crc) : each.crc;
        const std::span<const std::uint8_t> last_bytes{each.tail.data(), each.tail_bytes};
        if (each.tail_bytes == 0) {
            return register_state;
        }
        if (unit.tail == tail_rule::bytes) {
            return unit.after_bytes(register_state, last_bytes);
        }
        const std::uint32_t padded = chain_word(unit.reversal, unit.padded_word(last_bytes));
        return shift_in_bits(generator, register_state, crc_detail::reverse_bits(padded), 32);
    }

    void try_outputs(const chained& each, std::optional<std::uint32_t> state, std::vector<search_match>& found) const
    {
        crc_unit unit = unit_of_chain(each, state);
        const std::uint32_t register_state = register_after(each, state, unit);
        for (const bool reverse_out : {false, true}) {
            for (const std::uint32_t xor_out : {0U, unit.generator.mask()}) {
                if ((options_.given.reverse_out && !reverse_out) ||
                    (options_.given.xor_out ? xor_out != 0 : false)) {
                    continue;
                }
                unit.reverse_out = reverse_out;
                unit.xor_out = options_.given.xor_out ? options_.unit.xor_out : xor_out;
                if (unit.printed(register_state) == *options_.find) {
                    add_match(unit, each.tail_bytes != 0, found);
                }
            }
        }
    }

    // A match as options: plain ones where the whole words or padding give
    // it, a model's where its last bytes enter as bytes, which no option but
    // --model says; a model that cannot spell the unit drops the match.
    void add_match(const crc_unit& unit, bool partial, std::vector<search_match>& found) const
    {
        search_match match;
        options& configuration = match.configuration;
        configuration.mode = options_.mode;
        configuration.unit = unit;
        configuration.fill = options_.fill;
        configuration.range = options_.range;
        configuration.base = options_.base;
        if (!partial) {
            // The last bytes' rule does not count, and a data file has its own state.
            configuration.unit.tail = tail_rule::refused;
            crc_unit as_model = unit;
            as_model.tail = tail_rule::bytes;
            if (options_.mode != input_mode::data_files) {
                match.model = model_of(as_model, options_.mode == input_mode::words);
            }
        } else if (unit.tail == tail_rule::bytes) {
            configuration.model = model_of(unit, false);
            if (configuration.model == nullptr) {
                configuration.model = spelling_model(unit);
            }
            if (configuration.model == nullptr) {
                return;
            }
        }
        found.push_back(match);
    }

    // Where no model is the unit, the model of its generator that spells it
    // with the fewest options; none can where the unit lacks a model's
    // output reversal, which no option takes away.
    const catalogue_model* spelling_model(const crc_unit& unit) const
    {
        const catalogue_model* best = nullptr;
        std::size_t shortest = 0;
        for (const catalogue_model& model : crc_catalogue()) {
            if (crc_generator{model.width, model.poly} != unit.generator || (model.refout && !unit.reverse_out)) {
                continue;
            }
            options spelt;
            spelt.mode = options_.mode;
            spelt.unit = unit;
            spelt.model = &model;
            const std::size_t length = configuration_arguments(spelt, 'x', false).size();
            if (best == nullptr || length < shortest) {
                best = &model;
                shortest = length;
            }
        }
        return best;
    }

    const options& options_;
    reporter& io_;
    std::vector<chained> chains_;
};

}  // namespace

std::optional<std::vector<search_match>> search_configurations(const options& chosen, reporter& io,
                                                                int& status)
{
    configuration_search search{chosen, io};
    status = search.chain_operands();
    if (status != success) {
        return std::nullopt;
    }
    return search.matches();
}
