#include "crc.hpp"
#include "file_engine.hpp"
#include "platform.hpp"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

// Any bytes as a file's content, read as a data file and as a binary file,
// front to back and in small ranges on a few threads (the first two bytes
// pick the ranges' length and the number of threads): the results and the
// errors agree.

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

template <class Model>
void check(const reading_plan& plan)
{
    constexpr unsigned width = Model::width;
    const word_step in_order = [](std::uint32_t& state, std::uint32_t word) {
        state = crc_step<Model>(static_cast<typename Model::register_type>(state), word);
        return true;
    };
    const file_run serial = on_the_file([&](int descriptor) {
        return step_through_data_file(word_chain{builtin_generator(width)}, descriptor, in_order);
    });
    const file_run ranges = on_the_file([&](int descriptor) {
        return crc_of_data_file(word_chain{builtin_generator(width)}, descriptor, plan);
    });
    if (serial.crc != ranges.crc || serial.error != ranges.error) {
        std::abort();
    }
    const file_run serial_words = on_the_file([&](int descriptor) {
        return step_through_binary_file(word_chain{builtin_generator(width)}, descriptor, 1, in_order);
    });
    const file_run ranged_words = on_the_file([&](int descriptor) {
        return crc_of_binary_file(word_chain{builtin_generator(width)}, descriptor, 1, plan);
    });
    if (serial_words.crc != ranged_words.crc || serial_words.error != ranged_words.error ||
        serial_words.leftover_bytes != ranged_words.leftover_bytes) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2) {
        return 0;
    }
    const reading_plan plan{reading_strategy::ranges, 1U + data[0] % 4U, 1U + data[1] % 32U};
    std::ofstream(file_name(), std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data + 2), static_cast<std::streamsize>(size - 2));
    check<crc8_model>(plan);
    check<crc16_model>(plan);
    check<crc32_model>(plan);
    return 0;
}
