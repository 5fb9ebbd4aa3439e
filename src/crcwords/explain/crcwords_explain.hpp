#pragma once

// crcwords --explain: the CRC of the words written out as it is worked by
// hand, for any width, generator and unit configuration: the generator as a
// polynomial, the order in which each word's bits enter, the state on the
// message's first bits, the long division row by row (or the shift register
// bit by bit), and the register turned into the printed value; with
// --verify, the receiver's division of the message followed by its CRC.

#include "crc_unit.hpp"
#include "explanation.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <ostream>
#include <span>
#include <string>

struct explanation_context;  // crcwords_explain_piece.hpp
struct explained_chain;      // crcwords_explain_chain.hpp

// Writes the explanation of `message`, chained from `unit.init`, to `out`:
// it ends in the rows from the register to the printed value, or, with
// `verify`, in the check's, and the result line that crcwords prints without
// --explain is to follow it. Returns the printed value, which the
// explanation computes on its own bits, apart from the step.
std::uint32_t explain_words(const crc_unit& unit, const explained_message& message,
                            const explanation_request& request, std::ostream& out);

// The explanation's first sentence: what is divided, of which width, from
// which state, read how.
std::string explanation_summary(const explanation_context& context, const explained_message& message,
                                const explained_chain& chain);

// How the register becomes the printed value.
std::string printing_sentence(const explanation_context& context);
