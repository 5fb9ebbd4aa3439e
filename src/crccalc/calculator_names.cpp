/*
 * Adapts calls that carry a char bit-order flag to the templated CRC steps and file readers.
 * Single steps translate the flag and go straight to the step template of their width. File calls
 * share one path that opens the file, runs a reader passed in as a callable, and splits its
 * outcome into a returned register and an error code. The register is carried in 32 bits while a
 * file is read and narrowed to the model's width at each step and on return.
 */
#include "calculator_names.hpp"

#include "crc.hpp"
#include "platform.hpp"

#include <functional>
#include <string>

namespace {

// The test is on the value 1, so the character '1' (49 in ASCII) selects from_bit_31, just as 0 or
// 2 does.
input_order order_of(char bit_order)
{
    return bit_order == 1 ? input_order::from_bit_0 : input_order::from_bit_31;
}

// A reader of the dialogue: the named file, its outcome in the error code.
template <class Model>
typename Model::register_type dialogue_file_run(const std::string& file_name, file_error& error,
                                                const std::function<file_run(int descriptor)>& read)
{
    const input_file file{file_name};
    // The reader runs while `file` is in scope, because the descriptor is closed when that object
    // is destroyed.
    const file_run run =
        file.is_open() ? read(file.descriptor()) : file_run{.error = file_error::cannot_open};
    // Written only on failure, so a caller must set `error` to none beforehand to recognise
    // success.
    if (run.error != file_error::none) {
        error = run.error;
    }
    return static_cast<typename Model::register_type>(run.crc);
}

// Without a trace the words of bit order 1 are the engine's own chain, read
// on every core where that pays; any other order is stepped word by word.
template <class Model>
typename Model::register_type untraced_file_run(char bit_order, const std::string& file_name,
                                                file_error& error)
{
    return dialogue_file_run<Model>(file_name, error, [bit_order](int descriptor) {
        constexpr chain_plan chain{generator_of<Model>};
        if (bit_order == 1) {
            return crc_of_data_file(chain, descriptor);
        }
        return step_through_data_file(
            chain, descriptor, [bit_order](std::uint32_t& state, std::uint32_t word) {
                state = crc_step<Model>(static_cast<typename Model::register_type>(state), word,
                                        order_of(bit_order));
                // This step writes no output that could be lost, so it never stops the run.
                return true;
            });
    });
}

}  // namespace

std::uint8_t CRC_8_LE(std::uint8_t register_state, std::uint32_t input_word, char bit_order,
                      std::ostream& trace)
{
    return crc_step_traced<crc8_model>(register_state, input_word, trace, order_of(bit_order));
}

std::uint16_t CRC_16_LE(std::uint16_t register_state, std::uint32_t input_word, char bit_order)
{
    return crc_step<crc16_model>(register_state, input_word, order_of(bit_order));
}

std::uint32_t CRC_32_LE(std::uint32_t register_state, std::uint32_t input_word, char bit_order)
{
    return crc_step<crc32_model>(register_state, input_word, order_of(bit_order));
}

std::uint8_t CRC_8_file(char bit_order, const std::string& file_name, file_error& error, std::ostream& trace)
{
    return dialogue_file_run<crc8_model>(file_name, error, [&](int descriptor) {
        constexpr chain_plan chain{generator_of<crc8_model>};
        // Even bit order 1 is stepped word by word here, since each step has its trace to write in
        // file order.
        return step_through_data_file(chain, descriptor, [&](std::uint32_t& state, std::uint32_t word) {
            state = CRC_8_LE(static_cast<std::uint8_t>(state), word, bit_order, trace);
            return trace.good();
        });
    });
}

std::uint16_t CRC_16_file(char bit_order, const std::string& file_name, file_error& error)
{
    return untraced_file_run<crc16_model>(bit_order, file_name, error);
}

std::uint32_t CRC_32_file(char bit_order, const std::string& file_name, file_error& error)
{
    return untraced_file_run<crc32_model>(bit_order, file_name, error);
}
