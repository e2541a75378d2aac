// meterctl log against metersim over pseudo-terminals: what it records, how
// it rides out a quiet meter and an unplugged adapter, and how it ends.
#include "tests/support/line_process.h"
#include "tests/support/mosquitto_broker.h"
#include "tests/support/steady_link.h"
#include "tests/support/virtual_adapter.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

namespace {

using test_support::LineProcess;

// Reads METER_BUILD_DIR; if it is unset, the helpers below produce paths from the root.
QString buildDir()
{
    return qEnvironmentVariable("METER_BUILD_DIR");
}
QString metersimPath()
{
    return buildDir() + "/simulator/metersim";
}
QString meterctlPath()
{
    return buildDir() + "/cli/meterctl";
}

// metersim on a pseudo-terminal behind a link in dir.
std::unique_ptr<test_support::VirtualAdapter> plugged(const QTemporaryDir& dir, const QStringList& args)
{
    // The adapter runs metersim with these args behind a link named "meter" in dir. EXPECT_TRUE is
    // used because ASSERT cannot be used in a function that returns a value; a failed plug-in
    // still returns the adapter, and later waits fail instead.
    auto adapter = std::make_unique<test_support::VirtualAdapter>(metersimPath(), dir.filePath("meter"), args);
    EXPECT_TRUE(adapter->plugIn());
    return adapter;
}

// meterctl log with its status lines in the same stream as its rows.
std::unique_ptr<LineProcess> startLog(const QStringList& args, const QProcessEnvironment& environment = {})
{
    // MergedChannels interleaves standard error with standard output in arrival order, so
    // waitForLine sees status lines and rows in the order meterctl wrote them.
    return std::make_unique<LineProcess>(meterctlPath(), QStringList{"log"} + args, environment,
                                         QProcess::MergedChannels);
}

// A whole row: time with ms and offset, meter, model, T1, T2, unit, status.
const QRegularExpression kRow(
    R"(^(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}[+-]\d\d:\d\d),([^,]+),(\d{3}),(-?\d+\.\d+)?,(-?\d+\.\d+)?,([CF]),([A-Z0-9 -]*)$)");

} // namespace

// Each row gives the simulator arguments, an optional --family (empty means meterctl must find
// it), the expected meter name, which of T1 and T2 must hold a value, and the expected status
// text.
TEST(EndToEndLog, RecordsBothFamiliesWithTheirStatusAndEndsCleanly)
{
    const struct {
        QStringList sim;
        QStringList family;   // empty: found by trying both
        const char* meter;
        bool t1, t2;
        const char* status;
    } rows[] = {
        {{"rtd", "--model", "590", "--frame-interval", "0.3"}, {}, "590-meter", true, false, ""},
        {{"rtd", "--model", "590", "--frame-interval", "0.3", "--open"}, {"--family", "rtd"}, "590-meter", false,
         false, "OPEN"},
        {{"rtd", "--model", "590", "--frame-interval", "0.3", "--overrange", "--low-battery"}, {}, "590-meter", false,
         false, "OL LBT"},
        {{"tc", "--model", "521"}, {}, "521-meter", true, true, ""},
        {{"tc", "--model", "523", "--t1-overload"}, {"--family", "tc"}, "523-meter", false, true, "OL"},
        {{"tc", "--model", "520"}, {}, "520-meter", true, false, ""},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.sim.join(' ').toStdString());
        // Each row gets its own directory, adapter and log process, all released at the end of the
        // iteration.
        QTemporaryDir dir;
        const auto adapter = plugged(dir, r.sim);
        const auto log = startLog(QStringList{"--port", adapter->link()} + r.family);
        // The header must come first, within 10 s, before any row is matched.
        ASSERT_EQ(log->waitForLine(QRegularExpression("^time,meter,model,T1,T2,unit,status$"), 10000),
                  "time,meter,model,T1,T2,unit,status");
        for (int n = 0; n < 3; ++n) {
            const QString line = log->waitForLine(kRow, 10000);
            ASSERT_FALSE(line.isEmpty()) << log->seen().toStdString();
            const auto m = kRow.match(line);
            EXPECT_EQ(m.captured(2), r.meter);
            // The model column is the first three characters of the meter name, for example
            // "590-meter" gives "590".
            EXPECT_EQ(m.captured(3), QString(r.meter).left(3));
            // A value group only captures when it has digits, so hasCaptured is false exactly when
            // that field is empty.
            EXPECT_EQ(m.hasCaptured(4), r.t1) << line.toStdString();
            EXPECT_EQ(m.hasCaptured(5), r.t2) << line.toStdString();
            EXPECT_EQ(m.captured(6), "C");
            EXPECT_EQ(m.captured(7), r.status) << line.toStdString();
        }
        // endCleanly must succeed before the lines still buffered after the last matched row are
        // checked.
        ASSERT_TRUE(log->endCleanly()) << log->seen().toStdString();
        // Whatever it wrote up to the end is whole rows and status lines.
        for (const QString& line : log->remainingLines())
            EXPECT_TRUE(kRow.match(line).hasMatch() || line.startsWith("meterctl: ")) << line.toStdString();
    }
}

