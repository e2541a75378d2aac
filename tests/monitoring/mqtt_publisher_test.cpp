// The Publisher against a real broker (mosquitto on a free loopback port),
// watched by a real subscriber (mosquitto_sub).
#include "monitoring/mqtt_publisher.h"
#include "tests/monitoring/test_print.h"
#include "tests/support/mosquitto_broker.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <memory>
#include <numeric>
#include <set>
#include <vector>

#include <sys/types.h>

using namespace monitoring;

namespace {

constexpr int kWaitMs = 10000;

// Parses the payload as a JSON object and reads its "value" as an integer. A payload that is not
// such an object, or has no integer "value", gives -1, so a bad message shows up in a compared
// list instead of stopping the test.
int valueOf(const test::ReceivedMessage& message)
{
    return QJsonDocument::fromJson(message.payload).object().value("value").toInt(-1);
}

// The reading numbers on a topic, in arrival order.
std::vector<int> values(const QList<test::ReceivedMessage>& messages)
{
    std::vector<int> out;
    for (const test::ReceivedMessage& m : messages)
        out.push_back(valueOf(m));
    return out;
}

// QoS 1 may repeat a message after a reconnect, never lose or reorder one:
// the first arrivals must be exactly 1..n.
::testing::AssertionResult firstArrivalsAreOneTo(const std::vector<int>& got, int n)
{
    // `first` keeps only the first arrival of each value, so repeats are ignored but order is
    // still checked. For example, got {1,2,3,2,3,4} with n=4 reduces to {1,2,3,4} and passes,
    // while {1,3,2} fails.
    std::vector<int> first;
    std::set<int> seen;
    for (int v : got)
        if (seen.insert(v).second)
            first.push_back(v);
    // iota fills expected with 1..n, for example {1,2,3} for n=3.
    std::vector<int> expected(static_cast<std::size_t>(n));
    std::iota(expected.begin(), expected.end(), 1);
    if (first == expected)
        return ::testing::AssertionSuccess();
    ::testing::AssertionResult failure = ::testing::AssertionFailure();
    // The failure text lists the deduplicated arrivals, so a gap or a swap can be read directly
    // from the test output.
    failure << "first arrivals:";
    for (int v : first)
        failure << ' ' << v;
    return failure;
}

// Each test gets its own temporary directory and its own broker object. The tests start the broker
// themselves because some need TLS, a password file or a fixed port.
class Publishing : public ::testing::Test {
protected:
    // All queue, certificate and password paths live under m_dir, so nothing else can run without
    // it.
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    // The meter id sets the topic base kBase and the discovery topic names checked below. The
    // queue folder is fixed per test, so a publisher started again in the same test, or the child
    // program given the same folder, finds what an earlier one left there.
    PublishSettings settings(const QString& url) const
    {
        PublishSettings s;
        s.url = url;
        s.meterId = QStringLiteral("590-ttyUSB0");
        s.clientId = QStringLiteral("publisher-under-test");
        s.queueDir = m_dir.filePath(QStringLiteral("queue"));
        return s;
    }

    // Starts a publisher (replacing the one before); its status lines collect in m_status.
    void startPublisher(const PublishSettings& s)
    {
        // The old publisher is destroyed before the new one is made, so two never have the same
        // queue folder open at once; Queue.OneProgramPerFolder shows that a second open of a busy
        // folder fails.
        m_publisher.reset();
        m_publisher = std::make_unique<Publisher>();
        // Status lines from every publisher of the test collect in one list, so statusSays also
        // matches lines written before the latest restart.
        QObject::connect(m_publisher.get(), &Publisher::statusChanged,
                         [this](const QString& text) { m_status.append(text); });
        // start() returns an error text, which is empty on success.
        ASSERT_EQ(m_publisher->start(s), QString());
    }

    bool connected(int timeoutMs = kWaitMs)
    {
        // qWaitFor keeps the event loop running while it polls, so the publisher's network work
        // goes on during the wait.
        return QTest::qWaitFor([this] { return m_publisher->isConnected(); }, timeoutMs);
    }

