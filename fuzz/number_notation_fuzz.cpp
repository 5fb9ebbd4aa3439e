#include "number_notation.hpp"

#include <cstdlib>
#include <sstream>
#include <string>

// Any bytes as a token: read_number gives a value, and the value's text in
// each notation reads back as the same value.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view token{reinterpret_cast<const char*>(data), size};
    const std::uint32_t value = read_number(token);

    // Fed in two pieces, the token has the same value.
    number_reader reader;
    const std::size_t cut = size == 0 ? 0 : data[0] % (size + 1);
    reader.feed(token.substr(0, cut));
    reader.feed(token.substr(cut));
    number_reader whole;
    whole.feed(token);
    if (reader.value() != value || reader.fault() != whole.fault()) {
        std::abort();
    }

    for (const char notation : {'d', 'b', 'x'}) {
        std::ostringstream text;
        num2string(value, notation, text);
        if (text.str().size() > 33 || read_number(text.str()) != value) {
            std::abort();
        }
    }
    return 0;
}
