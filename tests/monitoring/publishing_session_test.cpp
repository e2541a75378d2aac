// The desktop programs' publishing session against a real broker: the
// calls come from the test's (GUI) thread, the publisher works on its own.
#include "monitoring/alarm_evaluator.h"
#include "monitoring/publishing_session.h"
#include "tests/monitoring/test_print.h"
#include "tests/support/mosquitto_broker.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

using namespace monitoring;

namespace {

// Bound in milliseconds for every wait on broker traffic or status lines; each wait returns as
// soon as its condition holds, so the bound only matters when something never arrives.
constexpr int kWaitMs = 10000;

// Builds a decoded reading with only T1 filled and a status of HOLD. The text is the value with
// two decimals, so 21 gives "21.00". The model defaults to 590, which the first test finds again
// as the string "590" in the published payload.
DecodedReading reading(int value, int model = 590)
{
    DecodedReading r;
    r.time = QDateTime::currentDateTime();
    r.model = model;
    ChannelReading t1;
    t1.value = value;
    t1.text = QString::number(value) + QStringLiteral(".00");
    r.channels.append({Channel::T1, t1});
    r.status = {QStringLiteral("HOLD")};
    return r;
}

// Each test gets a fresh temporary data folder, broker object and status log. The broker is not
// started here; each test starts it itself, and the second test also stops it.
class Session : public ::testing::Test {
protected:
    // The queue folders live under this folder, so a test cannot run without it.
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    // Leaves meterId and queueDir at their defaults, so a test that uses this as it stands sees
    // the id derived from the meter and the default queue folder.
    PublishSettings settings() const
    {
        PublishSettings s;
        s.url = m_broker.url();
        s.clientId = QStringLiteral("session-under-test");
        return s;
    }

    // Collects the status lines and checks they come on the caller's thread.
    void watch(PublishingSession& session)
    {
        // With no context object the lambda runs on the thread that emits the signal. The flag is
        // AND-ed with each check, so a single emission from another thread leaves it false for
        // good.
        QObject::connect(&session, &PublishingSession::statusChanged, [this](const QString& text) {
            m_status.append(text);
            m_statusOnCallerThread = m_statusOnCallerThread && QThread::currentThread() == qApp->thread();
        });
    }

    // qWaitFor spins the event loop while it polls, so status signals emitted meanwhile reach
    // m_status before the next check.
    bool statusSays(const QString& part)
    {
        return QTest::qWaitFor(
            [&] { return std::any_of(m_status.begin(), m_status.end(), [&](const QString& l) { return l.contains(part); }); },
            kWaitMs);
    }

    QTemporaryDir m_dir;
    test::MosquittoBroker m_broker;
    QStringList m_status;
    bool m_statusOnCallerThread = true;
};

} // namespace

