// Date and time cells of a table as OLE day counts, under the locale that
// wrote them and under another one.
#include "files/row_time.h"

#include "files/ole_time.h"
#include "files/pellorvane_settings.h"

#include <QDateTime>
#include <QLocale>

#include <gtest/gtest.h>

#include <optional>

using files::RowTimeParser;

namespace {

// Builds a new parser for each call, so no date from an earlier row carries over. A rejected row
// gives nullopt, and an accepted one is turned from an OLE day count back into a QDateTime for
// comparison.
std::optional<QDateTime> read(const QLocale& locale, const QString& ownFormat, const char* date, const char* time)
{
    RowTimeParser parse(locale, ownFormat);
    const std::optional<double> ole = parse(QString::fromUtf8(date), QString::fromUtf8(time));
    if (!ole)
        return std::nullopt;
    return files::oleToDateTime(*ole);
}

// Day 13 cannot be a month, so day-first and month-first readings of this date cannot be confused.
const QDateTime kDec13(QDate(2026, 12, 13), QTime(5, 55, 11));

} // namespace

// What each program writes under a locale reads back under any other where
// the text can mean one day only.
TEST(RowTime, DatesOfTheProgramsUnderEveryLocale)
{
    const QLocale c = QLocale::c();
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    const QLocale uk(QLocale::English, QLocale::UnitedKingdom);
    const QLocale german(QLocale::German, QLocale::Germany);
    const QLocale japan(QLocale::Japanese, QLocale::Japan);
    const QDate day = kDec13.date();

    // Five writer locales with two formats each, read by five reader locales with two own formats
    // each, give one hundred parses; every one must yield kDec13.
    for (const QLocale* writer : {&c, &us, &uk, &german, &japan}) {
        // DK590 writes the short format; Pellorvane its DATE column format.
        for (const QString& format : {writer->dateFormat(QLocale::ShortFormat), files::DateFormatText(*writer)}) {
            const QString text = writer->toString(day, format);
            for (const QLocale* reader : {&c, &us, &uk, &german, &japan}) {
                // An empty own format leaves the parser only its locale to go on; the other choice
                // is the reader's DATE column format.
                for (const QString& own : {QString(), files::DateFormatText(*reader)}) {
                    SCOPED_TRACE((text + " written under " + writer->name() + " read under " + reader->name()
                                  + " own format '" + own + "'")
                                     .toStdString());
                    RowTimeParser parse(*reader, own);
                    const std::optional<double> ole = parse(text, u"05:55:11");
                    ASSERT_TRUE(ole.has_value());
                    EXPECT_EQ(files::oleToDateTime(*ole), kDec13);
                }
            }
        }
    }
}

TEST(RowTime, TheReadersLocaleComesFirstAndAmbiguousDatesAreNotGuessed)
{
    const QLocale c = QLocale::c();
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    const QLocale uk(QLocale::English, QLocale::UnitedKingdom);
    const QLocale german(QLocale::German, QLocale::Germany);
    // A two-digit year is placed by the pivot 50: 49 gives 2049 and 50 gives 1950. A field above
    // 12 fixes the order, as 13 in 12/13/26 can only be the day. 12/03/09 is rejected because any
    // of its three fields could be the year.
    struct Case {
        const char* name;
        const QLocale& locale;
        const char* date;
        std::optional<QDate> expected;
    } cases[] = {
        {"own locale: month first", us, "3/5/26", QDate(2026, 3, 5)},
        {"own locale: day first", uk, "03/05/2026", QDate(2026, 5, 3)},
        {"the issue's German date", c, "13.12.26", QDate(2026, 12, 13)},
        {"German date, one-digit fields", us, "5.3.2026", QDate(2026, 3, 5)},
        {"ISO date", german, "2026-12-13", QDate(2026, 12, 13)},
        {"C locale's month name", german, "13 Dec 2026", QDate(2026, 12, 13)},
        {"month beyond 12 decides the order", german, "12/13/26", QDate(2026, 12, 13)},
        {"a two-digit year below 50 is 20xx", c, "13.12.49", QDate(2049, 12, 13)},
        {"a two-digit year from 50 is 19xx", c, "13.12.50", QDate(1950, 12, 13)},
        // Day or month first, or a two-digit year first: more than one day.
        {"3 May or 5 March", german, "3/5/26", std::nullopt},
        {"2012, 2026 or 2009", c, "12/03/09", std::nullopt},
        {"13 Dec 2026 or 26 Dec 2013", c, "13/12/26", std::nullopt},
        // No date at all.
        {"no such day", c, "31.02.2026", std::nullopt},
        {"trailing text", c, "13.12.2026x", std::nullopt},
        {"three digits in a field", c, "131.12.2026", std::nullopt},
        {"empty", c, "", std::nullopt},
        {"a value cell", c, "24.2", std::nullopt},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const std::optional<QDateTime> at = read(k.locale, QString(), k.date, "05:55:11");
        if (!k.expected) {
            // The streamed date is evaluated only when the check fails, and it shows which day was
            // wrongly accepted.
            EXPECT_FALSE(at.has_value()) << at->toString(Qt::ISODate).toStdString();
            continue;
        }
        ASSERT_TRUE(at.has_value());
        EXPECT_EQ(at->date(), *k.expected);
        EXPECT_EQ(at->time(), QTime(5, 55, 11));
    }
}

TEST(RowTime, TimesWithAnySeparatorAndBadTimes)
{
    const QLocale german(QLocale::German, QLocale::Germany);
    // Any separator between the time fields is accepted, and surrounding spaces are ignored; an
    // hour of 25 or an empty time rejects the row.
    EXPECT_EQ(read(german, {}, "13.12.26", "05.55.11"), kDec13);
    EXPECT_EQ(read(german, {}, "13.12.26", " 05:55:11 "), kDec13);
    EXPECT_EQ(read(german, {}, "13.12.26", "25:00:00"), std::nullopt);
    EXPECT_EQ(read(german, {}, "13.12.26", ""), std::nullopt);
}

// The parser keeps the last date it read: a row with another date after it is
// read afresh, a bad one too.
TEST(RowTime, EachRowsDateIsItsOwn)
{
    // Unlike the read helper, one parser serves all three rows here.
    RowTimeParser parse(QLocale::c());
    const auto first = parse(u"13.12.26", u"23:59:59");
    const auto bad = parse(u"12/03/09", u"00:00:00");
    const auto next = parse(u"14.12.26", u"00:00:00");
    ASSERT_TRUE(first && next);
    EXPECT_FALSE(bad);
    // From 23:59:59 on the 13th to midnight on the 14th is one second, 1/86400 of a day, so the
    // rejected row in between left no stale date behind.
    EXPECT_NEAR(*next - *first, 1.0 / 86'400.0, 1e-9);
}
