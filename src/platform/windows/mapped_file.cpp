#include "mapped_file.hpp"

// Windows keeps its positioned reads: a file cut while mapped raises an
// exception there that no handler of this program turns into a failed
// reading, so nothing is mapped.
mapped_file::mapped_file(int /*descriptor*/, std::uint64_t /*begin*/, std::uint64_t /*end*/) {}

mapped_file::~mapped_file() = default;

bool run_on_mapped_bytes(mapped_work work, void* context)
{
    work(context);
    return true;
}