// Readings, a link alarm and the online state given before setMeter must come out under the id
// that setMeter derives, in the order they were given.
TEST_F(Session, StartsWithTheIdentifiedMeterAndPublishesWhatCameBefore)
{
    ASSERT_TRUE(m_broker.start()) << m_broker.error().toStdString();
    test::MqttSubscriber subscriber;
    ASSERT_TRUE(subscriber.start(m_broker.port()));
    PublishingSession session;
    watch(session);
    // No model is known yet, so the session has no meter id; the two checks below confirm it stays
    // empty.
    session.start(settings(), m_dir.path());
    // The link, an alarm and readings before the meter is identified are kept for the start.
    session.setMeterOnline(true);
    AlarmEvent event;
    event.time = QDateTime::currentDateTime();
    event.kind = AlarmKind::Link;
    event.event = AlarmEventType::Cleared;
    session.alarmEvents({event});
    EXPECT_EQ(session.meterId(), QString());
    session.reading(reading(21));
    EXPECT_EQ(session.meterId(), QString());
    // The id joins the model number and the last part of the device path: 590 and "/dev/ttyUSB0"
    // give "590-ttyUSB0".
    session.setMeter(590, QStringLiteral("/dev/ttyUSB0"));
    EXPECT_EQ(session.meterId(), QStringLiteral("590-ttyUSB0"));
    session.reading(reading(22));

    const QString base = QStringLiteral("thermometers/590-ttyUSB0");
    // Two messages are needed: reading 21 from before identification and reading 22 from after it,
    // checked in that order below.
    ASSERT_TRUE(subscriber.waitFor([&](const auto&) { return subscriber.messages(base + "/T1").size() >= 2; },
                                   kWaitMs));
    const auto t1 = subscriber.messages(base + "/T1");
    const QJsonObject first = QJsonDocument::fromJson(t1[0].payload).object();
    EXPECT_EQ(first.value("value").toDouble(), 21);
    EXPECT_EQ(first.value("status").toVariant().toStringList(), QStringList{"HOLD"});
    EXPECT_EQ(first.value("model").toString(), "590");
    EXPECT_EQ(QJsonDocument::fromJson(t1[1].payload).object().value("value").toDouble(), 22);
    ASSERT_TRUE(subscriber.waitFor([&](const auto&) { return !subscriber.messages(base + "/alarm").isEmpty(); },
                                   kWaitMs));
    EXPECT_EQ(QJsonDocument::fromJson(subscriber.messages(base + "/alarm")[0].payload).object().value("kind"), "link");
    // Takes the last availability message, because an earlier "offline" may come before it on the
    // same topic.
    ASSERT_TRUE(subscriber.waitFor(
        [&](const auto&) {
            const auto a = subscriber.messages(base + "/availability");
            return !a.isEmpty() && a.back().payload == "online";
        },
        kWaitMs));
    EXPECT_TRUE(statusSays(QStringLiteral("mqtt: connected to ")));
    EXPECT_TRUE(session.brokerConnected());
    // The default queue folder is per meter, under the data folder.
    EXPECT_TRUE(QFile::exists(defaultQueueFolder(m_dir.path(), session.meterId())));

    // New settings from the dialog: the old id goes offline, the new one publishes.
    PublishSettings renamed = settings();
    // A given meter id replaces the derived one, so the topic base moves from
    // thermometers/590-ttyUSB0 to thermometers/renamed.
    renamed.meterId = QStringLiteral("renamed");
    session.restart(renamed);
    // back() is used without an emptiness check because the wait above already saw an "online" on
    // this topic.
    EXPECT_TRUE(subscriber.waitFor(
        [&](const auto&) { return subscriber.messages(base + "/availability").back().payload == "offline"; },
        kWaitMs));
    const QString next = QStringLiteral("thermometers/renamed");
    // Subscribes only under the new id, so every message counted below belongs to the restarted
    // session.
    test::MqttSubscriber nextSubscriber;
    ASSERT_TRUE(nextSubscriber.start(m_broker.port(), next + "/#"));
    session.reading(reading(30));
    ASSERT_TRUE(nextSubscriber.waitFor(
        [&](const auto&) {
            const auto a = nextSubscriber.messages(next + "/availability");
            return !nextSubscriber.messages(next + "/T1").isEmpty() && !a.isEmpty() && a.back().payload == "online";
        },
        kWaitMs));

    // Stopping says offline before it returns.
    session.stop();
    // Checked at once after stop returns, without any waiting.
    EXPECT_FALSE(session.brokerConnected());
    ASSERT_TRUE(nextSubscriber.waitFor(
        [&](const auto&) { return nextSubscriber.messages(next + "/availability").back().payload == "offline"; },
        kWaitMs));
    // Checked only after the last status emission this test expects, so it covers start, restart
    // and stop.
    EXPECT_TRUE(m_statusOnCallerThread);
    // After the stop nothing more goes out.
    session.reading(reading(23));
    // Gives a stray publish time to arrive; T1 must still hold only reading 30.
    QTest::qWait(300);
    EXPECT_EQ(nextSubscriber.messages(next + "/T1").size(), 1);
}

