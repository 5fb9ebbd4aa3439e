/*
 * Command lines go through parse, and tables of expected outcomes check the action chosen, the
 * wording of refusals and the addresses held. The helper parsed turns a list of strings into argc
 * and argv for that call. Options that use symbols' names need a second step after the parse:
 * symbol_names tells which names are still open, and resolve_symbols then puts addresses in their
 * place or returns a refusal of its own.
 */
#include "crcwords_parse.hpp"

#include "crcwords_image_options.hpp"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

namespace {

// The parse of `arguments`, as the program's argv would hold them.
parse_result parsed(std::vector<std::string> arguments)
{
    // The program's name goes in before any pointer is taken: the insertion moves the strings, and
    // pointers from data() taken earlier would no longer hold.
    arguments.insert(arguments.begin(), "crcwords");
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (std::string& argument : arguments) {
        // The pointers lead into the strings of this by-value parameter, which do not outlive the
        // call, so whatever the tests read from the result later must be the result's own.
        argv.push_back(argument.data());
    }
    // argv[argc] has to be a null pointer, and argc does not count it: "x1" alone gives an argc of
    // 2 and three pointers.
    argv.push_back(nullptr);
    return parse(static_cast<int>(arguments.size()), argv.data());
}

// The action that each command line resolves to, one alone; what it
// carries comes from the options that go with it.
TEST(CrcwordsParse, EachCommandLineResolvesToOneAction)
{
    struct resolved {
        std::vector<std::string> arguments;
        // The numbers follow the order of the variant's alternatives, so reordering those means
        // renumbering the cases.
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
        // Stops here with the refusal's text, because the next line dereferences chosen.
        ASSERT_TRUE(result.chosen) << each.arguments.front() << ": " << result.refusal;
        EXPECT_EQ(result.chosen->action.index(), each.action) << each.arguments.front();
    }
    // An index says nothing of the options inside an action, so three of the lines above are
    // parsed again and looked into; std::get throws if another alternative is held.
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
    // A row needs at least two arguments: the failure message reads at(1), which throws on a
    // shorter row.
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

// Wherever an address is taken, a symbol's name may stand for it; the
// names wait for a symbol table, and a range of them is checked as a typed
// one is once they are resolved.
TEST(CrcwordsParse, SymbolsNamesStandForAddresses)
{
    // The symbol odd lies 0x106 = 262 bytes after __flash_start, which is 65 words and 2 bytes, so
    // a range between them must be refused with the whole-word ends 0x104 and 0x108 on offer. The
    // symbol twice has two addresses, so it cannot be resolved.
    const std::vector<image_symbol> symbols{
        {"__flash_start", 0x08000000}, {"_crc_val", 0x08000100}, {"odd", 0x08000106}, {"twice", 4}, {"twice", 8}};
    struct named {
        std::vector<std::string> arguments;
        // Counted before the resolution and once for each use: __flash_start as the base and again
        // as the range's start makes 2.
        std::size_t names;
        std::string refusal;  // of the resolution; empty where it resolves
    };
    const std::vector<named> cases{
        {{"-I", "--range=x08000000-x08000100", "f.elf"}, 0, ""},
        {{"-I", "--range=__flash_start-_crc_val", "f.elf"}, 2, ""},
        {{"-I", "--range=__flash_start+x100", "f.elf"}, 1, ""},
        {{"-I", "--range=__flash_start-x08000100", "--store=_crc_val", "--output=o.hex", "f.elf"}, 2, ""},
        {{"-I", "--store=end", "--output=o.hex", "f.elf"}, 0, ""},
        {{"-I", "--range=__flash_start-odd", "f.elf"}, 2,
         "invalid range '__flash_start-odd': 262 bytes, not a whole number of 32-bit words; end it at x08000104 or "
         "x08000108"},
        {{"-I", "--range=_crc_val-__flash_start", "f.elf"}, 2,
         "invalid range '_crc_val-__flash_start': it holds no address"},
        {{"-I", "--range=__flash_start+x100", "--store=nowhere", "--output=o.hex", "f.elf"}, 2,
         "--store: no symbol 'nowhere' in the symbol table"},
        {{"-I", "--range=twice+4", "f.elf"}, 1,
         "--range: the symbol 'twice' stands for several addresses: 0x00000004 0x00000008"},
        {{"-B", "--symbols=f.elf", "--base=__flash_start", "--range=__flash_start+4", "f.bin"}, 2, ""},
    };
    for (const named& each : cases) {
        const parse_result result = parsed(each.arguments);
        // A name that is unknown or gives a bad range still parses: 'nowhere' and 'odd' are
        // refused only by resolve_symbols below.
        ASSERT_TRUE(result.chosen) << each.arguments.at(1) << ": " << result.refusal;
        EXPECT_EQ(symbol_names(*result.chosen).size(), each.names) << each.arguments.at(1);
        // resolve_symbols changes the options it is given, so it works on a copy of the parsed
        // ones.
        options resolved = *result.chosen;
        // No value means that the names were resolved; value_or turns that into the empty text
        // which the table holds for such rows.
        EXPECT_EQ(resolve_symbols(resolved, symbols).value_or(""), each.refusal) << each.arguments.at(1);
        if (each.refusal.empty()) {
            EXPECT_TRUE(symbol_names(resolved).empty());
            // The row whose second argument is --store=end names no range, so it alone may leave
            // the range empty.
            ASSERT_TRUE(resolved.range || each.arguments.at(1) == "--store=end");
        }
    }
    const parse_result range = parsed({"-I", "--range=__flash_start-_crc_val", "--store=_crc_val", "--output=o", "f"});
    options resolved = *range.chosen;
    // A returned text would mean failure, so the test stops before it reads through range and
    // store.
    ASSERT_FALSE(resolve_symbols(resolved, symbols));
    EXPECT_EQ(resolved.range->begin, 0x08000000U);
    // The end is the first address past the range: from 0x08000000 to 0x08000100 are 256 bytes, or
    // 64 words.
    EXPECT_EQ(resolved.range->end, 0x08000100U);
    EXPECT_EQ(resolved.store->address, 0x08000100U);
    const parse_result base = parsed({"-B", "--symbols=f.elf", "--base=__flash_start", "--range=x08000000+4", "f"});
    resolved = *base.chosen;
    ASSERT_FALSE(resolve_symbols(resolved, symbols));
    EXPECT_EQ(resolved.base, 0x08000000U);
}

// A name is refused where no table can give it, and a term that is neither
// a number nor a name.
TEST(CrcwordsParse, NamesWithoutATableAreRefused)
{
    // Messages are compared whole, so a change of wording in the parser has to be made here too.
    // The numbers past 32 bits start with a letter as a name may, x100000000 being 2^32, and must
    // be reported as malformed, not looked up as symbols.
    const std::vector<std::pair<std::vector<std::string>, std::string>> refused{
        {{"-B", "--range=start+4", "f.bin"},
         "--range: 'start' is a symbol's name, and a binary file has no symbol table: --symbols=FILE.elf lends an "
         "ELF's symbol table"},
        {{"-B", "--base=start", "--range=x0+4", "f.bin"},
         "--base: 'start' is a symbol's name, and a binary file has no symbol table: --symbols=FILE.elf lends an "
         "ELF's symbol table"},
        {{"-I", "--range=9start+4", "f.elf"},
         "invalid range '9start+4': START-END or START+LENGTH, of 32-bit numbers or symbols' names"},
        {{"-I", "--store=a/b", "--output=o.hex", "f.elf"},
         "invalid address to store at 'a/b': a 32-bit address, a symbol's name or end"},
        // A number past 32 bits is no symbol's name.
        {{"-I", "--range=x123400000-x12340000C", "f.elf"},
         "invalid range 'x123400000-x12340000C': START-END or START+LENGTH, of 32-bit numbers or symbols' names"},
        {{"-B", "--base=x100000000", "--range=x0+4", "f.bin"},
         "invalid base address 'x100000000': a 32-bit address or a symbol's name"},
        {{"-I", "--store=x100000000", "--output=o.hex", "f.elf"},
         "invalid address to store at 'x100000000': a 32-bit address, a symbol's name or end"},
        {{"-I", "--store-length=b100000000000000000000000000000000", "--output=o.hex", "f.elf"},
         "invalid address to store the length at 'b100000000000000000000000000000000': a 32-bit address or a "
         "symbol's name"},
        {{"--symbols=f.elf", "x1"}, "--symbols goes with -I or -B"},
    };
    for (const auto& [arguments, message] : refused) {
        const parse_result result = parsed(arguments);
        EXPECT_FALSE(result.chosen) << arguments.at(1);
        EXPECT_EQ(result.refusal, message);
    }
}

}  // namespace
