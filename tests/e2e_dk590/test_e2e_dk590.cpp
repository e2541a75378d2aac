// dk590 against metersim over a pseudo-terminal, in real time with bounded
// waits: it connects, records rows, loses the silent meter and finds it again.
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include "tests/support/journal_file.h"
#include "tests/support/line_process.h"
#include <gtest/gtest.h>

#include "tests/support/logger_memory.h"
#include "tests/support/steady_link.h"
#include "tests/support/virtual_adapter.h"

#include <cstdio>
#include <functional>
#include <memory>
#include <tuple>

#include <unistd.h>

namespace {

QString buildDir()
{
    return qEnvironmentVariable("METER_BUILD_DIR");
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// A process whose standard error is read line by line.
using Program = test_support::LineProcess;

// CPU seconds a process has used so far (user + system).
double cpuSecondsOf(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = stat.readAll();
    // Fields after the command name, which is in parentheses.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    return (fields.value(11).toDouble() + fields.value(12).toDouble()) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

} // namespace

TEST(Dk590EndToEnd, HelpAndVersion)
{
    QProcess p;
    p.start(buildDir() + "/dk590/dk590", {"-platform", "offscreen", "--help"});
    ASSERT_TRUE(p.waitForFinished(10000));
    EXPECT_EQ(p.exitCode(), 0);
    const QString help = QString::fromUtf8(p.readAllStandardOutput());
    for (const char* option : {"--port", "--data-dir", "--demo", "--run", "--log-status", "--version"})
        EXPECT_TRUE(help.contains(option)) << option;

    for (const char* option : {"--alarm-high", "--alarm-low", "--alarm-hysteresis", "--alarm-delay", "--alarm-sensor",
                               "--alarm-link", "--alarm-command", "--start-at", "--stop-after", "--stop-after-rows",
                               "--save-to", "--autosave-every"})
        EXPECT_TRUE(help.contains(option)) << option;

    p.start(buildDir() + "/dk590/dk590", {"-platform", "offscreen", "--bogus"});
    ASSERT_TRUE(p.waitForFinished(10000));
    EXPECT_EQ(p.exitCode(), 2);

    // A bad value ends the program before any window, naming the option.
    QTemporaryDir dataDir;
    const QList<QStringList> bad{{"--alarm-high", "hot"},         {"--alarm-high", "T2=30"},
                                 {"--alarm-delay", "-1"},         {"--stop-after", "10x"},
                                 {"--stop-after-rows", "5"},      {"--start-at", "2026-02-30T10:00"},
                                 {"--alarm-low", "40", "--alarm-high", "30"}};
    for (const QStringList& args : bad) {
        p.start(buildDir() + "/dk590/dk590",
                QStringList{"-platform", "offscreen", "--data-dir", dataDir.path()} + args);
        ASSERT_TRUE(p.waitForFinished(10000));
        EXPECT_EQ(p.exitCode(), 2) << args.join(' ').toStdString();
        const QString error = QString::fromUtf8(p.readAllStandardError());
        const QString named = args.size() > 2 ? args[0] : args.first();
        EXPECT_TRUE(error.contains("dk590: " + named + ":")) << error.toStdString();
    }
}

TEST(Dk590EndToEnd, RecordsLosesTheSilentMeterAndReconnects)
{
    QTemporaryDir dataDir;
    ASSERT_TRUE(writeFile(dataDir.filePath("dk590.INI"), "[RealTime]\nSampling Rate=1\n"));
    Program sim(buildDir() + "/simulator/metersim",
                {"rtd", "--model", "590", "--frame-interval", "0.5", "--silent-for", "8:15"});
    sim.process().setReadChannel(QProcess::StandardOutput);
    ASSERT_TRUE(sim.process().waitForReadyRead(5000));
    const QString pty = QString::fromLocal8Bit(sim.process().readLine()).trimmed();
    ASSERT_FALSE(pty.isEmpty());

    Program app(buildDir() + "/dk590/dk590", {"-platform", "offscreen", "--port", pty, "--data-dir", dataDir.path(),
                                              "--run", "--log-status"});
    app.process().setReadChannel(QProcess::StandardError);

    ASSERT_FALSE(app.waitForLine(QRegularExpression("^dk590: status 0 " + QRegularExpression::escape(pty) + "$"), 10000)
                     .isEmpty())
        << app.seen().toStdString();
    ASSERT_FALSE(app.waitForLine(QRegularExpression("^dk590: status 1 On Connection$"), 5000).isEmpty())
        << app.seen().toStdString();

    // Rows at one a second, numbered from 1, with the simulated reading.
    const QRegularExpression row(R"(^dk590: row (\d+)\t[^\t]+\t\d\d:\d\d:\d\d\t(\d+\.\d\d)\tC\t.*$)");
    for (int expected = 1; expected <= 3; ++expected) {
        const QString line = app.waitForLine(row, 5000);
        ASSERT_FALSE(line.isEmpty()) << app.seen().toStdString();
        const auto m = row.match(line);
        EXPECT_EQ(m.captured(1).toInt(), expected);
        EXPECT_NEAR(m.captured(2).toDouble(), 23.45, 5.0);
    }

    // The meter falls silent at 8 s: five ticks later the link is lost ...
    ASSERT_FALSE(app.waitForLine(QRegularExpression("^dk590: status 1 No Connection$"), 15000).isEmpty())
        << app.seen().toStdString();
    // ... and found again once it answers after 15 s.
    ASSERT_FALSE(app.waitForLine(QRegularExpression("^dk590: status 1 ON Connection$"), 15000).isEmpty())
        << app.seen().toStdString();
    const QString resumed = app.waitForLine(row, 5000);
    EXPECT_FALSE(resumed.isEmpty()) << app.seen().toStdString();

    // SIGTERM closes the program as its close button does: settings written.
    EXPECT_TRUE(app.endCleanly()) << app.seen().toStdString();
    QFile ini(dataDir.filePath("dk590.INI"));
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    const QByteArray text = ini.readAll();
    EXPECT_TRUE(text.contains("Sampling Rate=1")) << text.constData();
    EXPECT_TRUE(text.contains("Connected Port=0")) << text.constData();
    EXPECT_TRUE(QFile::exists(dataDir.filePath("template/graph.ghf")));
}

namespace {

// metersim with the given options and dk590 recording at rate 1 on its port.
struct Bench {
    QTemporaryDir dataDir;
    std::unique_ptr<Program> sim;
    std::unique_ptr<Program> app;
    QString pty;
    bool autoRun = true;   // --run
    QElapsedTimer simClock;   // started with metersim: its --silent-for spans count from here

    bool start(const QStringList& simArgs, const QStringList& appArgs = {},
               const QProcessEnvironment& appEnvironment = {})
    {
        if (!writeFile(dataDir.filePath("dk590.INI"), "[RealTime]\r\nSampling Rate=1\r\n"))
            return false;
        sim = std::make_unique<Program>(buildDir() + "/simulator/metersim", simArgs);
        simClock.start();
        sim->process().setReadChannel(QProcess::StandardOutput);
        if (!sim->process().waitForReadyRead(5000))
            return false;
        pty = QString::fromLocal8Bit(sim->process().readLine()).trimmed();
        app = std::make_unique<Program>(buildDir() + "/dk590/dk590",
                                        QStringList{"-platform", "offscreen", "--port", pty, "--data-dir",
                                                    dataDir.path(), "--log-status"}
                                            + (autoRun ? QStringList{"--run"} : QStringList{}) + appArgs,
                                        appEnvironment);
        app->process().setReadChannel(QProcess::StandardError);
        return !pty.isEmpty();
    }

    double cpuSeconds() const { return cpuSecondsOf(app->process().processId()); }
};

const QRegularExpression kRow(R"(^dk590: row (\d+)\t.*$)");
const QRegularExpression kLinkLost("^dk590: (status 1 No Connection|port advice .*was lost.*)$");

} // namespace

// A meter whose line goes quiet for five seconds is declared lost, and when
// it streams again at once it is identified and recorded again within about
// three seconds, whichever phase the silence has against the one-second tick
// and whichever the model (a 589 does not answer with "590").
struct QuietThenStreaming : ::testing::TestWithParam<std::tuple<int, double>> {};

TEST_P(QuietThenStreaming, RecordsAgainSoonAfterTheLineResumes)
{
    const auto [model, quietEnd] = GetParam();
    Bench bench;
    ASSERT_TRUE(bench.start({"rtd", "--model", QString::number(model), "--frame-interval", "0.5", "--silent-for",
                             QStringLiteral("3:%1").arg(quietEnd)}));
    Program& app = *bench.app;
    ASSERT_FALSE(app.waitForLine(kRow, 10000).isEmpty()) << app.seen().toStdString();
    ASSERT_FALSE(app.waitForLine(QRegularExpression("^dk590: status 1 No Connection$"), 12000).isEmpty())
        << app.seen().toStdString();
    // The tick that loses the link still samples: that row is not the one wanted.
    const qint64 deadline = static_cast<qint64>(quietEnd * 1000) + 3000;
    auto left = [&] { return static_cast<int>(std::max<qint64>(deadline - bench.simClock.elapsed(), 0)); };
    // The program started a little after metersim: allow for that, not more.
    constexpr int kStartSlackMs = 500;
    EXPECT_FALSE(app.waitForLine(QRegularExpression("^dk590: status 1 (On|ON) Connection$"), left() + kStartSlackMs)
                     .isEmpty())
        << "not identified within 3 s of the line resuming\n" << app.seen().toStdString();
    EXPECT_FALSE(app.waitForLine(kRow, left() + kStartSlackMs).isEmpty())
        << "no row within 3 s of the line resuming\n" << app.seen().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Phases, QuietThenStreaming,
                         ::testing::Values(std::make_tuple(589, 8.0), std::make_tuple(589, 8.33),
                                           std::make_tuple(589, 8.67), std::make_tuple(590, 8.25)),
                         [](const auto& info) {
                             return "model" + std::to_string(std::get<0>(info.param)) + "_resumesAt"
                                    + std::to_string(static_cast<int>(std::get<1>(info.param) * 100)) + "cs";
                         });

// The device under the open port goes away (here the other end of the
// pseudo-terminal closes): the link is lost as for a silent meter, the program
// does not spin on the dead descriptor, and it closes normally.
TEST(Dk590EndToEnd, VanishedDeviceLosesTheLinkWithoutSpinning)
{
    Bench bench;
    ASSERT_TRUE(bench.start({"rtd", "--model", "590", "--frame-interval", "0.5"}));
    Program& app = *bench.app;
    ASSERT_FALSE(app.waitForLine(kRow, 10000).isEmpty()) << app.seen().toStdString();
    bench.sim->process().kill();
    ASSERT_TRUE(bench.sim->process().waitForFinished(3000));
    ASSERT_FALSE(app.waitForLine(QRegularExpression("^dk590: status 1 No Connection$"), 10000).isEmpty())
        << app.seen().toStdString();

    const double before = bench.cpuSeconds();
    QThread::sleep(3);
    const double used = bench.cpuSeconds() - before;
    // A loop on the hung-up descriptor burns most of a core; idle is ~0.
    EXPECT_LT(used, 0.3) << "CPU seconds in 3 s with the device gone";
    EXPECT_EQ(app.process().state(), QProcess::Running);

    EXPECT_TRUE(app.endCleanly()) << app.seen().toStdString();
}

// The Data Logger command against a meter whose memory holds one short set,
// followed in the next block by bytes that look like reading frames: the
// temporary image is the used memory, the set is listed, the live link comes
// back, and not one of those memory bytes is taken for a reading.
TEST(Dk590EndToEnd, DataLoggerDownloadsListsAndResumesTheLink)
{
    QTemporaryDir work;
    QByteArray memory = test_support::memoryWithOneSet(12);   // last used 319: five blocks
    const QByteArray fakeFrame = QByteArray::fromHex("02000000303900000000000000000003");   // 123.45
    for (int at = 320; at < 384; at += 16)
        memory.replace(at, 16, fakeFrame);
    const QString memoryPath = work.filePath("memory.bin");
    ASSERT_TRUE(writeFile(memoryPath, memory));
    const QString log = work.filePath("traffic.jsonl");
    Bench bench;
    ASSERT_TRUE(bench.start({"rtd", "--model", "590", "--frame-interval", "0.5", "--memory", memoryPath, "--log", log},
                            {"--download"}));
    Program& app = *bench.app;

    ASSERT_FALSE(app.waitForLine(QRegularExpression("^dk590: download complete 320 bytes$"), 20000).isEmpty())
        << app.seen().toStdString();
    ASSERT_FALSE(app.waitForLine(QRegularExpression("^dk590: set 1\t2024-05-06\t07:08:09\t00:02\t12$"), 5000).isEmpty())
        << app.seen().toStdString();
    QFile temp(bench.dataDir.filePath("temp/DataSetsTemp.tmp"));
    ASSERT_TRUE(temp.open(QIODevice::ReadOnly));
    EXPECT_EQ(temp.readAll(), memory.left(320));

    // The stream is back: rows are recorded again.
    for (int i = 0; i < 3; ++i)
        ASSERT_FALSE(app.waitForLine(kRow, 5000).isEmpty()) << app.seen().toStdString();
    EXPECT_FALSE(app.seen().contains("123.45")) << app.seen().toStdString();

    // Every acknowledgement after the download answers a frame the meter sent.
    QFile traffic(log);
    ASSERT_TRUE(traffic.open(QIODevice::ReadOnly));
    QByteArray fromProgram, fromMeter;
    bool afterDownload = false;
    const QByteArray start = QByteArray::fromHex("0261000000000003");
    for (const QByteArray& line : traffic.readAll().split('\n')) {
        const QRegularExpressionMatch m =
            QRegularExpression(R"re("dir":"(rx|tx)","hex":"([0-9a-f]+)")re").match(QString::fromLatin1(line));
        if (!m.hasMatch())
            continue;
        const QByteArray bytes = QByteArray::fromHex(m.captured(2).toLatin1());
        if (m.captured(1) == "rx") {
            // From the last "a" on: the stream resumed after the download.
            if (bytes.contains(start)) {
                afterDownload = true;
                fromProgram.clear();
                fromMeter.clear();
            }
            if (afterDownload)
                fromProgram += bytes;
        } else if (afterDownload) {
            fromMeter += bytes;
        }
    }
    const QByteArray ack = QByteArray::fromHex("0258000000000003");
    EXPECT_GT(fromProgram.count(ack), 0);
    EXPECT_LE(fromProgram.count(ack), fromMeter.size() / 16);
    EXPECT_FALSE(fromMeter.contains(fakeFrame));
}

namespace {

QStringList fileLines(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {"<missing>"};
    QStringList lines = QString::fromUtf8(f.readAll()).split("\r\n");
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

bool waitFor(const std::function<bool()>& condition, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(50);
    }
    return true;
}

} // namespace

TEST(Dk590EndToEnd, JournalKeepsEveryRowThroughAKillAndGivesThemBack)
{
    QTemporaryDir dataDir;
    QTemporaryDir work;
    ASSERT_TRUE(writeFile(dataDir.filePath("dk590.INI"), "[RealTime]\r\nSampling Rate=1\r\n"));
    Program sim(buildDir() + "/simulator/metersim", {"rtd", "--model", "590", "--frame-interval", "0.5"});
    sim.process().setReadChannel(QProcess::StandardOutput);
    ASSERT_TRUE(sim.process().waitForReadyRead(5000));
    const QString pty = QString::fromLocal8Bit(sim.process().readLine()).trimmed();
    const QString dk590 = buildDir() + "/dk590/dk590";
    const QStringList base{"-platform", "offscreen", "--port", pty, "--data-dir", dataDir.path(), "--log-status"};
    const QString journalPath = dataDir.filePath("dk590.journal");
    const QRegularExpression row(R"(^dk590: row (\d+)\t(.*)$)");

    // Rows recorded, then the program is killed: every row it showed is in the journal.
    QStringList logged;   // the cells of each row, as --log-status printed them
    {
        Program app(dk590, base + QStringList{"--run"});
        app.process().setReadChannel(QProcess::StandardError);
        for (int expected = 1; expected <= 4; ++expected) {
            const QString line = app.waitForLine(row, 15000);
            ASSERT_FALSE(line.isEmpty()) << app.seen().toStdString();
            EXPECT_EQ(row.match(line).captured(1).toInt(), expected);
            logged << row.match(line).captured(2);
        }
        // A second program on the same folder keeps a journal of its own and
        // leaves the first one's alone when it ends.
        {
            Program second(dk590, {"-platform", "offscreen", "--port", "/dev/null-meter", "--data-dir",
                                   dataDir.path()});
            EXPECT_TRUE(waitFor([&] { return QFile::exists(dataDir.filePath("dk590-2.journal")); }, 20000));
            EXPECT_TRUE(second.endCleanly()) << second.seen().toStdString();
            EXPECT_FALSE(QFile::exists(dataDir.filePath("dk590-2.journal")));
            EXPECT_TRUE(QFile::exists(journalPath));
        }
        // The first program went on recording meanwhile.
        const QString later = app.waitForLine(row, 15000);
        ASSERT_FALSE(later.isEmpty()) << app.seen().toStdString();
        logged << row.match(later).captured(2);
        ASSERT_TRUE(app.killLikeACrash());
        logged << test_support::rowCells(app.remainingLines(), row);
    }
    const test_support::JournalFile kept = test_support::readJournalFile(journalPath);
    test_support::expectJournalHoldsLoggedRows(kept, "dk590", logged, "\t");
    if (HasFatalFailure())
        return;
    const qsizetype n = kept.rows.size();

    // Saved as text, as Save writes a list (without the hidden status); a
    // clean exit then removes the new, empty journal.
    const QString text = work.filePath("kept.txt");
    {
        Program app(dk590, base + QStringList{"--restore-journal", "save=" + text});
        app.process().setReadChannel(QProcess::StandardError);
        ASSERT_TRUE(test_support::waitForJournalOutcome(app, "dk590", "saved", n)) << app.seen().toStdString();
        EXPECT_TRUE(app.endCleanly()) << app.seen().toStdString();
    }
    EXPECT_FALSE(QFile::exists(journalPath));
    const QStringList saved = fileLines(text);
    ASSERT_EQ(saved.size(), n);
    for (qsizetype i = 0; i < n; ++i)
        EXPECT_EQ(saved[i], kept.rows[i].split('\t').mid(0, 4).join('\t') + '\t') << "row " << i + 1;

    // Restored: the rows are back in the list, the recording goes on after
    // them, and the journal with them.
    ASSERT_TRUE(writeFile(journalPath, kept.bytes));
    {
        Program app(dk590, base + QStringList{"--run", "--restore-journal", "restore"});
        app.process().setReadChannel(QProcess::StandardError);
        test_support::expectRestoredAndRecordingOn(app, "dk590", row, journalPath, kept, "\t");
        EXPECT_TRUE(app.endCleanly()) << app.seen().toStdString();
    }
    EXPECT_FALSE(QFile::exists(journalPath));
}

// The adapter is pulled out and plugged in again (metersim ended behind a fixed
// link, then a new one on a new pseudo-terminal): the link is lost as
// for a silent meter, nothing spins meanwhile, the missing device is
// explained, and soon after it is back the program records on, numbering on
// from where it was.
// A busy machine: reads of the terminal often find nothing although bytes
// wait, with EAGAIN left in errno, sometimes a hundred times in a row.  The
// link holds and not one row is lost.
TEST(Dk590EndToEnd, EmptyReadsOfABusyLineLoseNothing)
{
    Bench bench;
    ASSERT_TRUE(bench.start({"rtd", "--model", "590", "--frame-interval", "0.25"}, {},
                            test_support::withSpuriousReads(buildDir())));
    Program& app = *bench.app;
    ASSERT_FALSE(app.waitForLine(kRow, 10000).isEmpty()) << app.seen().toStdString();
    test_support::expectSteadyRecording(app, kRow, kLinkLost, 25, 4000);
    EXPECT_TRUE(app.endCleanly()) << app.seen().toStdString();
}

// A port that fails while its meter still holds the terminal (here its reads
// spin on nothing) is closed and opened again by itself: the meter is asked to
// stream again, and the recording goes on with the next row, the link never
// given up.
TEST(Dk590EndToEnd, PortThatFailsWhileTheMeterStaysIsOpenedAgain)
{
    QTemporaryDir work;
    const QString log = work.filePath("traffic.jsonl");
    Bench bench;
    ASSERT_TRUE(bench.start({"rtd", "--model", "590", "--frame-interval", "0.25", "--log", log}, {},
                            test_support::withSpuriousReads(buildDir(), 400)));
    Program& app = *bench.app;
    ASSERT_FALSE(app.waitForLine(QRegularExpression("^dk590: port advice .*was lost.*$"), 20000).isEmpty())
        << app.seen().toStdString();
    const double lostAt = bench.simClock.elapsed() / 1000.0;
    int lastRow = 0;
    for (const QString& line : app.seen().split('\n'))
        if (const auto m = kRow.match(line); m.hasMatch())
            lastRow = m.captured(1).toInt();
    const QString next = app.waitForLine(kRow, 5000);
    ASSERT_FALSE(next.isEmpty()) << app.seen().toStdString();
    EXPECT_EQ(kRow.match(next).captured(1).toInt(), lastRow + 1) << app.seen().toStdString();
    // Long enough for the supervision to give a closed port up.
    test_support::expectSteadyRecording(app, kRow, kLinkLost, 8, 4000);

    // The start command sent after the loss (metersim's clock; the line is read
    // a moment after it is written, the port reopened no sooner than 0.5 s after):
    // the port was open again.
    QFile traffic(log);
    ASSERT_TRUE(traffic.open(QIODevice::ReadOnly));
    const QByteArray start = QByteArray::fromHex("0261000000000003");
    double restartedAt = -1;
    for (const QByteArray& line : traffic.readAll().split('\n')) {
        const QJsonObject o = QJsonDocument::fromJson(line).object();
        if (o.value("dir").toString() == "rx" && o.value("t").toDouble() > lostAt - 0.3
            && QByteArray::fromHex(o.value("hex").toString().toLatin1()).contains(start)) {
            restartedAt = o.value("t").toDouble();
            break;
        }
    }
    ASSERT_GE(restartedAt, 0) << "the meter was never asked to stream again";
    std::printf("port open again about %.2f s after the loss was read\n", restartedAt - lostAt);
    EXPECT_TRUE(app.endCleanly()) << app.seen().toStdString();
}

// After a download of the whole logger memory the live link goes on for
// minutes: the download's own waits leave nothing that closes the port later.
TEST(Dk590EndToEnd, RecordingHoldsForMinutesAfterADownload)
{
    Bench bench;
    ASSERT_TRUE(bench.start({"rtd", "--model", "590"}, {"--download"}));
    Program& app = *bench.app;
    ASSERT_FALSE(app.waitForLine(QRegularExpression("^dk590: download complete \\d+ bytes$"), 90000).isEmpty())
        << app.seen().toStdString();
    ASSERT_FALSE(app.waitForLine(kRow, 10000).isEmpty()) << app.seen().toStdString();
    test_support::expectSteadyRecording(app, kRow, kLinkLost, 150, 4000);
    EXPECT_TRUE(app.endCleanly()) << app.seen().toStdString();
}

TEST(Dk590EndToEnd, UnpluggedAdapterComesBackAndRecordingGoesOn)
{
    QTemporaryDir work;
    QTemporaryDir dataDir;
    ASSERT_TRUE(writeFile(dataDir.filePath("dk590.INI"), "[RealTime]\r\nSampling Rate=1\r\n"));
    test_support::VirtualAdapter adapter(buildDir() + "/simulator/metersim", work.filePath("ttyUSB-meter"),
                                         {"rtd", "--model", "590", "--frame-interval", "0.5"});
    ASSERT_TRUE(adapter.plugIn());
    Program app(buildDir() + "/dk590/dk590", {"-platform", "offscreen", "--port", adapter.link(), "--data-dir",
                                              dataDir.path(), "--run", "--log-status"});
    app.process().setReadChannel(QProcess::StandardError);
    for (int i = 0; i < 2; ++i)
        ASSERT_FALSE(app.waitForLine(kRow, 10000).isEmpty()) << app.seen().toStdString();

    ASSERT_TRUE(adapter.pull());
    EXPECT_FALSE(app.waitForLine(QRegularExpression("^dk590: port advice .*ttyUSB-meter is not there.*$"), 5000)
                     .isEmpty())
        << app.seen().toStdString();
    ASSERT_FALSE(app.waitForLine(QRegularExpression("^dk590: status 1 No Connection$"), 10000).isEmpty())
        << app.seen().toStdString();
    const double before = cpuSecondsOf(app.process().processId());
    QThread::sleep(2);
    EXPECT_LT(cpuSecondsOf(app.process().processId()) - before, 0.2) << "CPU seconds in 2 s with the device gone";

    test_support::expectRecordingGoesOnAfterPlugIn(adapter, app,
                                                    QRegularExpression("^dk590: status 1 ON Connection$"), kRow, 3000);
    if (HasFatalFailure())
        return;

    EXPECT_TRUE(app.endCleanly()) << app.seen().toStdString();
}

// --- alarms and schedule -----------------------------------------------------------------

namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Files in dir matching pattern, once there are count of them (the command
// runs on its own); the list found when timeoutMs ran out otherwise.
QStringList filesOnceThere(const QDir& dir, const QString& pattern, int count, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    QStringList found;
    while ((found = dir.entryList({pattern}, QDir::Files)).size() < count && !deadline.hasExpired())
        QThread::msleep(50);
    return found;
}

} // namespace

// The meter's value ramps 20 -> 30 -> 20 C over 12 s, again and again; the
// high limit 25 C with the default hysteresis rings once on each way up and
// clears once on each way down, however many frames lie beyond it.  Every
// event is in the events file and reaches the user's command; the options
// stay out of the settings file.
TEST(Dk590EndToEnd, AlarmRingsOncePerCrossingAndRunsTheCommand)
{
    Bench bench;
    const QString envDir = bench.dataDir.filePath("env");
    ASSERT_TRUE(QDir().mkpath(envDir));
    const QString script = bench.dataDir.filePath("on-alarm.sh");
    ASSERT_TRUE(writeFile(script, "#!/bin/sh\nenv | grep '^METER_ALARM_' | sort > \"" + envDir.toUtf8()
                                      + "/$METER_ALARM_EVENT-$$.txt\"\n"));
    ASSERT_TRUE(QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    ASSERT_TRUE(bench.start({"rtd", "--model", "590", "--frame-interval", "0.5", "--ramp", "20:30:6"},
                            {"--alarm-high", "25", "--alarm-command", script}));
    Program& app = *bench.app;
    const QRegularExpression raised(R"(^dk590: alarm raised T1 high (\d+\.\d\d) C$)");
    const QRegularExpression cleared(R"(^dk590: alarm cleared T1 high (\d+\.\d\d) C$)");
    const QRegularExpression anyAlarm("^dk590: alarm ");

    for (int crossing = 0; crossing < 2; ++crossing) {
        const QString up = app.waitForLine(anyAlarm, 20000);
        const auto upMatch = raised.match(up);
        ASSERT_TRUE(upMatch.hasMatch()) << up.toStdString() << "\n" << app.seen().toStdString();
        EXPECT_GT(upMatch.captured(1).toDouble(), 25.0);
        const QString down = app.waitForLine(anyAlarm, 20000);
        const auto downMatch = cleared.match(down);
        ASSERT_TRUE(downMatch.hasMatch()) << down.toStdString() << "\n" << app.seen().toStdString();
        EXPECT_LE(downMatch.captured(1).toDouble(), 24.0);
    }
    // The command runs on its own: the program keeps running until its last run has been seen.
    QDir env(envDir);
    const QStringList raisedRuns = filesOnceThere(env, "raised-*", 2, 10000);
    EXPECT_EQ(raisedRuns.size(), 2);
    EXPECT_EQ(filesOnceThere(env, "cleared-*", 2, 10000).size(), 2);
    EXPECT_TRUE(app.endCleanly()) << app.seen().toStdString();

    const QList<QByteArray> events = readAll(bench.dataDir.filePath("alarm-events.csv")).trimmed().split('\n');
    // Four events, alternating, for the two crossings (a third may have begun before the end).
    ASSERT_GE(events.size(), 5) << events.join('\n').constData();
    EXPECT_EQ(events[0], "time,channel,kind,event,value,unit,limit");
    const QRegularExpression line(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}[+-]\d\d:\d\d,T1,high,(raised|cleared),\d+\.\d\d,C,25$)");
    for (int i = 1; i < 5; ++i) {
        const auto m = line.match(QString::fromUtf8(events[i]));
        ASSERT_TRUE(m.hasMatch()) << events[i].constData();
        EXPECT_EQ(m.captured(1), i % 2 ? "raised" : "cleared");
    }

    // The command ran once for each event, with the event in its environment.
    ASSERT_FALSE(raisedRuns.isEmpty());
    const QByteArray first = readAll(env.filePath(raisedRuns.first()));
    for (const char* variable : {"METER_ALARM_CHANNEL=T1", "METER_ALARM_KIND=high", "METER_ALARM_EVENT=raised",
                                 "METER_ALARM_UNIT=C", "METER_ALARM_LIMIT=25", "METER_ALARM_PROGRAM=dk590"})
        EXPECT_TRUE(first.contains(variable)) << variable << "\n" << first.constData();

    EXPECT_FALSE(readAll(bench.dataDir.filePath("dk590.INI")).contains("Alarm"));
}

// A schedule given on the command line starts the recording by itself (no
// --run), stops it after three rows and saves exactly those rows, tab
// separated, under the pattern's name; a second one stops after a time.
TEST(Dk590EndToEnd, ScheduleStopsAndSavesTheTable)
{
    Bench bench;
    bench.autoRun = false;
    const QString pattern = bench.dataDir.filePath("runs/run-%H%M%S.txt");
    ASSERT_TRUE(bench.start({"rtd", "--model", "590", "--frame-interval", "0.5"},
                            {"--stop-after-rows", "3", "--save-to", pattern}));
    Program& app = *bench.app;
    ASSERT_FALSE(app.waitForLine(QRegularExpression("^dk590: schedule started$"), 10000).isEmpty())
        << app.seen().toStdString();
    const QRegularExpression stopped("^dk590: schedule stopped 3 rows saved (.+)$");
    const QString line = app.waitForLine(stopped, 20000);
    ASSERT_FALSE(line.isEmpty()) << app.seen().toStdString();
    const QString file = stopped.match(line).captured(1);
    EXPECT_TRUE(QRegularExpression(R"(/runs/run-\d{6}\.txt$)").match(file).hasMatch()) << file.toStdString();
    const QList<QByteArray> rows = readAll(file).split('\n');
    ASSERT_EQ(rows.size(), 4) << readAll(file).constData();
    for (int r = 0; r < 3; ++r)
        EXPECT_TRUE(QRegularExpression(R"(^[^\t]+\t\d\d:\d\d:\d\d\t\d+\.\d\d\tC\t\r$)")
                        .match(QString::fromUtf8(rows[r]))
                        .hasMatch())
            << rows[r].constData();
    // Stopped: no row after the third.
    EXPECT_TRUE(app.waitForLine(QRegularExpression(R"(^dk590: row 4\t)"), 2500).isEmpty());
    EXPECT_TRUE(app.endCleanly()) << app.seen().toStdString();

    Bench timed;
    timed.autoRun = false;
    const QString csv = timed.dataDir.filePath("timed.csv");
    ASSERT_TRUE(timed.start({"rtd", "--model", "590", "--frame-interval", "0.5"},
                            {"--stop-after", "4s", "--save-to", csv}));
    const QRegularExpression timedStop("^dk590: schedule stopped (\\d+) rows saved " + QRegularExpression::escape(csv)
                                       + "$");
    const QString timedLine = timed.app->waitForLine(timedStop, 20000);
    ASSERT_FALSE(timedLine.isEmpty()) << timed.app->seen().toStdString();
    const int count = timedStop.match(timedLine).captured(1).toInt();
    EXPECT_GE(count, 2);
    EXPECT_LE(count, 6);
    const QByteArray text = readAll(csv);
    EXPECT_EQ(text.count('\n'), count);
    EXPECT_TRUE(text.contains(",C,\r\n")) << text.constData();
    EXPECT_TRUE(timed.app->endCleanly()) << timed.app->seen().toStdString();
}
