#include "crc.hpp"
#include "crc_kernels_testing.hpp"

#include <array>
#include <cstdlib>
#include <cstring>

// Any bytes as a run of words: the first byte picks the width, whether the
// generator is the calculator's or the next four bytes' and the layout; the
// next four the state. Every bulk kernel that runs here gives the chain of
// steps over the rest, whatever its length and alignment.

namespace {

template <class Model>
void check(const crc_generator& generator, std::uint32_t state, word_layout layout, const char* bytes,
           std::size_t words)
{
    auto expected = static_cast<typename Model::register_type>(state & generator.mask());
    for (std::size_t at = 0; at < words; ++at) {
        std::uint32_t written = word_at(bytes + 4 * at);
        if (layout.big_endian) {
            written = crc_detail::byte_swapped(written);
        }
        expected = static_cast<typename Model::register_type>(
            generator_step(generator, expected, fed_word(layout.reversal, written)));
    }
    const prepared_generator prepared{generator};
    for (const bulk_kernel kernel : built_kernels()) {
        if (runs_here(kernel) &&
            crc_of_words_on(kernel, prepared, state & generator.mask(), bytes, words, layout) != expected) {
            std::abort();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 9) {
        return 0;
    }
    const unsigned choice = data[0];
    std::uint32_t state = 0;
    std::uint32_t poly = 0;
    std::memcpy(&state, data + 1, sizeof state);
    std::memcpy(&poly, data + 5, sizeof poly);
    const char* const bytes = reinterpret_cast<const char*>(data + 9);
    const std::size_t words = (size - 9) / 4;
    const word_layout layout{(choice & 4U) != 0, static_cast<input_reversal>((choice >> 3U) & 3U)};
    const unsigned width = choice % 3 == 0 ? 8 : choice % 3 == 1 ? 16 : 32;
    crc_generator generator = builtin_generator(width);
    if ((choice & 32U) != 0) {
        generator.poly = (poly & generator.mask()) | 1U;
    }
    with_model(width, [&]<class Model>(Model) { check<Model>(generator, state, layout, bytes, words); });
    return 0;
}
