// The alarms and the schedule in DK590's windows: a reading beyond a limit
// shows on the panel, the real-time graph and the status bar at once;
// Acknowledge silences; the dialogs change the run and the settings file; a
// scheduled run starts and stops the recording and saves the list.
#include "ui_fixture.h"

#include "ui_common/alarm_alerts.h"
#include "ui_common/alarms_dialog.h"
#include "monitoring/publishing_session.h"
#include "ui_common/chart.h"
#include "ui_common/publish_dialog.h"
#include "ui_common/schedule_dialog.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QTimer>

using namespace dk590_ui_test;

namespace {

// Each frame comes from the fixture's frame() with the default time digits and status B, so only
// status A and the value field vary; k88F alone sets a bit in status A, and the tests read it as a
// Fahrenheit reading.
const QByteArray k20C = frame("00", "0007d0");   // 20.00 C
const QByteArray k31C = frame("00", "000c1c");   // 31.00 C
const QByteArray k29C = frame("00", "000b54");   // 29.00 C
const QByteArray k88F = frame("80", "002260");   // 88.00 F (31.1 C)
// kOpen carries the value field that the panel shows as OPEn; with the sensor alarm on, it raises
// the sensor alarm rather than a limit alarm.
const QByteArray kOpen = frame("00", "100000");

// Runs action on the modal dialog of type D as soon as it is shown.
template <typename D, typename F>
void onDialog(F action)
{
    // A zero-delay timer fires only when the event loop runs, which first happens inside the modal
    // loop of the dialog opened by the trigger after onDialog, so onDialog must be called before
    // that trigger.
    QTimer::singleShot(0, [action] {
        auto* dialog = qobject_cast<D*>(QApplication::activeModalWidget());
        // The test fails instead of running action when no modal widget is up or it is of another
        // type.
        if (!dialog) {
            ADD_FAILURE() << "no dialog";
            return;
        }
        // action must close the dialog by OK, Arm or reject, or the modal loop that opened it
        // never returns to the test.
        action(dialog);
    });
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    // A missing or unreadable file yields an empty array, so content checks fail rather than stop
    // the test.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Collects the item texts of every top-level menu whose title matches exactly, mnemonic ampersand
// included; separators come back as empty strings.
QStringList menuTexts(QMenuBar* bar, const QString& title)
{
    QStringList texts;
    for (QAction* menu : bar->actions())
        if (menu->text() == title)
            for (QAction* a : menu->menu()->actions())
                texts << a->text();
    return texts;
}

// Builds its own Monitor and PublishingSession so that the base start() hands them to the main
// window through the monitor and publishing pointers.
struct MonitoringUi : Dk590Ui {
    // The base fixture keeps only raw pointers; these two keep the objects alive for the whole
    // test.
    std::unique_ptr<monitoring::Monitor> owned;
    std::unique_ptr<monitoring::PublishingSession> ownedPublishing; // not started: publishing off

    // The clock goes in before the settings, so every time the monitor reads comes from it;
    // monitor and publishing must be set before start(), which copies them into the window's
    // Setup.
    void startWith(const monitoring::AlarmSettings& alarms, const monitoring::ScheduleSettings& schedule = {},
                   const std::function<monitoring::Instant()>& clock = {})
    {
        // The monitor writes into the test's folder, where alarm-events.csv and the scheduled
        // files appear.
        owned = std::make_unique<monitoring::Monitor>(monitoring::Program::Dk590, dir.path(), false);
        if (clock)
            owned->setClock(clock);
        owned->setAlarmSettings(alarms);
        owned->setScheduleSettings(schedule);
        monitor = owned.get();
        ownedPublishing = std::make_unique<monitoring::PublishingSession>();
        ownedPublishing->start({}, dir.path()); // off; the queue folder in the test's folder
        publishing = ownedPublishing.get();
        start();
    }

    // The base first closes and destroys the main window, which still points at the session and
    // the monitor; only then are they destroyed.
    void TearDown() override
    {
        Dk590Ui::TearDown();
        ownedPublishing.reset();
        owned.reset();
    }

    // Empty when the panel is hidden, so "nothing shown" compares equal to an empty string
    // whatever text the hidden label still holds.
    QString statusText() const { return main->StatusBar1Panel2->isVisible() ? main->StatusBar1Panel2->text() : QString(); }
    ui::Chart& chart() const { return *main->graphWindow()->PESGraph1; }
    QString panelMark() const { return panel()->lblAlarm->isVisible() ? panel()->lblAlarm->text() : QString(); }
};

// The only limit turned on is a high limit of 30 °C on channel T1.
monitoring::AlarmSettings highAt30C()
{
    monitoring::AlarmSettings alarms;
    alarms.limits(monitoring::Channel::T1).high = {true, 30, monitoring::Unit::Celsius};
    return alarms;
}

} // namespace

TEST_F(MonitoringUi, ReadingBeyondTheLimitRingsEverywhereUntilAcknowledgedAndBackInside)
{
    startWith(highAt30C());
    // The empty string is the separator between Graph Customization and Alarms….
    EXPECT_EQ(menuTexts(main->menuBar(), QStringLiteral("&Option")),
              (QStringList{"Range", "Graph Customization", "", "Alarms…", "Schedule…", "Publish…", "Acknowledge"}));
    // The limit line is drawn while the limit is on, before any alarm.
    ASSERT_EQ(chart().limitLines().size(), 1);
    EXPECT_DOUBLE_EQ(chart().limitLines().first().value, 30.0);
    // Acknowledge stays disabled while nothing rings.
    EXPECT_FALSE(main->Acknowledge1->isEnabled());

    // 20.00 is below the 30 limit, so neither the panel nor the graph subset is marked.
    tick(k20C);
    EXPECT_EQ(panelMark(), QString());
    EXPECT_FALSE(chart().subsetAlarm(0));

    // Shown in the same call that decoded the frame: no event loop turn needed.
    port.inject(k31C);
    EXPECT_EQ(panelMark(), QStringLiteral("ALARM high"));
    EXPECT_TRUE(chart().subsetAlarm(0));
    EXPECT_TRUE(statusText().startsWith(QStringLiteral("Alarm: T1 above 30 C since "))) << statusText().toStdString();
    // The alert sound starts with the alarm itself.
    EXPECT_TRUE(main->alarmAlerts()->soundPlaying());
    EXPECT_TRUE(main->Acknowledge1->isEnabled());

    // The meter switched to °F: the line follows the unit the graph shows.
    tick(k88F);
    // 30 °C is 30 × 9/5 + 32 = 86 °F; 88 °F is still above it, so the alarm stays raised.
    ASSERT_EQ(chart().limitLines().size(), 1);
    EXPECT_DOUBLE_EQ(chart().limitLines().first().value, 86.0);
    EXPECT_TRUE(chart().subsetAlarm(0));

    // Acknowledge stops the sound only; the panel mark and the status text stay until the reading
    // comes back inside.
    main->Acknowledge1->trigger();
    EXPECT_FALSE(main->alarmAlerts()->soundPlaying());
    EXPECT_EQ(panelMark(), QStringLiteral("ALARM high"));   // silenced, not cleared
    EXPECT_TRUE(statusText().endsWith(QStringLiteral("(acknowledged)"))) << statusText().toStdString();

    // 29.00 is inside by the hysteresis of 1 degree: cleared.
    tick(k29C);
    // The clearing point is 30 − 1 = 29, and 29.00 reaches it.
    EXPECT_EQ(panelMark(), QString());
    EXPECT_FALSE(chart().subsetAlarm(0));
    EXPECT_EQ(statusText(), QString());

    // One row per change, in order; the Fahrenheit frame adds none because the alarm was already
    // raised.
    const QList<QByteArray> lines = readAll(dir.filePath(QStringLiteral("alarm-events.csv"))).split('\n');
    ASSERT_GE(lines.size(), 4);
    EXPECT_EQ(lines[0], "time,channel,kind,event,value,unit,limit");
    EXPECT_TRUE(lines[1].contains(",T1,high,raised,31.00,C,30")) << lines[1].constData();
    EXPECT_TRUE(lines[2].contains(",T1,high,acknowledged,")) << lines[2].constData();
    EXPECT_TRUE(lines[3].contains(",T1,high,cleared,29.00,C,30")) << lines[3].constData();
}

TEST_F(MonitoringUi, SensorFaultAndALostMeterRingWhenSwitchedOn)
{
    monitoring::AlarmSettings alarms;
    alarms.sensorAlarm = true;
    alarms.linkAlarm = true;
    // With linkSeconds at zero, once the link drops only the monitor's own timer stands between
    // the drop and the alarm.
    alarms.linkSeconds = 0;
    startWith(alarms);
    // No limit on: no line on the graph.
    EXPECT_TRUE(chart().limitLines().isEmpty());
    // A sensor alarm also marks the graph's subset, unlike the link alarm below.
    tick(kOpen);
    EXPECT_EQ(panelMark(), QStringLiteral("ALARM sensor"));
    EXPECT_TRUE(chart().subsetAlarm(0));
    // A valid reading clears the sensor alarm.
    tick(k20C);
    EXPECT_EQ(panelMark(), QString());

    // A fifth missed tick loses the link; the alarm follows on the monitor's timer.
    for (int i = 0; i <= dk590::kMaxMissedTicks; ++i)
        tick();
    // The loop above ran kMaxMissedTicks + 1 ticks with no frame.
    ASSERT_FALSE(link->Connected());
    // The link alarm comes from the monitor's timer, not from the tick, so the event loop is
    // turned for up to two seconds.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !panelMark().isEmpty(); }, 2000));
    EXPECT_EQ(panelMark(), QStringLiteral("ALARM link"));
    EXPECT_TRUE(statusText().contains(QStringLiteral("link to the meter lost"))) << statusText().toStdString();
    EXPECT_FALSE(chart().subsetAlarm(0));   // the value is not what rings
}

TEST_F(MonitoringUi, PublishDialogStoresTheSettingsAndStartsPublishing)
{
    startWith({});
    // StatusBar1Panel3 shows the publishing state.
    EXPECT_FALSE(main->StatusBar1Panel3->isVisible()); // off: nothing shown
    onDialog<ui::PublishDialog>([](ui::PublishDialog* d) {
        // The default id is built from the identified meter and the port name ttyS9 given in the
        // fixture's port entry.
        EXPECT_EQ(d->meterId->placeholderText(), "590-ttyS9"); // the identified meter's default
        d->publish->setChecked(true);
        d->url->setText(QStringLiteral("mqtt://127.0.0.1:1")); // nobody listens there
        d->okButton->click();
    });
    // trigger returns only after the onDialog action has clicked OK.
    main->Publish1->trigger();
    EXPECT_EQ(publishing->settings().url, "mqtt://127.0.0.1:1");
    EXPECT_EQ(publishing->meterId(), "590-ttyS9");
    // The accepted settings go into the running session, the settings store and the INI file
    // alike.
    EXPECT_EQ(settings->storedPublish(), publishing->settings());
    EXPECT_TRUE(readAll(iniPath()).contains("MqttUrl=mqtt://127.0.0.1:1"));
    EXPECT_TRUE(main->StatusBar1Panel3->isVisible());
    // The status stays "waiting" because no broker answers on port 1.
    EXPECT_EQ(main->StatusBar1Panel3->text(), "MQTT: waiting for the broker");
    // The session creates a queue folder named after the meter id; it may take a moment, hence the
    // wait.
    EXPECT_TRUE(QTest::qWaitFor([this] { return QFileInfo::exists(dir.filePath("mqtt-queue/590-ttyS9")); }, 5000));
}

TEST_F(MonitoringUi, AlarmsDialogChangesTheRunAndTheFileBadInputChangesNothing)
{
    startWith({});
    onDialog<ui::AlarmsDialog>([](ui::AlarmsDialog* d) {
        // Row 0 is channel T1.
        d->channelRows[0].high.on->setChecked(true);
        d->channelRows[0].high.value->setText(QStringLiteral("25.5"));
        d->hysteresis->setText(QStringLiteral("0.5"));
        d->okButton->click();
    });
    main->Alarms1->trigger();
    EXPECT_TRUE(monitor->alarmSettings().limits(monitoring::Channel::T1).high.on);
    EXPECT_DOUBLE_EQ(monitor->alarmSettings().hysteresis, 0.5);
    EXPECT_EQ(settings->storedAlarms(), monitor->alarmSettings());
    const QByteArray ini = readAll(iniPath());
    EXPECT_TRUE(ini.contains("[Alarm]")) << ini.constData();
    // The INI stores the limit with its unit letter appended.
    EXPECT_TRUE(ini.contains("AlarmT1High=25.5C")) << ini.constData();
    ASSERT_EQ(chart().limitLines().size(), 1);
    // 31.00 is above the new 25.5 limit.
    tick(k31C);
    EXPECT_EQ(panelMark(), QStringLiteral("ALARM high"));

    // A low limit above the high one: a message, the dialog stays, Cancel keeps everything.
    const monitoring::AlarmSettings before = monitor->alarmSettings();
    QString message;
    onDialog<ui::AlarmsDialog>([&message](ui::AlarmsDialog* d) {
        d->channelRows[0].low.on->setChecked(true);
        d->channelRows[0].low.value->setText(QStringLiteral("40"));
        // This timer is queued while the dialog is open, so it fires inside the message box that
        // OK's check opens; it records and closes the box, then rejects the dialog, which must
        // still be showing.
        QTimer::singleShot(0, [d, &message] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box) {
                message = box->text();
                box->accept();
            }
            EXPECT_TRUE(d->isVisible());
            d->reject();
        });
        d->okButton->click();
    });
    main->Alarms1->trigger();
    // A non-empty text proves that the check showed its message.
    EXPECT_FALSE(message.isEmpty());
    EXPECT_EQ(monitor->alarmSettings(), before);
    // Neither the run's settings nor the file change after a rejected dialog.
    EXPECT_EQ(readAll(iniPath()), ini);
}

