// pellorvane against metersim over a pseudo-terminal, in real time with
// bounded waits: the link test finds the meter, the clock polls once a
// second, points and rows are recorded, a silent meter is lost and found
// again, a second program on the same data folder is refused, and SIGTERM
// writes the settings.
#include <QDeadlineTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include "tests/support/journal_file.h"
#include "tests/support/line_process.h"
#include "tests/support/steady_link.h"
#include "tests/support/virtual_adapter.h"
#include <gtest/gtest.h>

namespace {

QString buildDir()
{
    return qEnvironmentVariable("METER_BUILD_DIR");
}

QString program()
{
    return buildDir() + "/pellorvane/pellorvane";
}

// A process whose standard error is read line by line.
using Process = test_support::LineProcess;

QString startMeter(Process& sim)
{
    sim.process().setReadChannel(QProcess::StandardOutput);
    if (!sim.process().waitForReadyRead(5000))
        return {};
    return QString::fromLocal8Bit(sim.process().readLine()).trimmed();
}

// Seconds (metersim's clock) at which the meter received each "A".
QList<double> pollTimes(const QString& logPath)
{
    QList<double> times;
    QFile log(logPath);
    if (!log.open(QIODevice::ReadOnly))
        return times;
    while (!log.atEnd()) {
        const QJsonObject o = QJsonDocument::fromJson(log.readLine()).object();
        if (o.value("dir").toString() != "rx")
            continue;
        const QByteArray bytes = QByteArray::fromHex(o.value("hex").toString().toLatin1());
        for (char b : bytes)
            if (b == 'A')
                times << o.value("t").toDouble();
    }
    return times;
}

void writeFile(const QString& path, const QByteArray& text)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

} // namespace

TEST(PellorvaneEndToEnd, HelpVersionAndBadOptions)
{
    QProcess p;
    p.start(program(), {"-platform", "offscreen", "--help"});
    ASSERT_TRUE(p.waitForFinished(10000));
    EXPECT_EQ(p.exitCode(), 0);
    const QString help = QString::fromUtf8(p.readAllStandardOutput());
    for (const char* option : {"--port", "--data-dir", "--demo", "--demo-model", "--run", "--log-status", "--version"})
        EXPECT_TRUE(help.contains(option)) << option;

    for (const QStringList& bad : {QStringList{"--bogus"}, QStringList{"--demo-model", "600"}}) {
        p.start(program(), QStringList{"-platform", "offscreen"} + bad);
        ASSERT_TRUE(p.waitForFinished(10000));
        EXPECT_EQ(p.exitCode(), 2) << bad.join(' ').toStdString();
    }
}

TEST(PellorvaneEndToEnd, FindsPollsRecordsLosesRegainsRefusesASecondStartAndSavesAtSigterm)
{
    QTemporaryDir dataDir;
    QTemporaryDir work;
    const QString simLog = work.filePath("sim.jsonl");
    Process sim(buildDir() + "/simulator/metersim",
                {"tc", "--model", "521", "--silent-for", "14:22", "--log", simLog});
    const QString pty = startMeter(sim);
    ASSERT_FALSE(pty.isEmpty());

    // No settings yet: the link test searches at start-up; --run confirms it.
    Process app(program(), {"-platform", "offscreen", "--port", pty, "--data-dir", dataDir.path(), "--run",
                            "--log-status"});
    app.process().setReadChannel(QProcess::StandardError);
    const QString connected = "^pellorvane: status Thermometer is connected at " + QRegularExpression::escape(pty) + "$";
    ASSERT_FALSE(app.waitForLine(QRegularExpression(connected), 15000).isEmpty()) << app.seen().toStdString();

    // Points and rows at the rate of 2 s, numbered from 1, with the simulated readings.
    ASSERT_FALSE(app.waitForLine(QRegularExpression(R"(^pellorvane: point 0\t\d\d:\d\d:\d\d\t[\d.]+\t[\d.]+$)"), 5000)
                     .isEmpty())
        << app.seen().toStdString();
    const QRegularExpression row(
        R"(^pellorvane: row (\d+)\t[^\t]+\t\d\d:\d\d:\d\d\t(-?\d+\.\d)\tC\t(-?\d+\.\d)\tC\tK\t[^\t]*\t$)");
    for (int expected = 1; expected <= 3; ++expected) {
        const QString line = app.waitForLine(row, 5000);
        ASSERT_FALSE(line.isEmpty()) << app.seen().toStdString();
        const auto m = row.match(line);
        EXPECT_EQ(m.captured(1).toInt(), expected);
        EXPECT_NEAR(m.captured(2).toDouble(), 25.0, 5.0);
        EXPECT_NEAR(m.captured(3).toDouble(), 30.0, 5.0);
    }

    // The meter falls silent at 14 s: the fifth tick without a frame loses it ...
    ASSERT_FALSE(app.waitForLine(QRegularExpression("^pellorvane: status No Connection$"), 15000).isEmpty())
        << app.seen().toStdString();
    // ... and its first answer after 22 s regains it; the recording goes on.
    ASSERT_FALSE(app.waitForLine(QRegularExpression(connected), 15000).isEmpty()) << app.seen().toStdString();
    EXPECT_FALSE(app.waitForLine(row, 5000).isEmpty()) << app.seen().toStdString();

    // A second program on the same data folder is refused and leaves with 0.
    QProcess second;
    second.start(program(), {"-platform", "offscreen", "--data-dir", dataDir.path(), "--log-status"});
    ASSERT_TRUE(second.waitForFinished(10000));
    EXPECT_EQ(second.exitCode(), 0);
    const QString refusal = QString::fromUtf8(second.readAllStandardError());
    EXPECT_TRUE(refusal.contains("PELLORVANE is Already Running")) << refusal.toStdString();
    EXPECT_FALSE(refusal.contains("status")) << refusal.toStdString();

    // SIGTERM ends the program as its exit area does: settings written.
    EXPECT_TRUE(app.endCleanly()) << app.seen().toStdString();
    QFile ini(dataDir.filePath("Pellorvane.ini"));
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    const QByteArray text = ini.readAll();
    for (const char* setting : {"GraphingRate=2", "ListingRate=2", "MaxScale=1370", "MinScale=-200", "ShowReso=1",
                                "LastConnectedPort=0", "LastModel=521"})
        EXPECT_TRUE(text.contains(setting)) << setting << "\n" << text.constData();

    // One "A" a second while the program polled (the search's "K" is no poll).
    const QList<double> polls = pollTimes(simLog);
    ASSERT_GE(polls.size(), 15);
    int steady = 0;
    for (qsizetype i = 1; i < polls.size(); ++i) {
        const double gap = polls[i] - polls[i - 1];
        EXPECT_GE(gap, 0.45) << "poll " << i;
        EXPECT_LE(gap, 1.6) << "poll " << i;
        steady += gap > 0.85 && gap < 1.15 ? 1 : 0;
    }
    EXPECT_GE(steady, (polls.size() - 1) * 8 / 10);
}

