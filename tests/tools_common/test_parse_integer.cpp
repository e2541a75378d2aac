/*
 * Checks tools::parseInteger, which turns a whole text into an optional integer of the target type
 * within an inclusive range, accepting a leading minus only with Sign::Minus and a plus never. The
 * table test covers bounds, leading zeros, surrounding spaces, decimal and exponent forms. The
 * other tests cover the sign rule, the edges of uint32, uint8 and long long, and bases other than
 * ten.
 */
#include "tools_common/parse_integer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>

using tools::parseInteger;
using tools::Sign;

TEST(ParseInteger, WholeTextWithinTheRange)
{
    struct Row {
        const char* text;
        // std::nullopt marks a text that parseInteger must reject.
        std::optional<int> expected;   // in 1..100, digits only
    };
    const Row rows[] = {
        // accepted, bounds included
        {"1", 1}, {"100", 100}, {"42", 42}, {"007", 7},
        // outside the range
        {"0", std::nullopt}, {"101", std::nullopt}, {"99999999999999999999", std::nullopt},
        // not the whole text a number
        {"", std::nullopt}, {" 5", std::nullopt}, {"5 ", std::nullopt}, {"5x", std::nullopt},
        {"1.0", std::nullopt}, {"0x10", std::nullopt}, {"1e2", std::nullopt},
        // signs where none is allowed
        {"+5", std::nullopt}, {"-5", std::nullopt}, {"-0", std::nullopt}, {"-", std::nullopt},
    };
    for (const Row& row : rows) {
        // One test walks every row, so the trace names the text that failed.
        SCOPED_TRACE(row.text);
        EXPECT_EQ(parseInteger<int>(row.text, 1, 100, Sign::None), row.expected);
    }
}

TEST(ParseInteger, MinusOnlyWhereAllowed)
{
    EXPECT_EQ(parseInteger<int>("-5", -10, 10, Sign::Minus), -5);
    // Minus zero is read as 0 where a minus is allowed; under Sign::None the table above rejects
    // it.
    EXPECT_EQ(parseInteger<int>("-0", -10, 10, Sign::Minus), 0);
    EXPECT_EQ(parseInteger<int>("-11", -10, 10, Sign::Minus), std::nullopt);
    // Sign::Minus allows a minus only, so a plus is still an error, and so is a doubled minus.
    EXPECT_EQ(parseInteger<int>("+5", -10, 10, Sign::Minus), std::nullopt);
    EXPECT_EQ(parseInteger<int>("--5", -10, 10, Sign::Minus), std::nullopt);
    EXPECT_EQ(parseInteger<int>("-5", -10, 10, Sign::None), std::nullopt);
}

// A number the target type cannot hold is an error, never its remainder.
TEST(ParseInteger, NoWrapIntoTheTargetType)
{
    constexpr auto u32max = std::numeric_limits<std::uint32_t>::max();
    EXPECT_EQ(parseInteger<std::uint32_t>("4294967295", 0, u32max, Sign::None), u32max);
    // The range's top is already the type's maximum, so only overflow detection can turn this text
    // away.
    EXPECT_EQ(parseInteger<std::uint32_t>("4294967296", 0, u32max, Sign::None), std::nullopt);
    // A range starting at 0 excludes -1, and it must not wrap around to the maximum.
    EXPECT_EQ(parseInteger<std::uint32_t>("-1", 0, u32max, Sign::Minus), std::nullopt);
    EXPECT_EQ(parseInteger<std::uint8_t>("256", 0, 255, Sign::None), std::nullopt);
    constexpr auto llmax = std::numeric_limits<long long>::max();
    constexpr auto llmin = std::numeric_limits<long long>::min();
    EXPECT_EQ(parseInteger<long long>("9223372036854775807", llmin, llmax, Sign::Minus), llmax);
    EXPECT_EQ(parseInteger<long long>("9223372036854775808", llmin, llmax, Sign::Minus), std::nullopt);
    // The most negative long long is accepted even though its digits exceed llmax by one; one
    // further below is rejected.
    EXPECT_EQ(parseInteger<long long>("-9223372036854775808", llmin, llmax, Sign::Minus), llmin);
    EXPECT_EQ(parseInteger<long long>("-9223372036854775809", llmin, llmax, Sign::Minus), std::nullopt);
}

TEST(ParseInteger, OtherBases)
{
    // The fifth argument is the base, and its letter digits are taken in either case ('ff', '0A').
    EXPECT_EQ(parseInteger<unsigned>("ff", 0, 255, Sign::None, 16), 255u);
    EXPECT_EQ(parseInteger<unsigned>("0A", 0, 255, Sign::None, 16), 10u);
    // 0x1ff is 511, above the range's top of 255.
    EXPECT_EQ(parseInteger<unsigned>("1ff", 0, 255, Sign::None, 16), std::nullopt);
    EXPECT_EQ(parseInteger<unsigned>("g0", 0, 255, Sign::None, 16), std::nullopt);
    // In base 16 a "0x" prefix is not read as part of the number.
    EXPECT_EQ(parseInteger<unsigned>("0x1f", 0, 255, Sign::None, 16), std::nullopt);
}
