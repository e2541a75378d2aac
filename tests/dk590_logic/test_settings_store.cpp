// The alarm and schedule keys in DK590's INI file: read at start, written
// when the user changes them, and left alone by the exit's write.
#include "dk590/logic/settings_store.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Returns an empty array when the file cannot be opened, so a missing file reads as empty text and
// does not fail the test here.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Writes the bytes exactly as given, so the CRLF line ends in these tests reach the store
// unchanged. The ASSERT only returns from this helper, so a failed open is reported and the test
// carries on.
void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

TEST(Dk590SettingsStore, MonitoringKeysAreReadWrittenAndKeptByTheExitWrite)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("DK590.INI"));
    // The file holds a usable [Alarm] pair beside an AlarmDelay that the store cannot parse, so
    // exactly one problem is expected, and it must name that key.
    writeAll(ini, "[Link]\r\nModel=589\r\n[Alarm]\r\nAlarmT1High=30.5C\r\nAlarmT1HighOn=1\r\nAlarmDelay=bogus\r\n"
                  "[Schedule]\r\nScheduleStopAfterRows=20\r\nScheduleSaveTo=/tmp/run-%H%M.txt\r\n");
    dk590::SettingsStore store(ini);
    EXPECT_EQ(store.values().model, 589);
    const monitoring::AlarmLimit high = store.storedAlarms().limits(monitoring::Channel::T1).high;
    EXPECT_TRUE(high.on);
    EXPECT_DOUBLE_EQ(high.value, 30.5);
    // A value that cannot be used takes its default, and says so.
    EXPECT_DOUBLE_EQ(store.storedAlarms().delaySeconds, 0);
    ASSERT_EQ(store.monitoringProblems().size(), 1);
    EXPECT_TRUE(store.monitoringProblems().first().contains(QStringLiteral("AlarmDelay")));
    EXPECT_EQ(store.storedSchedule().stopAfterRows, 20);

    monitoring::AlarmSettings alarms = store.storedAlarms();
    alarms.limits(monitoring::Channel::T1).low = {true, 50, monitoring::Unit::Fahrenheit};
    // saveAlarms and save report success with an empty string; any other string is the error text.
    ASSERT_EQ(store.saveAlarms(alarms), QString());
    EXPECT_EQ(store.storedAlarms(), alarms);
    // A value is changed after saveAlarms and then save is called, which checks that the exit
    // write keeps the [Alarm] and [Schedule] keys already in the file beside the new Model.
    store.values().model = 590;
    ASSERT_EQ(store.save(), QString());

    const QByteArray text = readAll(ini);
    EXPECT_TRUE(text.contains("Model=590")) << text.constData();
    EXPECT_TRUE(text.contains("ScheduleStopAfterRows=20")) << text.constData();
    // A second store reads the file again; no problems remain because the saved alarms replaced
    // the unusable AlarmDelay with a value that parses.
    dk590::SettingsStore again(ini);
    EXPECT_EQ(again.storedAlarms(), alarms);
    EXPECT_TRUE(again.monitoringProblems().isEmpty());
}

TEST(Dk590SettingsStore, AFileThatCannotBeWrittenKeepsTheStoredSettings)
{
    QTemporaryDir dir;
    // The settings "file" is a folder: it can be neither read nor replaced.
    const QString ini = dir.filePath(QStringLiteral("DK590.INI"));
    // mkpath creates a directory at the INI path, so the store finds nothing it can read and every
    // write fails.
    ASSERT_TRUE(QDir().mkpath(ini));
    dk590::SettingsStore store(ini);
    monitoring::ScheduleSettings schedule;
    schedule.stopAfterSeconds = 60;
    schedule.saveTo = dir.filePath(QStringLiteral("x.txt"));
    // A non-empty result is the error text. The stored schedule must keep its default and not take
    // the values that could not be written.
    EXPECT_FALSE(store.saveSchedule(schedule).isEmpty());
    EXPECT_EQ(store.storedSchedule(), monitoring::ScheduleSettings());
}

TEST(Dk590SettingsStore, PublishSettingsRoundTripBesideTheOthers)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("DK590.INI"));
    // "many" is not a number, so the queue size falls back to kDefaultQueueMax and the key is
    // reported once.
    writeAll(ini, "[Link]\r\nModel=589\r\n[Mqtt]\r\nMqttQueueMax=many\r\n");
    dk590::SettingsStore store(ini);
    EXPECT_EQ(store.storedPublish().queueMax, monitoring::kDefaultQueueMax);
    ASSERT_EQ(store.monitoringProblems().size(), 1);
    EXPECT_TRUE(store.monitoringProblems().first().contains(QStringLiteral("MqttQueueMax")));

    monitoring::PublishSettings publish;
    publish.url = QStringLiteral("mqtts://broker:8883");
    publish.user = QStringLiteral("lab");
    publish.passwordFile = QStringLiteral("/etc/meter/pw");
    publish.discoveryPrefix = QStringLiteral("hub");
    publish.meterId = QStringLiteral("kitchen");
    ASSERT_EQ(store.savePublish(publish), QString());
    ASSERT_EQ(store.save(), QString()); // the exit write keeps the section

    dk590::SettingsStore again(ini);
    EXPECT_EQ(again.storedPublish(), publish);
    // Model stays 589 because values() was never changed; the round trip of the publish settings
    // must leave the [Link] section as it was.
    EXPECT_EQ(again.values().model, 589);
    EXPECT_TRUE(readAll(ini).contains("MqttPasswordFile=/etc/meter/pw"));
}
