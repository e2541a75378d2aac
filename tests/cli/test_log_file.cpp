// meterctl log's pieces without a meter: the CSV line of a reading and the
// rotating file, with the rows' times given by the test.
#include "cli/log_file.h"
#include "cli/log_reading.h"
#include "meter_logger/reading.h"
#include "meter_thermocouple/meter_link.h"
#include "tests/support/hex.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

// A fixed offset of 3600 seconds, so the times written into rows show +01:00 whatever the host's
// own time zone is.
const QTimeZone kPlusOne(3600);
const QDateTime kMorning(QDate(2026, 12, 13), QTime(7, 55, 1, 123), kPlusOne);

// A file that cannot be opened reads as "<missing>", which differs from any expected content, even
// an empty one.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

QByteArray row(int n)
{
    // Every row has the same fixed time and name, and n is written as n.00. For a single-digit n
    // the rows are all the same length, which the size-rotation test needs to fit exactly two rows
    // in a file.
    return QByteArray("2026-12-13T10:00:00.000+01:00,590-ttyUSB0,590,") + QByteArray::number(n) + ".00,,C,\n";
}

// --- the CSV line -----------------------------------------------------------

TEST(LogLine, RtdShowsTheValueOrWhyThereIsNone)
{
    // Each case sets the shown flags and the status text; expected is the tail after the model
    // column: first value, second value, unit, status. The status text's leading space does not
    // reach the line.
    const struct {
        const char* name;
        bool overRange, negative, open;
        const char* statusText;
        const char* expected;
    } rows[] = {
        {"number with marks", false, true, false, " MAX HOLD REL LBT", ",-23.45,,C,MAX HOLD REL LBT\n"},
        {"over range", true, false, false, "", ",,,C,OL\n"},
        {"negative over range", true, true, false, " HOLD", ",,,C,-OL HOLD\n"},
        {"open sensor", false, false, true, "", ",,,C,OPEN\n"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        logger::MeterReading reading;
        reading.Celsius = true;
        reading.ShownOverRange = r.overRange;
        reading.ShownNegative = r.negative;
        reading.ShownOpen = r.open;
        // Magnitude and value are the same in every case, so only the flags decide whether a
        // number or OL, -OL or OPEN is written.
        reading.ShownMagnitude = 2345;
        reading.Value = -23.45;
        reading.StatusText = r.statusText;
        const QByteArray line = cli::logCsvLine(cli::rtdLogReading(kMorning, 590, reading), "590-ttyUSB0");
        EXPECT_EQ(line.toStdString(),
                  std::string("2026-12-13T07:55:01.123+01:00,590-ttyUSB0,590") + r.expected);
    }
}

TEST(LogLine, ThermocoupleChannelsFollowTheModel)
{
    const struct {
        int model;
        const char* frame;
        const char* expected;
    } rows[] = {
        // 521: T1 12.3, T2 45.6.
        {521, "02 80 80 01 23 04 56 03", "521,12.3,45.6,C,\n"},
        // Both channels over range, HOLD, REL and a low battery.
        {521, "02 f0 89 01 23 04 56 03", "521,,,C,OL T2-OL HOLD REL LBT\n"},
        // One channel: the sub display is a timer, never T2.
        {520, "02 91 10 12 34 05 30 03", "520,123.4,,C,MAX REL\n"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.frame);
        thermo::MeterLink link;
        ASSERT_TRUE(link.ApplyModel(thermo::ModelIdText(r.model)));
        const QByteArray frame = test_support::hexBytes<QByteArray>(r.frame);
        link.OnBytesReceived({reinterpret_cast<const std::uint8_t*>(frame.constData()),
                              static_cast<std::size_t>(frame.size())});
        const QByteArray line =
            cli::logCsvLine(cli::tcLogReading(kMorning, link.reading(), link.model()), "kitchen, left");
        EXPECT_EQ(line.toStdString(),
                  std::string("2026-12-13T07:55:01.123+01:00,\"kitchen, left\",") + r.expected);
    }
}

// --- the file ---------------------------------------------------------------

TEST(LogFile, RotationTexts)
{
    const struct {
        const char* text;
        // The rows show k, M and G as powers of 1024, a bare number as bytes, and rejection for
        // zero, negatives, fractions, unknown suffixes, empty text and "Daily" in another case.
        std::optional<qint64> bytes;   // nullopt: rejected; 0: daily
    } rows[] = {
        {"daily", 0}, {"10M", 10 * 1024 * 1024}, {"1k", 1024}, {"2G", 2LL * 1024 * 1024 * 1024}, {"500", 500},
        {"0", std::nullopt}, {"10X", std::nullopt}, {"", std::nullopt}, {"-1", std::nullopt},
        {"1.5M", std::nullopt}, {"Daily", std::nullopt},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.text);
        const auto parsed = cli::parseRotation(r.text);
        ASSERT_EQ(parsed.has_value(), r.bytes.has_value());
        if (!parsed)
            continue;
        // A byte count of 0 in the table stands for daily; every other accepted text must give a
        // size rotation with exactly that many bytes.
        EXPECT_EQ(parsed->kind, *r.bytes == 0 ? cli::Rotation::Kind::Daily : cli::Rotation::Kind::Size);
        EXPECT_EQ(parsed->maxBytes, *r.bytes);
    }
}

