/*
 * Checks CRC calculations that take 32-bit words, from a single step to long chains. The
 * fixed-width steps are compared with tabulated values and with a separate reference CRC, and the
 * 8-bit step also with the text it traces for its division. Generators chosen at run time are then
 * held against a model of a shift register, over input reversals and both byte orders. The last
 * tests check shortcuts that rest on the CRC being linear: joining separately computed pieces, and
 * advancing over many copies of one word. Random inputs come from fixed seeds, so a failure can be
 * repeated.
 */
#include "crc.hpp"
#include "crc_kernels.hpp"
#include "calculator_names.hpp"
#include "reference_crc.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The 8-bit step writes a trace as it divides; callers that want just the register get it here,
// with the trace dropped. The default `bit_order` of 1 takes the word from bit 0 upwards.
std::uint8_t crc8(std::uint8_t state, std::uint32_t word, char bit_order = 1)
{
    std::ostringstream trace;
    return CRC_8_LE(state, word, bit_order, trace);
}

// The counterpart of crc8: it keeps the trace and drops the register.
std::string crc8_trace(std::uint8_t state, std::uint32_t word)
{
    std::ostringstream trace;
    CRC_8_LE(state, word, 1, trace);
    return trace.str();
}

// The three widths applied to one state, given as a 32-bit value of which each
// width takes its low bits.
struct step_results {
    std::uint32_t crc8, crc16, crc32;
};

// Each width has its own state argument, so a row can set the top bit or all the bits of every
// register; the casts cut the first two to their widths.
step_results all_widths(std::uint32_t state8, std::uint32_t state16, std::uint32_t state32,
                        std::uint32_t word, char bit_order = 1)
{
    return {crc8(static_cast<std::uint8_t>(state8), word, bit_order),
            CRC_16_LE(static_cast<std::uint16_t>(state16), word, bit_order),
            CRC_32_LE(state32, word, bit_order)};
}

struct step_case {
    std::uint32_t state8, state16, state32, word;
    char bit_order;
    step_results expected;
};

