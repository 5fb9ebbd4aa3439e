#include "crc_kernels.hpp"
#include "page_buffer.hpp"
#include "platform.hpp"

#include <cstdio>
#include <string>

// The floor of a one-worker reading: a plain read(2) loop into one
// page-aligned buffer of the size crcwords -j 1 -B reads in, each buffer's
// words chained on the kernel the dispatcher takes (the default
// configuration, CRC-32). bench/reading.sh times crcwords against it.
// Usage: read_loop_bench FILE
int main(int argc, char** argv)
{
    if (argc != 2) {
        static_cast<void>(std::fputs("usage: read_loop_bench FILE\n", stderr));
        return 2;
    }
    const input_file file{argv[1]};
    if (!file.is_open()) {
        static_cast<void>(std::fprintf(stderr, "read_loop_bench: cannot open %s\n", argv[1]));
        return 1;
    }
    constexpr std::size_t buffer_bytes = std::size_t{1} << 20U;
    page_buffer buffer(buffer_bytes);
    const prepared_generator& prepared = prepared_of<crc32_model>;
    std::uint32_t crc = 0;
    for (;;) {
        const std::ptrdiff_t count = read_retrying(file.descriptor(), buffer.data(), buffer_bytes);
        if (count <= 0) {
            break;
        }
        crc = crc_of_words(prepared, crc, buffer.data(), static_cast<std::size_t>(count) / 4);
    }
    std::printf("x%X\n", static_cast<unsigned>(crc));
    return 0;
}
