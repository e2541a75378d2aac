/*
 * Table-driven tests of applyRangeRule, which turns the "&All" or "&Select" choice and the two
 * range boxes into a row range for a table of n rows. Each Case gives the inputs, the use and
 * either the expected bounds or a failure, which must report "invalid integer". A last test checks
 * the empty-range and count helpers.
 */
#include "ui_common/range_rule.h"

#include <gtest/gtest.h>

namespace {

using ui::RangeUse;

struct Case {
    const char* name;
    bool selectAll;
    const char* from;
    const char* to;
    // Rows in the table; "&All" gives 1 to n.
    int n;
    RangeUse use;
    bool ok;
    int expectFrom;
    int expectTo;
};

class RangeRuleTest : public testing::TestWithParam<Case> {};

TEST_P(RangeRuleTest, Applies)
{
    const Case& c = GetParam();
    const ui::RowRange r =
        ui::applyRangeRule({c.selectAll, QString::fromUtf8(c.from), QString::fromUtf8(c.to)}, c.n, c.use);
    // Asserted, so bounds are never compared for a read that failed.
    ASSERT_EQ(r.ok, c.ok);
    if (!c.ok) {
        EXPECT_EQ(r.error, QStringLiteral("invalid integer"));
        return;
    }
    EXPECT_EQ(r.from, c.expectFrom);
    EXPECT_EQ(r.to, c.expectTo);
}

// An empty result shows as to below from, as with 1..0 or 1..-3. Worked example for
// SaveNegativeFrom: saving turns -5 and 3 into 5 and 3, which are then swapped to 3..5.
const Case kCases[] = {
    // "&All" ignores the boxes, even unreadable ones.
    {"AllIsOneToN", true, "abc", "", 120, RangeUse::Print, true, 1, 120},
    {"AllOfEmptyTable", true, "1", "0", 0, RangeUse::Save, true, 1, 0},
    // "&Select"
    {"PlainRange", false, "3", "7", 100, RangeUse::Print, true, 3, 7},
    {"SwappedWhenFromAboveTo", false, "7", "3", 100, RangeUse::Print, true, 3, 7},
    {"ToCutToN", false, "5", "10000", 100, RangeUse::Print, true, 5, 100},
    {"ZeroFromBecomesOne", false, "0", "4", 10, RangeUse::Save, true, 1, 4},
    {"ZeroZeroIsEmpty", false, "0", "0", 10, RangeUse::Save, true, 1, 0},
    {"BlanksAroundNumbers", false, " 2 ", "+5", 10, RangeUse::Save, true, 2, 5},
    // Saving takes absolute values, printing does not.
    {"SaveNegativeFrom", false, "-5", "3", 10, RangeUse::Save, true, 3, 5},
    {"SaveNegativeBoth", false, "-3", "-2", 10, RangeUse::Save, true, 2, 3},
    {"SaveIntMin", false, "-2147483648", "1", 10, RangeUse::Save, true, 1, 10},
    {"PrintNegativeFromClampedToOne", false, "-5", "3", 10, RangeUse::Print, true, 1, 3},
    {"PrintNegativeBothIsEmpty", false, "-5", "-3", 10, RangeUse::Print, true, 1, -3},
    // Not whole numbers.
    {"LettersInFrom", false, "abc", "3", 10, RangeUse::Print, false, 0, 0},
    {"EmptyTo", false, "1", "", 10, RangeUse::Save, false, 0, 0},
    {"Decimal", false, "1.5", "3", 10, RangeUse::Save, false, 0, 0},
    {"SignOnly", false, "-", "3", 10, RangeUse::Save, false, 0, 0},
    {"Overflow", false, "1", "99999999999", 10, RangeUse::Save, false, 0, 0},
    {"InnerBlank", false, "1 2", "3", 10, RangeUse::Save, false, 0, 0},
};

// Each case's name becomes its test name, so names must be unique and valid identifiers.
INSTANTIATE_TEST_SUITE_P(Cases, RangeRuleTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(RangeRule, EmptyRangeCountsNothing)
{
    const ui::RowRange r = ui::applyRangeRule({false, "0", "0"}, 10, RangeUse::Print);
    EXPECT_TRUE(r.isEmpty());
    EXPECT_EQ(r.count(), 0);
    // Bounds are inclusive: 3..7 counts 5 rows.
    EXPECT_EQ(ui::applyRangeRule({false, "3", "7"}, 10, RangeUse::Print).count(), 5);
}

} // namespace
