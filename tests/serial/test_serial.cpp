#include "serial/fake_serial_port.h"
#include "serial/port_list.h"
#include "serial/pumping_delay.h"
#include "serial/qt_serial_port.h"

#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QSocketNotifier>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

using serial::FakeSerialPort;

// ---- FakeSerialPort ----

TEST(FakeSerialPort, ScriptedReplyFollowsTheMatchingWriteOnly)
{
    FakeSerialPort port;
    port.setDevicePath("COM3");
    ASSERT_TRUE(port.open());
    port.addReply("K", "521\x13", 1);
    EXPECT_TRUE(port.write("A"));
    EXPECT_EQ(port.bytesWaiting(), 0);
    EXPECT_TRUE(port.write("K"));
    EXPECT_EQ(port.bytesWaiting(), 4);
    EXPECT_EQ(port.read(2), QByteArray("52"));
    EXPECT_EQ(port.read(10), QByteArray("1\x13"));
    port.write("K");   // the reply was for one time only
    EXPECT_EQ(port.bytesWaiting(), 0);
    EXPECT_EQ(port.writes(), (QList<QByteArray>{"A", "K", "K"}));
}

TEST(FakeSerialPort, InjectRunsTheAttachedHandlerAndDetachStopsIt)
{
    FakeSerialPort port;
    ASSERT_TRUE(port.open());
    QByteArray seen;
    port.attachReceiveHandler([&] { seen += port.read(port.bytesWaiting()); });
    port.inject("ab");
    EXPECT_EQ(seen, QByteArray("ab"));
    port.detachReceiveHandler();
    port.inject("cd");
    EXPECT_EQ(seen, QByteArray("ab"));
    EXPECT_EQ(port.bytesWaiting(), 2);
    port.attachReceiveHandler([&] { seen += port.read(port.bytesWaiting()); });
    port.inject("e");
    EXPECT_EQ(seen, QByteArray("abcde"));
}

TEST(FakeSerialPort, ReplyReachesTheHandlerThroughTheEventLoopNotInsideWrite)
{
    FakeSerialPort port;
    ASSERT_TRUE(port.open());
    port.addReply("K", "5901");
    int calls = 0;
    port.attachReceiveHandler([&] { ++calls; });
    port.write("K");
    EXPECT_EQ(calls, 0);
    serial::PumpingDelay(0);
    EXPECT_EQ(calls, 1);
}

TEST(FakeSerialPort, OpenFailuresPerPathAndErrorsAreSignalled)
{
    FakeSerialPort port;
    QSignalSpy errors(&port, &serial::SerialPort::errorOccurred);
    port.setOpenFails("COM1");
    port.setDevicePath("COM1");
    EXPECT_FALSE(port.open());
    EXPECT_FALSE(port.isOpen());
    port.setDevicePath("COM3");
    EXPECT_TRUE(port.open());
    EXPECT_EQ(port.openedPaths(), QStringList{"COM3"});
    port.failNextWrites(1);
    EXPECT_FALSE(port.write("X"));
    EXPECT_TRUE(port.write("X"));
    EXPECT_EQ(errors.count(), 2);
    port.appendWaiting("junk");
    EXPECT_TRUE(port.purgeReceive());
    EXPECT_EQ(port.bytesWaiting(), 0);
}

// ---- PumpingDelay ----

TEST(PumpingDelay, WaitsAtLeastTheTimeAndDispatchesTimersMeanwhile)
{
    bool fired = false;
    QTimer::singleShot(20, [&] { fired = true; });
    QElapsedTimer clock;
    clock.start();
    const int reported = serial::PumpingDelay(100);
    EXPECT_TRUE(fired);
    EXPECT_GE(reported, 100);
    EXPECT_GE(clock.elapsed(), 100);
    EXPECT_LT(clock.elapsed(), 1000);
}

TEST(PumpingDelay, ZeroStillDispatchesPendingEvents)
{
    bool ran = false;
    QMetaObject::invokeMethod(qApp, [&] { ran = true; }, Qt::QueuedConnection);
    // Zero dispatches what is pending and does not wait for what is due later.
    bool later = false;
    QTimer notYetDue;
    notYetDue.setSingleShot(true);
    QObject::connect(&notYetDue, &QTimer::timeout, [&] { later = true; });
    notYetDue.start(10000);
    QElapsedTimer clock;
    clock.start();
    const int reported = serial::PumpingDelay(0);
    const qint64 passed = clock.elapsed();
    EXPECT_TRUE(ran);
    EXPECT_FALSE(later);
    EXPECT_LE(reported, passed);
}

// ---- QtSerialPort over a pseudo-terminal ----

