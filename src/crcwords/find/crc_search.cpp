#include "crc_search.hpp"

#include "crc_join.hpp"
#include "crcwords_configuration.hpp"
#include "crcwords_operands.hpp"
#include "crc_search_samples.hpp"
#include "crc_solving.hpp"
#include "parallel.hpp"
#include "solving_progress.hpp"
#include "platform.hpp"

#include <algorithm>
#include <iterator>
#include <array>
#include <cstring>
#include <new>
#include <string>
#include <tuple>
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
            std::vector<fitting_parts> fitting = parts_fitting(at);
            std::ranges::sort(fitting, {}, [](const fitting_parts& each) {
                return std::tuple{each.state.value_or(0), each.reverse_out, each.xor_out};
            });
            fitting.erase(std::unique(fitting.begin(), fitting.end(),
                                      [](const fitting_parts& first, const fitting_parts& second) {
                                          return std::tuple{first.state, first.reverse_out, first.xor_out} ==
                                                 std::tuple{second.state, second.reverse_out, second.xor_out};
                                      }),
                          fitting.end());
            for (const fitting_parts& each : fitting) {
                add_match(at, each, found);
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

    // The guesses that the options leave open for a layout: each width, and
    // each output reversal, state and XOR that the samples' values fit; or,
    // where samples of one length give two differences, each width and
    // output reversal alone.
    std::vector<guess> open_guesses(std::size_t layout) const
    {
        std::vector<guess> guesses;
        for (unsigned width = 1; width <= 32; ++width) {
            const crc_generator shape{width, 0};
            if ((options_.given.width && width != options_.width()) ||
                std::ranges::any_of(samples_, [&](const sample& each) { return each.value > shape.mask(); })) {
                continue;
            }
            if (differences_of_one_length() >= 2) {
                for (const bool reverse_out : open_output_reversals()) {
                    guesses.push_back({layout, {width, 0, reverse_out, 0, true}});
                }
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

    // How many samples have one of the same length before them.
    std::size_t differences_of_one_length() const
    {
        std::vector<std::size_t> lengths;
        std::ranges::transform(samples_, std::back_inserter(lengths), [](const sample& each) { return each.bytes.size(); });
        std::ranges::sort(lengths);
        return lengths.size() - static_cast<std::size_t>(std::unique(lengths.begin(), lengths.end()) - lengths.begin());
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
            io_.error(long_one->name, "over 256 KiB: --find solves for a generator from samples of 256 KiB at most");
            return;
        }
        const solving_problem problem = problem_of(open_layouts());
        const std::optional<std::vector<std::vector<crc_generator>>> solved = solved_on_the_pool(problem);
        if (!solved) {
            return;
        }
        // Each layout in turn takes the generators of the layout whose bits it shares.
        for (std::size_t layout = 0; layout < problem.layouts.size(); ++layout) {
            for (std::size_t at = 0; at < problem.guesses.size(); ++at) {
                if (problem.guesses[at].layout != problem.solved_as[layout]) {
                    continue;
                }
                for (const crc_generator& generator : (*solved)[at]) {
                    add_chain({generator, problem.layouts[layout].big_endian, problem.layouts[layout].reversal});
                }
            }
        }
    }

    // What solving takes: each open layout's messages of the samples, the
    // samples' values, and the guesses at the state and the output to solve
    // under. Two layouts may enter the same bits (words most significant
    // byte first, each fed bit 0 first, are least significant bytes fed
    // byte by byte reversed); the later one is solved as the first, once.
    struct solving_problem {
        std::vector<word_layout> layouts;
        std::vector<std::vector<message_polynomial>> messages;
        std::vector<std::uint32_t> values;
        std::vector<guess> guesses;
        std::vector<std::size_t> solved_as;
    };

    solving_problem problem_of(std::vector<word_layout> layouts) const
    {
        solving_problem problem{
            .layouts = std::move(layouts), .messages = {}, .values = {}, .guesses = {}, .solved_as = {}};
        problem.messages.resize(problem.layouts.size());
        std::ranges::transform(samples_, std::back_inserter(problem.values), &sample::value);
        for (std::size_t at = 0; at < problem.layouts.size(); ++at) {
            const word_layout& layout = problem.layouts[at];
            const crc_unit unit = unit_of_chain({crc_generator{32, 0}, layout.big_endian, layout.reversal}, 0);
            for (const sample& each : samples_) {
                problem.messages[at].push_back(message_of(whole_words(each), bytes_after_words(each), unit));
            }
            const auto same = std::ranges::find(problem.messages, problem.messages[at]);
            problem.solved_as.push_back(static_cast<std::size_t>(same - problem.messages.begin()));
            if (problem.solved_as.back() == at) {
                const std::vector<guess> open = open_guesses(at);
                problem.guesses.insert(problem.guesses.end(), open.begin(), open.end());
            }
        }
        return problem;
    }

    // The generators that fit each guess, solved on every core; none, with
    // the reason said, where the threads or their memory are refused.
    std::optional<std::vector<std::vector<crc_generator>>> solved_on_the_pool(const solving_problem& problem)
    {
        std::vector<std::vector<crc_generator>> solved(problem.guesses.size());
        const sharing shared = sharing_of(problem);
        std::vector<shared_steps> steps(shared.first_guesses.size());
        std::size_t longest = 0;
        for (const sample& each : samples_) {
            longest = std::max(longest, 8 * each.bytes.size());
        }
        try {
            solving_progress progress{io_, steps.size() + problem.guesses.size(),
                                      "GCDs of " + std::to_string(longest) + " bits",
                                      error_is_terminal() && !std::get<find_action>(options_.action).quiet};
            const unsigned workers = longest * (steps.size() + problem.guesses.size()) < solved_on_one_thread
                                         ? 1U
                                         : (options_.jobs != 0 ? options_.jobs : available_cores());
            for_each_index_in_parallel(steps.size(), workers, 0, [&](std::size_t at, std::span<char> /*buffer*/) {
                const guess& first = problem.guesses[shared.first_guesses[at]];
                steps[at] = steps_shared_by(first.parts, problem.messages[first.layout], problem.values);
                progress.advance();
            });
            for_each_index_in_parallel(problem.guesses.size(), workers, 0,
                                       [&](std::size_t at, std::span<char> /*buffer*/) {
                                           const guess& each = problem.guesses[at];
                                           solved[at] = generators_fitting(each.parts, problem.messages[each.layout],
                                                                           problem.values, &steps[shared.steps_of[at]]);
                                           progress.advance();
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

    // Below this many bits of the samples' for all the work together, solving
    // takes milliseconds, and threads would cost more than they save (on
    // Windows their heaps' locks most of all).
    static constexpr std::size_t solved_on_one_thread = std::size_t{1} << 24U;

    // Which guesses share the first half of their Euclidean steps: those of
    // one layout and state (and, for a state other than 0, width), or of one
    // layout's differences; the first guess of each such kind, and each
    // guess's kind.
    struct sharing {
        std::vector<std::size_t> first_guesses;
        std::vector<std::size_t> steps_of;
    };

    static sharing sharing_of(const solving_problem& problem)
    {
        using kind = std::tuple<std::size_t, bool, std::uint32_t, unsigned>;
        std::vector<kind> kinds;
        sharing shared;
        for (std::size_t at = 0; at < problem.guesses.size(); ++at) {
            const guess& each = problem.guesses[at];
            const bool width_free = each.parts.from_differences || each.parts.state == 0;
            const kind this_kind{each.layout, each.parts.from_differences,
                                 each.parts.from_differences ? 0 : each.parts.state, width_free ? 0 : each.parts.width};
            const auto found = std::ranges::find(kinds, this_kind);
            shared.steps_of.push_back(static_cast<std::size_t>(found - kinds.begin()));
            if (found == kinds.end()) {
                kinds.push_back(this_kind);
                shared.first_guesses.push_back(at);
            }
        }
        return shared;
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

    // A state, output reversal and final XOR that every sample fits, and
    // what about them the line should say.
    struct fitting_parts {
        std::optional<std::uint32_t> state;
        bool reverse_out = false;
        std::uint32_t xor_out = 0;
        std::string note;
    };

    // The parts that fit chain `at`: solved from two or more samples, each
    // of the few solutions; the guesses, where one sample or samples of one
    // length leave too many, and then one solution with a note where no
    // guess fits.
    std::vector<fitting_parts> parts_fitting(std::size_t at) const
    {
        std::vector<fitting_parts> fitting;
        crc_unit unit = unit_of_chain(chains_[at], std::nullopt);
        for (const bool reverse_out : open_output_reversals()) {
            unit.reverse_out = reverse_out;
            const std::optional<gf2_solutions> solved =
                samples_.size() >= 2 ? solved_parts(at, unit) : std::nullopt;
            if (solved && solved->basis.size() <= most_free_bits) {
                add_each_solution(*solved, reverse_out, fitting);
                continue;
            }
            const std::size_t before = fitting.size();
            for (const auto& [state, xor_out] : guessed_parts(unit.generator)) {
                add_if_fitting(at, {state, reverse_out, xor_out, {}}, fitting);
            }
            if (solved && fitting.size() == before) {
                add_each_solution({solved->particular, {}}, reverse_out, fitting);
                fitting.back().note = "one of 2^" + std::to_string(solved->basis.size()) +
                                      " states, each with its final XOR, that fit: samples of other lengths "
                                      "tell them apart";
            }
        }
        return fitting;
    }

    // Solutions of up to this many free bits are each printed.
    static constexpr std::size_t most_free_bits = 4;

    void add_if_fitting(std::size_t at, fitting_parts parts, std::vector<fitting_parts>& fitting) const
    {
        crc_unit unit = unit_of_chain(chains_[at], parts.state);
        unit.reverse_out = parts.reverse_out;
        unit.xor_out = parts.xor_out;
        if (every_sample_gives(at, parts.state, unit)) {
            fitting.push_back(std::move(parts));
        }
    }

    // Each state and XOR of the solutions (bits 0 to 31 the state, 32 to
    // 63 the XOR); the state none where the samples have their own.
    void add_each_solution(const gf2_solutions& solved, bool reverse_out, std::vector<fitting_parts>& fitting) const
    {
        for (std::uint64_t choice = 0; choice < (std::uint64_t{1} << solved.basis.size()); ++choice) {
            std::uint64_t solution = solved.particular;
            for (std::size_t bit = 0; bit < solved.basis.size(); ++bit) {
                solution ^= ((choice >> bit) & 1U) != 0 ? solved.basis[bit] : 0;
            }
            std::optional<std::uint32_t> state;
            if (options_.mode != input_mode::data_files) {
                state = static_cast<std::uint32_t>(solution);
            }
            fitting.push_back({state, reverse_out, static_cast<std::uint32_t>(solution >> 32U), {}});
        }
    }

    // The states and XORs that give every sample its value with `unit` on
    // chain `at`, what the options give of them held.
    std::optional<gf2_solutions> solved_parts(std::size_t at, const crc_unit& unit) const
    {
        const bool state_open = options_.mode != input_mode::data_files && !options_.given.state;
        std::optional<std::uint32_t> base_state;
        if (options_.mode != input_mode::data_files) {
            base_state = options_.given.state ? options_.state() : 0;
        }
        std::vector<affine_sample> affine;
        for (const sample& each : samples_) {
            affine.push_back(affine_of(each.chains[at], base_state, state_open, unit));
            affine.back().value = each.value;
        }
        std::optional<gf2_solutions> solved = states_and_outputs(
            unit.generator.width, affine, state_open,
            options_.given.xor_out ? std::optional{options_.unit.xor_out} : std::nullopt);
        if (solved && base_state && !state_open) {
            solved->particular |= *base_state;
        }
        if (solved && options_.given.xor_out) {
            solved->particular |= std::uint64_t{options_.unit.xor_out} << 32U;
        }
        return solved;
    }

    // A chained sample's printed value, the XOR aside, as an affine map of
    // the state: from `base_state`, and what each state bit adds where the
    // state is open.
    static affine_sample affine_of(const chained& each, std::optional<std::uint32_t> base_state, bool state_open,
                                   const crc_unit& unit)
    {
        const chain_shift shift{unit.generator, each.words};
        const auto printed_from = [&](std::optional<std::uint32_t> state) {
            const std::uint32_t register_state = state ? shift.join(*state, each.crc) : each.crc;
            return unit.printed(unit.after_tail(register_state, {each.tail.data(), each.tail_bytes}));
        };
        affine_sample affine;
        affine.from_zero = printed_from(base_state);
        for (unsigned bit = 0; state_open && bit < unit.generator.width; ++bit) {
            affine.state_columns.at(bit) = printed_from(std::uint32_t{1} << bit) ^ affine.from_zero;
        }
        return affine;
    }

    std::vector<bool> open_output_reversals() const
    {
        if (options_.given.reverse_out) {
            return {true};
        }
        return {false, true};
    }

    // The guesses at the state and the final XOR where the samples leave
    // them open: 0 and all ones, and each catalogue model's own pair of its
    // generator, so that one sample names a model of any state and XOR;
    // narrowed to what the options give.
    std::vector<std::pair<std::optional<std::uint32_t>, std::uint32_t>> guessed_parts(
        const crc_generator& generator) const
    {
        std::vector<std::pair<std::optional<std::uint32_t>, std::uint32_t>> guesses;
        for (const std::optional<std::uint32_t> state : states(generator)) {
            for (const std::uint32_t xor_out : guessed_xors(generator)) {
                guesses.emplace_back(state, xor_out);
            }
        }
        for (const catalogue_model& model : crc_catalogue()) {
            const bool state_fits = options_.mode != input_mode::data_files &&
                                    (!options_.given.state || options_.state() == model.init);
            const bool xor_fits = !options_.given.xor_out || options_.unit.xor_out == model.xorout;
            if (crc_generator{model.width, model.poly} == generator && state_fits && xor_fits) {
                guesses.emplace_back(model.init, model.xorout);
            }
        }
        return guesses;
    }

    std::vector<std::uint32_t> guessed_xors(const crc_generator& generator) const
    {
        if (options_.given.xor_out) {
            return {options_.unit.xor_out};
        }
        return {0U, generator.mask()};
    }

    // A match as options: plain ones where the whole words or padding give
    // it, a model's where its last bytes enter as bytes, which no option but
    // --model says; where no model spells the unit, its plain options with
    // a note that says so.
    void add_match(std::size_t at, const fitting_parts& parts, std::vector<search_match>& found) const
    {
        crc_unit unit = unit_of_chain(chains_[at], parts.state);
        unit.reverse_out = parts.reverse_out;
        unit.xor_out = parts.xor_out;
        const bool partial =
            std::ranges::any_of(samples_, [at](const sample& each) { return each.chains[at].tail_bytes != 0; });
        search_match match;
        match.note = parts.note;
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
                configuration.unit.tail = tail_rule::refused;
                match.note = unspelt_tail_note;
            }
        }
        found.push_back(match);
    }

    static constexpr const char* unspelt_tail_note =
        "the last 1 to 3 bytes enter as bytes, which only a model spells, and no model of this generator "
        "and output reversal does; --pad tries last words filled up instead";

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
