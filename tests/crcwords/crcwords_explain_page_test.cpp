#include "crcwords_explain_page.hpp"

#include "explained_messages.hpp"
#include "unit_configurations.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A state of the page's data: the step, the register after it, and the
// piece it is in.
struct page_state {
    std::uint64_t step = 0;
    std::uint32_t value = 0;
    std::size_t piece = 0;
};

std::vector<page_state> states_in(const std::string& page)
{
    const std::string data = page.substr(page.find(R"("states": [)"));
    const std::regex state{R"(\[(\d+), (\d+), (-?\d), (-?\d), (\d+)\])"};
    std::vector<page_state> states;
    for (auto at = std::sregex_iterator(data.begin(), data.end(), state); at != std::sregex_iterator();
         ++at) {
        states.push_back(
            {std::stoull((*at)[1]), static_cast<std::uint32_t>(std::stoul((*at)[2])), std::stoul((*at)[5])});
    }
    return states;
}

}  // namespace

// Every width, generator, reversal, tail rule, state and output: the page's
// steps end each piece on the register that the step leaves after it, one
// step a bit, and its printed value is the one the unit prints.
TEST(ExplainPage, StepsEndEachPieceWhereTheStepLeavesIt)
{
    std::mt19937 random{20270102};
    for (const crc_generator& generator : generators_to_try(random)) {
        for (const reversal_case& mode : reversal_cases) {
            const crc_unit unit = random_unit(generator, mode, random);
            const message_under_test message = random_message(unit, random);
            SCOPED_TRACE(described(unit, mode.name, message));
            std::ostringstream page;
            const std::uint32_t printed = explain_page(unit, message.explained(), {}, page);
            const std::vector<piece> pieces = pieces_of(unit, message);
            std::vector<std::uint32_t> registers{unit.init};
            std::vector<std::uint64_t> ends{0};
            for (const piece& each : pieces) {
                registers.push_back(stepped(unit, registers.back(), each));
                ends.push_back(ends.back() + each.bits);
            }
            EXPECT_EQ(printed, unit.printed(registers.back()));
            const std::vector<page_state> states = states_in(page.str());
            ASSERT_EQ(states.size(), ends.back() + 1);
            for (std::size_t at = 0; at < ends.size(); ++at) {
                EXPECT_EQ(states[ends[at]].step, ends[at]);
                EXPECT_EQ(states[ends[at]].value, registers[at]) << "after piece " << at;
            }
        }
    }
}