// Shows that calls return while no broker listens, that a queue folder given in the settings keeps
// every reading across two sessions, and that the next session sends them in order.
TEST_F(Session, WithTheBrokerDownTheCallsReturnAndNothingIsLostAcrossARestartOfTheProgram)
{
    ASSERT_TRUE(m_broker.start()) << m_broker.error().toStdString();
    // Starting and then stopping leaves a known port with no broker on it, and the same port is
    // used again for the second session.
    m_broker.stop();
    PublishSettings s = settings();
    s.meterId = QStringLiteral("kitchen");
    // Both sessions get the same folder, so the second one finds what the first one queued.
    s.queueDir = m_dir.filePath(QStringLiteral("queue"));
    constexpr int kReadings = 1000;
    {
        PublishingSession session;
        watch(session);
        session.start(s, m_dir.path());
        // Because the id is given, the session can publish before any setMeter call.
        EXPECT_EQ(session.meterId(), QStringLiteral("kitchen")); // given: no model needed
        session.setMeterOnline(true);
        for (int i = 1; i <= kReadings; ++i)
            session.reading(reading(i));
        // Only the "mqtt: " prefix is checked, since the exact text of a connection failure is not
        // fixed here.
        EXPECT_TRUE(statusSays(QStringLiteral("mqtt: ")));
        EXPECT_FALSE(session.brokerConnected());
        session.stop(); // bounded although the broker is away
    }
    // The next run of the program sends what the queue kept, in order.
    ASSERT_TRUE(m_broker.start({}, m_broker.port())) << m_broker.error().toStdString();
    // Restarted on the old port, so the URL kept in s reaches the broker again.
    test::MqttSubscriber subscriber;
    ASSERT_TRUE(subscriber.start(m_broker.port(), QStringLiteral("thermometers/kitchen/T1")));
    PublishingSession session;
    session.start(s, m_dir.path());
    // 30 seconds instead of kWaitMs because a thousand queued messages must drain. The output
    // after << prints how many arrived if the wait fails.
    ASSERT_TRUE(subscriber.waitFor([&](const auto& m) { return m.size() >= kReadings; }, 30000))
        << subscriber.messages().size();
    // Repeats are allowed, but the first time each value appears must follow reading order. For
    // example, values 1, 2, 2, 3 give firsts 1, 2, 3, which is sorted.
    std::vector<int> firsts;
    std::set<int> seen;
    for (const auto& m : subscriber.messages()) {
        const int v = QJsonDocument::fromJson(m.payload).object().value("value").toInt();
        if (seen.insert(v).second)
            firsts.push_back(v);
    }
    ASSERT_EQ(firsts.size(), static_cast<size_t>(kReadings));
    EXPECT_TRUE(std::is_sorted(firsts.begin(), firsts.end()));
}

// When the queue folder cannot be created, the session must report it through the status line,
// mark itself failed, and still accept readings and stop.
TEST_F(Session, AQueueFolderThatCannotBeUsedIsReportedAndPublishingStaysOff)
{
    // A plain file takes the path that the queue folder would need, so the folder cannot be
    // created there.
    QFile blocker(m_dir.filePath(QStringLiteral("not-a-folder")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    PublishSettings s;
    // The URL does not have to reach a broker: the failure this test expects comes from the queue
    // folder.
    s.url = QStringLiteral("mqtt://127.0.0.1:1");
    s.meterId = QStringLiteral("kitchen");
    s.queueDir = blocker.fileName();
    PublishingSession session;
    watch(session);
    session.start(s, m_dir.path());
    session.reading(reading(1));
    EXPECT_TRUE(statusSays(QStringLiteral("mqtt: cannot publish: --mqtt-queue: ")));
    EXPECT_TRUE(session.failed());
    // A reading after the failure and the stop that follows must still return.
    session.reading(reading(2));
    session.stop();
    EXPECT_FALSE(session.brokerConnected());
}