    // The text is the number followed by ".00", so 21 gives "21.00", which the first test reads
    // back from the JSON; the model string is always "590".
    void publish(int value, Channel channel = Channel::T1, const QStringList& status = {})
    {
        ChannelReading reading;
        reading.value = value;
        reading.text = QString::number(value) + QStringLiteral(".00");
        m_publisher->publishReading(channel, QDateTime::currentDateTime(), reading, status, QStringLiteral("590"));
    }

    bool stopPublisher()
    {
        bool stopped = false;
        // The slot is connected before stop() is called, so a stopped signal sent during stop()
        // itself is not missed. The result is false if the signal does not come within kWaitMs.
        QObject::connect(m_publisher.get(), &Publisher::stopped, [&stopped] { stopped = true; });
        m_publisher->stop();
        return QTest::qWaitFor([&stopped] { return stopped; }, kWaitMs);
    }

    bool statusSays(const QString& part, int timeoutMs = kWaitMs)
    {
        // True as soon as any collected line contains `part` anywhere in it.
        return QTest::qWaitFor(
            [&] {
                return std::any_of(m_status.begin(), m_status.end(),
                                   [&](const QString& line) { return line.contains(part); });
            },
            timeoutMs);
    }

    // The retained message a new subscriber gets on topic.
    QByteArray retained(const QString& topic, const QString& caFile = {})
    {
        // A new subscriber first gets whatever the broker keeps for the topic. The marker strings
        // returned on failure never equal a real payload such as "online", so comparisons fail and
        // show a readable value.
        test::MqttSubscriber late;
        if (!late.start(m_broker.port(), topic, {}, caFile))
            return "<no subscriber>";
        if (!late.waitFor([](const auto& messages) { return !messages.isEmpty(); }, 3000))
            return "<nothing retained>";
        const test::ReceivedMessage m = late.messages().front();
        // A first message that is not retained is live traffic, not kept state, so it is reported
        // as such.
        return m.retained ? m.payload : "<not retained>";
    }

    QTemporaryDir m_dir;
    test::MosquittoBroker m_broker;
    std::unique_ptr<Publisher> m_publisher;
    QStringList m_status;
};

// Built from the meter id set in settings(); the readings, the alarm and availability topics all
// sit below it.
const QString kBase = QStringLiteral("thermometers/590-ttyUSB0");

} // namespace