TEST(LogFile, DailyFileChangesAtLocalMidnightWithoutLosingARow)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("log.csv");
    const QByteArray header = cli::logCsvHeader();
    // Built without a zone, so it is in local time and the file must change at local midnight.
    const QDateTime beforeMidnight(QDate(2026, 12, 13), QTime(23, 59, 59, 900));
    {
        // Daily files take the day into their names, so the plain path given here is never created
        // itself.
        cli::LogFile file(path, cli::Rotation{cli::Rotation::Kind::Daily, 0}, header);
        QString error;
        ASSERT_TRUE(file.append(beforeMidnight.addSecs(-1), row(1), &error)) << error.toStdString();
        ASSERT_TRUE(file.append(beforeMidnight, row(2), &error));
        // 100 ms past the last row's time lands exactly on midnight, which already counts as the
        // new day.
        ASSERT_TRUE(file.append(beforeMidnight.addMSecs(100), row(3), &error));   // 00:00:00.000
        EXPECT_EQ(file.currentPath(), dir.filePath("log-2026-12-14.csv"));
        // 1100 ms later is one second past midnight and stays in the new day's file.
        ASSERT_TRUE(file.append(beforeMidnight.addMSecs(1100), row(4), &error));
    }
    EXPECT_EQ(readAll(dir.filePath("log-2026-12-13.csv")), header + row(1) + row(2));
    EXPECT_EQ(readAll(dir.filePath("log-2026-12-14.csv")), header + row(3) + row(4));
    EXPECT_FALSE(QFile::exists(path));

    // A restart on the same day appends to that day's file, header once.
    cli::LogFile again(path, cli::Rotation{cli::Rotation::Kind::Daily, 0}, header);
    QString error;
    // 60 s later falls on the new day again, so the reopened log must append to that file without
    // writing a second header.
    ASSERT_TRUE(again.append(beforeMidnight.addSecs(60), row(5), &error));
    // Closing flushes what was written before the file is read back.
    again.close();
    EXPECT_EQ(readAll(dir.filePath("log-2026-12-14.csv")), header + row(3) + row(4) + row(5));
}

TEST(LogFile, SizeRotationKeepsEveryRowOnceAndEachFileUnderTheLimit)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("log.csv");
    const QByteArray header = cli::logCsvHeader();
    // A file holding the header and two rows is exactly at the limit, and EXPECT_LE allows that.
    // So rows 1–2 go to log.csv, 3–4 to log.1.csv and 5 to log.2.csv. After the restart, row 6
    // fills log.2.csv and row 7 opens log.3.csv.
    const qint64 limit = header.size() + 2 * row(1).size();   // two rows a file
    QByteArray all;
    {
        cli::LogFile file(path, cli::Rotation{cli::Rotation::Kind::Size, limit}, header);
        QString error;
        for (int n = 1; n <= 5; ++n) {
            ASSERT_TRUE(file.append(kMorning, row(n), &error)) << error.toStdString();
            all += row(n);
        }
    }
    // A restart goes on in the last file.
    {
        cli::LogFile file(path, cli::Rotation{cli::Rotation::Kind::Size, limit}, header);
        QString error;
        ASSERT_TRUE(file.append(kMorning, row(6), &error));
        ASSERT_TRUE(file.append(kMorning, row(7), &error));
        EXPECT_EQ(file.currentPath(), dir.filePath("log.3.csv"));
        all += row(6) + row(7);
    }
    const QStringList names{"log.csv", "log.1.csv", "log.2.csv", "log.3.csv"};
    QByteArray joined;
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        const QByteArray bytes = readAll(dir.filePath(name));
        EXPECT_TRUE(bytes.startsWith(header));
        EXPECT_LE(bytes.size(), limit);
        // Each file's header is stripped and the rest joined oldest first, which must give every
        // row once and in order.
        joined += bytes.mid(header.size());
    }
    EXPECT_EQ(joined, all);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), names.size());
}

TEST(LogFile, AppendsOnlyToItsOwnLogAndMendsATornLastRow)
{
    QTemporaryDir dir;
    const QByteArray header = cli::logCsvHeader();
    QString error;

    const QString foreign = dir.filePath("notes.csv");
    {
        QFile f(foreign);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("a,b\n1,2\n");
    }
    cli::LogFile other(foreign, {}, header);
    // The file does not begin with the log header, so the append is refused and the file left
    // untouched.
    EXPECT_FALSE(other.append(kMorning, row(1), &error));
    EXPECT_TRUE(error.contains("not a log of meterctl")) << error.toStdString();
    EXPECT_EQ(readAll(foreign), "a,b\n1,2\n");

    // A crash in the middle of a row: the next row starts on a line of its own.
    const QString torn = dir.filePath("log.csv");
    {
        QFile f(torn);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(header + row(1) + "2026-12-13T10:00");
    }
    cli::LogFile file(torn, {}, header);
    ASSERT_TRUE(file.append(kMorning, row(2), &error)) << error.toStdString();
    file.close();
    // The torn fragment is kept and ended with a newline, so row 2 begins a line of its own.
    EXPECT_EQ(readAll(torn), header + row(1) + "2026-12-13T10:00\n" + row(2));
}

TEST(LogFile, UnwritableFolderIsAClearError)
{
    cli::LogFile file("/nonexistent-folder/log.csv", {}, cli::logCsvHeader());
    QString error;
    // The constructor reports nothing; the failure to open the file shows up on the first append,
    // with the path in the error.
    EXPECT_FALSE(file.append(kMorning, row(1), &error));
    EXPECT_TRUE(error.contains("/nonexistent-folder/log.csv")) << error.toStdString();
}

} // namespace
