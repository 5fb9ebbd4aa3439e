/*
 * Writes the explanation page either straight to standard output or, through memory, into the
 * named file, with the result line following on standard output. The result line comes only after
 * the file is committed, so a failed page leaves no result behind.
 */
#include "crcwords_explain_page_output.hpp"

#include "crcwords_explain_page.hpp"
#include "crcwords_images.hpp"
#include "crcwords_numbers.hpp"
#include "crcwords_operands.hpp"
#include "output_file.hpp"

#include <cstdint>
#include <span>
#include <sstream>

namespace {

// The page into --output, whole or not at all; the reason where it is not.
std::optional<std::string> written_page(const std::string& output_name, const std::string& page)
{
    output_file output{output_name};
    const auto* const first = reinterpret_cast<const std::uint8_t*>(page.data());
    // The order matters: commit is reached only after the whole page has been written without
    // error.
    if (output.error() == 0 && output.write(std::span{first, page.size()}) && output.commit()) {
        return std::nullopt;
    }
    return unwritten_output(output_name, output.error());
}

}  // namespace

bool write_explanation_page(const options& chosen, reporter& io, const crc_unit& unit,
                            const explained_message& message, const std::string& name)
{
    const auto& explaining = std::get<explain_action>(chosen.action);
    const explanation_request request{.view = explaining.view, .verify = false, .notation = chosen.notation};
    if (chosen.output.empty()) {
        // The returned value is dropped, as no result line accompanies a page on standard output.
        explain_page(unit, message, request, io.out());
        return io.out().good();
    }
    std::ostringstream page;
    // One call yields both the page and the value that the result line prints.
    const std::uint32_t printed = explain_page(unit, message, request, page);
    if (const auto refused = written_page(chosen.output, page.str())) {
        name.empty() ? io.message(*refused) : io.error(name, *refused);
        return false;
    }
    if (name.empty()) {
        print_number(printed, chosen.width(), chosen.notation, io.out());
        io.out() << '\n';
    } else {
        print_result(chosen, io.out(), printed, name);
    }
    return io.out().good();
}
