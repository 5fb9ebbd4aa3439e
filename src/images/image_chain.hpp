#pragma once

// The chain of a firmware image's words over a range of addresses: the
// bytes that its segments hold, every other address read as a fill byte,
// and a gap of whole words joined by squaring, whatever its length.

#include "file_engine.hpp"
#include "firmware_image.hpp"

#include <cstdint>

// The addresses from `begin` up to `end`, which is not among them.
struct address_range {
    std::uint64_t begin = 0;
    std::uint64_t end = 0;

    std::uint64_t size() const { return end - begin; }
};

// The range an image covers: from its lowest address held to its highest,
// the end rounded up to a whole word; none for an image of no bytes, or
// one whose last word reaches the last 64-bit address, where no range ends.
std::optional<address_range> image_extent(const firmware_image& image);

// Whether any segment of the image holds a byte of `range`.
bool holds_any(const firmware_image& image, const address_range& range);

// The register after the words of `range` (a whole number of words) from
// `register_state`, in the chain's byte order and reversal: the segments'
// bytes (those that lie in the file read through `descriptor`), `fill`
// wherever no segment holds one. The run's register and words, or how the
// reading failed.
file_run crc_of_image_range(const chain_plan& chain, const firmware_image& image, int descriptor,
                            const address_range& range, std::uint8_t fill, std::uint32_t register_state);

// The same words taken one by one, in order, each by `step` as it is stored
// (in the chain's byte order; the step reverses its bits), as the words of
// a binary file are stepped through; a run of fill words too. The run stops
// where `step` returns false, its output lost.
file_run step_through_image_range(const chain_plan& chain, const firmware_image& image, int descriptor,
                                  const address_range& range, std::uint8_t fill, std::uint32_t register_state,
                                  const word_step& step);