class PtyPair : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
        ASSERT_GE(m_master, 0);
        ASSERT_EQ(grantpt(m_master), 0);
        ASSERT_EQ(unlockpt(m_master), 0);
        m_slavePath = QString::fromLocal8Bit(ptsname(m_master));
    }
    void TearDown() override
    {
        if (m_master >= 0)
            ::close(m_master);
    }
    QByteArray readMaster(int expected)
    {
        QByteArray got;
        QElapsedTimer clock;
        clock.start();
        while (got.size() < expected && clock.elapsed() < 2000) {
            char buffer[256];
            const ssize_t n = ::read(m_master, buffer, sizeof buffer);
            if (n > 0)
                got.append(buffer, n);
            else
                serial::PumpingDelay(5);
        }
        return got;
    }
    int m_master = -1;
    QString m_slavePath;
};

TEST_F(PtyPair, BytesFlowBothWaysAndArriveThroughTheHandler)
{
    serial::QtSerialPort port;
    port.setDevicePath(m_slavePath);
    ASSERT_TRUE(port.open()) << port.errorString().toStdString();
    QByteArray seen;
    port.attachReceiveHandler([&] { seen += port.read(port.bytesWaiting()); });
    ASSERT_EQ(::write(m_master, "\x02\x31\x00\x12", 4), 4);
    for (int i = 0; i < 100 && seen.size() < 4; ++i)
        serial::PumpingDelay(10);
    EXPECT_EQ(seen, QByteArray("\x02\x31\x00\x12", 4));

    EXPECT_TRUE(port.write("K"));
    EXPECT_EQ(readMaster(1), QByteArray("K"));
}

TEST_F(PtyPair, ThreadHoldingReadsSeeBytesWithoutTheEventLoop)
{
    serial::QtSerialPort port;
    port.setDevicePath(m_slavePath);
    ASSERT_TRUE(port.open());
    ASSERT_EQ(::write(m_master, "abc", 3), 3);
    QElapsedTimer clock;
    clock.start();
    while (port.bytesWaiting() < 3 && clock.elapsed() < 2000)
        port.waitForBytes(100);
    EXPECT_EQ(port.bytesWaiting(), 3);
    EXPECT_EQ(port.read(2), QByteArray("ab"));
    EXPECT_EQ(port.read(5), QByteArray("c"));
    EXPECT_FALSE(port.waitForBytes(20));
}

TEST_F(PtyPair, PurgeDropsWhatTheDriverHolds)
{
    serial::QtSerialPort port;
    port.setDevicePath(m_slavePath);
    ASSERT_TRUE(port.open());
    ASSERT_EQ(::write(m_master, "stale", 5), 5);
    serial::PumpingDelay(50);
    EXPECT_TRUE(port.purgeReceive());
    EXPECT_EQ(port.bytesWaiting(), 0);
}

TEST_F(PtyPair, OpensThroughASymlinkAndAgainAfterClose)
{
    QTemporaryDir dir;
    const QString link = dir.filePath("meter");
    ASSERT_TRUE(QFile::link(m_slavePath, link));
    serial::QtSerialPort port;
    port.setDevicePath(link);
    ASSERT_TRUE(port.open()) << port.errorString().toStdString();
    port.close();
    EXPECT_FALSE(port.isOpen());
    ASSERT_TRUE(port.open());
    EXPECT_TRUE(port.write("a"));
    EXPECT_EQ(readMaster(1), QByteArray("a"));
}

// QSerialPort announces bytes from inside waitForReadyRead(), which a byte
// count query uses: the handler must still only run from the event loop.
TEST_F(PtyPair, HandlerNeverRunsInsideAByteCountQuery)
{
    serial::QtSerialPort port;
    port.setDevicePath(m_slavePath);
    ASSERT_TRUE(port.open());
    int calls = 0;
    port.attachReceiveHandler([&] { ++calls; });
    ASSERT_EQ(::write(m_master, "abc", 3), 3);
    QElapsedTimer clock;
    clock.start();
    while (port.bytesWaiting() < 3 && clock.elapsed() < 2000)
        QThread::msleep(5);   // no event loop: only the query itself reads
    ASSERT_EQ(port.bytesWaiting(), 3);
    EXPECT_EQ(calls, 0);
    for (int i = 0; i < 50 && calls == 0; ++i)
        serial::PumpingDelay(5);
    EXPECT_EQ(calls, 1);   // several announcements, one call
}

// The other end hangs up (an adapter pulled out looks alike): the port closes
// itself and says so once, instead of waking the event loop for ever.
TEST_F(PtyPair, HungUpDeviceClosesThePort)
{
    serial::QtSerialPort port;
    port.setDevicePath(m_slavePath);
    ASSERT_TRUE(port.open());
    QSignalSpy errors(&port, &serial::SerialPort::errorOccurred);
    ::close(m_master);
    m_master = -1;
    for (int i = 0; i < 100 && port.isOpen(); ++i)
        serial::PumpingDelay(10);
    EXPECT_FALSE(port.isOpen());
    EXPECT_GE(errors.count(), 1);
    const auto reported = errors.count();
    serial::PumpingDelay(100);
    EXPECT_EQ(errors.count(), reported);
}

