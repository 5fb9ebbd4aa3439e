/*
 * Looks a unit up by converting catalogue models to units until one compares equal.
 */
#include "crc_unit.hpp"

#include <algorithm>

const catalogue_model* model_of(const crc_unit& unit, bool byte_order_free)
{
    const std::span<const catalogue_model> models = crc_catalogue();
    const auto found = std::ranges::find_if(models, [&](const catalogue_model& model) {
        crc_unit modelled = unit_of(model);
        if (byte_order_free) {
            modelled.big_endian = unit.big_endian;
        }
        // The pad counts even under tail_rule::bytes: unit_of sets 0, so a nonzero pad matches no
        // model.
        return modelled == unit;
    });
    return found == models.end() ? nullptr : &*found;
}
