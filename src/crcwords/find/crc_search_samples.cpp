/*
 * Takes one sample, the words or a file, through a single reading while a separate register is
 * kept for each candidate chain. Words are stepped here one at a time; a file goes through one of
 * three routes: an image read by address, a binary file or a data file. Results are appended in
 * the order of the plans, so the sample must arrive with no chains in it.
 */
#include "crc_search_samples.hpp"

#include "crcwords_images.hpp"
#include "crcwords_operands.hpp"


int read_word_sample(const options& chosen, reporter& io, std::span<const chain_plan> chains, sample& words)
{
    words.value = std::get<find_action>(chosen.action).values.front();
    words.chains.resize(chains.size());
    // The flag starts out true, so it has to be cleared here: words have no file bytes to solve
    // from.
    words.bytes_kept = false;
    return for_each_word(chosen, io, [&](std::uint32_t input_word) {
        for (std::size_t at = 0; at < chains.size(); ++at) {
            chained& each = words.chains[at];
            each.crc = shift_in_bits(chains[at].generator, each.crc,
                                     crc_detail::reverse_bits(fed_word(chains[at].reversal, input_word)), 32);
            ++each.words;
        }
        return true;
    });
}

namespace {

// An image is read once; each configuration chains its range.
std::vector<file_run> image_runs(const options& chosen, reporter& io, const std::string& name, int descriptor,
                                 std::span<const chain_plan> chains)
{
    auto image = read_by_address(chosen, name, descriptor);
    if (const auto* const refused = std::get_if<address_run>(&image)) {
        io.error(refused->where, refused->reason);
        return {};
    }
    const addressed_operand& operand = std::get<addressed_operand>(image);
    warn_of(operand, name, io);
    std::vector<file_run> runs;
    for (const chain_plan& chain : chains) {
        runs.push_back(crc_of_image_range(chain, operand.image, descriptor, operand.range, chosen.fill, 0));
    }
    return runs;
}

// The sample of the file open on `descriptor`.
int read_opened_sample(const options& chosen, reporter& io, const std::string& name, int descriptor,
                       std::span<const chain_plan> chains, sample& read)
{
    read.name = name;
    read.bytes_kept = chosen.mode == input_mode::binary_files && !chosen.by_address();
    std::vector<file_run> runs;
    if (chosen.by_address()) {
        runs = image_runs(chosen, io, name, descriptor, chains);
        // No runs for a non-empty set of chains means that the image was refused, which image_runs
        // has already reported. With no chains, an empty result is no failure.
        if (runs.empty() && !chains.empty()) {
            return file_failed;
        }
    } else if (chosen.mode == input_mode::binary_files) {
        const auto keep = [&read](std::span<const char> bytes) {
            // Once false, this stays false: with 200000 bytes held, a block of 100000 passes the
            // bound of 262144, and a later small block is not kept either.
            read.bytes_kept = read.bytes_kept && read.bytes.size() + bytes.size() <= longest_solved_sample;
            if (read.bytes_kept) {
                read.bytes.append(bytes.data(), bytes.size());
            } else {
                // Swapping with an empty string gives the memory back, where clear() could leave
                // it allocated.
                std::string{}.swap(read.bytes);
            }
        };
        runs = crc_of_binary_file_for_each(chains, descriptor, chosen.jobs, keep);
    } else {
        runs = crc_of_data_file_for_each(chains, descriptor, chosen.jobs);
    }
    for (const file_run& result : runs) {
        // A partial last word is accepted, its bytes kept as the tail; another error in any one
        // chain fails the whole sample.
        if (result.error != file_error::none && result.error != file_error::partial_word) {
            report_failure(io, name, result);
            return file_failed;
        }
        read.chains.push_back({result.crc, result.words, result.tail, result.leftover_bytes});
    }
    return success;
}

}  // namespace

// Every configuration's chain from one reading of the file, so that a pipe,
// a FIFO or standard input is read once like any file.
int read_file_sample(const options& chosen, reporter& io, const std::string& name, std::span<const chain_plan> chains,
                     sample& read)
{
    // Stays a failure if the operand cannot be opened and the lambda never runs.
    int status = file_failed;
    with_operand(name, io, [&](int descriptor) {
        status = read_opened_sample(chosen, io, name, descriptor, chains, read);
        return status == success;
    });
    return status;
}
