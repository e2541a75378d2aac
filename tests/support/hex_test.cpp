// The hex vectors every test is written in: a typo must fail, not shift bytes.
#include "tests/support/hex.h"

#include <gtest/gtest.h>

#include <array>

using test_support::hexBytes;
using test_support::hexFrame;
using Bytes = std::vector<std::uint8_t>;

// The same four bytes written in different layouts must decode the same way, and blank or empty
// text must decode to nothing.
TEST(HexVectors, AcceptPairsInRunsOfAnyLayout)
{
    const Bytes expected{0x02, 0x4B, 0x00, 0xFF};
    // Spaced pairs, one lower-case run, a run split by a newline, and tabs, double blanks and CRLF
    // around the runs: each must give 02 4B 00 FF.
    for (const char* text : {"02 4B 00 FF", "024b00ff", "024B\n00ff", " 02\t4B00  FF\r\n"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(hexBytes(text), expected);
    }
    // No run is left open, so empty or blank-only text gives no bytes instead of throwing.
    EXPECT_TRUE(hexBytes("").empty());
    EXPECT_TRUE(hexBytes("  ").empty());
}

TEST(HexVectors, RejectOddRunsAndForeignCharacters)
{
    // "024 B00" splits a pair across a blank, "0x02" holds an x, and the UTF-8 bytes of "é" are
    // not hex digits.
    for (const char* text : {"0", "02 4", "024 B00", "0 2", "02 4G", "0x02", "02,03", "02-03", "é"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(hexBytes(text), std::invalid_argument);
    }
}

TEST(HexVectors, FramesTakeExactlyTheirSize)
{
    using Three = std::array<std::uint8_t, 3>;
    // The count is checked before anything is copied, so both too few and too many bytes throw.
    EXPECT_EQ(hexFrame<Three>("09 29 00"), (Three{0x09, 0x29, 0x00}));
    EXPECT_THROW(hexFrame<Three>("09 29"), std::invalid_argument);
    EXPECT_THROW(hexFrame<Three>("09 29 00 01"), std::invalid_argument);
}

TEST(HexVectors, TextIsUpperCasePairs)
{
    // Lower-case input comes back upper-case; an empty buffer gives text with no blanks at all.
    EXPECT_EQ(test_support::hexText(Bytes{0x02, 0xab, 0x0c}), "02 AB 0C");
    EXPECT_EQ(test_support::hexText(Bytes{}), "");
}