TEST_F(Publishing, ReadingsAlarmsAvailabilityAndDiscoveryArrive)
{
    ASSERT_TRUE(m_broker.start()) << m_broker.error().toStdString();
    test::MqttSubscriber subscriber;
    ASSERT_TRUE(subscriber.start(m_broker.port()));
    PublishSettings s = settings(m_broker.url());
    s.discoveryPrefix = QStringLiteral("homeassistant");
    startPublisher(s);
    // The readings and the alarm below are handed over before connected() is awaited, so this also
    // covers messages given while the connection is still being made.
    m_publisher->setMeterOnline(true);
    publish(21, Channel::T1, {QStringLiteral("HOLD")});
    publish(22);
    publish(30, Channel::T2);
    AlarmEvent event;
    event.time = QDateTime::currentDateTime();
    event.kind = AlarmKind::Link;
    m_publisher->publishAlarm(event);
    ASSERT_TRUE(connected());
    EXPECT_TRUE(statusSays(QStringLiteral("mqtt: connected to ") + m_broker.url()));

    // The checks below account for six messages: two on T1, one on T2, one alarm and two discovery
    // configs.
    ASSERT_TRUE(subscriber.waitFor([](const auto& m) { return m.size() >= 7; }, kWaitMs));
    const auto t1 = subscriber.messages(kBase + QStringLiteral("/T1"));
    // Readings on one channel must arrive in the order they were published.
    ASSERT_EQ(values(t1), (std::vector<int>{21, 22}));
    const QJsonObject first = QJsonDocument::fromJson(t1[0].payload).object();
    EXPECT_EQ(first.value("text").toString(), QStringLiteral("21.00"));
    // The status list passed to publishReading appears as a JSON array in the payload.
    EXPECT_EQ(first.value("status").toVariant().toStringList(), QStringList{QStringLiteral("HOLD")});
    EXPECT_EQ(first.value("model").toString(), QStringLiteral("590"));
    // Readings are not retained, unlike the availability and discovery messages checked below.
    EXPECT_FALSE(t1[0].retained);
    EXPECT_EQ(values(subscriber.messages(kBase + QStringLiteral("/T2"))), std::vector<int>{30});
    const auto alarms = subscriber.messages(kBase + QStringLiteral("/alarm"));
    ASSERT_EQ(alarms.size(), 1);
    EXPECT_EQ(QJsonDocument::fromJson(alarms[0].payload).object().value("kind").toString(), QStringLiteral("link"));
    // One discovery config per channel; its topic is built from the prefix, the meter id and the
    // channel.
    EXPECT_EQ(subscriber.messages(QStringLiteral("homeassistant/sensor/590-ttyUSB0_T1/config")).size(), 1);
    EXPECT_EQ(subscriber.messages(QStringLiteral("homeassistant/sensor/590-ttyUSB0_T2/config")).size(), 1);

    // State stays on the broker for whoever subscribes later.
    EXPECT_EQ(retained(kBase + QStringLiteral("/availability")), QByteArray("online"));
    // The discovery config's state_topic points to the channel's reading topic.
    const QJsonObject config =
        QJsonDocument::fromJson(retained(QStringLiteral("homeassistant/sensor/590-ttyUSB0_T1/config"))).object();
    EXPECT_EQ(config.value("state_topic").toString(), kBase + QStringLiteral("/T1"));

    // Each retained() call opens a new subscriber, so the wait keeps retrying until the changed
    // availability is the one the broker keeps.
    m_publisher->setMeterOnline(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return retained(kBase + QStringLiteral("/availability")) == "offline"; },
                                kWaitMs));
    m_publisher->setMeterOnline(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return retained(kBase + QStringLiteral("/availability")) == "online"; },
                                kWaitMs));
    // A clean stop says offline, and nothing is left waiting.
    ASSERT_TRUE(stopPublisher());
    EXPECT_EQ(retained(kBase + QStringLiteral("/availability")), QByteArray("offline"));
    // Zero means every message handed over was confirmed before stop finished.
    EXPECT_EQ(m_publisher->queued(), 0);
}

TEST_F(Publishing, AvailabilityGoesOfflineWhenThePublisherIsKilledOrDestroyed)
{
    ASSERT_TRUE(m_broker.start()) << m_broker.error().toStdString();
    QProcess child;
    // METER_PUBLISH_CHILD is a macro holding the path of the helper program. With --count 1 it
    // publishes one reading and then runs until killed.
    child.start(QStringLiteral(METER_PUBLISH_CHILD),
                {QStringLiteral("--mqtt"), m_broker.url(), QStringLiteral("--meter-id"), QStringLiteral("590-ttyUSB0"),
                 QStringLiteral("--mqtt-queue"), m_dir.filePath(QStringLiteral("q")), QStringLiteral("--count"),
                 QStringLiteral("1")});
    ASSERT_TRUE(child.waitForStarted(kWaitMs));
    // If the wait fails, the child's standard error, which holds its link status lines, is
    // printed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return retained(kBase + QStringLiteral("/availability")) == "online"; },
                                kWaitMs))
        << child.readAllStandardError().toStdString();
    ::kill(pid_t(child.processId()), SIGKILL);
    // SIGKILL gives the child no chance to publish anything itself, so the "offline" that follows
    // has to come from the broker.
    ASSERT_TRUE(child.waitForFinished(kWaitMs));
    EXPECT_TRUE(QTest::qWaitFor([&] { return retained(kBase + QStringLiteral("/availability")) == "offline"; },
                                kWaitMs));

    // Destroyed without stop(), the client disconnects cleanly (no will): it says offline itself.
    startPublisher(settings(m_broker.url()));
    m_publisher->setMeterOnline(true);
    ASSERT_TRUE(connected());
    ASSERT_TRUE(QTest::qWaitFor([&] { return retained(kBase + QStringLiteral("/availability")) == "online"; },
                                kWaitMs));
    // The publisher is destroyed without stop() being called first.
    m_publisher.reset();
    EXPECT_TRUE(QTest::qWaitFor([&] { return retained(kBase + QStringLiteral("/availability")) == "offline"; },
                                kWaitMs));
}

