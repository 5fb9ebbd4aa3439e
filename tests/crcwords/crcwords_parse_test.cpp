#include "crcwords_parse.hpp"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

namespace {

// The parse of `arguments`, as the program's argv would hold them.
parse_result parsed(std::vector<std::string> arguments)
{
    arguments.insert(arguments.begin(), "crcwords");
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    return parse(static_cast<int>(arguments.size()), argv.data());
}

// The action that each command line resolves to, one alone; what it
// carries comes from the options that go with it.
TEST(CrcwordsParse, EachCommandLineResolvesToOneAction)
{
    struct resolved {
        std::vector<std::string> arguments;
        std::size_t action;  // the variant's index: compute, check, find, explain
    };
    const std::vector<resolved> cases{
        {{"x1"}, 0},
        {{"-B", "-e", "f.bin"}, 0},
        {{"-I", "--store=end", "--output=o.hex", "f.hex"}, 0},
        {{"-c", "--quiet", "list"}, 1},
        {{"--find=x1", "x1"}, 2},
        {{"--find=x1", "--find=x2", "-B", "a", "b"}, 2},
        {{"--explain=register", "--verify", "x1"}, 3},
    };
    for (const resolved& each : cases) {
        const parse_result result = parsed(each.arguments);
        ASSERT_TRUE(result.chosen) << each.arguments.front() << ": " << result.refusal;
        EXPECT_EQ(result.chosen->action.index(), each.action) << each.arguments.front();
    }
    const parse_result check = parsed({"-c", "--quiet", "list"});
    EXPECT_TRUE(std::get<check_action>(check.chosen->action).quiet);
    EXPECT_FALSE(std::get<check_action>(check.chosen->action).status_only);
    const parse_result find = parsed({"--find=x1", "--find=x2", "-B", "a", "b"});
    EXPECT_EQ(std::get<find_action>(find.chosen->action).values, (std::vector<std::uint32_t>{1, 2}));
    const parse_result explain = parsed({"--explain=register", "--verify", "x1"});
    EXPECT_EQ(std::get<explain_action>(explain.chosen->action).view, explained_view::shift_register);
    EXPECT_TRUE(std::get<explain_action>(explain.chosen->action).verify);
}

// Two actions, or an action's option without it, never resolve.
TEST(CrcwordsParse, ActionsThatCannotStandTogetherAreRefused)
{
    const std::vector<std::vector<std::string>> refused{
        {"-c", "--find=x1", "list"},
        {"--explain", "--find=x1", "x1"},
        {"--explain", "-c", "list"},
        {"--verify", "x1"},
        {"--quiet", "x1"},
        {"-c", "-e", "list"},
    };
    for (const std::vector<std::string>& arguments : refused) {
        const parse_result result = parsed(arguments);
        EXPECT_FALSE(result.chosen) << arguments.front() << ' ' << arguments.at(1);
        EXPECT_FALSE(result.refusal.empty());
    }
}

}  // namespace