TEST(EndToEndLog, CsvFilesHoldWholeRowsInOrderAcrossSizeRotation)
{
    QTemporaryDir dir;
    const auto adapter = plugged(dir, {"rtd", "--model", "590", "--frame-interval", "0.1"});
    const QString csv = dir.filePath("log.csv");
    // --rotate 1K splits the CSV by size, and --meter-id puts "bench" in the meter column instead
    // of the name derived from the model.
    const auto log = startLog({"--port", adapter->link(), "--csv", csv, "--rotate", "1K", "--meter-id", "bench"});
    ASSERT_FALSE(log->waitForLine(QRegularExpression("connected"), 10000).isEmpty()) << log->seen().toStdString();
    // About 4 s at one frame per 100 ms, roughly 40 rows, which is well over 1024 bytes of CSV.
    QThread::msleep(4000);
    ASSERT_TRUE(log->endCleanly()) << log->seen().toStdString();

    QStringList files{"log.csv"};
    // Collects log.csv, then log.1.csv, log.2.csv and so on, up to the first number that does not
    // exist.
    for (int n = 1; QFile::exists(dir.filePath(QString("log.%1.csv").arg(n))); ++n)
        files << QString("log.%1.csv").arg(n);
    EXPECT_GE(files.size(), 2);
    QString previous;
    int rows = 0;
    for (const QString& name : files) {
        SCOPED_TRACE(name.toStdString());
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // No file may exceed 1024 bytes, the limit that "1K" stands for in this check.
        EXPECT_LE(f.size(), 1024);
        const QByteArray bytes = f.readAll();
        // A trailing newline shows that no file ends in a cut row.
        ASSERT_TRUE(bytes.endsWith('\n'));
        const QStringList lines = QString::fromUtf8(bytes).split('\n', Qt::SkipEmptyParts);
        // Each rotated file starts with its own header.
        EXPECT_EQ(lines.value(0), "time,meter,model,T1,T2,unit,status");
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const auto m = kRow.match(lines[i]);
            ASSERT_TRUE(m.hasMatch()) << lines[i].toStdString();
            EXPECT_EQ(m.captured(2), "bench");
            // Times are fixed-width ISO text, so string order follows time order. The empty
            // initial value is below any time, and a strict comparison catches both repeats and
            // reordering across files.
            EXPECT_GT(m.captured(1), previous) << "a row repeated or out of order";
            previous = m.captured(1);
            ++rows;
        }
    }
    // At least 20 rows survive across all the files together.
    EXPECT_GE(rows, 20);
}

// A meter that stops answering for a while, then answers again: both
// programs' supervisions give it up and take it back.
TEST(EndToEndLog, QuietMeterIsTakenBackByItself)
{
    for (const QStringList& sim : {QStringList{"rtd", "--model", "590", "--frame-interval", "0.3"},
                                   QStringList{"tc", "--model", "521"}}) {
        SCOPED_TRACE(sim.join(' ').toStdString());
        QTemporaryDir dir;
        const auto adapter = plugged(dir, sim + QStringList{"--silent-for", "3:10"});
        // The family is given explicitly, as the first simulator argument, "rtd" or "tc".
        const auto log = startLog({"--port", adapter->link(), "--family", sim.front()});
        ASSERT_FALSE(log->waitForLine(kRow, 10000).isEmpty()) << log->seen().toStdString();
        // After the first row, the quiet spell must be reported ("sent no frame"), then the meter
        // reconnected ("connected on"), then rows must resume, each within its own bound.
        ASSERT_FALSE(log->waitForLine(QRegularExpression("sent no frame"), 15000).isEmpty())
            << log->seen().toStdString();
        ASSERT_FALSE(log->waitForLine(QRegularExpression("connected on"), 15000).isEmpty())
            << log->seen().toStdString();
        ASSERT_FALSE(log->waitForLine(kRow, 5000).isEmpty()) << log->seen().toStdString();
        EXPECT_TRUE(log->endCleanly());
    }
}

