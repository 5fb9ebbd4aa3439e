#include "crc_search.hpp"

#include "crc_join.hpp"
#include "crcwords_configuration.hpp"
#include "crcwords_operands.hpp"
#include "crc_search_samples.hpp"
#include "crc_solving.hpp"
#include "parallel.hpp"
#include "platform.hpp"

#include <algorithm>
#include <iterator>
#include <array>
#include <cstring>
#include <new>
#include <system_error>

namespace {

constexpr std::array<input_reversal, 4> every_reversal{input_reversal::word, input_reversal::none,
                                                       input_reversal::byte, input_reversal::half};

class configuration_search {
public:
    configuration_search(const options& chosen, reporter& io) : options_(chosen), io_(io) {}

    int chain_operands()
    {
        chains_ = candidate_chains(generators());
        if (options_.mode == input_mode::words) {
            samples_.emplace_back();
            return read_word_sample(options_, io_, chains_, samples_.back());
        }
        const std::vector<std::string> names = file_operands(options_);
        for (std::size_t at = 0; at < names.size(); ++at) {
            samples_.emplace_back().value = std::get<find_action>(options_.action).values[at];
            if (const int status = read_file_sample(options_, io_, names[at], chains_, samples_.back());
                status != success) {
                return status;
            }
        }
        solve_for_generators();
        return success;
    }

