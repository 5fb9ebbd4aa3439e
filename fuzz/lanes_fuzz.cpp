#include "crc.hpp"
#include "crc_lanes.hpp"

#include <cstdlib>
#include <cstring>

// Any bytes as a run of words: the first byte picks the width and the next
// four the state; the lanes kernels, portable and AVX2, give the chain of
// steps over the rest, whatever its length and alignment.

namespace {

template <class Model>
void check(std::uint32_t state, const char* bytes, std::size_t words)
{
    auto expected = static_cast<typename Model::register_type>(state);
    for (std::size_t at = 0; at < words; ++at) {
        expected = crc_step<Model>(expected, word_at(bytes + 4 * at));
    }
    const auto cut = static_cast<typename Model::register_type>(state);
    std::uint32_t avx2 = cut;
    if (crc_of_words_portable(Model::width, cut, bytes, words) != expected ||
        (crc_of_words_avx2(Model::width, avx2, bytes, words) && avx2 != expected)) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 5) {
        return 0;
    }
    std::uint32_t state = 0;
    std::memcpy(&state, data + 1, sizeof state);
    const char* const bytes = reinterpret_cast<const char*>(data + 5);
    const std::size_t words = (size - 5) / 4;
    switch (data[0] % 3) {
    case 0:
        check<crc8_model>(state, bytes, words);
        break;
    case 1:
        check<crc16_model>(state, bytes, words);
        break;
    default:
        check<crc32_model>(state, bytes, words);
        break;
    }
    return 0;
}