TEST(PellorvaneEndToEnd, LockOfAKilledProgramIsTakenOver)
{
    QTemporaryDir dataDir;
    // Stored settings: the start-up reconnects at once instead of searching.
    writeFile(dataDir.filePath("Pellorvane.ini"),
              "[PELLORVANE]\r\nGraphingRate=2\r\nListingRate=2\r\nMaxScale=100\r\nMinScale=0\r\nShowReso=0\r\n"
              "LastConnectedPort=0\r\nLastModel=520\r\n");
    const QStringList args{"-platform", "offscreen", "--port", "/dev/null-meter", "--data-dir", dataDir.path(),
                           "--log-status"};
    const QRegularExpression started("^pellorvane: status No Connection$");
    {
        Process first(program(), args);
        first.process().setReadChannel(QProcess::StandardError);
        ASSERT_FALSE(first.waitForLine(started, 10000).isEmpty()) << first.seen().toStdString();
        ASSERT_TRUE(first.killLikeACrash());
    }
    Process next(program(), args);
    next.process().setReadChannel(QProcess::StandardError);
    EXPECT_FALSE(next.waitForLine(started, 10000).isEmpty()) << next.seen().toStdString();
    EXPECT_TRUE(next.endCleanly()) << next.seen().toStdString();
}

// The adapter is pulled out and plugged in again (metersim ended behind a fixed
// link, then a new one on a new pseudo-terminal): the link is lost,
// the missing device is explained, and soon after it is back the clock's poll
// regains the meter and the table records on, numbering on.
// A busy machine: reads of the terminal often find nothing although bytes
// wait, with EAGAIN left in errno, sometimes a hundred times in a row.  The
// link holds and not one table row is lost.
TEST(PellorvaneEndToEnd, EmptyReadsOfABusyLineLoseNothing)
{
    QTemporaryDir dataDir;
    Process sim(buildDir() + "/simulator/metersim", {"tc", "--model", "521"});
    const QString pty = startMeter(sim);
    ASSERT_FALSE(pty.isEmpty());
    Process app(program(), {"-platform", "offscreen", "--port", pty, "--data-dir", dataDir.path(), "--run",
                            "--log-status"},
                test_support::withSpuriousReads(buildDir()));
    app.process().setReadChannel(QProcess::StandardError);
    const QRegularExpression row(R"(^pellorvane: row (\d+)\t.*$)");
    ASSERT_FALSE(app.waitForLine(row, 15000).isEmpty()) << app.seen().toStdString();
    test_support::expectSteadyRecording(
        app, row, QRegularExpression("^pellorvane: (status No Connection|port advice .*was lost.*)$"), 25, 5000);
    EXPECT_TRUE(app.endCleanly()) << app.seen().toStdString();
}