// The adapter pulled out and plugged in again behind the same link.
TEST(EndToEndLog, UnpluggedAdapterIsOpenedAgainAndRecordingGoesOn)
{
    for (const QStringList& sim : {QStringList{"rtd", "--model", "590", "--frame-interval", "0.3"},
                                   QStringList{"tc", "--model", "520"}}) {
        SCOPED_TRACE(sim.join(' ').toStdString());
        QTemporaryDir dir;
        const auto adapter = plugged(dir, sim);
        // No --family here, so detection runs again after the reopen as well.
        const auto log = startLog({"--port", adapter->link()});
        ASSERT_FALSE(log->waitForLine(kRow, 10000).isEmpty()) << log->seen().toStdString();
        // Pulling the adapter must produce "closed; waiting" within 5 s. Plugging it back in
        // behind the same link must produce a line ending in "open again", and then rows.
        ASSERT_TRUE(adapter->pull());
        ASSERT_FALSE(log->waitForLine(QRegularExpression("closed; waiting"), 5000).isEmpty())
            << log->seen().toStdString();
        ASSERT_TRUE(adapter->plugIn());
        ASSERT_FALSE(log->waitForLine(QRegularExpression("open again$"), 8000).isEmpty())
            << log->seen().toStdString();
        ASSERT_FALSE(log->waitForLine(kRow, 8000).isEmpty()) << log->seen().toStdString();
        EXPECT_TRUE(log->endCleanly());
    }
}

// Terminal reads that find nothing although bytes wait (a loaded machine)
// must not cost a row or close the port.
TEST(EndToEndLog, RecordingHoldsOnABusyMachine)
{
    QTemporaryDir dir;
    const auto adapter = plugged(dir, {"rtd", "--model", "590", "--frame-interval", "0.2"});
    // The environment from withSpuriousReads makes terminal reads find nothing although bytes
    // wait, as the comment above says.
    const auto log = startLog({"--port", adapter->link(), "--family", "rtd"},
                              test_support::withSpuriousReads(buildDir()));
    ASSERT_FALSE(log->waitForLine(QRegularExpression("connected on"), 10000).isEmpty()) << log->seen().toStdString();
    int rows = 0;
    QElapsedTimer clock;
    clock.start();
    // For 8 s every row must arrive within 2 s of the previous one, that is within ten 200 ms
    // frame intervals; the loop counts rows for the failure message.
    while (clock.elapsed() < 8000) {
        ASSERT_FALSE(log->waitForLine(kRow, 2000).isEmpty()) << "after " << rows << " rows\n"
                                                            << log->seen().toStdString();
        ++rows;
    }
    EXPECT_TRUE(log->endCleanly());
    // Neither a close nor a missing-frame report may appear anywhere in the whole output.
    EXPECT_FALSE(log->seen().contains("closed") || log->seen().contains("no frame")) << log->seen().toStdString();
}

// Exit code 2 marks refused usage, and 1 marks a port that does not open. In every case nothing
// goes to standard output and the error starts with "meterctl: ".
TEST(EndToEndLog, BadUsageAndAPortThatDoesNotOpen)
{
    const struct {
        QStringList args;
        int exitCode;
    } rows[] = {
        {{}, 2},
        {{"--port", "/dev/null", "--family", "dmm"}, 2},
        {{"--port", "/dev/null", "--rotate", "weekly", "--csv", "x.csv"}, 2},
        {{"--port", "/dev/null", "--rotate", "10M"}, 2},
        {{"--port", "/dev/null", "--colour"}, 2},
        {{"--port", "/dev/null", "--csv"}, 2},
        {{"--port", "/dev/null", "--mqtt", "ftp://broker"}, 2},
        {{"--port", "/dev/null", "--mqtt-prefix", "lab"}, 2},
        {{"--port", "/dev/null", "--mqtt", "mqtt://localhost", "--mqtt-user", "u", "--mqtt-password-file",
          "/nonexistent/password"}, 2},
        {{"--port", "/nonexistent/ttyUSB9"}, 1},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.args.join(' ').toStdString());
        QProcess p;
        p.start(meterctlPath(), QStringList{"log"} + r.args);
        // Each run is bounded by 10 s; a hang fails the row.
        ASSERT_TRUE(p.waitForFinished(10000));
        EXPECT_EQ(p.exitCode(), r.exitCode);
        EXPECT_TRUE(p.readAllStandardOutput().isEmpty());
        EXPECT_TRUE(p.readAllStandardError().startsWith("meterctl: "));
    }
}

