#pragma once

#include <cstdint>
#include <limits>

// The CRC models of the three widths, in one list.

// A CRC of register width W is described by its register type and its
// generator polynomial without the x^W term, which is implied for all three.
template <typename Register, std::uint32_t Poly>
struct crc_model {
    using register_type = Register;
    static constexpr unsigned width = std::numeric_limits<Register>::digits;
    static constexpr std::uint32_t poly = Poly;
    static constexpr std::uint64_t generator = (std::uint64_t{1} << width) | poly;
};

using crc8_model = crc_model<std::uint8_t, 0x1D>;          // x^8 + x^4 + x^3 + x^2 + 1
using crc16_model = crc_model<std::uint16_t, 0x1021>;      // x^16 + x^12 + x^5 + 1
using crc32_model = crc_model<std::uint32_t, 0x04C11DB7>;  // x^32 + x^26 + x^23 + ... + x + 1

// The models in one list, for whatever is done once per width.
template <class... Models>
struct model_list {
};
using crc_models = model_list<crc8_model, crc16_model, crc32_model>;

namespace crc_detail {

template <class Function, class Model, class... Others>
decltype(auto) with_model_of(unsigned width, Function& function, model_list<Model, Others...> /*models*/)
{
    if constexpr (sizeof...(Others) == 0) {
        return function(Model{});
    } else {
        if (width == Model::width) {
            return function(Model{});
        }
        return with_model_of(width, function, model_list<Others...>{});
    }
}

}  // namespace crc_detail

// Calls `function(Model{})` with the model of `width`: 8, 16, or else 32.
template <class Function>
decltype(auto) with_model(unsigned width, Function&& function)
{
    return crc_detail::with_model_of(width, function, crc_models{});
}
