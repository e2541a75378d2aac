#include "ui_common/alarm_alerts.h"

#include "monitoring/monitor.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

namespace {

using monitoring::Channel;
using monitoring::Unit;

monitoring::ChannelReading celsius(double value)
{
    return {value, QString::number(value, 'f', 2), Unit::Celsius, 2};
}

// A monitor of DK590 with a high limit of 30 C, writing its events into a
// temporary folder, on a clock the test moves.
class AlarmAlertsTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        monitor.setClock([this] { return monitoring::Instant{ms, QDateTime::currentDateTime()}; });
        monitoring::AlarmSettings settings;
        settings.limits(Channel::T1).high = {true, 30, Unit::Celsius};
        settings.sensorAlarm = true;
        monitor.setAlarmSettings(settings);
    }
    void read(double value)
    {
        ms += 1000;
        monitor.addReading(Channel::T1, celsius(value));
    }

    QTemporaryDir folder;
    qint64 ms = 0;
    monitoring::Monitor monitor{monitoring::Program::Dk590, folder.path(), false};
};

TEST_F(AlarmAlertsTest, SoundFollowsRingingAndAcknowledge)
{
    ui::AlarmAlerts alerts(monitor);
    QAction* ack = alerts.acknowledgeAction();
    EXPECT_EQ(ack->text(), "Acknowledge");
    read(25);
    EXPECT_FALSE(alerts.soundPlaying());
    EXPECT_FALSE(ack->isEnabled());

    read(30.6);
    EXPECT_TRUE(alerts.soundPlaying());
    EXPECT_TRUE(ack->isEnabled());
    read(30.8); // still ringing: the sound goes on
    EXPECT_TRUE(alerts.soundPlaying());

    // Acknowledge silences; the alarm itself stays until the value is back inside.
    ack->trigger();
    EXPECT_FALSE(alerts.soundPlaying());
    EXPECT_FALSE(ack->isEnabled());
    EXPECT_TRUE(monitor.anyRinging());
    read(29.5); // inside, but not by the hysteresis
    EXPECT_TRUE(monitor.anyRinging());
    read(28.9);
    EXPECT_FALSE(monitor.anyRinging());
    EXPECT_FALSE(alerts.soundPlaying());

    // The next crossing rings anew and must be acknowledged anew.
    read(31);
    EXPECT_TRUE(alerts.soundPlaying());
    // A sensor fault while the limit rings acknowledged still wants the sound.
    ack->trigger();
    monitor.addReading(Channel::T1, {std::nullopt, "OPEN", Unit::Celsius, 2});
    EXPECT_TRUE(alerts.soundPlaying());

    // Limits switched off while ringing: silence.
    monitor.setAlarmSettings({});
    EXPECT_FALSE(alerts.soundPlaying());
    EXPECT_FALSE(ack->isEnabled());
}

TEST_F(AlarmAlertsTest, SoundOfAMonitorAlreadyRingingStartsAtOnce)
{
    read(35);
    ui::AlarmAlerts alerts(monitor);
    EXPECT_TRUE(alerts.soundPlaying());
    EXPECT_TRUE(alerts.acknowledgeAction()->isEnabled());
}

TEST_F(AlarmAlertsTest, NotificationPerGroupOfEvents)
{
    ui::AlarmAlerts alerts(monitor);
    QSignalSpy notified(&alerts, &ui::AlarmAlerts::notified);
    read(25);
    EXPECT_EQ(notified.count(), 0);

    read(30.6);
    ASSERT_EQ(notified.count(), 1);
    EXPECT_EQ(alerts.lastNotificationTitle(), "DK590 alarm");
    EXPECT_EQ(alerts.lastNotificationText(), "T1 above the high limit 30 C: 30.60 C");

    alerts.acknowledgeAction()->trigger(); // the user's own doing: no notification
    EXPECT_EQ(notified.count(), 1);

    read(20);
    ASSERT_EQ(notified.count(), 2);
    EXPECT_TRUE(alerts.lastNotificationText().startsWith("T1 back inside")) << alerts.lastNotificationText().toStdString();

    read(31);
    monitor.addReading(Channel::T1, {std::nullopt, "OPEN", Unit::Celsius, 2});
    EXPECT_EQ(notified.count(), 4);
    EXPECT_EQ(alerts.lastNotificationText(), "T1 sensor fault: OPEN");
    // Two events of one change make one notification of two lines.
    monitor.setAlarmSettings({});
    EXPECT_EQ(notified.count(), 5);
    EXPECT_EQ(alerts.lastNotificationText().count('\n'), 1) << alerts.lastNotificationText().toStdString();
}

TEST(AlarmAlerts, AProblemIsNotifiedAndTrayIconsNeverFail)
{
    // The data "folder" is a file: the events file cannot be written.
    QTemporaryDir dir;
    QFile blocker(dir.filePath("not-a-folder"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    monitoring::Monitor monitor(monitoring::Program::Pellorvane, blocker.fileName(), false);
    monitoring::AlarmSettings settings;
    settings.limits(Channel::T2).low = {true, 0, Unit::Celsius};
    monitor.setAlarmSettings(settings);

    // The program's own icon is used as it is; offscreen there is no notification area.
    QSystemTrayIcon programTray;
    ui::AlarmAlerts alerts(monitor, &programTray);
    EXPECT_EQ(alerts.trayIcon(), &programTray);
    QSignalSpy notified(&alerts, &ui::AlarmAlerts::notified);
    monitor.addReading(Channel::T2, celsius(-3));
    EXPECT_TRUE(alerts.soundPlaying());
    ASSERT_EQ(notified.count(), 2); // the problem, then the alarm
    EXPECT_EQ(notified[0][0].toString(), "Pellorvane");
    EXPECT_TRUE(notified[0][1].toString().contains("alarm-events.csv")) << notified[0][1].toString().toStdString();
    EXPECT_EQ(alerts.lastNotificationTitle(), "Pellorvane alarm");
    EXPECT_EQ(alerts.lastNotificationText(), "T2 below the low limit 0 C: -3.00 C");
    EXPECT_FALSE(programTray.isVisible());

    ui::AlarmAlerts own(monitor);
    ASSERT_NE(own.trayIcon(), nullptr);
    EXPECT_NE(own.trayIcon(), &programTray);
    ASSERT_NE(own.trayIcon()->contextMenu(), nullptr);
    EXPECT_TRUE(own.trayIcon()->contextMenu()->actions().contains(own.acknowledgeAction()));
    EXPECT_EQ(programTray.contextMenu(), nullptr); // the program's own icon keeps its menu
}

TEST(AlarmAlerts, TheSoundIsAShortPcmWaveInTheResources)
{
    QFile file(ui::AlarmAlerts::soundSource().mid(3)); // "qrc:/x" -> ":/x"
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
    const QByteArray wav = file.readAll();
    ASSERT_GE(wav.size(), 44);
    EXPECT_EQ(wav.left(4), "RIFF");
    EXPECT_EQ(wav.mid(8, 8), "WAVEfmt ");
    const auto u16 = [&](int at) { return qFromLittleEndian<quint16>(wav.constData() + at); };
    const auto u32 = [&](int at) { return qFromLittleEndian<quint32>(wav.constData() + at); };
    EXPECT_EQ(u16(20), 1);  // PCM
    EXPECT_EQ(u16(22), 1);  // mono
    EXPECT_EQ(u16(34), 16); // bits
    const double seconds = static_cast<double>(u32(40)) / (u32(24) * 2);
    EXPECT_GT(seconds, 0.3);
    EXPECT_LT(seconds, 1.0);
}

} // namespace
