#include "crc_kernels.hpp"

#include "crc_fold.hpp"
#include "crc_lanes.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <utility>

namespace {

constexpr std::array<std::pair<bulk_kernel, std::string_view>, 4> kernel_names{{
    {bulk_kernel::portable_lanes, "portable-lanes"},
    {bulk_kernel::avx2_lanes, "avx2-lanes"},
    {bulk_kernel::fold_128, "fold-128"},
    {bulk_kernel::fold_256, "fold-256"},
}};

// The kernels this build has: the portable lanes alone where it was
// configured so, for measuring them in whole programs, or where the
// processor is not one the vector kernels are written for.
bool built(bulk_kernel kernel)
{
#if defined(CRCCALC_VECTOR_KERNELS)
    static_cast<void>(kernel);
    return true;
#else
    return kernel == bulk_kernel::portable_lanes;
#endif
}

bool processor_runs(bulk_kernel kernel)
{
#if defined(CRCCALC_VECTOR_KERNELS)
    switch (kernel) {
    case bulk_kernel::portable_lanes:
        return true;
    case bulk_kernel::avx2_lanes:
        return __builtin_cpu_supports("avx2") != 0;
    case bulk_kernel::fold_128:
        return __builtin_cpu_supports("pclmul") != 0 && __builtin_cpu_supports("ssse3") != 0;
    case bulk_kernel::fold_256:
        return __builtin_cpu_supports("vpclmulqdq") != 0 && __builtin_cpu_supports("avx2") != 0 &&
               __builtin_cpu_supports("pclmul") != 0;
    }
#endif
    return kernel == bulk_kernel::portable_lanes;
}

bulk_kernel chosen_kernel()
{
    const char* const forced = std::getenv("CRCCALC_KERNEL");  // NOLINT(concurrency-mt-unsafe): read once, before any thread
    if (forced != nullptr) {
        if (const auto kernel = kernel_named(forced); kernel && runs_here(*kernel)) {
            return *kernel;
        }
    }
    const auto fastest = std::find_if(kernel_names.rbegin(), kernel_names.rend(),
                                      [](const auto& each) { return runs_here(each.first); });
    return fastest != kernel_names.rend() ? fastest->first : bulk_kernel::portable_lanes;
}

std::uint32_t reflected_chain_on(bulk_kernel kernel, const prepared_generator& generator, std::uint32_t reflected,
                                 const char* bytes, std::size_t words, const byte_feed& feed)
{
#if defined(CRCCALC_VECTOR_KERNELS)
    const auto* const stored = reinterpret_cast<const unsigned char*>(bytes);
    switch (kernel) {
    case bulk_kernel::portable_lanes:
        break;
    case bulk_kernel::avx2_lanes:
        return lanes_chain_avx2(generator, reflected, bytes, words, feed);
    case bulk_kernel::fold_128:
        return fold_128_chain(generator.folding(), reflected, stored, words, feed);
    case bulk_kernel::fold_256:
        return fold_256_chain(generator.folding(), reflected, stored, words, feed);
    }
#else
    static_cast<void>(kernel);
#endif
    return lanes_chain_portable(generator, reflected, bytes, words, feed);
}

}  // namespace

std::string_view name_of(bulk_kernel kernel)
{
    for (const auto& [each, name] : kernel_names) {
        if (each == kernel) {
            return name;
        }
    }
    return {};
}

std::optional<bulk_kernel> kernel_named(std::string_view name)
{
    for (const auto& [kernel, each] : kernel_names) {
        if (each == name) {
            return kernel;
        }
    }
    return std::nullopt;
}

bool runs_here(bulk_kernel kernel)
{
    return built(kernel) && processor_runs(kernel);
}

bulk_kernel active_bulk_kernel()
{
    static const bulk_kernel active = chosen_kernel();
    return active;
}

std::uint32_t crc_of_words_on(bulk_kernel kernel, const prepared_generator& generator, std::uint32_t register_state,
                              const char* bytes, std::size_t words, word_layout layout)
{
    const unsigned width = generator.generator().width;
    const std::uint32_t reflected = crc_detail::reverse_low_bits(register_state, width);
    return crc_detail::reverse_low_bits(
        reflected_chain_on(kernel, generator, reflected, bytes, words, feed_of(layout)), width);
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
    const crc_generator scaled = crc_detail::scaled_to_32(generator_of<Model>);
    const fold_constants& folding = prepared_of<Model>.folding();
    const auto agrees = [&](const fold_pair& pair, unsigned distance) {
        return pair.low_half == crc_detail::reflected_33(divided(scaled, distance + 32)) &&
               pair.high_half == crc_detail::reflected_33(divided(scaled, distance - 32));
    };
    return agrees(folding.by_128, 128) && agrees(folding.by_256, 256) && agrees(folding.by_512, 512) &&
           agrees(folding.by_1024, 1024);
}
static_assert(constants_agree_with_the_division<crc8_model>());
static_assert(constants_agree_with_the_division<crc16_model>());
static_assert(constants_agree_with_the_division<crc32_model>());

}  // namespace
