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
    static constexpr bool fixed_generator = true;
};

// A model whose generator, of any width from 1 to 32, is known at run time
// only: a step of it finds one quotient bit per pass.
struct any_generator_model {
    using register_type = std::uint32_t;
    static constexpr bool fixed_generator = false;
};

// A generator as a value: the width and the low W terms.
struct crc_generator {
    unsigned width = 32;
    std::uint32_t poly = 0;

    constexpr std::uint64_t polynomial() const { return (std::uint64_t{1} << width) | poly; }
    constexpr std::uint32_t mask() const
    {
        return static_cast<std::uint32_t>((std::uint64_t{1} << width) - 1);
    }
    constexpr bool operator==(const crc_generator&) const = default;
};

template <class Model>
constexpr crc_generator generator_of = {Model::width, Model::poly};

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

// The generator of the model of `width`.
inline crc_generator builtin_generator(unsigned width)
{
    return with_model(width, []<class Model>(Model) { return generator_of<Model>; });
}

inline bool is_builtin(const crc_generator& generator)
{
    return generator == builtin_generator(generator.width);
}
