// The alarm events file and the --log-status lines.
#include "monitoring/alarm_event_log.h"
#include "tests/monitoring/test_print.h"

#include "tests/support/comma_locale.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace monitoring;

namespace {

// A fixed moment with milliseconds and a +01:00 offset, so every expected line starts with the
// same timestamp and shows how both are written.
const QDateTime kTime(QDate(2026, 12, 13), QTime(7, 55, 1, 123), Qt::OffsetFromUTC, 3600);

// Builds an event at kTime. The defaults (Celsius, no limit, two decimals, T1) fit most cases, so
// each case passes only what it changes.
AlarmEvent event(AlarmKind kind, AlarmEventType type, std::optional<double> value, const QString& text,
                 std::optional<Unit> unit = Unit::Celsius, std::optional<double> limit = {}, int decimals = 2,
                 Channel channel = Channel::T1)
{
    AlarmEvent e;
    e.time = kTime;
    e.channel = channel;
    e.kind = kind;
    e.event = type;
    e.value = value;
    e.valueText = text;
    e.unit = unit;
    e.limit = limit;
    e.decimals = decimals;
    return e;
}

AlarmEvent linkEvent(AlarmEventType type)
{
    // No value, an empty text and no unit, which is why link lines end in three empty fields.
    return event(AlarmKind::Link, type, {}, QString(), std::nullopt);
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened reads as empty bytes, so the comparison fails instead of the
    // test crashing.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // Opening a QFile with WriteOnly truncates it, so each call replaces the whole file. The
    // ASSERT only leaves this helper, not the calling test.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

TEST(AlarmEventLog, Lines)
{
    struct Case {
        const char* name;
        AlarmEvent event;
        const char* line;
    };
    // The value column comes from the number, with the event's decimals and a point, not from
    // valueText: the first case has text "30,60" and expects 30.60. The limit is rounded and loses
    // trailing zeros, so 30.0 gives 30 and -5.0 gives -5. 37*9/5+32 plus 1e-9 gives 98.6 at one
    // decimal, and (100-32)*5/9 = 37.777... gives 37.78 at two. With no value, the text is written
    // instead, as -OL shows.
    const Case cases[] = {
        {"high raised", event(AlarmKind::High, AlarmEventType::Raised, 30.6, "30,60", Unit::Celsius, 30.0),
         "2026-12-13T07:55:01.123+01:00,T1,high,raised,30.60,C,30"},
        {"Pellorvane's one decimal, T2, a converted limit",
         event(AlarmKind::Low, AlarmEventType::Cleared, 100.4, "100.4", Unit::Fahrenheit, 37.0 * 9 / 5 + 32.0 + 1e-9,
               1, Channel::T2),
         "2026-12-13T07:55:01.123+01:00,T2,low,cleared,100.4,F,98.6"},
        {"a limit of 100 F in an event in C",
         event(AlarmKind::High, AlarmEventType::Acknowledged, 40.0, "40.00", Unit::Celsius, (100.0 - 32) * 5 / 9),
         "2026-12-13T07:55:01.123+01:00,T1,high,acknowledged,40.00,C,37.78"},
        {"sensor fault: the meter's text",
         event(AlarmKind::Sensor, AlarmEventType::Raised, {}, "-OL"),
         "2026-12-13T07:55:01.123+01:00,T1,sensor,raised,-OL,C,"},
        {"link: nothing but time, channel, kind and event", linkEvent(AlarmEventType::Raised),
         "2026-12-13T07:55:01.123+01:00,T1,link,raised,,,"},
        {"negative values", event(AlarmKind::Low, AlarmEventType::Raised, -5.5, "-5.50", Unit::Celsius, -5.0),
         "2026-12-13T07:55:01.123+01:00,T1,low,raised,-5.50,C,-5"},
    };
    for (const Case& c : cases) {
        // Names the case in any failure message.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(alarmEventLine(c.event), QString::fromLatin1(c.line));
    }
    // The header has the same seven columns, in the same order, as each line.
    EXPECT_EQ(alarmEventsHeader(), QStringLiteral("time,channel,kind,event,value,unit,limit"));
}

// The program runs with the user's locale for both Qt and the C library.
TEST(AlarmEventLog, PointDecimalsUnderACommaLocale)
{
    // Switches the C library's numeric formatting to a comma locale for this scope. If no such
    // locale is installed, the test stops with a note instead of passing without proving anything.
    const test_support::CommaNumericLocale comma;
    ASSERT_TRUE(comma.active()) << test_support::commaLocaleMissing();
    // A default-constructed QLocale copies the current default, so it can be put back after the
    // append.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    AlarmEventLog log(dir.path());
    // An empty string means the append succeeded. 1234.5 with two decimals must come out as
    // 1234.50, and the limit as 1000.25, with points and no group separators under both locales.
    EXPECT_EQ(log.append(event(AlarmKind::High, AlarmEventType::Raised, 1234.5, "1234,50", Unit::Celsius, 1000.25)),
              QString());
    // Restored before the checks, so a failing expectation cannot leave the German default for
    // later tests.
    QLocale::setDefault(previous);
    EXPECT_EQ(readAll(log.path()),
              QByteArray("time,channel,kind,event,value,unit,limit\n"
                         "2026-12-13T07:55:01.123+01:00,T1,high,raised,1234.50,C,1000.25\n"));
}

TEST(AlarmEventLog, AppendsAfterAHeaderWrittenOnce)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    AlarmEventLog log(dir.path());
    // The file has a fixed name inside the given folder.
    EXPECT_EQ(log.path(), QDir(dir.path()).filePath(QStringLiteral("alarm-events.csv")));
    EXPECT_EQ(log.append(linkEvent(AlarmEventType::Raised)), QString());
    // A second log object (a restarted program) goes on in the same file.
    EXPECT_EQ(AlarmEventLog(dir.path()).append({linkEvent(AlarmEventType::Acknowledged),
                                                 linkEvent(AlarmEventType::Cleared)}),
              QString());
    // The header appears once although two log objects wrote to the file, so append decides on the
    // header from the file itself, not from object state.
    EXPECT_EQ(readAll(log.path()), QByteArray("time,channel,kind,event,value,unit,limit\n"
                                              "2026-12-13T07:55:01.123+01:00,T1,link,raised,,,\n"
                                              "2026-12-13T07:55:01.123+01:00,T1,link,acknowledged,,,\n"
                                              "2026-12-13T07:55:01.123+01:00,T1,link,cleared,,,\n"));
}

TEST(AlarmEventLog, EmptyOrCutFilesAndFailures)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    AlarmEventLog log(dir.path());
    // The row that each linkEvent(Raised) append is expected to add.
    const QByteArray line = "2026-12-13T07:55:01.123+01:00,T1,link,raised,,,\n";

