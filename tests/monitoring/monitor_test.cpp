// The monitor of one program: readings in, events file, state and schedule
// signals out, on a clock the test moves.
#include "monitoring/monitor.h"

#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace monitoring;

namespace {

// Members are built in declaration order, so dir exists before monitor takes its path. The clock
// starts at 1000 ms with a +01:00 wall time, and the monitor reads it only through the function
// set in SetUp.
struct MonitorFixture : ::testing::Test {
    QTemporaryDir dir;
    Instant clock{1000, QDateTime(QDate(2026, 12, 13), QTime(7, 55, 0), Qt::OffsetFromUTC, 3600)};
    Monitor monitor{Program::Dk590, dir.path(), false};

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The lambda captures the fixture, so any later change to clock is seen on the monitor's
        // next read.
        monitor.setClock([this] { return clock; });
    }
    // Moves the steady milliseconds and the wall time together, then polls, so timers inside the
    // monitor fire without any new reading.
    void advance(qint64 ms)
    {
        clock.ms += ms;
        clock.wall = clock.wall.addMSecs(ms);
        monitor.poll();
    }
    static ChannelReading celsius(double value)
    {
        // The text has two decimals with a point, matching decimals 2.
        return {value, QString::number(value, 'f', 2), Unit::Celsius, 2};
    }
    QStringList eventLines()
    {
        QFile file(dir.filePath(kAlarmEventsFileName));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        // Splits on LF or CRLF and drops the empty piece after the last newline, so the count is
        // the header plus one per event.
        return QString::fromUtf8(file.readAll()).split(QRegularExpression(QStringLiteral("\r?\n")),
                                                      Qt::SkipEmptyParts);
    }
};

TEST_F(MonitorFixture, LimitCrossingRingsOnceIsAcknowledgedAndClears)
{
    AlarmSettings settings;
    settings.limits(Channel::T1).high = {true, 30.0, Unit::Celsius};
    monitor.setAlarmSettings(settings);
    QSignalSpy changed(&monitor, &Monitor::alarmStateChanged);
    QSignalSpy events(&monitor, &Monitor::alarmEvents);

    // Each reading is followed by a one-second step, so 30.5 arrives at 07:55:01. That is the
    // raise time seen in the status text and in the file.
    for (double v : {29.0, 30.5, 31.0, 30.2}) { // over, still over, inside but within the hysteresis
        monitor.addReading(Channel::T1, celsius(v));
        advance(1000);
    }
    // Only one event over the whole loop: readings that stay on the alarm side do not raise again.
    EXPECT_EQ(events.count(), 1);
    EXPECT_TRUE(monitor.channelRinging(Channel::T1));
    EXPECT_TRUE(monitor.soundWanted());
    EXPECT_EQ(monitor.statusText(), QStringLiteral("Alarm: T1 above 30 C since 07:55:01"));
    const auto raised = events.first().first().value<QList<AlarmEvent>>();
    ASSERT_EQ(raised.size(), 1);
    EXPECT_EQ(Monitor::describe(raised.first()), QStringLiteral("T1 above the high limit 30 C: 30.50 C"));

    // Acknowledging silences the sound, but the channel counts as ringing until the value clears.
    monitor.acknowledgeAll();
    EXPECT_FALSE(monitor.soundWanted());
    EXPECT_TRUE(monitor.anyRinging());
    EXPECT_TRUE(monitor.statusText().endsWith(QStringLiteral("(acknowledged)")));

    // No advance is needed, because addReading itself handles the clearing reading.
    monitor.addReading(Channel::T1, celsius(28.9));
    EXPECT_FALSE(monitor.anyRinging());
    EXPECT_TRUE(monitor.statusText().isEmpty());

    const QStringList lines = eventLines();
    // The header, then raised, acknowledged and cleared.
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0], alarmEventsHeader());
    EXPECT_EQ(lines[1], QStringLiteral("2026-12-13T07:55:01.000+01:00,T1,high,raised,30.50,C,30"));
    EXPECT_TRUE(lines[2].contains(QStringLiteral(",T1,high,acknowledged,")));
    EXPECT_TRUE(lines[3].contains(QStringLiteral(",T1,high,cleared,28.90,C,30")));
    // Raise, acknowledge and clear each change the state; extra signals are allowed.
    EXPECT_GE(changed.count(), 3);
}

