#pragma once

// crcwords --explain=html: the unit drawn as its shift register, a cell for
// each term and an XOR gate at each term of the generator, stepped one input
// bit at a time beside the long division, in one page that needs nothing but
// a browser. Its state after K input bits is at the address #step=K; the
// page's elements #step, #register (data-value) and #printed (data-value),
// and the classes tap and cell (data-term), are kept for links and tests.

#include "crc_unit.hpp"
#include "explanation.hpp"

#include <cstdint>
#include <ostream>

// Writes the page of `message`, chained from `unit.init`, to `out`, and
// returns the printed value.
std::uint32_t explain_page(const crc_unit& unit, const explained_message& message,
                           const explanation_request& request, std::ostream& out);
