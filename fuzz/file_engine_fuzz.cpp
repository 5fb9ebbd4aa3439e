#include "crccalc.hpp"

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
template <class Model>
file_run data_file(const word_step<Model>& step, const engine_settings& settings)
{
    const input_file file{file_name()};
    return crc_of_data_file<Model>(file.descriptor(), step, settings);
}

template <class Model>
file_run binary_file(const word_step<Model>& step, const engine_settings& settings)
{
    const input_file file{file_name()};
    return crc_of_binary_file<Model>(file.descriptor(), 1, step, settings);
}

template <class Model>
void check(const engine_settings& settings)
{
    const word_step<Model> in_order = [](typename Model::register_type& state, std::uint32_t word) {
        state = crc_step<Model>(state, word, 1);
        return true;
    };
    const file_run serial = data_file<Model>(in_order, {});
    const file_run ranges = data_file<Model>({}, settings);
    if (serial.crc != ranges.crc || serial.error != ranges.error) {
        std::abort();
    }
    const file_run serial_words = binary_file<Model>(in_order, {});
    const file_run ranged_words = binary_file<Model>({}, settings);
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
    const engine_settings settings{1U + data[0] % 4U, 1U + data[1] % 32U};
    std::ofstream(file_name(), std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data + 2), static_cast<std::streamsize>(size - 2));
    check<crc8_model>(settings);
    check<crc16_model>(settings);
    check<crc32_model>(settings);
    return 0;
}