TEST_F(MonitoringUi, ArmedScheduleRecordsStopsAndSavesOnlyItsRows)
{
    // Written before start() so that the settings store reads it.
    writeIni("[RealTime]\r\nSampling Rate=1\r\n");
    startWith({});
    // Rows of an earlier recording stay out of the scheduled file.
    main->btnRunClick();
    tick(k20C);
    main->btnPauseClick();
    ASSERT_EQ(main->listWindow()->model()->dataRowCount(), 1);

    // %Y in the pattern becomes the current year, checked below against QDate::currentDate().
    const QString pattern = dir.filePath(QStringLiteral("out/run-%Y.csv"));
    onDialog<ui::ScheduleDialog>([&pattern](ui::ScheduleDialog* d) {
        d->startAtOnce->setChecked(true);
        d->stopAfterRows->setChecked(true);
        d->stopAfterRowsValue->setText(QStringLiteral("2"));
        d->saveTo->setText(pattern);
        d->armButton->click();
    });
    main->Schedule1->trigger();
    // Arming stores the schedule in the settings store and the INI file.
    EXPECT_EQ(settings->storedSchedule().stopAfterRows, 2);
    EXPECT_TRUE(readAll(iniPath()).contains("ScheduleStopAfterRows=2"));
    ASSERT_TRUE(sampling->Running());
    // The count covers scheduled rows only, so it starts at 0 although the list already holds a
    // row.
    EXPECT_TRUE(statusText().startsWith(QStringLiteral("Scheduled recording: 0 rows of 2"))) << statusText().toStdString();

    tick(k31C);
    tick(k29C);
    // The second scheduled row reaches the limit of 2: sampling stops and Run is enabled again.
    EXPECT_FALSE(sampling->Running());
    EXPECT_TRUE(main->btnRun->isEnabled());
    const QString file = monitor->scheduleFileName();
    EXPECT_EQ(QFileInfo(file).fileName(), QStringLiteral("run-%1.csv").arg(QDate::currentDate().year()));
    // Date and time are read from the list, so the expected file does not depend on the clock.
    const QString date = main->listWindow()->model()->text(1, 1);
    const QString time1 = main->listWindow()->model()->text(1, 2);
    const QString time2 = main->listWindow()->model()->text(2, 2);
    // Only the two scheduled rows appear, as comma-separated fields with an empty last field and
    // CRLF endings.
    EXPECT_EQ(readAll(file), (date + "," + time1 + ",31.00,C,\r\n" + date + "," + time2 + ",29.00,C,\r\n").toUtf8());
    EXPECT_EQ(statusText().toStdString(), "Scheduled recording ended after 2 rows");
}

