#pragma once

// The schoolbook product by the processor's carry-less multiply
// (PCLMULQDQ), built for that instruction alone; called only where the
// processor has it.

#include "gf2_schoolbook.hpp"

void add_processor_schoolbook(words_span a, words_span b, std::uint64_t* out);
