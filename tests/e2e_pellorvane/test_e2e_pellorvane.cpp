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
#include <QThread>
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
    for (const char* option : {"--port", "--data-dir", "--demo", "--demo-model", "--run", "--log-status", "--version",
                               "--alarm-high", "--alarm-low", "--alarm-hysteresis", "--alarm-delay", "--alarm-sensor",
                               "--alarm-link", "--alarm-command", "--start-at", "--stop-after", "--stop-after-rows",
                               "--save-to", "--autosave-every"})
        EXPECT_TRUE(help.contains(option)) << option;

    // A bad value names its option and ends with 2, before any window or lock.
    QTemporaryDir dataDir;
    const QList<std::pair<QStringList, QString>> bad{
        {{"--bogus"}, "bogus"},
        {{"--demo-model", "600"}, "--demo-model"},
        {{"--alarm-high", "warm"}, "--alarm-high"},
        {{"--alarm-low", "T3=5"}, "--alarm-low"},
        {{"--stop-after", "5x"}, "--stop-after"},
        {{"--stop-after-rows", "10"}, "--save-to"},   // a stop needs a file
        {{"--start-at", "2026-13-01T08:00"}, "--start-at"},
    };
    for (const auto& [args, named] : bad) {
        p.start(program(), QStringList{"-platform", "offscreen", "--data-dir", dataDir.path()} + args);
        ASSERT_TRUE(p.waitForFinished(10000));
        EXPECT_EQ(p.exitCode(), 2) << args.join(' ').toStdString();
        const QString error = QString::fromUtf8(p.readAllStandardError());
        EXPECT_TRUE(error.contains(named)) << error.toStdString();
    }
    EXPECT_FALSE(QFile::exists(dataDir.filePath("Pellorvane.ini")));
}

// metersim's T1 goes from 20 to 40 C and back every 12 s: a high limit of
// 30 C rings once on each way up and clears once on each way down; each
// event is in the events file and runs the user's command; the schedule
// given on the command line records four rows and saves them.
TEST(PellorvaneEndToEnd, RampRingsOncePerCrossingRunsTheCommandAndTheScheduleSavesItsRows)
{
    QTemporaryDir dataDir;
    QTemporaryDir work;
    const QString script = work.filePath("alarm.sh");
    const QString envOut = work.filePath("env.txt");
    writeFile(script, QStringLiteral("#!/bin/sh\nenv | grep '^METER_ALARM_' | sort >> '%1'\necho >> '%1'\n")
                          .arg(envOut)
                          .toUtf8());
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    Process sim(buildDir() + "/simulator/metersim", {"tc", "--model", "521", "--ramp", "20:40:6"});
    const QString pty = startMeter(sim);
    ASSERT_FALSE(pty.isEmpty());

    Process app(program(), {"-platform", "offscreen", "--port", pty, "--data-dir", dataDir.path(), "--run",
                            "--log-status", "--alarm-high", "30", "--alarm-command", script, "--stop-after-rows",
                            "4", "--save-to", work.filePath("run-%H%M%S.txt")});
    app.process().setReadChannel(QProcess::StandardError);
    const QRegularExpression event(R"(^pellorvane: alarm (raised|cleared) T1 high (-?\d+\.\d) C$)");
    const QRegularExpression stopped(R"(^pellorvane: schedule stopped (\d+) rows saved (.+)$)");
    QStringList events;
    QString savedLine;
    QDeadlineTimer deadline(60000);
    while (events.size() < 3 && !deadline.hasExpired()) {
        const QString line =
            app.waitForLine(QRegularExpression(event.pattern() + "|" + stopped.pattern()), 2000);
        if (line.isEmpty())
            continue;
        if (stopped.match(line).hasMatch())
            savedLine = line;
        else
            events << line;
    }
    ASSERT_EQ(events.size(), 3) << app.seen().toStdString();
    // Raised above the limit, cleared at or below limit - hysteresis, raised again: never twice in a row.
    const QStringList kinds{"raised", "cleared", "raised"};
    for (int i = 0; i < 3; ++i) {
        const auto m = event.match(events.at(i));
        EXPECT_EQ(m.captured(1), kinds.at(i)) << app.seen().toStdString();
        if (kinds.at(i) == "raised")
            EXPECT_GT(m.captured(2).toDouble(), 30.0);
        else
            EXPECT_LE(m.captured(2).toDouble(), 29.0);
    }
    EXPECT_TRUE(app.seen().contains("pellorvane: schedule started")) << app.seen().toStdString();
    if (savedLine.isEmpty())
        savedLine = app.waitForLine(stopped, 30000);
    const auto saved = stopped.match(savedLine);
    ASSERT_TRUE(saved.hasMatch()) << app.seen().toStdString();
    EXPECT_EQ(saved.captured(1), "4");
    EXPECT_TRUE(app.endCleanly()) << app.seen().toStdString();

    // The table, tab-separated for a .txt name, four rows of the ramp.
    QFile table(saved.captured(2));
    ASSERT_TRUE(table.open(QIODevice::ReadOnly)) << saved.captured(2).toStdString();
    const QList<QByteArray> rows = table.readAll().split('\n');
    ASSERT_EQ(rows.size(), 5);
    EXPECT_TRUE(rows.at(3).endsWith("\tC\tK\t\t\r")) << rows.at(3).toStdString();

    // The events file: header, then the three events at least, as the status lines said.
    QFile csv(dataDir.filePath("alarm-events.csv"));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = csv.readAll().trimmed().split('\n');
    ASSERT_GE(lines.size(), 4);
    EXPECT_EQ(lines.at(0), "time,channel,kind,event,value,unit,limit");
    EXPECT_TRUE(lines.at(1).contains(",T1,high,raised,")) << lines.at(1).constData();
    EXPECT_TRUE(lines.at(1).endsWith(",C,30")) << lines.at(1).constData();
    EXPECT_TRUE(lines.at(2).contains(",T1,high,cleared,")) << lines.at(2).constData();

    // The command ran for the events (it runs apart from the program: give it a moment).
    QFile env(envOut);
    QDeadlineTimer envDeadline(10000);
    QByteArray envText;
    while (!envDeadline.hasExpired()) {
        if (env.open(QIODevice::ReadOnly)) {
            envText = env.readAll();
            env.close();
            if (envText.count("METER_ALARM_EVENT=") >= 3)
                break;
        }
        QThread::msleep(100);
    }
    EXPECT_TRUE(envText.contains("METER_ALARM_EVENT=raised\n")) << envText.constData();
    EXPECT_TRUE(envText.contains("METER_ALARM_EVENT=cleared\n")) << envText.constData();
    EXPECT_TRUE(envText.contains("METER_ALARM_CHANNEL=T1\n")) << envText.constData();
    // Command-line alarms and schedule are not written to the settings file at the exit.
    QFile ini(dataDir.filePath("Pellorvane.ini"));
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    const QByteArray iniText = ini.readAll();
    EXPECT_TRUE(iniText.contains("LastModel=521"));
    EXPECT_FALSE(iniText.contains("Alarm")) << iniText.constData();
    EXPECT_FALSE(iniText.contains("Schedule")) << iniText.constData();
}

