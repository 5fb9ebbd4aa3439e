/*
 * Computes CRCs over runs of words on one of several interchangeable kernels, all described by a
 * single constant table that the lookups, the automatic choice and the refusal message read. A run
 * enters at crc_of_words(), which takes the kernel chosen on first use and passes it to
 * crc_of_words_on(); there the register is bit-reversed, sent through the kernel's chain and
 * reversed back. The environment variable can force the choice, and forced_kernel_refusal()
 * reports a name that the choice itself passes over silently. The end of the code checks the
 * folding constants at compile time.
 */
#include "crc_kernels.hpp"

#include "crc_fold.hpp"
#include "crc_kernels_testing.hpp"
#include "crc_lanes.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <span>

namespace {

// A kernel's chain in the reflected domain, as the dispatcher calls it.
using reflected_chain = std::uint32_t (*)(const prepared_generator& generator, std::uint32_t reflected_state,
                                          const char* bytes, std::size_t words, const byte_feed& feed);

// A kernel of this build: its name, whether this processor runs it, and
// its chain.
struct kernel_entry {
    bulk_kernel kernel;
    std::string_view name;
    // A function and not a flag, since the table is a compile-time constant and the processor is
    // known only at run time.
    bool (*runs)();
    reflected_chain chain;
};

#if defined(CRCCALC_VECTOR_KERNELS)
// Fits a folding kernel to the table's signature by handing it the generator's folding constants.
// Fold is a template argument, so each instantiation is a plain function whose address the table
// can hold.
template <auto Fold>
std::uint32_t folded(const prepared_generator& generator, std::uint32_t reflected_state, const char* bytes,
                     std::size_t words, const byte_feed& feed)
{
    return Fold(generator.folding(), reflected_state, reinterpret_cast<const unsigned char*>(bytes), words, feed);
}
#endif

// The kernels this build has, fastest last: the portable lanes alone where
// it was configured so, for measuring them in whole programs, or where the
// processor is not one the vector kernels are written for.
#if defined(CRCCALC_VECTOR_KERNELS)
constexpr std::size_t kernels_built = 5;
#else
constexpr std::size_t kernels_built = 1;
#endif

// The order is relied on: chosen_kernel() searches from the back and takes the first entry that
// runs, so a new kernel goes in by its speed. kernels_built has to grow with it: too small a count
// does not compile, and too large a one leaves an entry whose function pointers are null.
constexpr std::array<kernel_entry, kernels_built> kernel_table{{
    kernel_entry{bulk_kernel::portable_lanes, "portable-lanes", [] { return true; }, lanes_chain_portable},
#if defined(CRCCALC_VECTOR_KERNELS)
    kernel_entry{bulk_kernel::avx2_lanes, "avx2-lanes", [] { return __builtin_cpu_supports("avx2") != 0; },
                 lanes_chain_avx2},
    kernel_entry{bulk_kernel::fold_128, "fold-128",
                 [] { return __builtin_cpu_supports("pclmul") != 0 && __builtin_cpu_supports("ssse3") != 0; },
                 folded<fold_128_chain>},
    kernel_entry{bulk_kernel::fold_256, "fold-256",
                 [] {
                     // pclmul is asked for as well because fold_256_chain() passes words on to the
                     // 128-bit fold. That fold's SSSE3 needs no question of its own, as AVX2
                     // includes it.
                     return __builtin_cpu_supports("vpclmulqdq") != 0 && __builtin_cpu_supports("avx2") != 0 &&
                            __builtin_cpu_supports("pclmul") != 0;
                 },
                 folded<fold_256_chain>},
    // Its runs too short for its vectors go to fold-256, which runs wherever it does.
    kernel_entry{bulk_kernel::fold_512, "fold-512",
                 [] {
                     return __builtin_cpu_supports("vpclmulqdq") != 0 && __builtin_cpu_supports("avx512f") != 0 &&
                            __builtin_cpu_supports("avx512bw") != 0 && __builtin_cpu_supports("avx512vl") != 0 &&
                            __builtin_cpu_supports("avx2") != 0 && __builtin_cpu_supports("pclmul") != 0;
                 },
                 folded<fold_512_chain>},
#endif
}};

constexpr std::array<bulk_kernel, kernels_built> kernels_of_the_table()
{
    std::array<bulk_kernel, kernels_built> kernels{};
    std::ranges::transform(kernel_table, kernels.begin(), &kernel_entry::kernel);
    return kernels;
}

// Has static storage, so the span that built_kernels() returns stays valid throughout the program.
constexpr std::array<bulk_kernel, kernels_built> built_kernel_list = kernels_of_the_table();

// Null for a kernel that this build lacks, such as fold_512 where only the portable lanes are
// built, so callers check before use.
const kernel_entry* entry_of(bulk_kernel kernel)
{
    const auto* const found = std::find_if(kernel_table.begin(), kernel_table.end(),
                                           [kernel](const kernel_entry& entry) { return entry.kernel == kernel; });
    return found != kernel_table.end() ? found : nullptr;
}

const char* forced_kernel_name()
{
    return std::getenv("CRCCALC_KERNEL");
}

bulk_kernel chosen_kernel()
{
    const char* const forced = forced_kernel_name();  // read once, before any thread
    if (forced != nullptr) {
        if (const auto kernel = kernel_named(forced); kernel && runs_here(*kernel)) {
            return *kernel;
        }
    }
    // From the back, the first that runs is the fastest: with pclmul, ssse3 and avx2 but no
    // vpclmulqdq, both wider folds are passed over and fold_128 is taken.
    const auto fastest = std::find_if(kernel_table.rbegin(), kernel_table.rend(),
                                      [](const kernel_entry& entry) { return entry.runs(); });
    return fastest != kernel_table.rend() ? fastest->kernel : bulk_kernel::portable_lanes;
}

}  // namespace

