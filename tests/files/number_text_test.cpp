// Numbers in list and table cells, and typed into boxes.
#include "files/number_text.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <optional>

using files::parseNumber;

TEST(NumberText, CellsAsTheLocaleWritesThem)
{
    const QLocale c = QLocale::c();
    const QLocale german(QLocale::German, QLocale::Germany);
    struct Case {
        const char* text;
        const QLocale& locale;
        std::optional<double> expected;
    };
    const Case cases[] = {
        {"23.45", c, 23.45},
        {"  -4.5 ", c, -4.5},
        {"23,45", german, 23.45},
        {"23.45", german, std::nullopt},
        // No reading has thousands separators.
        {"1,234", c, std::nullopt},
        {"1.234,5", german, std::nullopt},
        // The meter's words and empty cells.
        {"OL", c, std::nullopt},
        {"-OL", c, std::nullopt},
        {"OPEN", c, std::nullopt},
        {"", c, std::nullopt},
        {"inf", c, std::nullopt},
        {"nan", c, std::nullopt},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.text);
        EXPECT_EQ(parseNumber(QString::fromLatin1(k.text), k.locale), k.expected);
    }
}

// A locale prepared once by a loop is taken as it is.
TEST(NumberText, PreparedLocaleGivesTheSameAnswers)
{
    QLocale strict = QLocale::c();
    strict.setNumberOptions(QLocale::RejectGroupSeparator);
    EXPECT_EQ(parseNumber(u"1,234", strict), std::nullopt);
    EXPECT_EQ(parseNumber(u"12.5", strict), 12.5);
}

// The user's locale first, then a '.' whatever that locale is.
TEST(NumberText, TypedNumbersTakeAPoint)
{
    EXPECT_EQ(files::parseTypedNumber(u" 12.5 "), 12.5);
    EXPECT_EQ(files::parseTypedNumber(u"1e3"), 1000.0);
    EXPECT_EQ(files::parseTypedNumber(u"abc"), std::nullopt);
    EXPECT_EQ(files::parseTypedNumber(u"1e999"), std::nullopt);
}