TEST_F(MonitoringUi, UserStopAndArmingAtStartSaveTheScheduledRun)
{
    monitoring::ScheduleSettings schedule;
    schedule.saveTo = dir.filePath(QStringLiteral("run.txt"));
    schedule.stopAfterSeconds = 3600;
    // armSchedule goes into Setup, so the start-up itself arms the schedule the monitor holds.
    armSchedule = true;
    // No startAt is set and 3600 seconds lies far beyond the test, so only Pause ends this run.
    startWith({}, schedule);
    // Armed by the start-up itself: recording at once, once the meter is there.
    ASSERT_TRUE(QTest::qWaitFor([this] { return sampling->Running(); }, 2000));
    tick(k20C);
    // Pause ends the scheduled run: the phase becomes Finished and the file is saved.
    main->btnPauseClick();
    EXPECT_FALSE(sampling->Running());
    EXPECT_EQ(monitor->schedulePhase(), monitoring::Schedule::Phase::Finished);
    const QByteArray saved = readAll(schedule.saveTo);
    // Here the row is saved with tab-separated fields.
    EXPECT_TRUE(saved.endsWith("\t20.00\tC\t\r\n")) << saved.constData();
    // Only the one row recorded during the scheduled run is saved.
    EXPECT_EQ(saved.count('\n'), 1);
    // Options given for the run are not the stored settings.
    EXPECT_EQ(settings->storedSchedule(), monitoring::ScheduleSettings());
}