// On a busy machine the port's notification often comes after the bytes were
// taken (here by a byte count query run first in the same event loop pass),
// and the raw terminal's read then finds nothing; Qt reports that with
// whatever errno holds, often an EAGAIN from elsewhere, as a resource error.
// The line is healthy: the port stays open and every byte still arrives.
namespace {
int g_ignoredFailures = 0;
QtMessageHandler g_previousHandler = nullptr;
void countIgnored(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (context.category && QLatin1String(context.category) == QLatin1String("meter.serial")
        && message.contains(QLatin1String("ignored")))
        ++g_ignoredFailures;
    else if (g_previousHandler)
        g_previousHandler(type, context, message);
}
} // namespace

TEST_F(PtyPair, EmptyReadsOfABusyLineKeepThePortOpen)
{
    serial::QtSerialPort port;
    port.setDevicePath(m_slavePath);
    // A second descriptor of the same terminal, watched before the port's
    // own: its notification runs first and takes the bytes.
    const int other = ::open(QFile::encodeName(m_slavePath).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(other, 0);
    QSocketNotifier first(other, QSocketNotifier::Read);
    QObject::connect(&first, &QSocketNotifier::activated, [&] {
        port.bytesWaiting();
        errno = EAGAIN;
    });
    ASSERT_TRUE(port.open());
    QSignalSpy errors(&port, &serial::SerialPort::errorOccurred);
    QByteArray received;
    port.attachReceiveHandler([&] { received += port.read(port.bytesWaiting()); });

    g_ignoredFailures = 0;
    QLoggingCategory::setFilterRules(QStringLiteral("meter.serial.debug=true"));
    g_previousHandler = qInstallMessageHandler(countIgnored);
    constexpr int kBytes = 200;
    for (int i = 0; i < kBytes && port.isOpen(); ++i) {
        const char byte = static_cast<char>(i);
        ASSERT_EQ(::write(m_master, &byte, 1), 1);
        QElapsedTimer clock;
        clock.start();
        while (received.size() <= i && port.isOpen() && clock.elapsed() < 2000)
            serial::PumpingDelay(1);
    }
    qInstallMessageHandler(g_previousHandler);
    QLoggingCategory::setFilterRules(QStringLiteral("meter.serial.debug=false"));
    ::close(other);

    EXPECT_TRUE(port.isOpen());
    EXPECT_EQ(errors.count(), 0);
    EXPECT_EQ(received.size(), kBytes);
    // The case did happen, far more often than the old count of 64 allowed.
    EXPECT_GT(g_ignoredFailures, 64);
}

// ---- what an open line's failure means ----

TEST(LineFailureJudge, OnlyTheSystemsWordOrASpinClosesTheLine)
{
    using serial::LineCondition;
    serial::LineFailureJudge judge;
    EXPECT_TRUE(judge.closes(LineCondition::HungUp, 0));
    EXPECT_TRUE(judge.closes(LineCondition::Gone, 0));

    // A busy but healthy line: failures by the thousand over minutes, bytes
    // in between, never closed.
    qint64 now = 0;
    for (int i = 0; i < 20000; ++i, now += 3) {
        EXPECT_FALSE(judge.closes(LineCondition::Healthy, now)) << i;
        if (i % 10 == 0)
            judge.bytesArrived();
    }
    // Failures spread thinner than the spin rate without a byte: still open.
    serial::LineFailureJudge slow;
    for (int i = 0; i < 5000; ++i)
        EXPECT_FALSE(slow.closes(LineCondition::Unknown, i * 3)) << i;

    // Nothing read, failing as fast as the event loop turns: a spin.
    for (const LineCondition condition : {LineCondition::Healthy, LineCondition::Unknown}) {
        serial::LineFailureJudge spin;
        int failures = 0;
        while (!spin.closes(condition, 100) && failures < 100000)
            ++failures;
        EXPECT_EQ(failures + 1, serial::LineFailureJudge::kSpinFailures);
    }
}

TEST(QtSerialPort, OpeningAMissingDeviceFailsWithASignalNotAnException)
{
    serial::QtSerialPort port;
    QSignalSpy errors(&port, &serial::SerialPort::errorOccurred);
    port.setDevicePath("/nonexistent/ttyUSB9");
    EXPECT_FALSE(port.open());
    EXPECT_FALSE(port.isOpen());
    EXPECT_EQ(errors.count(), 1);
    EXPECT_FALSE(port.write("K"));
    EXPECT_EQ(port.bytesWaiting(), 0);
    EXPECT_TRUE(port.read(4).isEmpty());
}

// ---- port list ----

TEST(PortList, GivenPathsAreTheListInTheirOrder)
{
    const auto ports = serial::portList({"/tmp/b", "/tmp/a"});
    ASSERT_EQ(ports.size(), 2);
    EXPECT_EQ(ports[0].name, "/tmp/b");
    EXPECT_EQ(serial::devicePathOf(ports[0]), "/tmp/b");
    EXPECT_EQ(serial::devicePathOf(ports[1]), "/tmp/a");
    EXPECT_FALSE(ports[1].vendorId.has_value());
}