    // An empty file gets its header.
    writeAll(log.path(), {});
    // The file exists but has no bytes, so the header choice depends on content, not on whether
    // the file exists.
    EXPECT_EQ(log.append(linkEvent(AlarmEventType::Raised)), QString());
    EXPECT_EQ(readAll(log.path()), "time,channel,kind,event,value,unit,limit\n" + line);

    // A line cut short by a crash stays alone on its line.
    writeAll(log.path(), "time,channel,kind,event,value,unit,limit\n2026-12-13T07:5");
    // The file does not end in a newline, so append first ends the broken line. Otherwise the new
    // row would be glued onto the cut text.
    EXPECT_EQ(log.append(linkEvent(AlarmEventType::Raised)), QString());
    EXPECT_EQ(readAll(log.path()), "time,channel,kind,event,value,unit,limit\n2026-12-13T07:5\n" + line);

    // A data folder that is a file: an error that names the file, no crash.
    const QString notAFolder = QDir(dir.path()).filePath(QStringLiteral("plain"));
    writeAll(notAFolder, "x");
    // The folder path is a regular file, so the events file cannot be created under it. Append
    // reports this through its returned string.
    const QString error = AlarmEventLog(notAFolder).append(linkEvent(AlarmEventType::Raised));
    // The actual text is streamed into the failure message.
    EXPECT_TRUE(error.contains(QStringLiteral("alarm-events.csv"))) << error.toStdString();
}

TEST(AlarmEventLog, StatusLines)
{
    struct Case {
        Program program;
        AlarmEvent event;
        const char* line;
    };
    // Each line starts with the program's lower-case name and a colon. A link event shows "- -"
    // for its missing value and unit. An acknowledged event ends after the kind, with no value or
    // unit.
    const Case cases[] = {
        // The value as the table writes it, with the user's decimal separator.
        {Program::Dk590, event(AlarmKind::High, AlarmEventType::Raised, 30.6, "30,60", Unit::Celsius, 30.0),
         "dk590: alarm raised T1 high 30,60 C"},
        {Program::Dk590, event(AlarmKind::Sensor, AlarmEventType::Cleared, 23.45, "23.45"),
         "dk590: alarm cleared T1 sensor 23.45 C"},
        {Program::Pellorvane,
         event(AlarmKind::Sensor, AlarmEventType::Raised, {}, "OL", Unit::Fahrenheit, {}, 1, Channel::T2),
         "pellorvane: alarm raised T2 sensor OL F"},
        {Program::Pellorvane, linkEvent(AlarmEventType::Raised), "pellorvane: alarm raised T1 link - -"},
        {Program::Pellorvane, linkEvent(AlarmEventType::Cleared), "pellorvane: alarm cleared T1 link - -"},
        {Program::Dk590, event(AlarmKind::Low, AlarmEventType::Acknowledged, 4.0, "4.00", Unit::Celsius, 5.0),
         "dk590: alarm acknowledged T1 low"},
        {Program::Dk590, linkEvent(AlarmEventType::Acknowledged), "dk590: alarm acknowledged T1 link"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(alarmStatusLine(c.program, c.event), QString::fromLatin1(c.line));
    EXPECT_EQ(scheduleStartedLine(Program::Dk590), QStringLiteral("dk590: schedule started"));
    // The row count and the path follow the words unquoted, even though the path holds a space.
    EXPECT_EQ(scheduleStoppedLine(Program::Pellorvane, 120, QStringLiteral("/data/run 1.csv")),
              QStringLiteral("pellorvane: schedule stopped 120 rows saved /data/run 1.csv"));
}
