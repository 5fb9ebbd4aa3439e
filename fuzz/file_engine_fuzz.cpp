#include "crc.hpp"
#include "file_engine.hpp"
#include "platform.hpp"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

// Any bytes as a file's content, read as a data file and as a binary file,
// front to back and in small ranges on a few threads (the first three bytes
// pick the ranges' length, the number of threads and a unit's
// configuration: the reversal, the byte order, the calculator's generator
// or another): the results, the errors and the leftover bytes agree.

namespace {

const std::string& file_name()
{
    static const std::string name =
        (std::filesystem::temp_directory_path() / ("crccalc_engine_fuzz_" + std::to_string(getpid())))
            .string();
    return name;
}

// Each reading opens the file afresh: reading in order moves its offset.
template <class Reading>
file_run on_the_file(const Reading& reading)
{
    const input_file file{file_name()};
    return reading(file.descriptor());
}

constexpr crc_generator other_generator(unsigned width)
{
    return width == 8    ? crc_generator{8, 0x07}
           : width == 16 ? crc_generator{16, 0x8005}
                         : crc_generator{32, 0x1EDC6F41};
}

template <class Model>
void check(const reading_plan& plan, std::uint8_t configuration)
{
    constexpr unsigned width = Model::width;
    const chain_plan chain{(configuration & 8U) != 0 ? other_generator(width) : builtin_generator(width),
                           (configuration & 4U) != 0, static_cast<input_reversal>(configuration & 3U)};
    const word_step in_order = [&chain](std::uint32_t& state, std::uint32_t word) {
        state = generator_step(chain.generator, state, fed_word(chain.reversal, word));
        return true;
    };
    const file_run serial =
        on_the_file([&](int descriptor) { return step_through_data_file(chain, descriptor, in_order); });
    const file_run ranges =
        on_the_file([&](int descriptor) { return crc_of_data_file(chain, descriptor, plan); });
    if (serial.crc != ranges.crc || serial.error != ranges.error) {
        std::abort();
    }
    const file_run serial_words =
        on_the_file([&](int descriptor) { return step_through_binary_file(chain, descriptor, 1, in_order); });
    const file_run ranged_words =
        on_the_file([&](int descriptor) { return crc_of_binary_file(chain, descriptor, 1, plan); });
    if (serial_words.crc != ranged_words.crc || serial_words.error != ranged_words.error ||
        serial_words.leftover_bytes != ranged_words.leftover_bytes ||
        serial_words.tail != ranged_words.tail) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 3) {
        return 0;
    }
    const reading_plan plan{reading_strategy::ranges, 1U + data[0] % 4U, 1U + data[1] % 32U};
    const std::uint8_t configuration = data[2];
    std::ofstream(file_name(), std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data + 3), static_cast<std::streamsize>(size - 3));
    check<crc8_model>(plan, configuration);
    check<crc16_model>(plan, configuration);
    check<crc32_model>(plan, configuration);
    return 0;
}