TEST(PellorvaneEndToEnd, UnpluggedAdapterComesBackAndRecordingGoesOn)
{
    QTemporaryDir work;
    QTemporaryDir dataDir;
    test_support::VirtualAdapter adapter(buildDir() + "/simulator/metersim", work.filePath("ttyUSB-meter"),
                                         {"tc", "--model", "521"});
    ASSERT_TRUE(adapter.plugIn());
    Process app(program(), {"-platform", "offscreen", "--port", adapter.link(), "--data-dir", dataDir.path(), "--run",
                            "--log-status"});
    app.process().setReadChannel(QProcess::StandardError);
    const QRegularExpression connected("^pellorvane: status Thermometer is connected at "
                                       + QRegularExpression::escape(adapter.link()) + "$");
    const QRegularExpression row(R"(^pellorvane: row (\d+)\t.*$)");
    ASSERT_FALSE(app.waitForLine(connected, 15000).isEmpty()) << app.seen().toStdString();
    ASSERT_FALSE(app.waitForLine(row, 8000).isEmpty()) << app.seen().toStdString();

    ASSERT_TRUE(adapter.pull());
    EXPECT_FALSE(app.waitForLine(QRegularExpression("^pellorvane: port advice .*ttyUSB-meter is not there.*$"), 5000)
                     .isEmpty())
        << app.seen().toStdString();
    ASSERT_FALSE(app.waitForLine(QRegularExpression("^pellorvane: status No Connection$"), 10000).isEmpty())
        << app.seen().toStdString();

    test_support::expectRecordingGoesOnAfterPlugIn(adapter, app, connected, row, 5000);
    if (HasFatalFailure())
        return;

    EXPECT_TRUE(app.endCleanly()) << app.seen().toStdString();
}

TEST(PellorvaneEndToEnd, JournalKeepsEveryRowThroughAKillAndGivesThemBack)
{
    QTemporaryDir dataDir;
    QTemporaryDir work;
    Process sim(buildDir() + "/simulator/metersim", {"tc", "--model", "521"});
    const QString pty = startMeter(sim);
    ASSERT_FALSE(pty.isEmpty());
    // Stored settings: the start-up reconnects at once and --run starts both recordings.
    writeFile(dataDir.filePath("Pellorvane.ini"),
              "[PELLORVANE]\r\nGraphingRate=1\r\nListingRate=1\r\nMaxScale=100\r\nMinScale=0\r\nShowReso=0\r\n"
              "LastConnectedPort=0\r\nLastModel=521\r\n");
    const QStringList base{"-platform", "offscreen", "--port", pty, "--data-dir", dataDir.path(), "--log-status"};
    const QString journalPath = dataDir.filePath("pellorvane.journal");
    const QRegularExpression row(R"(^pellorvane: row (\d+)\t(.*)$)");

    // Rows recorded, then the program is killed: every row it showed is in the journal.
    QStringList logged;   // as --log-status prints them: the tabular file's line
    {
        Process app(program(), base + QStringList{"--run"});
        app.process().setReadChannel(QProcess::StandardError);
        for (int expected = 1; expected <= 5; ++expected) {
            const QString line = app.waitForLine(row, 15000);
            ASSERT_FALSE(line.isEmpty()) << app.seen().toStdString();
            EXPECT_EQ(row.match(line).captured(1).toInt(), expected);
            logged << row.match(line).captured(2);
        }
        ASSERT_TRUE(app.killLikeACrash());
        logged << test_support::rowCells(app.remainingLines(), row);
    }
    const test_support::JournalFile kept = test_support::readJournalFile(journalPath);
    test_support::expectJournalHoldsLoggedRows(kept, "pellorvane", logged);
    if (HasFatalFailure())
        return;
    const qsizetype n = kept.rows.size();

    // Saved as text: the lines the tabular window's Save writes; a clean
    // exit then removes the new, empty journal.
    const QString text = work.filePath("kept.txt");
    {
        Process app(program(), base + QStringList{"--restore-journal", "save=" + text});
        app.process().setReadChannel(QProcess::StandardError);
        ASSERT_TRUE(test_support::waitForJournalOutcome(app, "pellorvane", "saved", n)) << app.seen().toStdString();
        EXPECT_TRUE(app.endCleanly()) << app.seen().toStdString();
    }
    EXPECT_FALSE(QFile::exists(journalPath));
    {
        QFile saved(text);
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
        EXPECT_EQ(QString::fromUtf8(saved.readAll()), kept.rows.join("\r\n") + "\r\n");
    }

    // Restored: the rows are back in the table, the recording goes on after
    // them, and the journal with them.
    writeFile(journalPath, kept.bytes);
    {
        Process app(program(), base + QStringList{"--run", "--restore-journal", "restore"});
        app.process().setReadChannel(QProcess::StandardError);
        test_support::expectRestoredAndRecordingOn(app, "pellorvane", row, journalPath, kept);
        EXPECT_TRUE(app.endCleanly()) << app.seen().toStdString();
    }
    EXPECT_FALSE(QFile::exists(journalPath));
}
