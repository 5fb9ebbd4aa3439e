#pragma once

// The calculator's console dialogue.

#include "platform.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <istream>
#include <ostream>
#include <streambuf>
#include <string>

enum class dialogue_outcome : std::uint8_t {
    finished,       // the user ended it, or the input ended
    output_failed,  // a write to `out` failed; the run's output is lost
};

// The whole console dialogue, reading answers and tokens from `in` and
// writing everything to `out`. `clearing` says how the console is cleared
// after each pass, if at all.
dialogue_outcome run_dialogue(std::istream& in, std::ostream& out, console_clearing clearing);
