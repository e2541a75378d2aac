// The schedule's edges with a clock passed in, file name patterns, the save
// format by name, and the atomic replace.
#include "monitoring/schedule.h"
#include "tests/monitoring/test_print.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace monitoring;
using Action = Schedule::Action;
using Phase = Schedule::Phase;

namespace {

// The wall-clock time that matches monotonic time 0 in every test.
const QDateTime kWall(QDate(2026, 3, 4), QTime(5, 6, 7));

constexpr qint64 kMinute = 60 * 1000;

// Monotonic and wall time move together.
Instant at(qint64 ms)
{
    // For example, at(60000) is monotonic 60000 and wall 05:07:07, one minute after kWall.
    return {ms, kWall.addMSecs(ms)};
}

// Every schedule gets a save pattern built from the start time. The lambda changes only what a
// test needs; without a start time, arm starts at once.
ScheduleSettings settings(std::function<void(ScheduleSettings&)> set)
{
    ScheduleSettings s;
    s.saveTo = QStringLiteral("/data/run-%H%M%S.txt");
    set(s);
    return s;
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened reads as empty.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST(Schedule, StartsAtOnceOrAtItsTime)
{
    // With no start time, arm returns Start right away and records the arm time 1000 as the start.
    Schedule now(settings([](ScheduleSettings&) {}));
    EXPECT_EQ(now.phase(), Phase::Idle);
    EXPECT_EQ(now.poll(at(0)), Action::None); // not armed
    EXPECT_EQ(now.arm(at(1000)), Action::Start);
    EXPECT_EQ(now.phase(), Phase::Recording);
    EXPECT_EQ(now.startedMs(), 1000);
    EXPECT_EQ(now.poll(at(2000)), Action::None);

    Schedule later(settings([](ScheduleSettings& s) { s.startAt = kWall.addSecs(60); }));
    EXPECT_EQ(later.arm(at(0)), Action::None);
    EXPECT_EQ(later.phase(), Phase::Waiting);
    EXPECT_EQ(later.poll(at(59999)), Action::None);
    // 60000 is exactly kWall plus 60 s, so the start fires at that time and not a millisecond
    // earlier. The file name is taken from the start's wall time, 05:07:07.
    EXPECT_EQ(later.poll(at(60000)), Action::Start);
    EXPECT_EQ(later.fileName(), QStringLiteral("/data/run-050707.txt"));
    EXPECT_EQ(later.poll(at(60001)), Action::None);

    // A start time that has passed starts at once.
    Schedule passed(settings([](ScheduleSettings& s) { s.startAt = kWall.addSecs(-3600); }));
    // The start time lies an hour in the past, so arm starts at once instead of waiting.
    EXPECT_EQ(passed.arm(at(0)), Action::Start);
}

TEST(Schedule, StopsAfterItsDurationOrRows)
{
    Schedule timed(settings([](ScheduleSettings& s) {
        s.startAt = kWall.addSecs(10);
        s.stopAfterSeconds = 90;
    }));
    timed.arm(at(0));
    // The start at 10000 fixes the reference point: stopping after 90 s means 100000, so 99999
    // still returns None.
    EXPECT_EQ(timed.poll(at(10000)), Action::Start);
    // Measured from the start, not from arming.
    EXPECT_EQ(timed.poll(at(99999)), Action::None);
    EXPECT_EQ(timed.poll(at(100000)), Action::Stop);
    EXPECT_EQ(timed.phase(), Phase::Finished);
    // Once the schedule is finished, polling never gives another action.
    EXPECT_EQ(timed.poll(at(200000)), Action::None);

    Schedule rows(settings([](ScheduleSettings& s) {
        s.startAt = kWall.addSecs(10);
        s.stopAfterRows = 3;
    }));
    rows.arm(at(0));
    // Rows are counted only while recording. The third counted row returns Stop, and rows after
    // the stop add nothing.
    EXPECT_EQ(rows.rowRecorded(), Action::None); // before the start: not counted
    rows.poll(at(10000));
    EXPECT_EQ(rows.rowRecorded(), Action::None);
    EXPECT_EQ(rows.rowRecorded(), Action::None);
    EXPECT_EQ(rows.rowRecorded(), Action::Stop);
    EXPECT_EQ(rows.rows(), 3);
    EXPECT_EQ(rows.rowRecorded(), Action::None);

    // Whichever comes first.
    Schedule both(settings([](ScheduleSettings& s) {
        s.stopAfterSeconds = 60;
        s.stopAfterRows = 100;
    }));
    both.arm(at(0));
    both.rowRecorded();
    // The time limit ends the run at 60000 while only 1 of 100 rows has been recorded.
    EXPECT_EQ(both.poll(at(60000)), Action::Stop);
    EXPECT_EQ(both.rows(), 1);
}

TEST(Schedule, AutosavesEveryIntervalFromTheStart)
{
    // The autosave beat counts from the start at 5000, so the first autosave falls at 5000 +
    // 600000 ms.
    Schedule s(settings([](ScheduleSettings& s) {
        s.autosaveMinutes = 10;
        s.stopAfterSeconds = 40 * 60;
    }));
    s.arm(at(5000));
    EXPECT_EQ(s.poll(at(5000 + 10 * kMinute - 1)), Action::None);
    EXPECT_EQ(s.poll(at(5000 + 10 * kMinute)), Action::Autosave);
    EXPECT_EQ(s.poll(at(5000 + 10 * kMinute + 1000)), Action::None);
    // The program was held up past two saves: one save, then on the old beat.
    EXPECT_EQ(s.poll(at(5000 + 35 * kMinute)), Action::Autosave);
    // The late autosave did not reset the beat: the next one is due at 40 minutes, not 45, so 36
    // minutes gives nothing.
    EXPECT_EQ(s.poll(at(5000 + 36 * kMinute)), Action::None);
    // The stop saves anyway: no autosave with it.
    EXPECT_EQ(s.poll(at(5000 + 40 * kMinute)), Action::Stop);
}

TEST(Schedule, TheUserStopsOrCancels)
{
    Schedule recording(settings([](ScheduleSettings& s) { s.stopAfterSeconds = 600; }));
    recording.arm(at(0));
    // A user stop while recording returns Stop and finishes the schedule, so the timed stop at
    // 600000 never comes.
    EXPECT_EQ(recording.stop(), Action::Stop); // saved as at its own stop
    EXPECT_EQ(recording.phase(), Phase::Finished);
    EXPECT_EQ(recording.poll(at(600000)), Action::None);

    Schedule waiting(settings([](ScheduleSettings& s) { s.startAt = kWall.addSecs(60); }));
    waiting.arm(at(0));
    // Stopping before the start returns None and goes back to Idle, not Finished.
    EXPECT_EQ(waiting.stop(), Action::None);
    EXPECT_EQ(waiting.phase(), Phase::Idle);
    EXPECT_EQ(waiting.poll(at(120000)), Action::None);

    Schedule cancelled(settings([](ScheduleSettings& s) { s.startAt = kWall.addSecs(60); }));
    cancelled.arm(at(0));
    cancelled.cancel();
    EXPECT_EQ(cancelled.poll(at(120000)), Action::None);
    // Armed again, it starts over.
    EXPECT_EQ(cancelled.arm(at(120000)), Action::Start);
    // Re-armed at 120000, after the old start time has passed, so it starts at once. The name
    // comes from 05:08:07.
    EXPECT_EQ(cancelled.fileName(), QStringLiteral("/data/run-050807.txt"));
}

TEST(Schedule, Validation)
{
    struct Case {
        const char* name;
        std::function<void(ScheduleSettings&)> set;
        const char* error; // empty: fine
    };
    const Case cases[] = {
        {"nothing set", [](ScheduleSettings& s) { s.saveTo.clear(); }, ""},
        {"start only", [](ScheduleSettings& s) {
             s.saveTo.clear();
             s.startAt = kWall;
         }, ""},
        {"everything", [](ScheduleSettings& s) {
             s.startAt = kWall;
             s.stopAfterSeconds = 60;
             s.stopAfterRows = 5;
             s.autosaveMinutes = 1;
         }, ""},
        {"stop without a file", [](ScheduleSettings& s) {
             s.saveTo.clear();
             s.stopAfterRows = 5;
         }, "A scheduled stop needs a file name"},
        {"autosave without a file", [](ScheduleSettings& s) {
             s.saveTo.clear();
             s.autosaveMinutes = 5;
         }, "Autosave needs a file name"},
        {"zero rows", [](ScheduleSettings& s) { s.stopAfterRows = 0; }, "The number of rows must be between 1"},
        {"zero seconds", [](ScheduleSettings& s) { s.stopAfterSeconds = 0; }, "The recording time must be"},
        {"a week and a minute", [](ScheduleSettings& s) { s.autosaveMinutes = 7 * 24 * 60 + 1; },
         "The autosave interval must be"},
        {"invalid start", [](ScheduleSettings& s) { s.startAt = QDateTime(); }, "The start time is not"},
        {"bad pattern", [](ScheduleSettings& s) { s.saveTo = QStringLiteral("run-%q.txt"); }, "\"%q\" in the file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString error = validateScheduleSettings(settings(c.set));
        // An empty expected text means no error at all. Any other text only has to begin the
        // message.
        if (*c.error)
            EXPECT_TRUE(error.startsWith(QString::fromLatin1(c.error))) << error.toStdString();
        else
            EXPECT_EQ(error, QString());
    }
}

TEST(SavePattern, FieldsAndMistakes)
{
    const QDateTime t(QDate(2026, 3, 4), QTime(5, 6, 7));
    struct Case {
        const char* pattern;
        const char* name;
    };
    const Case names[] = {
        {"run-%Y%m%d-%H%M%S.csv", "run-20260304-050607.csv"},
        {"/data/%Y/%m/log %d.txt", "/data/2026/03/log 04.txt"},
        {"100%%-%H.txt", "100%-05.txt"},
        {"plain.txt", "plain.txt"},
    };
    // Fields are %Y %m %d %H %M %S, and %% gives a literal percent sign. Folders in the pattern
    // pass through unchanged.
    for (const Case& c : names) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(checkSavePattern(QString::fromLatin1(c.pattern)), QString());
        EXPECT_EQ(expandSavePattern(QString::fromLatin1(c.pattern), t), QString::fromLatin1(c.name));
    }
    // The time is the local time, whatever time zone the moment came in.
    EXPECT_EQ(expandSavePattern(QStringLiteral("%H"), t.toUTC()), QStringLiteral("05"));

    // %y is not a field, a lone % at the end has nothing after it, and a pattern that is empty or
    // ends in "/" names no file.
    const Case bad[] = {
        {"run-%y.csv", "\"%y\" in the file name pattern is no field"},
        {"run-%", "\"%\" in the file name pattern is no field"},
        {"/data/", "The file name pattern \"/data/\" names no file"},
        {"", "The file name pattern \"\" names no file"},
    };
    for (const Case& c : bad) {
        SCOPED_TRACE(c.pattern);
        EXPECT_TRUE(checkSavePattern(QString::fromLatin1(c.pattern)).startsWith(QString::fromLatin1(c.name)))
            << checkSavePattern(QString::fromLatin1(c.pattern)).toStdString();
    }
}

// A free name comes back unchanged. Otherwise -2, -3 and so on go before the extension, skipping
// names already taken: run.csv and run-2.csv exist, so the result is run-3.csv. A name with no
// extension, such as log, gets the suffix at its end.
TEST(SavePattern, AnExistingFileIsNeverReplaced)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QDir d(dir.path());
    EXPECT_EQ(freeFileName(d.filePath(QStringLiteral("run.csv"))), d.filePath(QStringLiteral("run.csv")));
    for (const char* name : {"run.csv", "run-2.csv", "log"}) {
        QFile file(d.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    EXPECT_EQ(freeFileName(d.filePath(QStringLiteral("run.csv"))), d.filePath(QStringLiteral("run-3.csv")));
    EXPECT_EQ(freeFileName(d.filePath(QStringLiteral("log"))), d.filePath(QStringLiteral("log-2")));

    // Taken at the start, from the start's time.
    ScheduleSettings s;
    // The pattern has no fields, so the start simply takes the next free name in the folder.
    s.saveTo = d.filePath(QStringLiteral("run.csv"));
    Schedule schedule(s);
    schedule.arm(at(0));
    EXPECT_EQ(schedule.fileName(), d.filePath(QStringLiteral("run-3.csv")));
}

TEST(SavePattern, SeparatorAsEachProgramsSave)
{
    struct Case {
        Program program;
        const char* path;
        QChar separator;
    };
    // The check ignores case, so .CSV counts as csv. Pellorvane looks only at how the whole path
    // ends: "runcsv" gets a comma, while "run.csv.bak" gets a tab.
    const Case cases[] = {
        {Program::Dk590, "/data/run.csv", u','},
        {Program::Dk590, "/data/run.CSV", u','},
        {Program::Dk590, "/data/run.txt", u'\t'},
        // DK590 reads the three letters after the first "." of the whole path.
        {Program::Dk590, "/data.2009/run.csv", u'\t'},
        {Program::Dk590, "/data/run.csv.bak", u','},
        {Program::Pellorvane, "/data.2009/run.csv", u','},
        {Program::Pellorvane, "/data/run.txt", u'\t'},
        {Program::Pellorvane, "/data/runcsv", u','},
        {Program::Pellorvane, "/data/run.csv.bak", u'\t'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(scheduledSaveSeparator(c.program, QString::fromLatin1(c.path)), c.separator);
    }
}

TEST(AtomicWrite, ReplacesOnlyAWholeFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = QDir(dir.path()).filePath(QStringLiteral("new/sub/run.txt"));
    // Builds a writer that reports "short write" if the device took fewer bytes than it was given.
    auto writing = [](const QByteArray& bytes) {
        return [bytes](QIODevice& device) {
            return device.write(bytes) == bytes.size() ? QString() : QStringLiteral("short write");
        };
    };
    // The folders are made.
    EXPECT_EQ(writeFileAtomically(path, writing("first\r\n")), QString());
    EXPECT_EQ(readAll(path), QByteArray("first\r\n"));
    EXPECT_EQ(writeFileAtomically(path, writing("second\r\n")), QString());
    EXPECT_EQ(readAll(path), QByteArray("second\r\n"));

    // A writer that fails halfway leaves the last good save.
    const QString error = writeFileAtomically(path, [](QIODevice& device) {
        // The writer has already written some bytes before it fails, which shows that partial
        // output does not replace the last good save.
        device.write("half");
        return QStringLiteral("The table could not be read.");
    });
    EXPECT_EQ(error, QStringLiteral("The table could not be read."));
    EXPECT_EQ(readAll(path), QByteArray("second\r\n"));
    // Listing with Hidden as well shows that no temporary file is left beside the saved one.
    EXPECT_EQ(QDir(QFileInfo(path).path()).entryList(QDir::Files | QDir::Hidden), QStringList{"run.txt"});

    // A folder that cannot be made.
    const QString blocked = QDir(QFileInfo(path).path()).filePath(QStringLiteral("run.txt/inner.txt"));
    // run.txt is a file, so no folder of that name can be created for inner.txt.
    EXPECT_TRUE(writeFileAtomically(blocked, writing("x")).startsWith(QStringLiteral("Cannot create the folder")));
}