TEST(CrcStep, ReferenceValues)
{
    // Some rows can be checked by hand. Word 0x80000000 reversed is 1, whose remainder is the
    // generator without its top term: 0x1D, 0x1021, 0x04C11DB7. Word 1 reversed has just its top
    // bit set, where the top bit of the state is XORed in, so the states 0x80, 0x8000 and
    // 0x80000000 cancel it and leave 0. The flag '1' is the character with code 49, not the number
    // 1.
    const std::vector<step_case> cases = {
        {0, 0, 0, 0x00000000, 1, {0x00, 0x0000, 0x00000000}},
        {0, 0, 0, 0x00000001, 1, {0x35, 0xDD38, 0xA6E63D1D}},
        {0, 0, 0, 0x80000000, 1, {0x1D, 0x1021, 0x04C11DB7}},
        {0, 0, 0, 0xFFFFFFFF, 1, {0x2D, 0x99CF, 0xC704DD7B}},
        {1, 1, 1, 0x00000000, 1, {0x9D, 0x3730, 0x04C11DB7}},
        {0xFF, 0xFFFF, 0xFFFFFFFF, 0x00000000, 1, {0xA6, 0x84C0, 0xC704DD7B}},
        {0xFF, 0xFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 1, {0x8B, 0x1D0F, 0x00000000}},
        {0x80, 0x8000, 0x80000000, 0x00000001, 1, {0x00, 0x0000, 0x00000000}},
        {0, 0, 0, 0x12345678, 1, {0x76, 0x6F10, 0x731A9471}},
        {0xFF, 0xFFFF, 0xFFFFFFFF, 0x12345678, 1, {0xD0, 0xEBD0, 0xB41E490A}},
        {0, 0, 0, 0x34333231, 1, {0xC2, 0x4C11, 0xFDFCE55D}},
        // Only the flag 1 reverses the word.
        {0, 0, 0, 0x00000001, 0, {0x1D, 0x1021, 0x04C11DB7}},
        {0, 0, 0, 0x00000001, 2, {0x1D, 0x1021, 0x04C11DB7}},
        {0, 0, 0, 0x00000001, '1', {0x1D, 0x1021, 0x04C11DB7}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(testing::Message() << "state32 " << std::hex << row.state32 << " word " << row.word
                                        << " flag " << int{row.bit_order});
        const auto actual = all_widths(row.state8, row.state16, row.state32, row.word, row.bit_order);
        EXPECT_EQ(actual.crc8, row.expected.crc8);
        EXPECT_EQ(actual.crc16, row.expected.crc16);
        EXPECT_EQ(actual.crc32, row.expected.crc32);
    }
}

TEST(CrcStep, EqualsStandardCrcOfTheWordsBytes)
{
    std::mt19937 random{7};
    for (int i = 0; i < 20000; ++i) {
        const auto state = static_cast<std::uint32_t>(random());
        // The shift by 0 to 31 brings in words with many leading zeros, which full-range random
        // words would rarely have.
        const auto word = static_cast<std::uint32_t>(random()) >> (i % 32);
        const auto bytes = bytes_of({word});
        // The step gets the state cut to its width, the reference the whole 32-bit value, so the
        // two agree when the low bits alone matter. ASSERT ends the loop at the first mismatch
        // instead of reporting thousands.
        ASSERT_EQ(crc8(static_cast<std::uint8_t>(state), word), reference_crc(8, 0x1D, state, bytes));
        ASSERT_EQ(CRC_16_LE(static_cast<std::uint16_t>(state), word, 1),
                  reference_crc(16, 0x1021, state, bytes));
        ASSERT_EQ(CRC_32_LE(state, word, 1), reference_crc(32, 0x04C11DB7, state, bytes));
    }
}

// Any width other than 8 and 16 falls through to the 32-bit step, so rows should use 8, 16 or 32.
std::uint32_t step_of_width(unsigned width, std::uint32_t state, std::uint32_t word)
{
    switch (width) {
    case 8:
        return crc8(static_cast<std::uint8_t>(state), word);
    case 16:
        return CRC_16_LE(static_cast<std::uint16_t>(state), word, 1);
    default:
        return CRC_32_LE(state, word, 1);
    }
}

// `registers` needs an entry for every word, since it is indexed alongside `words`, and `words`
// must not be empty because the trace message reads its first element.
struct chain_case {
    unsigned width;
    std::uint32_t start;
    std::vector<std::uint32_t> words;
    std::vector<std::uint32_t> registers;  // after each word
};

TEST(CrcStep, ChainEqualsOneRunningCrc)
{
    const std::vector<std::uint32_t> examples{0x12345678, 0x9ABCDEF0};
    // The ASCII bytes "12345678" are the words x34333231 and x38373635: the
    // standard check values.
    const std::vector<std::uint32_t> digits{0x34333231, 0x38373635};
    // Rows that differ just in their start differ by a fixed amount, as the CRC is linear. After
    // one word at width 8, 0x76 ^ 0xD0 and 0xC2 ^ 0x64 are both 0xA6, which is what state 0xFF
    // gives for a zero word in the table of single steps.
    const std::vector<chain_case> cases = {
        {8, 0x00, examples, {0x76, 0xE3}},
        {8, 0xFF, examples, {0xD0, 0xF5}},
        {16, 0x0000, examples, {0x6F10, 0x8A5D}},
        {16, 0xFFFF, examples, {0xEBD0, 0xBB63}},
        {32, 0x00000000, examples, {0x731A9471, 0x414205C7}},
        {32, 0xFFFFFFFF, examples, {0xB41E490A, 0x2846BE9E}},
        {8, 0x00, digits, {0xC2, 0x01}},
        {8, 0xFF, digits, {0x64, 0x17}},
        {16, 0x0000, digits, {0x4C11, 0x98D1}},
        {16, 0xFFFF, digits, {0xC8D1, 0xA9EF}},
        {32, 0x00000000, digits, {0xFDFCE55D, 0x63A043FF}},
        {32, 0xFFFFFFFF, digits, {0x3AF83826, 0x0AA4F8A6}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(testing::Message() << "width " << row.width << " start " << std::hex << row.start
                                        << " words " << row.words.front());
        std::uint32_t state = row.start;
        for (std::size_t at = 0; at < row.words.size(); ++at) {
            // The register after one word is the start for the next, with nothing inverted or
            // reset in between.
            state = step_of_width(row.width, state, row.words[at]);
            EXPECT_EQ(state, row.registers[at]) << "after word " << at;
            // The reference starts afresh from `start` each time and runs over the words up to and
            // including this one; the + 1 is there because the end iterator is exclusive.
            EXPECT_EQ(state, reference_chain(row.width, row.start,
                                             {row.words.begin(),
                                              row.words.begin() + static_cast<std::ptrdiff_t>(at) + 1}));
        }
    }
}

TEST(Crc8Trace, FullDivisionWritesEveryPass)
{
    // A line gives the state after bit i + 1 has been handled. Word 1 reversed is 0x80000000; the
    // generator 0x11D aligned at bit 31 is 0x8E800000, and their XOR is e800000, the first line.
    // Passes whose bit is clear repeat the line before. From bit 7 on, the generator reaches into
    // the CRC column: c0 ^ 8e = 4e, with 80 carried over. The final 35 is the register.
    const std::string expected =
        "i=30 input=e800000 CRC=0\n"
        "i=29 input=e800000 CRC=0\n"
        "i=28 input=e800000 CRC=0\n"
        "i=27 input=e800000 CRC=0\n"
        "i=26 input=6680000 CRC=0\n"
        "i=25 input=21c0000 CRC=0\n"
        "i=24 input=260000 CRC=0\n"
        "i=23 input=260000 CRC=0\n"
        "i=22 input=260000 CRC=0\n"
        "i=21 input=260000 CRC=0\n"
        "i=20 input=5a000 CRC=0\n"
        "i=19 input=5a000 CRC=0\n"
        "i=18 input=5a000 CRC=0\n"
        "i=17 input=1d400 CRC=0\n"
        "i=16 input=1d400 CRC=0\n"
        "i=15 input=c900 CRC=0\n"
        "i=14 input=4780 CRC=0\n"
        "i=13 input=c0 CRC=0\n"
        "i=12 input=c0 CRC=0\n"
        "i=11 input=c0 CRC=0\n"
        "i=10 input=c0 CRC=0\n"
        "i=9 input=c0 CRC=0\n"
        "i=8 input=c0 CRC=0\n"
        "i=7 input=c0 CRC=0\n"
        "i=6 input=4e CRC=80\n"
        "i=5 input=9 CRC=c0\n"
        "i=4 input=9 CRC=c0\n"
        "i=3 input=9 CRC=c0\n"
        "i=2 input=1 CRC=28\n"
        "i=1 input=1 CRC=28\n"
        "i=0 input=1 CRC=28\n"
        "i=-1 input=0 CRC=35\n";
    EXPECT_EQ(crc8_trace(0x00, 0x00000001), expected);
}

// 0x171 has bits 0, 4, 5, 6 and 8 set; reversed they become bits 31, 27, 26, 25 and 23, which is
// 0x8E800000, the generator 0x11D shifted up by 23.
TEST(Crc8Trace, StopsAsSoonAsTheDividendIsEmpty)
{
    // The generator aligned at bit 31 is emptied by the first pass.
    EXPECT_EQ(crc8_trace(0x00, 0x00000171), "i=30 input=0 CRC=0\n");
    // A zero dividend makes no pass at all.
    EXPECT_EQ(crc8_trace(0x00, 0x00000000), "");
    // The state's top bit cancels the one bit of the reversed word, so the dividend is zero before
    // the division starts.
    EXPECT_EQ(crc8_trace(0x80, 0x00000001), "");
}

TEST(Crc8Trace, LastLineShowsTheResult)
{
    // `lines` counts the passes until the dividend is empty. The first line has i=30, so a trace
    // that ends at i has 31 - i lines: 28 for i=3 and 32 for i=-1.
    struct trace_case {
        std::uint8_t state;
        std::uint32_t word;
        std::size_t lines;
        std::string last_line;
    };
    // The first two rows form a chain, the result d0 being the state of the second. Word
    // 0x80000000 reversed is 1, so nothing is subtracted until the last pass, yet all 32 passes
    // write a line.
    const std::vector<trace_case> cases = {
        {0xFF, 0x12345678, 28, "i=3 input=0 CRC=d0\n"},
        {0xD0, 0x9ABCDEF0, 32, "i=-1 input=0 CRC=f5\n"},
        {0x00, 0x12345678, 31, "i=0 input=0 CRC=76\n"},
        {0x00, 0x80000000, 32, "i=-1 input=0 CRC=1d\n"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << int{row.state} << " " << row.word);
        const std::string trace = crc8_trace(row.state, row.word);
        EXPECT_EQ(static_cast<std::size_t>(std::count(trace.begin(), trace.end(), '\n')), row.lines);
        EXPECT_TRUE(trace.ends_with(row.last_line)) << trace;
    }
}

}  // namespace

namespace {

// Ties each mode of the code under test to the name by which the shift-register model knows it; a
// wrong pairing would compare two different modes.
struct reversal_case {
    input_reversal reversal;
    const char* name;
};
constexpr std::array<reversal_case, 4> reversal_cases{{{input_reversal::word, "word"},
                                                       {input_reversal::none, "none"},
                                                       {input_reversal::byte, "byte"},
                                                       {input_reversal::half, "half"}}};

// The calculator's generators and others of many widths, the lowest term set.
std::vector<crc_generator> generators_to_try(std::mt19937& random)
{
    std::vector<crc_generator> generators;
    for (const unsigned width : {1U, 3U, 7U, 8U, 12U, 16U, 24U, 31U, 32U}) {
        // Holds for 8, 16, 24 and 32, so the built-in generators join the random ones at these
        // widths.
        if (width % 8 == 0) {
            generators.push_back(builtin_generator(width));
        }
        for (int other = 0; other < 3; ++other) {
            // The one is shifted as a 64-bit value because width 32 would be undefined on 32 bits;
            // there the mask becomes 0xFFFFFFFF. At width 1 the mask and the forced lowest term
            // leave 1 as the sole polynomial.
            const auto mask = static_cast<std::uint32_t>((std::uint64_t{1} << width) - 1);
            generators.push_back({width, (static_cast<std::uint32_t>(random()) & mask) | 1U});
        }
    }
    return generators;
}

template <class Function>
std::uint32_t with_width(unsigned width, Function function)
{
    return with_model(width, [&]<class Model>(Model) -> std::uint32_t { return function(Model{}); });
}

}  // namespace

// Each reversal mode, byte order, width and generator, word by word, on the
// step and on the chain's bulk kernel, against the unit's shift register fed
// bit by bit.
TEST(UnitConfiguration, EveryReversalAndGeneratorEqualsTheShiftRegister)
{
    std::mt19937 random{2026};
    for (const crc_generator& generator : generators_to_try(random)) {
        for (const reversal_case& mode : reversal_cases) {
            SCOPED_TRACE(testing::Message() << "width " << generator.width << " poly " << std::hex
                                            << generator.poly << " reversal " << mode.name);
            // The start is masked to the generator's width, so the step, the kernel and the model
            // all begin from a register that fits.
            const std::uint32_t state = static_cast<std::uint32_t>(random()) & generator.mask();
            std::vector<std::uint32_t> words(3000);
            std::generate(words.begin(), words.end(),
                          [&random] { return static_cast<std::uint32_t>(random()); });
            const std::uint32_t expected =
                unit_register(generator.width, generator.poly, state, mode.name, words);

            std::uint32_t stepped = state;
            for (const std::uint32_t word : words) {
                // generator_step is given the word after fed_word has applied the reversal mode,
                // unlike the kernel below, which is told the mode and applies it itself.
                stepped = generator_step(generator, stepped, fed_word(mode.reversal, word));
            }
            EXPECT_EQ(stepped, expected);

            // The kernel feeds the stored words itself, little- or big-endian.
            for (const bool big_endian : {false, true}) {
                std::vector<std::uint32_t> stored(words);
                if (big_endian) {
                    // For the big-endian pass the words are stored byte-swapped, 0x12345678 as
                    // 0x78563412, and the kernel is told so. The two cancel out, so the same
                    // `expected` holds for both orders.
                    std::transform(words.begin(), words.end(), stored.begin(), crc_detail::byte_swapped);
                }
                const std::vector<std::uint8_t> bytes = bytes_of(stored);
                // The length is passed in words, not bytes. `bytes` is a named variable so that
                // its storage outlives the pointer handed over.
                EXPECT_EQ(crc_of_words(prepared_generator{generator}, state,
                                       reinterpret_cast<const char*>(bytes.data()), words.size(),
                                       {big_endian, mode.reversal}),
                          expected)
                    << (big_endian ? "big-endian" : "little-endian");
            }
        }
    }
}

// A generator known only at run time traces its division as the calculator's do.
TEST(UnitConfiguration, AnyGeneratorTracesItsDivision)
{
    std::ostringstream builtin;
    std::ostringstream same_at_run_time;
    // Both traces divide word 1 from state 0, so the two texts can be compared line for line.
    crc_step_traced<crc8_model>(0, 1, builtin);
    const crc_generator other{8, 0x1D};
    // Not the calculator's generator as a type, but the same polynomial.
    crc_detail::step_with<any_generator_model>(0, 1, input_order::from_bit_0,
                                               crc_detail::trace_lines{same_at_run_time}, other.polynomial(), 8);
    EXPECT_EQ(same_at_run_time.str(), builtin.str());
    std::ostringstream seven;
    // The expected register comes from the shift-register model and not from the traced step, so
    // the last line of the trace is checked against an independent result.
    const std::uint32_t expected = unit_register(8, 0x07, 0, "word", {1});
    EXPECT_EQ(generator_step({8, 0x07}, 0, 1, &seven), expected);
    std::ostringstream last_line;
    // Looking for i=-1 relies on this dividend lasting until the final pass; one that emptied
    // sooner would end its trace at a higher i.
    last_line << "i=-1 input=0 CRC=" << std::hex << expected << '\n';
    EXPECT_TRUE(seven.str().ends_with(last_line.str())) << seven.str();
}

// A byte-wide model's last bytes: the shift register over bytes.
TEST(UnitConfiguration, BitsShiftedInOneByOne)
{
    // Nine bytes are two words and one byte over, so they are shifted in eight bits at a time.
    const std::vector<std::uint8_t> digits{'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    const crc_generator generator = builtin_generator(32);
    std::uint32_t state = 0;
    for (const std::uint8_t byte : digits) {
        // shift_in_bits takes the highest bit first, while this CRC wants the lowest first.
        // reverse_bits works on 32 bits, so the reversed byte lands at the top and is moved down:
        // 0x31 becomes 0x8C000000, then 0x8C.
        state = shift_in_bits(generator, state, crc_detail::reverse_bits(byte) >> 24U, 8);
    }
    EXPECT_EQ(state, reference_crc(32, 0x04C11DB7, 0, digits));
    // MSB first from all ones: the catalogue's CRC-32/MPEG-2 check value.
    state = 0xFFFFFFFF;
    for (const std::uint8_t byte : digits) {
        state = shift_in_bits(generator, state, byte, 8);
    }
    EXPECT_EQ(state, 0x0376E6E7U);
}

// Pieces of a chain of a generator known only at run time join as the others do.
TEST(UnitConfiguration, AnyGeneratorsPiecesJoin)
{
    const crc_generator generator{16, 0x8005};
    const std::vector<std::uint32_t> front{1, 2, 3};
    const std::vector<std::uint32_t> back{4, 5, 6, 7, 8};
    std::vector<std::uint32_t> whole = front;
    whole.insert(whole.end(), back.begin(), back.end());
    const std::uint32_t before = unit_register(16, 0x8005, 0xFFFF, "word", front);
    // The second piece starts from 0 because the first one already carries the start value 0xFFFF;
    // starting both from it would count it twice.
    const std::uint32_t piece = unit_register(16, 0x8005, 0, "word", back);
    // By linearity, the whole chain is `before` carried across the five words of `back`, XORed
    // with `piece`. The order matters: the shift is built from the length of the back piece and
    // applies to the front one.
    EXPECT_EQ(chain_shift(generator, back.size()).join(before, piece),
              unit_register(16, 0x8005, 0xFFFF, "word", whole));
}

// A run of one word joined by squaring is the run stepped word by word, and
// a run of any length splits anywhere.
TEST(UnitConfiguration, RepeatedWordEqualsItsSteps)
{
    for (const crc_generator generator : {crc_generator{8, 0x1D}, crc_generator{16, 0x8005}, builtin_generator(32),
                                          crc_generator{32, 0x1EDC6F41}}) {
        const std::uint32_t word = 0xFFFFFFFFU ^ generator.poly;
        // The mask cuts the pattern to the register: 0x5A at width 8, 0x5A5A at width 16.
        const std::uint32_t state = 0x5A5A5A5AU & generator.mask();
        std::uint32_t stepped = state;
        for (std::uint64_t count = 0; count != 300; ++count) {
            SCOPED_TRACE("width " + std::to_string(generator.width) + ", " + std::to_string(count) + " copies");
            // Compared before stepping, so `stepped` has taken exactly `count` words. Zero copies
            // must therefore return the state unchanged.
            EXPECT_EQ(chain_of_repeated_word(generator, state, word, count), stepped);
            // The word is reversed because shift_in_bits starts at the highest bit and the chain
            // takes bit 0 first.
            stepped = shift_in_bits(generator, stepped, crc_detail::reverse_bits(word), 32);
        }
        // 2^33 + 5 copies are too many to step one by one, so the result is checked against
        // itself: one run of front + back must equal a run of `front` whose register starts a run
        // of `back`.
        const std::uint64_t front = (std::uint64_t{1} << 33U) + 5;
        const std::uint64_t back = 12345;
        EXPECT_EQ(chain_of_repeated_word(generator, state, word, front + back),
                  chain_of_repeated_word(generator, chain_of_repeated_word(generator, state, word, front), word, back));
    }
}