TEST_F(MonitoringUi, ScheduleWaitsForItsStartAutosavesAndStopsOnTime)
{
    writeIni("[RealTime]\r\nSampling Rate=1\r\n");
    // The fake clock pairs elapsed milliseconds with the wall time t0 + ms.
    const QDateTime t0 = QDateTime::currentDateTime();
    monitoring::ScheduleSettings schedule;
    schedule.startAt = t0.addSecs(60);
    schedule.stopAfterSeconds = 120;
    schedule.autosaveMinutes = 1;
    schedule.saveTo = dir.filePath(QStringLiteral("long.txt"));
    armSchedule = true;
    // ms is captured by reference, so at() moves the monitor's time without any real wait.
    qint64 ms = 0;
    startWith({}, schedule, [&ms, t0] { return monitoring::Instant{ms, t0.addMSecs(ms)}; });
    // at() sets the time, polls the monitor directly instead of waiting for its timer, then lets
    // queued events run.
    auto at = [&](qint64 seconds) {
        ms = seconds * 1000;
        monitor->poll();
        QCoreApplication::processEvents();
    };

    at(30);
    // At 30 s the start at 60 s is still ahead.
    EXPECT_EQ(monitor->schedulePhase(), monitoring::Schedule::Phase::Waiting);
    EXPECT_FALSE(sampling->Running());
    EXPECT_TRUE(statusText().startsWith(QStringLiteral("Recording starts at "))) << statusText().toStdString();

    // 61 s is past the start at 60 s.
    at(61);
    ASSERT_TRUE(QTest::qWaitFor([this] { return sampling->Running(); }, 2000));
    tick(k20C);
    tick(k29C);
    // A minute on: the file so far, and the recording goes on.
    at(122);
    EXPECT_TRUE(sampling->Running());
    // 122 s is more than a minute after the recording began at 61 s, so the autosave has written
    // the two rows so far.
    EXPECT_EQ(readAll(schedule.saveTo).count('\n'), 2);
    tick(k31C);
    // 182 s is more than 120 s past both the set start at 60 s and the first poll after it at 61
    // s.
    at(182);
    EXPECT_FALSE(sampling->Running());
    const QByteArray saved = readAll(schedule.saveTo);
    // The final save adds the third row.
    EXPECT_EQ(saved.count('\n'), 3);
    EXPECT_TRUE(saved.endsWith("\t31.00\tC\t\r\n")) << saved.constData();
}