// Publishing: a subscriber (with a session the broker keeps) sees every
// recorded reading, with the CSV's value, across a broker restart and an
// unplugged adapter; the end leaves "offline" behind.
TEST(EndToEndLog, SubscriberSeesEveryReadingAcrossBrokerRestartAndUnplug)
{
    QTemporaryDir dir;
    // A real broker, and a subscriber to everything under "thermometers/" with its own client id.
    test::MosquittoBroker broker;
    ASSERT_TRUE(broker.start()) << broker.error().toStdString();
    test::MqttSubscriber subscriber;
    ASSERT_TRUE(subscriber.start(broker.port(), "thermometers/#", "log-e2e-subscriber"));

    const auto adapter = plugged(dir, {"rtd", "--model", "590", "--frame-interval", "0.3"});
    const QString csv = dir.filePath("log.csv");
    // Readings go both to the CSV and to the broker, with a queue directory and a fixed client id.
    const auto log = startLog({"--port", adapter->link(), "--csv", csv, "--mqtt", broker.url(), "--mqtt-queue",
                               dir.filePath("queue"), "--mqtt-client-id", "log-e2e"});
    ASSERT_FALSE(log->waitForLine(QRegularExpression("mqtt: connected"), 10000).isEmpty()) << log->seen().toStdString();
    ASSERT_FALSE(log->waitForLine(QRegularExpression("connected on"), 10000).isEmpty()) << log->seen().toStdString();
    // Some readings are published before the broker goes away.
    QThread::msleep(1500);

    broker.stop();
    // Six seconds without a broker while readings continue, per the comment, into the queue; after
    // the restart they must still reach the subscriber.
    QThread::msleep(6000);   // readings go on into the queue meanwhile
    ASSERT_TRUE(broker.start()) << broker.error().toStdString();

    // The adapter is then pulled and plugged in again, and both must be reported.
    ASSERT_TRUE(adapter->pull());
    ASSERT_FALSE(log->waitForLine(QRegularExpression("closed; waiting"), 5000).isEmpty()) << log->seen().toStdString();
    ASSERT_TRUE(adapter->plugIn());
    ASSERT_FALSE(log->waitForLine(QRegularExpression("open again$"), 8000).isEmpty()) << log->seen().toStdString();
    QThread::msleep(1500);

    // time -> T1 of every row recorded so far.
    auto recorded = [&] {
        QMap<QString, QString> rows;
        QFile f(csv);
        if (f.open(QIODevice::ReadOnly))
            for (const QString& line : QString::fromUtf8(f.readAll()).split('\n'))
                if (const auto m = kRow.match(line); m.hasMatch())
                    rows.insert(m.captured(1), m.captured(4));
        return rows;
    };
    const QString topic = "thermometers/590-meter/T1";
    // Maps time to T1 value for T1 messages only, formatted with two decimals to match the CSV
    // text, for example 21.5 becomes "21.50". A later message with the same time replaces an
    // earlier one.
    auto published = [&](const QList<test::ReceivedMessage>& messages) {
        QMap<QString, QString> seen;
        for (const auto& message : messages) {
            if (message.topic != topic)
                continue;
            const QJsonObject o = QJsonDocument::fromJson(message.payload).object();
            seen.insert(o["time"].toString(), QString::number(o["value"].toDouble(), 'f', 2));
        }
        return seen;
    };
    // A snapshot of the rows written so far. Rows recorded after this point are not required.
    const QMap<QString, QString> rows = recorded();
    EXPECT_GE(rows.size(), 20);
    // Waits up to 40 s until every snapshot row has a published T1 with the same time and the same
    // text.
    const bool complete = subscriber.waitFor(
        [&](const QList<test::ReceivedMessage>& messages) {
            const QMap<QString, QString> seen = published(messages);
            for (auto it = rows.begin(); it != rows.end(); ++it)
                if (seen.value(it.key()) != it.value())
                    return false;
            return true;
        },
        40000);
    const QMap<QString, QString> seen = published(subscriber.messages());
    // The per-row checks name each time that is absent ("missing") or carries a different value,
    // before the overall assertion.
    for (auto it = rows.begin(); it != rows.end(); ++it)
        EXPECT_EQ(seen.value(it.key(), "missing"), it.value()) << it.key().toStdString();
    ASSERT_TRUE(complete) << log->seen().toStdString();

    // After the end, the last message on any subscribed topic must be "offline" on the
    // availability topic, within 5 s.
    ASSERT_TRUE(log->endCleanly()) << log->seen().toStdString();
    ASSERT_TRUE(subscriber.waitFor(
        [](const QList<test::ReceivedMessage>& messages) {
            return !messages.isEmpty() && messages.last().topic == "thermometers/590-meter/availability"
                && messages.last().payload == "offline";
        },
        5000));
}