TEST_F(Publishing, ABrokerDownForTenSecondsLosesNoReadingAndKeepsOrder)
{
    ASSERT_TRUE(m_broker.start()) << m_broker.error().toStdString();
    // A session the broker keeps (on disk across its restart), so the subscriber misses nothing either.
    test::MqttSubscriber subscriber;
    // A fixed client id gives the subscriber a session that the broker keeps. Reconnecting with
    // the same id after the restart resumes that session, so readings sent while it was away still
    // reach it.
    ASSERT_TRUE(subscriber.start(m_broker.port(), kBase + QStringLiteral("/T1"), QStringLiteral("outage-sub")));
    startPublisher(settings(m_broker.url()));
    ASSERT_TRUE(connected());

    // readingsFor publishes one reading every 100 ms, so 1500 ms gives 15 readings and 10000 ms
    // gives 100.
    int next = 1;
    auto readingsFor = [&](int ms) {
        for (int t = 0; t < ms; t += 100) {
            publish(next++);
            QTest::qWait(100);
        }
    };
    readingsFor(1500);
    m_broker.stop();
    // The subscriber is stopped together with the broker and restarted with it later.
    subscriber.stop();
    EXPECT_TRUE(statusSays(QStringLiteral("lost the broker")));
    readingsFor(10000);
    // About 100 readings were published during the outage; more than 50 still held shows they were
    // kept rather than lost.
    EXPECT_GT(m_publisher->queued(), 50);
    // The broker restarts on the same port, so the URL the publisher was given reaches it again.
    ASSERT_TRUE(m_broker.start({}, m_broker.port())) << m_broker.error().toStdString();
    ASSERT_TRUE(subscriber.start(m_broker.port(), kBase + QStringLiteral("/T1"), QStringLiteral("outage-sub")));
    readingsFor(1500);
    // After 15 + 100 + 15 readings, next is 131, so last is 130.
    const int last = next - 1;
    // Waits until the last reading arrives. 40000 ms leaves time for the publisher to reconnect
    // and send the whole backlog; the count from count_if is used as a bool.
    ASSERT_TRUE(subscriber.waitFor(
        [&](const auto& m) { return std::count_if(m.begin(), m.end(), [&](const auto& x) { return valueOf(x) == last; }); },
        40000))
        << m_status.join(u'\n').toStdString();
    // Every reading from 1 to 130 must arrive, in order, with repeats allowed.
    EXPECT_TRUE(firstArrivalsAreOneTo(values(subscriber.messages()), last));
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_publisher->queued() == 0; }, kWaitMs));
}

