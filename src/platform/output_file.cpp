#include "output_file.hpp"

#include "platform.hpp"

#include <cerrno>

// What the systems' output files share; posix/ and windows/ make the rest.

bool output_file::write(std::span<const std::uint8_t> bytes)
{
    while (error_ == 0 && !bytes.empty()) {
        const std::ptrdiff_t written =
            write_retrying(descriptor_, reinterpret_cast<const char*>(bytes.data()), bytes.size());
        if (written <= 0) {
            error_ = written < 0 ? errno : EIO;
            break;
        }
        bytes = bytes.subspan(static_cast<std::size_t>(written));
    }
    return error_ == 0;
}
