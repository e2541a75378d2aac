// Both desktop programs publishing to a real broker: each runs offscreen
// against metersim on a pseudo-terminal, in real time with bounded waits,
// while a subscriber watches what arrives.
#include "tests/support/line_process.h"
#include "tests/support/mosquitto_broker.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using test_support::LineProcess;

// Upper bound for every wait in this file, 20 s.
constexpr int kWaitMs = 20000;

QString buildDir()
{
    return qEnvironmentVariable("METER_BUILD_DIR");
}

struct Case {
    // Names both the build subdirectory and the executable, and prefixes its error messages.
    const char* program;   // "dk590" or "pellorvane"
    QStringList sim;
    const char* model;
    bool twoChannels;
    // Checked after the run, to confirm the MQTT options were not saved.
    const char* settingsFile; // in the data folder
};

// One single-channel rtd case and one two-channel tc case, both driven by a ramp.
const Case kCases[] = {
    {"dk590", {"rtd", "--model", "590", "--frame-interval", "0.5", "--ramp", "20:30:6"}, "590", false, "dk590.INI"},
    {"pellorvane", {"tc", "--model", "521", "--ramp", "20:30:6"}, "521", true, "Pellorvane.ini"},
};

QString programPath(const Case& c)
{
    // The executable sits in a folder of its own name, for example buildDir + "/dk590/dk590".
    return buildDir() + "/" + c.program + "/" + c.program;
}

// Takes metersim's first output line as the terminal path, or returns empty if nothing arrives
// within 5 s.
QString startMeter(LineProcess& sim)
{
    sim.process().setReadChannel(QProcess::StandardOutput);
    if (!sim.process().waitForReadyRead(5000))
        return {};
    return QString::fromLocal8Bit(sim.process().readLine()).trimmed();
}

// A time with milliseconds and either a numeric offset or Z.
const QRegularExpression kTime(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}([+-]\d\d:\d\d|Z)$)");

} // namespace

TEST(EndToEndPublish, HelpListsTheOptionsAndABadValueNamesIt)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.program);
        QProcess p;
        // The offscreen platform lets the GUI program run without a display.
        p.start(programPath(c), {"-platform", "offscreen", "--help"});
        ASSERT_TRUE(p.waitForFinished(10000));
        const QString help = QString::fromUtf8(p.readAllStandardOutput());
        // "--mqtt-queue " carries a trailing space so that "--mqtt-queue-max" alone cannot satisfy
        // it.
        for (const char* option : {"--mqtt URL", "--mqtt-prefix", "--mqtt-client-id", "--mqtt-user",
                                   "--mqtt-password-file", "--mqtt-ca", "--mqtt-discovery", "--mqtt-queue ",
                                   "--mqtt-queue-max", "--meter-id"})
            EXPECT_TRUE(help.contains(option)) << option;

        QTemporaryDir dataDir;
        // Each list is one bad invocation. The error must name its first argument, for example
        // "dk590: --mqtt:".
        const QList<QStringList> bad{{"--mqtt", "http://broker"},
                                     {"--mqtt-prefix", "a//b"},
                                     {"--mqtt-queue-max", "0", "--mqtt", "mqtt://localhost"},
                                     {"--mqtt-password-file", "/nonexistent", "--mqtt", "mqtt://localhost"},
                                     {"--mqtt-user", "lab"}};
        for (const QStringList& args : bad) {
            // The same QProcess is reused for each run, one after the other, with a throwaway data
            // folder.
            p.start(programPath(c), QStringList{"-platform", "offscreen", "--data-dir", dataDir.path()} + args);
            ASSERT_TRUE(p.waitForFinished(10000));
            EXPECT_EQ(p.exitCode(), 2) << args.join(' ').toStdString();
            const QString error = QString::fromUtf8(p.readAllStandardError());
            EXPECT_TRUE(error.contains(QString(c.program) + ": " + args.first() + ":")) << error.toStdString();
        }
    }
}