TEST_F(Publishing, TlsWithTheTestCa)
{
    const QString certs = m_dir.filePath(QStringLiteral("certs"));
    const QString otherCerts = m_dir.filePath(QStringLiteral("other"));
    QDir().mkpath(certs);
    QDir().mkpath(otherCerts);
    QString error;
    // Two separate CAs are made; only the one in `certs` is used in the broker's TLS config.
    ASSERT_TRUE(test::MosquittoBroker::makeCertificates(certs, &error)) << error.toStdString();
    ASSERT_TRUE(test::MosquittoBroker::makeCertificates(otherCerts, &error)) << error.toStdString();
    ASSERT_TRUE(m_broker.start(test::MosquittoBroker::tlsConfig(certs))) << m_broker.error().toStdString();
    // The URL is written by hand with the mqtts scheme on loopback and the broker's port.
    const QString url = QStringLiteral("mqtts://127.0.0.1:%1").arg(m_broker.port());

    // A CA that did not sign the broker's certificate: no connection.
    PublishSettings s = settings(url);
    // This CA did not sign the broker's certificate, so the connection must fail.
    s.caFile = otherCerts + QStringLiteral("/ca.crt");
    startPublisher(s);
    EXPECT_TRUE(statusSays(QStringLiteral("cannot reach the broker")));
    EXPECT_FALSE(m_publisher->isConnected());
    // The failing publisher is dropped before the next one opens the same queue folder.
    m_publisher.reset();

    test::MqttSubscriber subscriber;
    // The subscriber also needs the right CA to reach the TLS broker.
    ASSERT_TRUE(subscriber.start(m_broker.port(), kBase + QStringLiteral("/T1"), {}, certs + QStringLiteral("/ca.crt")));
    s.caFile = certs + QStringLiteral("/ca.crt");
    startPublisher(s);
    // Both readings are given before the connection is confirmed and must still arrive as 1 then
    // 2.
    publish(1);
    publish(2);
    ASSERT_TRUE(connected()) << m_status.join(u'\n').toStdString();
    ASSERT_TRUE(subscriber.waitFor([](const auto& m) { return m.size() >= 2; }, kWaitMs));
    EXPECT_EQ(values(subscriber.messages()), (std::vector<int>{1, 2}));
}

TEST_F(Publishing, AWrongPasswordIsAClearErrorAndTheRightOneWorks)
{
    const QString passwords = m_dir.filePath(QStringLiteral("passwords"));
    // The broker accepts only user "lab" with password "right".
    ASSERT_TRUE(test::MosquittoBroker::writePasswordFile(passwords, QStringLiteral("lab"), QStringLiteral("right")));
    // Extra broker config lines turn off anonymous access and point to the password file.
    ASSERT_TRUE(m_broker.start({QStringLiteral("allow_anonymous false"), QStringLiteral("password_file ") + passwords}))
        << m_broker.error().toStdString();
    const QString pwFile = m_dir.filePath(QStringLiteral("pw"));
    // The publisher reads its password from this file. Rewriting the file changes the password
    // between runs while the settings stay the same.
    auto writePassword = [&](const QByteArray& word) {
        QFile file(pwFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(word + '\n');
    };
    writePassword("wrong");
    PublishSettings s = settings(m_broker.url());
    s.user = QStringLiteral("lab");
    s.passwordFile = pwFile;
    startPublisher(s);
    // This reading is given while the broker refuses the login; the check further down expects it
    // to be delivered later.
    publish(1);
    EXPECT_TRUE(statusSays(QStringLiteral("the broker refused the user name or password")))
        << m_status.join(u'\n').toStdString();
    EXPECT_FALSE(m_publisher->isConnected());
    // No status line may contain the password text.
    for (const QString& line : m_status)
        EXPECT_FALSE(line.contains(QStringLiteral("wrong"))) << line.toStdString();
    // Destroying the publisher leaves the reading in the queue folder for the next one.
    m_publisher.reset();

    writePassword("right");
    startPublisher(s);
    ASSERT_TRUE(connected()) << m_status.join(u'\n').toStdString();
    // The reading queued under the wrong password was kept and goes out now.
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_publisher->queued() == 0; }, kWaitMs));
}