    std::vector<search_match> matches() const
    {
        std::vector<search_match> found;
        for (std::size_t at = 0; at < chains_.size(); ++at) {
            for (const std::optional<std::uint32_t> state : states(chains_[at].generator)) {
                try_outputs(at, state, found);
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
        const auto add = [&found](const crc_generator& generator) {
            if (std::ranges::find(found, generator) == found.end()) {
                found.push_back(generator);
            }
        };
        for (const unsigned width : {8U, 16U, 32U}) {
            if (!options_.given.width || width == options_.width()) {
                add(builtin_generator(width));
            }
        }
        for (const catalogue_model& model : crc_catalogue()) {
            if (!options_.given.width || model.width == options_.width()) {
                add({model.width, model.poly});
            }
        }
        return found;
    }

    // Each reversal and byte order that the options leave open.
    std::vector<word_layout> open_layouts() const
    {
        std::vector<word_layout> layouts;
        const bool binary = options_.mode == input_mode::binary_files || options_.mode == input_mode::images;
        for (const input_reversal reversal : every_reversal) {
            if (options_.given.reversal && reversal != options_.unit.reversal) {
                continue;
            }
            for (const bool big_endian : {false, true}) {
                const bool order_open = binary && !options_.given.byte_order;
                if (order_open || big_endian == (binary && options_.unit.big_endian)) {
                    layouts.push_back({big_endian, reversal});
                }
            }
        }
        return layouts;
    }

    std::vector<chain_plan> candidate_chains(const std::vector<crc_generator>& generators) const
    {
        std::vector<chain_plan> chains;
        for (const crc_generator& generator : generators) {
            for (const word_layout layout : open_layouts()) {
                chains.push_back({generator, layout.big_endian, layout.reversal});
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


    // One guess at the parts of the configuration outside the message, for
    // one of the open layouts.
    struct guess {
        std::size_t layout = 0;
        generator_guess parts;
    };

    // The guesses that the options leave open for a layout: each width, state
    // and output that the samples' values fit.
    std::vector<guess> open_guesses(std::size_t layout) const
    {
        std::vector<guess> guesses;
        for (unsigned width = 1; width <= 32; ++width) {
            const crc_generator shape{width, 0};
            if ((options_.given.width && width != options_.width()) ||
                std::ranges::any_of(samples_, [&](const sample& each) { return each.value > shape.mask(); })) {
                continue;
            }
            for (const std::optional<std::uint32_t> state : states(shape)) {
                for (const auto& [reverse_out, xor_out] : open_outputs(shape)) {
                    if (state.value_or(0) <= shape.mask() && xor_out <= shape.mask()) {
                        guesses.push_back({layout, {width, state.value_or(0), reverse_out, xor_out}});
                    }
                }
            }
        }
        return guesses;
    }

    // With two or more binary samples and no --poly, the generators outside
    // the catalogue that every sample fits, each chained from the samples'
    // bytes, as candidates beside the others. Each guess is solved on its
    // own, on every core; the results join in order.
    void solve_for_generators()
    {
        if (options_.given.poly || samples_.size() < 2 || options_.mode != input_mode::binary_files) {
            return;
        }
        if (const auto long_one = std::ranges::find(samples_, false, &sample::bytes_kept);
            long_one != samples_.end()) {
            io_.error(long_one->name, "over 64 KiB: --find solves for a generator from samples of 64 KiB at most");
            return;
        }
        const solving_problem problem = problem_of(open_layouts());
        const std::optional<std::vector<std::vector<crc_generator>>> solved = solved_on_the_pool(problem);
        if (!solved) {
            return;
        }
        for (std::size_t at = 0; at < problem.guesses.size(); ++at) {
            const word_layout layout = problem.layouts[problem.guesses[at].layout];
            for (const crc_generator& generator : (*solved)[at]) {
                add_chain({generator, layout.big_endian, layout.reversal});
            }
        }
    }

    // What solving takes: each open layout's messages of the samples, the
    // samples' values, and the guesses at the state and the output to solve
    // under.
    struct solving_problem {
        std::vector<word_layout> layouts;
        std::vector<std::vector<message_polynomial>> messages;
        std::vector<std::uint32_t> values;
        std::vector<guess> guesses;
    };

    solving_problem problem_of(std::vector<word_layout> layouts) const
    {
        solving_problem problem{.layouts = std::move(layouts), .messages = {}, .values = {}, .guesses = {}};
        problem.messages.resize(problem.layouts.size());
        std::ranges::transform(samples_, std::back_inserter(problem.values), &sample::value);
        for (std::size_t at = 0; at < problem.layouts.size(); ++at) {
            const word_layout& layout = problem.layouts[at];
            const crc_unit unit = unit_of_chain({crc_generator{32, 0}, layout.big_endian, layout.reversal}, 0);
            for (const sample& each : samples_) {
                problem.messages[at].push_back(message_of(whole_words(each), bytes_after_words(each), unit));
            }
            const std::vector<guess> open = open_guesses(at);
            problem.guesses.insert(problem.guesses.end(), open.begin(), open.end());
        }
        return problem;
    }

    // The generators that fit each guess, solved on every core; none, with
    // the reason said, where the threads or their memory are refused.
    std::optional<std::vector<std::vector<crc_generator>>> solved_on_the_pool(const solving_problem& problem)
    {
        std::vector<std::vector<crc_generator>> solved(problem.guesses.size());
        try {
            for_each_index_in_parallel(problem.guesses.size(), options_.jobs != 0 ? options_.jobs : available_cores(),
                                       0, [&](std::size_t at, std::span<char> /*buffer*/) {
                                           const guess& each = problem.guesses[at];
                                           solved[at] = generators_fitting(each.parts, problem.messages[each.layout],
                                                                           problem.values);
                                       });
        } catch (const std::bad_alloc&) {
            io_.message("--find cannot solve for a generator: out of memory; only the catalogue is tried");
            return std::nullopt;
        } catch (const std::system_error& failure) {
            io_.message(std::string("--find cannot solve for a generator: ") + failure.what() +
                        "; only the catalogue is tried");
            return std::nullopt;
        }
        return solved;
    }

    // A sample's whole words, and the bytes after them.
    static std::string_view whole_words(const sample& each)
    {
        return std::string_view{each.bytes}.substr(0, each.bytes.size() - each.bytes.size() % 4);
    }
    static std::span<const std::uint8_t> bytes_after_words(const sample& each)
    {
        const std::string_view last = std::string_view{each.bytes}.substr(whole_words(each).size());
        return {reinterpret_cast<const std::uint8_t*>(last.data()), last.size()};
    }

    // A chain beside the candidates, chained over each sample's kept bytes.
    void add_chain(const chain_plan& chain)
    {
        if (std::ranges::any_of(chains_, [&](const chain_plan& each) {
                return each.generator == chain.generator && each.layout() == chain.layout();
            })) {
            return;
        }
        chains_.push_back(chain);
        for (sample& each : samples_) {
            const std::size_t words = each.bytes.size() / 4;
            chained piece{crc_of_words(chain.prepared, 0, each.bytes.data(), words, chain.layout()), words};
            const std::span<const std::uint8_t> last = bytes_after_words(each);
            std::copy(last.begin(), last.end(), piece.tail.begin());
            piece.tail_bytes = static_cast<unsigned>(last.size());
            each.chains.push_back(piece);
        }
    }

    // The unit of a chain begun at `state`, its last bytes taken as the
    // options say: padded, or else as bytes, as a model takes them.
    crc_unit unit_of_chain(const chain_plan& chain, std::optional<std::uint32_t> state) const
    {
        return {.generator = chain.generator,
                .reversal = chain.reversal,
                .big_endian = chain.big_endian,
                .tail = options_.given.pad ? tail_rule::padded : tail_rule::bytes,
                .pad = options_.unit.pad,
                .init = state.value_or(0)};
    }

    // The register after a sample's chain, begun at `state`, and its last bytes.
    static std::uint32_t register_after(const chained& each, std::optional<std::uint32_t> state,
                                        const crc_unit& unit)
    {
        const crc_generator& generator = unit.generator;
        std::uint32_t register_state = state ? chain_shift{generator, each.words}.join(*state, each.crc) : each.crc;
        return unit.after_tail(register_state, {each.tail.data(), each.tail_bytes});
    }

    // The output reversals and final XORs that the options leave open.
    std::vector<std::pair<bool, std::uint32_t>> open_outputs(const crc_generator& generator) const
    {
        std::vector<std::pair<bool, std::uint32_t>> outputs;
        for (const bool reverse_out : {false, true}) {
            if (options_.given.reverse_out && !reverse_out) {
                continue;
            }
            if (options_.given.xor_out) {
                outputs.emplace_back(reverse_out, options_.unit.xor_out);
            } else {
                outputs.emplace_back(reverse_out, 0U);
                outputs.emplace_back(reverse_out, generator.mask());
            }
        }
        return outputs;
    }

    // Whether every sample gives its value with `unit`, chain `at` begun at `state`.
    bool every_sample_gives(std::size_t at, std::optional<std::uint32_t> state, const crc_unit& unit) const
    {
        return std::ranges::all_of(samples_, [&](const sample& each) {
            return unit.printed(register_after(each.chains[at], state, unit)) == each.value;
        });
    }

    void try_outputs(std::size_t at, std::optional<std::uint32_t> state, std::vector<search_match>& found) const
    {
        crc_unit unit = unit_of_chain(chains_[at], state);
        const bool partial =
            std::ranges::any_of(samples_, [at](const sample& each) { return each.chains[at].tail_bytes != 0; });
        for (const auto& [reverse_out, xor_out] : open_outputs(unit.generator)) {
            unit.reverse_out = reverse_out;
            unit.xor_out = xor_out;
            if (every_sample_gives(at, state, unit)) {
                add_match(unit, partial, found);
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
        configuration.range_names = options_.range_names;
        configuration.base = options_.base;
        configuration.by_sections = options_.by_sections;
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
    std::vector<chain_plan> chains_;
    std::vector<sample> samples_;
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
