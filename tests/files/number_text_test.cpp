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

// Value cells of our own tables read under a locale other than the writer's:
// the other decimal separator counts where it cannot group thousands.
TEST(NumberText, CellsOfAnotherLocaleWhereUnambiguous)
{
    const QLocale c = QLocale::c();
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    const QLocale german(QLocale::German, QLocale::Germany);
    struct Case {
        const char* text;
        const QLocale& locale;
        std::optional<double> expected;
    };
    const Case cases[] = {
        // The locale's own form first, as parseNumber reads it.
        {"23.45", c, 23.45},
        {"23,45", german, 23.45},
        {"1.234", c, 1.234},
        {"1,234", german, 1.234},
        // The forms our writers use under the other locale: one or two decimals.
        {"24,2", c, 24.2},
        {" -3,50 ", us, -3.5},
        {"1370,0", us, 1370.0},
        {"24.2", german, 24.2},
        {"-0.05", german, -0.05},
        // Three digits after the separator could be thousands: no number.
        {"1,234", c, std::nullopt},
        {"1.234", german, std::nullopt},
        // Not a number of ours.
        {"1.234,5", c, std::nullopt},
        {"1,2,3", c, std::nullopt},
        {",5", c, std::nullopt},
        {"5,", c, std::nullopt},
        {"--5,5", c, std::nullopt},
        {"5,5-", c, std::nullopt},
        {"OL", german, std::nullopt},
        {"", c, std::nullopt},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.text) + " in " + k.locale.name().toStdString());
        EXPECT_EQ(files::parseCellNumber(QString::fromLatin1(k.text), k.locale), k.expected);
    }
}