TEST_F(Publishing, TheQueueSurvivesAKilledPublisher)
{
    // No broker yet: the child queues five readings and is killed.
    ASSERT_TRUE(m_broker.start()) << m_broker.error().toStdString();
    // The port comes from a started broker that is then stopped, so nothing listens there while
    // the child runs, and the broker can come back on the same port later.
    const int port = m_broker.port();
    m_broker.stop();
    const QString queue = m_dir.filePath(QStringLiteral("queue"));
    QProcess child;
    child.start(QStringLiteral(METER_PUBLISH_CHILD),
                {QStringLiteral("--mqtt"), m_broker.url(), QStringLiteral("--meter-id"), QStringLiteral("590-ttyUSB0"),
                 QStringLiteral("--mqtt-queue"), queue, QStringLiteral("--count"), QStringLiteral("5")});
    ASSERT_TRUE(child.waitForStarted(kWaitMs));
    // The child prints its line only after its timer has handed all five readings to its
    // publisher, so the kill cannot come before they were given.
    ASSERT_TRUE(QTest::qWaitFor([&] { return child.canReadLine(); }, kWaitMs))
        << child.readAllStandardError().toStdString();
    EXPECT_EQ(child.readLine(), QByteArray("published 5\n"));
    ::kill(pid_t(child.processId()), SIGKILL);
    ASSERT_TRUE(child.waitForFinished(kWaitMs));

    ASSERT_TRUE(m_broker.start({}, port)) << m_broker.error().toStdString();
    test::MqttSubscriber subscriber;
    ASSERT_TRUE(subscriber.start(port, kBase + QStringLiteral("/T1")));
    // settings() uses the same queue folder as `queue`, the folder the killed child wrote to.
    startPublisher(settings(m_broker.url()));
    // The child's five readings are found at start, before any connection is made.
    EXPECT_EQ(m_publisher->queued(), 5);
    publish(6);
    ASSERT_TRUE(subscriber.waitFor([](const auto& m) { return m.size() >= 6; }, kWaitMs))
        << m_status.join(u'\n').toStdString();
    // The killed child's readings go out first and in order, then 6.
    EXPECT_EQ(values(subscriber.messages()), (std::vector<int>{1, 2, 3, 4, 5, 6}));
}

TEST_F(Publishing, PastTheBoundTheOldestAreDroppedAndThatIsReportedOnce)
{
    ASSERT_TRUE(m_broker.start()) << m_broker.error().toStdString();
    const int port = m_broker.port();
    // A session the broker keeps while the subscriber is away, so the order of
    // reconnecting does not matter.
    test::MqttSubscriber subscriber;
    // Starting and stopping registers a session under "bound-sub", which the broker keeps while
    // the subscriber is away.
    ASSERT_TRUE(subscriber.start(port, kBase + QStringLiteral("/T1"), QStringLiteral("bound-sub")));
    subscriber.stop();
    m_broker.stop();
    PublishSettings s = settings(m_broker.url());
    // Only three messages may be held.
    s.queueMax = 3;
    startPublisher(s);
    // All six readings are published while the broker is down, so only the newest three, 4 to 6,
    // are kept.
    for (int n = 1; n <= 6; ++n)
        publish(n);
    EXPECT_EQ(m_publisher->queued(), 3);
    // Three drops happen, but the full queue is reported only once.
    EXPECT_EQ(m_status.filter(QStringLiteral("the queue is full (3 messages)")).size(), 1)
        << m_status.join(u'\n').toStdString();

    ASSERT_TRUE(m_broker.start({}, port)) << m_broker.error().toStdString();
    ASSERT_TRUE(subscriber.start(port, kBase + QStringLiteral("/T1"), QStringLiteral("bound-sub")));
    ASSERT_TRUE(subscriber.waitFor([](const auto& m) { return m.size() >= 3; }, 20000))
        << m_status.join(u'\n').toStdString();
    // Once the messages are delivered, a second status line gives the total number dropped.
    EXPECT_TRUE(statusSays(QStringLiteral("dropped the 3 oldest messages while the queue was full")));
    publish(7);
    ASSERT_TRUE(subscriber.waitFor([](const auto& m) { return m.size() >= 4; }, kWaitMs));
    // The dropped readings 1 to 3 never arrive; the kept ones come first, then 7.
    EXPECT_EQ(values(subscriber.messages()), (std::vector<int>{4, 5, 6, 7}));
}
