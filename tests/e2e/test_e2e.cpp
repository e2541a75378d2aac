// meterctl against metersim over pseudo-terminals, with real time and bounded waits.
#include "simulator/logger_image.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>
#include "tests/support/steady_link.h"

#include <gtest/gtest.h>

#include <memory>

#include <signal.h>

namespace {

// Reads METER_BUILD_DIR on each call. If the variable is unset, the result is an empty string, so
// every program path built from it becomes absolute from the root, for example "/cli/meterctl".
QString buildDir()
{
    return qEnvironmentVariable("METER_BUILD_DIR");
}

// Outcome of one meterctl run. exitCode stays -1 when meterctl timed out or did not exit normally,
// so a crash or hang can never pass as exit code 0 or 1.
struct Result {
    int exitCode = -1;
    QString out;
    QString err;
};

// A running metersim; killed when the object goes.
class Sim {
public:
    // Starts metersim and takes the first line it prints on standard output as the terminal path.
    // If the start fails, or the process ends before a whole line arrives, m_path stays empty; the
    // tests check this with path().isEmpty().
    explicit Sim(const QStringList& args)
    {
        m_process.setProgram(buildDir() + "/simulator/metersim");
        m_process.setArguments(args);
        m_process.start();
        if (!m_process.waitForStarted(5000))
            return;
        // Each wait is bounded by 5 s. The loop stops when a whole line is buffered, when metersim
        // is no longer running, or when one wait brings nothing.
        while (!m_process.canReadLine() && m_process.state() == QProcess::Running)
            if (!m_process.waitForReadyRead(5000))
                break;
        m_path = QString::fromLocal8Bit(m_process.readLine()).trimmed();
    }
    // Asks metersim to stop with terminate and, after 3 s without an exit, kills it. The last wait
    // reaps the process after a kill, so no simulator outlives the test that made it.
    ~Sim()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(3000))
            m_process.kill();
        m_process.waitForFinished(3000);
    }
    const QString& path() const { return m_path; }

private:
    QProcess m_process;
    QString m_path;
};

// Runs meterctl with a bounded wait. The environment replaces the inherited one only when it is
// non-empty, so the default {} keeps the test's own environment. On a timeout the process is
// killed and Result carries exitCode -1 and an explanatory err, so the assertions print why they
// failed.
Result meterctl(const QStringList& args, int timeoutMs = 30000, const QProcessEnvironment& environment = {})
{
    QProcess p;
    if (!environment.isEmpty())
        p.setProcessEnvironment(environment);
    p.start(buildDir() + "/cli/meterctl", args);
    Result r;
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished(3000);
        r.err = "meterctl did not finish in time";
        return r;
    }
    // An abnormal exit, such as a crash or a signal, is folded into -1 so it never looks like a
    // meterctl status.
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    // Both channels are read only after the process has finished; QProcess has buffered them up to
    // that point.
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// Copies the first n bytes of the simulator's built-in logger image; downloads are compared
// against this. With kBuiltinDownloadSize, 339 blocks at 64 bytes each give 21696 bytes. n must
// not exceed the image size.
QByteArray builtinPrefix(qsizetype n)
{
    const auto& image = sim::builtinLoggerImage();
    return QByteArray(reinterpret_cast<const char*>(image.data()), n);
}

// 339 blocks: last used address 21667, rounded up to 21696 bytes.
constexpr qsizetype kBuiltinDownloadSize = 21696;

} // namespace