// Readings of every channel with their payload, "online", an alarm when the
// ramp crosses --alarm-high, and "offline" after SIGTERM; the options stay
// out of the settings file.
TEST(EndToEndPublish, ReadingsAvailabilityAndAlarmsReachASubscriber)
{
    // One broker for both cases. Each case subscribes only below its own meter id, so the two
    // cases' messages do not mix.
    test::MosquittoBroker broker;
    ASSERT_TRUE(broker.start()) << broker.error().toStdString();
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.program);
        const QString meterId = QString("e2e-") + c.program;
        const QString base = "thermometers/" + meterId;
        test::MqttSubscriber subscriber;
        ASSERT_TRUE(subscriber.start(broker.port(), base + "/#"));

        QTemporaryDir dataDir;
        LineProcess sim(buildDir() + "/simulator/metersim", c.sim);
        const QString pty = startMeter(sim);
        ASSERT_FALSE(pty.isEmpty());
        // --alarm-high 25 sets the limit the alarm checks below expect, and --meter-id fixes the
        // topic base.
        LineProcess app(programPath(c), {"-platform", "offscreen", "--port", pty, "--data-dir", dataDir.path(),
                                         "--run", "--log-status", "--alarm-high", "25", "--mqtt", broker.url(),
                                         "--meter-id", meterId});
        // The connection line is printed on standard error, so that channel is read.
        app.process().setReadChannel(QProcess::StandardError);
        ASSERT_FALSE(app.waitForLine(QRegularExpression("^" + QString(c.program) + ": mqtt: connected to "), kWaitMs)
                         .isEmpty())
            << app.seen().toStdString();

        // The ramp goes above 25 C within a few seconds: readings, online and the alarm by then.
        const bool all = subscriber.waitFor(
            [&](const QList<test::ReceivedMessage>&) {
                // The list passed in is ignored; each topic is queried on the subscriber directly.
                // T2 is only required for the two-channel case.
                return subscriber.messages(base + "/T1").size() >= 3
                    && (!c.twoChannels || subscriber.messages(base + "/T2").size() >= 3)
                    && !subscriber.messages(base + "/alarm").isEmpty()
                    && !subscriber.messages(base + "/availability").isEmpty()
                    && subscriber.messages(base + "/availability").last().payload == "online";
            },
            kWaitMs);
        ASSERT_TRUE(all) << app.seen().toStdString();
        // With --meter-id publishing starts before the meter is found: offline until then.

        for (const char* channel : {"T1", "T2"}) {
            const auto messages = subscriber.messages(base + "/" + channel);
            // A single-channel meter must publish nothing on T2.
            if (!c.twoChannels && QString(channel) == "T2") {
                EXPECT_TRUE(messages.isEmpty());
                continue;
            }
            for (const test::ReceivedMessage& m : messages) {
                const QJsonObject o = QJsonDocument::fromJson(m.payload).object();
                // Readings are published without the retained flag.
                EXPECT_FALSE(m.retained);
                EXPECT_TRUE(kTime.match(o.value("time").toString()).hasMatch()) << m.payload.constData();
                ASSERT_TRUE(o.value("value").isDouble()) << m.payload.constData();
                const double value = o.value("value").toDouble();
                // Values must lie between 19 and 31.
                EXPECT_GE(value, 19.0) << m.payload.constData();
                EXPECT_LE(value, 31.0) << m.payload.constData();
                // The text is the number as the table shows it, with '.'.
                EXPECT_DOUBLE_EQ(o.value("text").toString().toDouble(), value) << m.payload.constData();
                EXPECT_EQ(o.value("unit").toString(), "C");
                EXPECT_TRUE(o.value("status").isArray());
                EXPECT_EQ(o.value("model").toString(), c.model);
            }
        }
        // The first alarm is a raised high alarm on T1, with a value above the limit of 25 given
        // on the command line.
        const QJsonObject alarm =
            QJsonDocument::fromJson(subscriber.messages(base + "/alarm").first().payload).object();
        EXPECT_EQ(alarm.value("channel").toString(), "T1");
        EXPECT_EQ(alarm.value("kind").toString(), "high");
        EXPECT_EQ(alarm.value("event").toString(), "raised");
        EXPECT_GT(alarm.value("value").toDouble(), 25.0);
        EXPECT_EQ(alarm.value("limit").toDouble(), 25.0);

        // The program must end within 10 s.
        ASSERT_TRUE(app.endCleanly(10000)) << app.seen().toStdString();
        // "offline" went out before the program ended.
        ASSERT_TRUE(subscriber.waitFor(
            [&](const QList<test::ReceivedMessage>&) {
                // The latest availability message must become "offline" within 3 s.
                return subscriber.messages(base + "/availability").last().payload == "offline";
            },
            3000));
        QFile settings(dataDir.filePath(c.settingsFile));
        // If the settings file was never written there is nothing to check; if it was, it must not
        // contain "Mqtt".
        if (settings.open(QIODevice::ReadOnly)) {
            EXPECT_FALSE(settings.readAll().contains("Mqtt"));
        }
    }
}