std::span<const bulk_kernel> built_kernels()
{
    return built_kernel_list;
}

std::string_view name_of(bulk_kernel kernel)
{
    const kernel_entry* const entry = entry_of(kernel);
    return entry != nullptr ? entry->name : std::string_view{};
}

std::optional<bulk_kernel> kernel_named(std::string_view name)
{
    const auto* const found = std::find_if(kernel_table.begin(), kernel_table.end(),
                                           [name](const kernel_entry& entry) { return entry.name == name; });
    return found != kernel_table.end() ? std::optional{found->kernel} : std::nullopt;
}

bool runs_here(bulk_kernel kernel)
{
    const kernel_entry* const entry = entry_of(kernel);
    return entry != nullptr && entry->runs();
}

std::string forced_kernel_refusal()
{
    const char* const forced = forced_kernel_name();
    if (forced == nullptr || *forced == '\0') {
        return {};
    }
    const std::string named = std::string{"CRCCALC_KERNEL="} + forced + ": ";
    const auto kernel = kernel_named(forced);
    if (!kernel) {
        std::string known;
        for (const kernel_entry& entry : kernel_table) {
            // Each name goes in front, so the list reads fastest first: "portable-lanes" becomes
            // "avx2-lanes, portable-lanes". The first one inserted gets no comma because it ends
            // up last.
            known.insert(0, std::string{entry.name} + (known.empty() ? "" : ", "));
        }
        return named + "no such kernel (this build has " + known + ")";
    }
    return runs_here(*kernel) ? std::string{} : named + "this processor cannot run it";
}

bulk_kernel active_bulk_kernel()
{
    // Initialized once, on the first call, even if several threads arrive together; a later change
    // of the environment variable has no effect on it.
    static const bulk_kernel active = chosen_kernel();
    return active;
}

std::uint32_t crc_of_words_on(bulk_kernel kernel, const prepared_generator& generator, std::uint32_t register_state,
                              const char* bytes, std::size_t words, word_layout layout)
{
    const unsigned width = generator.generator().width;
    const std::uint32_t reflected = crc_detail::reverse_low_bits(register_state, width);
    const kernel_entry* const entry = entry_of(kernel);
    // Only a kernel absent from the table falls back to the portable lanes. One that is present is
    // called without asking runs(), which is left to the caller.
    const reflected_chain chain = entry != nullptr ? entry->chain : lanes_chain_portable;
    // The chains take and return the register bit-reversed within its width, so the same reversal
    // undoes the first: at width 8, 0x01 goes in as 0x80.
    return crc_detail::reverse_low_bits(chain(generator, reflected, bytes, words, feed_of(layout)), width);
}

std::uint32_t crc_of_words(const prepared_generator& generator, std::uint32_t register_state, const char* bytes,
                           std::size_t words, word_layout layout)
{
    return crc_of_words_on(active_bulk_kernel(), generator, register_state, bytes, words, layout);
}

namespace {

// x^exponent mod G by the long division of x^exponent, one bit at a time.
constexpr std::uint32_t divided(const crc_generator& generator, unsigned exponent)
{
    // This is x^0, the result for exponent 0. For a generator of degree 32, exponent 32 gives the
    // generator without its top term.
    std::uint32_t remainder = 1;
    for (; exponent != 0; --exponent) {
        remainder = crc_detail::times_x(generator, remainder);
    }
    return remainder;
}

// The constants of the calculator's generators, from squares at compile
// time, equal those of the division.
template <class Model>
constexpr bool constants_agree_with_the_division()
{
    // The folding constants are remainders by the generator scaled to degree 32, also for the
    // 8-bit and 16-bit models, so the division must use the scaled one too.
    const crc_generator scaled = crc_detail::scaled_to_32(generator_of<Model>);
    const fold_constants& folding = prepared_of<Model>.folding();
    // A piece's low half comes first in memory and stands for powers 64 higher than its high half,
    // hence the two exponents: 160 and 96 for a distance of 128.
    const auto agrees = [&](const fold_pair& pair, unsigned distance) {
        return pair.low_half == crc_detail::reflected_33(divided(scaled, distance + 32)) &&
               pair.high_half == crc_detail::reflected_33(divided(scaled, distance - 32));
    };
    return agrees(folding.by_128, 128) && agrees(folding.by_256, 256) && agrees(folding.by_512, 512) &&
           agrees(folding.by_1024, 1024) && agrees(folding.by_2048, 2048);
}
// A constant that differs stops the build. The pairs of all five distances are compared, but not
// the quotient and generator of the final reduction.
static_assert(constants_agree_with_the_division<crc8_model>());
static_assert(constants_agree_with_the_division<crc16_model>());
static_assert(constants_agree_with_the_division<crc32_model>());

}  // namespace