TEST_F(MonitorFixture, DelayAndLinkWaitEndOnTheTimerWithoutNewReadings)
{
    AlarmSettings settings;
    settings.limits(Channel::T1).low = {true, 5.0, Unit::Celsius};
    settings.delaySeconds = 10;
    settings.linkAlarm = true;
    settings.linkSeconds = 30;
    monitor.setAlarmSettings(settings);

    // The low condition starts with this reading, so with a 10 s delay the alarm is due 10000 ms
    // later.
    monitor.addReading(Channel::T1, celsius(4.0));
    // 9000 ms is one second short, so nothing rings. The next 1000 ms reaches the delay through
    // poll alone.
    advance(9000);
    EXPECT_FALSE(monitor.anyRinging());
    advance(1000);
    EXPECT_TRUE(monitor.alarms().isRinging(Channel::T1, AlarmKind::Low));

    // Link loss is timed the same way: 29000 ms is short of linkSeconds 30, and the next 1000 ms
    // rings.
    monitor.setLinkUp(false);
    advance(29000);
    EXPECT_FALSE(monitor.alarms().isRinging(Channel::T1, AlarmKind::Link));
    advance(1000);
    EXPECT_TRUE(monitor.alarms().isRinging(Channel::T1, AlarmKind::Link));
    // Coming back up clears the link alarm at once, without a poll.
    monitor.setLinkUp(true);
    EXPECT_FALSE(monitor.alarms().isRinging(Channel::T1, AlarmKind::Link));
}

TEST_F(MonitorFixture, ScheduleStartsSavesOnTheWayAndStopsAtItsRowLimit)
{
    ScheduleSettings settings;
    // The start is one minute after the fixture's wall time.
    settings.startAt = clock.wall.addSecs(60);
    settings.stopAfterRows = 3;
    // %H%M is replaced by the hour and minute of the start.
    settings.saveTo = dir.filePath(QStringLiteral("run-%H%M.txt"));
    settings.autosaveMinutes = 1;
    monitor.setScheduleSettings(settings);
    QSignalSpy started(&monitor, &Monitor::startRecording);
    QSignalSpy saves(&monitor, &Monitor::saveTable);

    monitor.armSchedule();
    EXPECT_EQ(monitor.schedulePhase(), Schedule::Phase::Waiting);
    EXPECT_TRUE(monitor.scheduleText().startsWith(QStringLiteral("Recording starts at 2026-12-13 07:56:00")));
    // One second before the start nothing begins; the next poll crosses startAt.
    advance(59000);
    EXPECT_EQ(started.count(), 0);
    advance(1000);
    ASSERT_EQ(started.count(), 1);
    // The name carries the start in local time.
    const QString file = dir.filePath(QStringLiteral("run-%1.txt")
                                          .arg(settings.startAt->toLocalTime().toString(QStringLiteral("HHmm"))));
    EXPECT_EQ(monitor.scheduleFileName(), file);

    monitor.rowRecorded();
    // One autosave minute passes after the first row. The second argument false marks a save that
    // does not end the run.
    advance(60000);
    ASSERT_EQ(saves.count(), 1);
    EXPECT_EQ(saves.at(0).at(0).toString(), file);
    EXPECT_FALSE(saves.at(0).at(1).toBool());
    monitor.rowRecorded();
    // The third row reaches stopAfterRows 3. That makes the final save at once, with the second
    // argument true, and finishes the schedule.
    monitor.rowRecorded();
    ASSERT_EQ(saves.count(), 2);
    EXPECT_EQ(saves.at(1).at(0).toString(), file);
    EXPECT_TRUE(saves.at(1).at(1).toBool());
    EXPECT_EQ(monitor.schedulePhase(), Schedule::Phase::Finished);
    monitor.rowRecorded(); // a row after the stop is not counted
    EXPECT_EQ(monitor.scheduleRows(), 3);

    // A failed save is told, not hidden.
    QSignalSpy problems(&monitor, &Monitor::problem);
    // The error text given with the save must reach the problem signal.
    monitor.tableSaved(file, true, QStringLiteral("No space left on device"));
    ASSERT_EQ(problems.count(), 1);
    EXPECT_TRUE(problems.first().first().toString().contains(QStringLiteral("No space left on device")));
}

TEST_F(MonitorFixture, UserStopSavesARunningScheduleAndCancelDoesNot)
{
    ScheduleSettings settings;
    settings.stopAfterSeconds = 3600;
    settings.saveTo = dir.filePath(QStringLiteral("run.txt"));
    monitor.setScheduleSettings(settings);
    QSignalSpy saves(&monitor, &Monitor::saveTable);

    // No startAt is set, yet the row counts and the user's stop saves with the final flag true.
    monitor.armSchedule();
    monitor.rowRecorded();
    monitor.recordingStoppedByUser();
    ASSERT_EQ(saves.count(), 1);
    EXPECT_EQ(saves.at(0).at(0).toString(), dir.filePath(QStringLiteral("run.txt")));
    EXPECT_TRUE(saves.at(0).at(1).toBool());

    monitor.armSchedule();
    // The armed schedule is cancelled. A full stopAfterSeconds hour later there is still no save,
    // and the phase is Idle.
    monitor.cancelSchedule();
    advance(3600 * 1000);
    EXPECT_EQ(saves.count(), 1);
    EXPECT_EQ(monitor.schedulePhase(), Schedule::Phase::Idle);
}

} // namespace