// A meter that falls silent: the link alarm rings after its seconds and
// clears when the meter answers again; a timed schedule stops and saves a
// comma-separated table.
TEST(PellorvaneEndToEnd, LinkAlarmAndATimedScheduleSavingACsvTable)
{
    QTemporaryDir dataDir;
    QTemporaryDir work;
    Process sim(buildDir() + "/simulator/metersim", {"tc", "--model", "521", "--silent-for", "6:16"});
    const QString pty = startMeter(sim);
    ASSERT_FALSE(pty.isEmpty());
    Process app(program(), {"-platform", "offscreen", "--port", pty, "--data-dir", dataDir.path(), "--run",
                            "--log-status", "--alarm-link", "2", "--stop-after", "30s", "--save-to",
                            work.filePath("run-%Y%m%d-%H%M%S.csv")});
    app.process().setReadChannel(QProcess::StandardError);
    ASSERT_FALSE(app.waitForLine(QRegularExpression("^pellorvane: schedule started$"), 20000).isEmpty())
        << app.seen().toStdString();
    ASSERT_FALSE(app.waitForLine(QRegularExpression("^pellorvane: alarm raised T1 link - -$"), 30000).isEmpty())
        << app.seen().toStdString();
    ASSERT_FALSE(app.waitForLine(QRegularExpression("^pellorvane: alarm cleared T1 link - -$"), 30000).isEmpty())
        << app.seen().toStdString();
    const QRegularExpression stopped(R"(^pellorvane: schedule stopped (\d+) rows saved (.+\.csv)$)");
    const auto saved = stopped.match(app.waitForLine(stopped, 40000));
    ASSERT_TRUE(saved.hasMatch()) << app.seen().toStdString();
    EXPECT_TRUE(app.endCleanly()) << app.seen().toStdString();
    QFile table(saved.captured(2));
    ASSERT_TRUE(table.open(QIODevice::ReadOnly));
    const QByteArray text = table.readAll();
    EXPECT_EQ(text.count('\n'), saved.captured(1).toInt());
    EXPECT_GE(saved.captured(1).toInt(), 3);
    EXPECT_TRUE(text.contains(",C,K,,\r\n")) << text.constData();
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