// Each model is identified over its own family. The "tc" models print the model number and a
// description, and the "rtd" models print the number alone.
TEST(EndToEnd, IdentifiesEveryModel)
{
    const struct {
        const char* family;
        const char* model;
        const char* printed;
    } rows[] = {
        {"rtd", "590", "590\n"},
        {"rtd", "589", "589\n"},
        {"tc", "520", "520,One channel, K type thermometer.\n"},
        {"tc", "521", "521,Two channel, K type thermometer.\n"},
        {"tc", "522", "522,One channel, K J type thermometer.\n"},
        {"tc", "523", "523,Two channel, K J type thermometer.\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.model);
        // A fresh simulator for each row. It is destroyed at the end of the iteration, so each
        // identify runs against its own terminal.
        Sim sim({row.family, "--model", row.model});
        // If any row's simulator gives no path, the whole test stops there.
        ASSERT_FALSE(sim.path().isEmpty());
        const Result r = meterctl({"identify", "--family", row.family, "--port", sim.path()});
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_EQ(r.out.toStdString(), row.printed);
    }
}

// A meter that never identifies, and one that stops sending after it is identified, must both make
// meterctl give up with exit code 1 on its own. The 10 s and 20 s limits only catch a hang, which
// would show as -1.
TEST(EndToEnd, SilentMeterIsReportedNotWaitedFor)
{
    Sim mute({"tc", "--model", "520", "--no-id"});
    const Result id = meterctl({"identify", "--family", "tc", "--port", mute.path()}, 10000);
    EXPECT_EQ(id.exitCode, 1);
    EXPECT_FALSE(id.err.isEmpty());

    // Identified, a few frames, then nothing more.
    Sim fading({"rtd", "--model", "590", "--frame-interval", "0.2", "--silent-after", "2"});
    // No --count, so monitor runs until the meter goes quiet and meterctl reports it.
    const Result mon = meterctl({"monitor", "--family", "rtd", "--port", fading.path()}, 20000);
    EXPECT_EQ(mon.exitCode, 1);
    EXPECT_TRUE(mon.err.contains("no frame")) << mon.err.toStdString();
    // At least three lines, the header and at least two readings, were printed before the failure.
    EXPECT_GE(mon.out.count('\n'), 3);
}

// Reads of the terminal that find nothing although bytes wait (a busy
// machine) end nothing; a port whose reads spin on nothing while the meter
// still holds it is closed and opened again, and the readings go on.
TEST(EndToEnd, MonitorHoldsABusyLineAndReopensAPortThatFailed)
{
    // One simulator serves both runs below, one after the other.
    Sim sim({"rtd", "--model", "590", "--frame-interval", "0.2"});
    // 41 lines are the header plus the 40 requested readings. The empty err shows that the port
    // was never reopened in this run.
    const Result busy = meterctl({"monitor", "--family", "rtd", "--port", sim.path(), "--count", "40"}, 30000,
                                 test_support::withSpuriousReads(buildDir()));
    EXPECT_EQ(busy.exitCode, 0) << busy.err.toStdString();
    EXPECT_EQ(busy.out.count('\n'), 41) << busy.out.toStdString();
    EXPECT_TRUE(busy.err.isEmpty()) << busy.err.toStdString();

    // The same run with the extra argument 100 passed to withSpuriousReads. Here meterctl must
    // report reopening the port ("open again") and still deliver all 41 lines.
    const Result stalled = meterctl({"monitor", "--family", "rtd", "--port", sim.path(), "--count", "40"}, 30000,
                                    test_support::withSpuriousReads(buildDir(), 100));
    EXPECT_EQ(stalled.exitCode, 0) << stalled.err.toStdString();
    EXPECT_EQ(stalled.out.count('\n'), 41) << stalled.out.toStdString();
    EXPECT_TRUE(stalled.err.contains("open again")) << stalled.err.toStdString();
}

TEST(EndToEnd, MonitorShowsTheMetersState)
{
    // The simulator flags low battery and overrange, and the first reading row must show them in
    // its value, status and low_battery columns.
    Sim rtd({"rtd", "--model", "590", "--frame-interval", "0.2", "--low-battery", "--overrange"});
    const Result r = meterctl({"monitor", "--family", "rtd", "--port", rtd.path(), "--count", "3"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
    // Four lines: the header and the three readings asked for with --count.
    ASSERT_EQ(lines.size(), 4);
    EXPECT_TRUE(lines[0].startsWith("time,value,unit,status,"));
    const QStringList cols = lines[1].split(',');
    // Each rtd reading row has 15 comma-separated fields; the indexes below rely on that.
    ASSERT_EQ(cols.size(), 15);
    EXPECT_EQ(cols[1], "OL");
    EXPECT_EQ(cols[3], "LBT");
    EXPECT_EQ(cols[12], "1");   // low_battery

    // A two-channel tc meter with its second channel overloaded.
    Sim tc({"tc", "--model", "521", "--t2-overload"});
    const Result t = meterctl({"monitor", "--family", "tc", "--port", tc.path(), "--count", "2"});
    ASSERT_EQ(t.exitCode, 0) << t.err.toStdString();
    const QStringList tl = t.out.split('\n', Qt::SkipEmptyParts);
    // Three lines: the header and two readings.
    ASSERT_EQ(tl.size(), 3);
    EXPECT_TRUE(tl[0].startsWith("time,t1,unit,sub,"));
    // Only checks that one field is exactly OL, without fixing which column it is in.
    EXPECT_TRUE(tl[1].contains(",OL,")) << tl[1].toStdString();
}

// Frames that pile up while meterctl is held arrive in one read: --count
// still prints exactly that many lines.
TEST(EndToEnd, MonitorStopsAtCountWhenOneReadHoldsManyFrames)
{
    // A 20 ms frame interval makes frames pile up quickly while meterctl is stopped.
    Sim sim({"rtd", "--model", "590", "--frame-interval", "0.02"});
    QProcess ctl;
    ctl.start(buildDir() + "/cli/meterctl", {"monitor", "--family", "rtd", "--port", sim.path(), "--count", "6"});
    QByteArray out;
    // Reads until the header and one reading are out; each wait is bounded by 10 s.
    while (out.count('\n') < 2 && ctl.waitForReadyRead(10000))
        out += ctl.readAllStandardOutput();
    ASSERT_GE(out.count('\n'), 2) << out.toStdString();   // the header and a first frame
    // Fewer than 7 lines means meterctl has not yet printed all 6 readings, so the stop below
    // really interrupts it.
    ASSERT_LT(out.count('\n'), 7) << out.toStdString();
    // processId is 0 when the process is not running, and kill with pid 0 would signal the test's
    // whole process group; the next assertion rules that out.
    const auto pid = static_cast<pid_t>(ctl.processId());
    ASSERT_GT(pid, 0);
    ::kill(pid, SIGSTOP);
    QThread::msleep(300);
    ::kill(pid, SIGCONT);
    ASSERT_TRUE(ctl.waitForFinished(10000));
    out += ctl.readAllStandardOutput();
    EXPECT_EQ(ctl.exitCode(), 0);
    // Exactly 7 lines, the header and 6 readings, even though the last read held more frames.
    EXPECT_EQ(out.count('\n'), 7) << out.toStdString();
}

TEST(EndToEnd, GarbageAndSplitFramesStillDecode)
{
    // Garbage and split frames from the simulator; meterctl must still produce five whole
    // readings.
    Sim sim({"rtd", "--model", "590", "--frame-interval", "0.2", "--garbage", "0.7", "--split", "--seed", "7"});
    const Result r = meterctl({"monitor", "--family", "rtd", "--port", sim.path(), "--count", "5"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
    // Six lines: the header and five readings.
    ASSERT_EQ(lines.size(), 6);
    for (int i = 1; i < lines.size(); ++i)
        EXPECT_EQ(lines[i].split(',').size(), 15) << lines[i].toStdString();
}

TEST(EndToEnd, DownloadOfTheBuiltInImageIsByteIdentical)
{
    // QTemporaryDir removes the directory and its files when the test ends.
    QTemporaryDir dir;
    Sim sim({"rtd", "--model", "590", "--no-line-rate"});
    const QString file = dir.filePath("memory.rec");
    const Result r = meterctl({"download", "--port", sim.path(), "-o", file});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The saved file must equal the image up to the rounded-up size, byte for byte.
    EXPECT_EQ(f.readAll(), builtinPrefix(kBuiltinDownloadSize));

    // The downloaded copy lists every set (their contents are the simulator
    // tests' business) and gives the long one in full.
    const Result sets = meterctl({"sets", file});
    ASSERT_EQ(sets.exitCode, 0) << sets.err.toStdString();
    const QStringList listed = sets.out.split('\n', Qt::SkipEmptyParts);
    // The set list has eight non-empty lines; the entry at index 4 is set 4, whose fifth field
    // gives 4200 readings.
    ASSERT_EQ(listed.size(), 8);
    EXPECT_EQ(listed[4], "4,2010-03-02,09:30:00,00:01,4200,C");
    const Result longSet = meterctl({"export", file, "--set", "4"});
    ASSERT_EQ(longSet.exitCode, 0) << longSet.err.toStdString();
    const QStringList lines = longSet.out.split('\n', Qt::SkipEmptyParts);
    // 4201 lines: a header and the 4200 readings of set 4.
    ASSERT_EQ(lines.size(), 4201);
    EXPECT_EQ(lines[1], "1,2010-03-02,09:30:00,18.60,C");
    // The last reading is 4199 s after 09:30:00, which is 10:39:59, consistent with one reading
    // each second.
    EXPECT_EQ(lines[4200], "4200,2010-03-02,10:39:59,75.05,C");
}

TEST(EndToEnd, WrongSumsAndDroppedBlocksAreAskedAgain)
{
    QTemporaryDir dir;
    const QString log = dir.filePath("traffic.jsonl");
    // One bad checksum and one dropped block are injected, and all traffic is logged to a
    // JSON-lines file so that meterctl's re-requests can be counted.
    Sim sim({"rtd", "--model", "590", "--no-line-rate", "--bad-sum", "3", "--drop", "10", "--log", log});
    const QString file = dir.filePath("memory.rec");
    // A longer limit of 40 s leaves time for the repeated requests.
    const Result r = meterctl({"download", "--port", sim.path(), "-o", file}, 40000);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Despite the two faults, the result matches the image exactly.
    EXPECT_EQ(f.readAll(), builtinPrefix(kBuiltinDownloadSize));
    QFile traffic(log);
    ASSERT_TRUE(traffic.open(QIODevice::ReadOnly));
    const QByteArray all = traffic.readAll();
    // The existing comment expects exactly one request of this byte pattern for each of the two
    // faults; a count of 2 also rules out extra requests.
    EXPECT_EQ(all.count("026e000000000003"), 2);   // one "n" per fault
}

TEST(EndToEnd, ThirdFailureEndsTheDownloadWithoutAFile)
{
    QTemporaryDir dir;
    // Three injected faults, "1,2" bad sums plus a drop, are more than the download tolerates, so
    // it must fail.
    Sim sim({"rtd", "--model", "590", "--no-line-rate", "--bad-sum", "1,2", "--drop", "5"});
    const QString file = dir.filePath("memory.rec");
    const Result r = meterctl({"download", "--port", sim.path(), "-o", file}, 40000);
    EXPECT_EQ(r.exitCode, 1);
    // The output file must not exist after the failure.
    EXPECT_FALSE(QFile::exists(file));
    // The directory holds no file at all, so nothing half-written is left under another name
    // either.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());   // no temporary left behind
}

TEST(EndToEnd, DownloadIsRefusedWhileRecording)
{
    QTemporaryDir dir;
    // The simulator reports that it is recording; meterctl must refuse the download with that
    // exact message.
    Sim sim({"rtd", "--model", "590", "--recording"});
    const QString file = dir.filePath("memory.rec");
    const Result r = meterctl({"download", "--port", sim.path(), "-o", file});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("Can't download while recording!"));
    // The refusal leaves no output file behind.
    EXPECT_FALSE(QFile::exists(file));
}

TEST(EndToEnd, MeterKeepsAnsweringAcrossReopens)
{
    // --link puts a fixed-name path to the terminal in the system temporary directory; the second
    // client opens the meter through it.
    Sim sim({"rtd", "--model", "590", "--frame-interval", "0.2", "--link", QDir::temp().filePath("metersim-e2e-link")});
    // The monitor reads two frames and exits while the simulator keeps streaming.
    const Result first = meterctl({"monitor", "--family", "rtd", "--port", sim.path(), "--count", "2"});
    ASSERT_EQ(first.exitCode, 0) << first.err.toStdString();
    // The stream went on while nobody listened; the next client must still get a clean answer.
    const Result again = meterctl({"identify", "--family", "rtd", "--port", QDir::temp().filePath("metersim-e2e-link")});
    EXPECT_EQ(again.exitCode, 0) << again.err.toStdString();
    // The identify answer must be exactly the model, with no leftover stream bytes mixed in.
    EXPECT_EQ(again.out, "590\n");
}

// ports: the default table stays as it was; --details adds the maker, the
// by-id names and whether each port opens, and why not.
TEST(EndToEnd, PortsDetailsSayWhyAPortDoesNotOpen)
{
    // free is never opened by anyone, held is kept open by a monitor, and missing is a path that
    // is never created.
    Sim free({"tc", "--model", "520"});
    Sim held({"rtd", "--model", "590", "--frame-interval", "0.2"});
    ASSERT_FALSE(free.path().isEmpty());
    ASSERT_FALSE(held.path().isEmpty());
    const QString missing = QDir::temp().filePath("metersim-e2e-no-such-port");

    // Without --details, the one listed port gives name and device as the path and empty vendor,
    // product and serial fields.
    const Result plain = meterctl({"ports", "--port", free.path()});
    ASSERT_EQ(plain.exitCode, 0) << plain.err.toStdString();
    EXPECT_EQ(plain.out, "name,device,description,vendor_id,product_id,serial_number\n" + free.path() + ','
                             + free.path() + ",,,,\n");

    QProcess holder;
    // A 20 s monitor holds held's port open. Waiting for its first output ensures it has opened
    // the port before ports is asked.
    holder.start(buildDir() + "/cli/meterctl", {"monitor", "--family", "rtd", "--port", held.path(), "--seconds", "20"});
    ASSERT_TRUE(holder.waitForReadyRead(10000)) << "the monitor never printed";
    const qint64 holderPid = holder.processId();

    // Three --port options give three rows, in the same order, after the header.
    const Result details = meterctl({"ports", "--details", "--port", free.path(), "--port", held.path(), "--port",
                                     missing});
    // The holder is stopped as soon as ports has answered; its exit status is not checked.
    holder.kill();
    holder.waitForFinished(3000);
    ASSERT_EQ(details.exitCode, 0) << details.err.toStdString();
    const QStringList lines = details.out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 4) << details.out.toStdString();
    EXPECT_EQ(lines[0], "name,device,description,vendor_id,product_id,serial_number,manufacturer,by_id,access");
    EXPECT_EQ(lines[1], free.path() + ',' + free.path() + ",,,,,,,ok");
    // The held port's access field names the holding program and the holder's process id read
    // above.
    EXPECT_EQ(lines[2].toStdString(), QStringLiteral("%1,%1,,,,,,,%1 is in use by another program: meterctl (process %2). "
                                       "Close it and try again.")
                            .arg(held.path())
                            .arg(holderPid).toStdString());
    // The missing port gets the "not there" reason with the path in it.
    EXPECT_EQ(lines[3], missing + ',' + missing + ",,,,,,," + missing + " is not there: the adapter may be unplugged.");
}
