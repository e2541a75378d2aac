// Alarms and the schedule in Pellorvane's windows: a decoded reading beyond
// a limit shows on the panel, the graph and the status bars at once; the
// Acknowledge command silences it; the dialogs change the run and the
// settings file, and bad input keeps both; a schedule runs both recordings
// and saves the table in the tabular format.
#include "ui_fixture.h"

#include "files/ole_time.h"
#include "monitoring/monitor.h"
#include "monitoring/publishing_session.h"
#include "pellorvane/windows/alarm_views.h"
#include "ui_common/alarm_alerts.h"
#include "ui_common/alarms_dialog.h"
#include "ui_common/chart.h"
#include "ui_common/publish_dialog.h"
#include "ui_common/schedule_dialog.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>

using namespace pell_ui_test;
using namespace pellorvane;
using monitoring::Channel;

namespace {

struct PellAlarms : PellUi {
    QTemporaryDir dataDir;
    std::unique_ptr<monitoring::Monitor> ownMonitor;
    std::unique_ptr<monitoring::PublishingSession> ownPublishing; // not started: publishing off

    // The program with a monitor on the fake clock; stored settings of model 521
    // (T1 12.3 C, T2 45.6 C), linked after the start-up step and one tick.
    void start(const monitoring::AlarmSettings& alarms, const monitoring::ScheduleSettings& schedule = {})
    {
        ownMonitor = std::make_unique<monitoring::Monitor>(monitoring::Program::Pellorvane, dataDir.path(), false);
        ownMonitor->setClock([this] { return monitoring::Instant{clock.msecs(), files::oleToDateTime(clock.now())}; });
        ownMonitor->setAlarmSettings(alarms);
        ownMonitor->setScheduleSettings(schedule);
        monitor = ownMonitor.get();
        ownPublishing = std::make_unique<monitoring::PublishingSession>();
        ownPublishing->start({}, dataDir.path()); // off; the queue folder in the test's folder
        publishing = ownPublishing.get();
        storeSettings(521);
        make();
        program->Timer1Timer();
    }

    void TearDown() override
    {
        PellUi::TearDown();
        ownPublishing.reset();
        ownMonitor.reset();
    }

    static monitoring::AlarmSettings highLimits(double t1, monitoring::Unit unit, std::optional<double> t2 = {})
    {
        monitoring::AlarmSettings s;
        s.limits(Channel::T1).high = {true, t1, unit};
        if (t2)
            s.limits(Channel::T2).high = {true, *t2, monitoring::Unit::Celsius};
        return s;
    }

    QStringList menuTexts(const QMenu* menu) const
    {
        QStringList texts;
        for (const QAction* a : menu->actions())
            if (!a->isSeparator())
                texts << a->text();
        return texts;
    }

    // Runs the next modal dialog of type D through `act` once it is up.
    template <typename D>
    void whenShown(std::function<void(D&)> act)
    {
        QTimer::singleShot(0, [act] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<D*>(w); d && d->isVisible()) {
                    act(*d);
                    return;
                }
        });
    }
};

} // namespace

TEST_F(PellAlarms, ReadingBeyondTheLimitShowsEverywhereUntilAcknowledgedAndClears)
{
    // T1's limit in F: 50 F is 10 C, so 12.3 C rings; T2 stays under 50 C.
    start(highLimits(50, monitoring::Unit::Fahrenheit, 50.0));
    TfrmPanel& panel = *program->frmPanel;
    ui::Chart& chart = *program->frmGraph->PESGraph1;
    TfrmList& list = *program->frmList;
    EXPECT_TRUE(panel.lblAlarm->isVisibleTo(&panel));   // alarms set: the strip is there
    EXPECT_TRUE(panel.lblAlarm->text().isEmpty());
    EXPECT_FALSE(list.statusBar()->isVisibleTo(&list));

    tick();   // the first frame: linked, and judged at once
    ASSERT_TRUE(link->Linked());
    EXPECT_EQ(panel.lblAlarm->text(), "ALARM T1");
    EXPECT_TRUE(chart.subsetAlarm(0));
    EXPECT_FALSE(chart.subsetAlarm(1));
    // The limit lines in the unit the graph shows (C), one per channel.
    ASSERT_EQ(chart.limitLines().size(), 2);
    EXPECT_NEAR(chart.limitLines().at(0).value, 10.0, 1e-9);
    EXPECT_EQ(chart.limitLines().at(0).label, QString::fromUtf8("T1 high 10.0 \u00B0C"));
    EXPECT_NEAR(chart.limitLines().at(1).value, 50.0, 1e-9);
    for (QMainWindow* window : std::initializer_list<QMainWindow*>{program->frmGraph.get(), &list}) {
        EXPECT_TRUE(window->statusBar()->isVisibleTo(window));
        EXPECT_TRUE(window->findChild<QLabel*>("lblAlarm")->text().startsWith("Alarm: T1 above"))
            << window->findChild<QLabel*>("lblAlarm")->text().toStdString();
    }
    ui::AlarmAlerts& alerts = *program->alerts();
    EXPECT_TRUE(alerts.soundPlaying());
    ASSERT_TRUE(alerts.acknowledgeAction()->isEnabled());

    // Acknowledge from the tabular window's menu: silent, still shown.
    QAction* acknowledge = nullptr;
    for (QAction* a : list.mnuAlarm.menu->actions())
        if (a->text() == "Acknowledge")
            acknowledge = a;
    ASSERT_NE(acknowledge, nullptr);
    acknowledge->trigger();
    EXPECT_FALSE(alerts.soundPlaying());
    EXPECT_EQ(panel.lblAlarm->text(), "ALARM T1");
    EXPECT_TRUE(list.findChild<QLabel*>("lblAlarm")->text().contains("acknowledged"));
    EXPECT_FALSE(alerts.acknowledgeAction()->isEnabled());

    // A limit raised above the value (the dialog's way, without the dialog) clears it everywhere.
    monitor->setAlarmSettings(highLimits(20, monitoring::Unit::Celsius));
    EXPECT_TRUE(panel.lblAlarm->text().isEmpty());
    EXPECT_FALSE(chart.subsetAlarm(0));
    EXPECT_FALSE(list.statusBar()->isVisibleTo(&list));
}

TEST_F(PellAlarms, MenusOfTheTrayAndTheRecordingWindowsOfferTheCommands)
{
    start({});
    const QStringList wanted{QString::fromUtf8(kAlarmsCommand), QString::fromUtf8(kScheduleCommand),
                             QString::fromUtf8(kPublishCommand), "Acknowledge"};
    EXPECT_EQ(menuTexts(program->frmGraph->mnuAlarm.menu), wanted);
    EXPECT_EQ(menuTexts(program->frmList->mnuAlarm.menu), wanted);
    const QStringList tray = menuTexts(program->Form1->PopupMenu1);
    EXPECT_EQ(tray, (QStringList{"Main Menu", "Panel", "Graph", "Tabular"} + wanted + QStringList{"Exit"}));
    // No alarm set: the panel is the meter alone.
    EXPECT_FALSE(program->frmPanel->lblAlarm->isVisibleTo(program->frmPanel.get()));
    EXPECT_EQ(program->frmPanel->size(), QSize(152, 422));
}

TEST_F(PellAlarms, PublishDialogStoresTheSettingsAndStartsPublishing)
{
    start({});
    const QLabel* broker = program->frmGraph->monitorStatus->broker;
    EXPECT_FALSE(broker->isVisibleTo(program->frmGraph.get())); // off: nothing shown
    whenShown<ui::PublishDialog>([](ui::PublishDialog& d) {
        EXPECT_EQ(d.meterId->placeholderText(), "521-S0"); // the linked meter's default
        d.publish->setChecked(true);
        d.url->setText("mqtt://127.0.0.1:1"); // nobody listens there
        d.meterId->setText("kitchen");
        d.okButton->click();
    });
    program->PublishClick();
    EXPECT_EQ(publishing->settings().url, "mqtt://127.0.0.1:1");
    EXPECT_EQ(publishing->meterId(), "kitchen");
    EXPECT_EQ(store.texts[QStringLiteral("MqttUrl")], "mqtt://127.0.0.1:1");
    EXPECT_EQ(store.texts[QStringLiteral("MeterId")], "kitchen");
    EXPECT_TRUE(broker->isVisibleTo(program->frmGraph.get()));
    EXPECT_EQ(broker->text(), "MQTT: waiting for the broker");
    EXPECT_TRUE(QTest::qWaitFor([this] { return QFileInfo::exists(dataDir.filePath("mqtt-queue/kitchen")); }, 5000));
}

TEST_F(PellAlarms, AlarmsDialogChangesTheRunAndTheSettingsFileAndBadInputKeepsBoth)
{
    start({});
    // Bad text: the dialog refuses it; Cancel leaves everything as it was.
    whenShown<ui::AlarmsDialog>([](ui::AlarmsDialog& d) {
        d.channelRows[0].high.on->setChecked(true);
        d.channelRows[0].high.value->setText("warm");
        QString error;
        EXPECT_FALSE(d.readBoxes(&error));
        EXPECT_FALSE(error.isEmpty());
        d.reject();
    });
    program->AlarmsClick();
    EXPECT_FALSE(monitor->alarmSettings().anyOn());
    EXPECT_TRUE(store.texts.empty());

    whenShown<ui::AlarmsDialog>([](ui::AlarmsDialog& d) {
        d.channelRows[0].high.on->setChecked(true);
        d.channelRows[0].high.value->setText("11.5");
        EXPECT_TRUE(d.tryAccept());
    });
    program->frmGraph->mnuAlarm.alarms->trigger();
    ASSERT_TRUE(monitor->alarmSettings().limits(Channel::T1).high.on);
    EXPECT_DOUBLE_EQ(monitor->alarmSettings().limits(Channel::T1).high.value, 11.5);
    EXPECT_EQ(store.texts["AlarmT1High"], "11.5C");
    EXPECT_EQ(store.texts["AlarmT1HighOn"], "1");
    // The next frame (12.3 C) rings against the new limit.
    tick();
    EXPECT_EQ(program->frmPanel->lblAlarm->text(), "ALARM T1");
}

TEST_F(PellAlarms, ScheduleFromTheCommandLineRecordsItsRowsAndSavesTheTable)
{
    QTemporaryDir out;
    monitoring::ScheduleSettings schedule;
    schedule.stopAfterRows = 3;
    schedule.saveTo = out.filePath("run-%H%M%S.csv");
    armSchedule = true;
    start({}, schedule);
    // Armed at the start-up step, after the reconnection: both recordings run.
    ASSERT_EQ(monitor->schedulePhase(), monitoring::Schedule::Phase::Recording);
    EXPECT_TRUE(program->frmList->btnPause->isEnabled());
    EXPECT_TRUE(program->frmGraph->btnPause->isEnabled());
    const QString file = monitor->scheduleFileName();
    EXPECT_TRUE(program->frmList->findChild<QLabel*>("lblSchedule")->text().startsWith("Scheduled recording"));

    for (int i = 0; i < 12 && monitor->schedulePhase() == monitoring::Schedule::Phase::Recording; ++i)
        tick();
    ASSERT_EQ(monitor->schedulePhase(), monitoring::Schedule::Phase::Finished);
    EXPECT_EQ(program->frmList->model()->recordedRows(), 3);
    EXPECT_FALSE(recording->ListRunning());
    EXPECT_FALSE(program->frmList->model()->unsaved());
    QFile saved(file);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly)) << file.toStdString();
    const QList<QByteArray> lines = saved.readAll().split('\n');
    ASSERT_EQ(lines.size(), 4);   // three CR LF lines
    // The tabular format with commas for a .csv name: date, time, T1, unit, T2, unit, type, T4.
    EXPECT_TRUE(lines.at(0).endsWith(",12.3,C,45.6,C,K,,\r")) << lines.at(0).toStdString();
    // Nothing of the command line's schedule reaches the settings file.
    EXPECT_TRUE(store.texts.empty());
}

TEST_F(PellAlarms, UserPauseEndsAScheduledRunAndCancelledDialogsChangeNothing)
{
    QTemporaryDir out;
    start({});
    whenShown<ui::ScheduleDialog>([](ui::ScheduleDialog& d) { d.reject(); });
    program->ScheduleClick();
    EXPECT_EQ(monitor->schedulePhase(), monitoring::Schedule::Phase::Idle);
    EXPECT_TRUE(store.texts.empty());

    const QString pattern = out.filePath("run-%H%M%S.txt");
    whenShown<ui::ScheduleDialog>([pattern](ui::ScheduleDialog& d) {
        d.startAtOnce->setChecked(true);
        d.saveTo->setText(pattern);
        EXPECT_TRUE(d.tryFinish(ui::ScheduleDialog::Outcome::Armed));
    });
    program->frmList->mnuAlarm.schedule->trigger();
    ASSERT_EQ(monitor->schedulePhase(), monitoring::Schedule::Phase::Recording);
    EXPECT_EQ(store.texts["ScheduleSaveTo"], pattern);
    tick();
    tick();
    const qsizetype rows = program->frmList->model()->recordedRows();
    ASSERT_GT(rows, 0);

    program->frmList->btnPause->click();
    EXPECT_EQ(monitor->schedulePhase(), monitoring::Schedule::Phase::Finished);
    QFile saved(monitor->scheduleFileName());
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray text = saved.readAll();
    EXPECT_EQ(text.count('\n'), rows);
    EXPECT_TRUE(text.contains("\t12.3\tC\t45.6\tC\tK\t"));
}

TEST_F(PellAlarms, AStoredMeterThatNeverAnswersRingsTheLinkAlarm)
{
    frame.clear();   // the port is there, the meter silent
    monitoring::AlarmSettings alarms;
    alarms.linkAlarm = true;
    alarms.linkSeconds = 0.5;
    start(alarms);
    ASSERT_FALSE(link->Linked());
    clock.advance(1000);
    for (int i = 0; i < 60 && program->frmPanel->lblAlarm->text().isEmpty(); ++i)
        QTest::qWait(50);
    EXPECT_EQ(program->frmPanel->lblAlarm->text(), "ALARM LINK");
    EXPECT_TRUE(monitor->alarms().isRinging(Channel::T1, monitoring::AlarmKind::Link));
}

TEST_F(PellAlarms, AutosaveWritesTheTableAndTheRecordingGoesOn)
{
    QTemporaryDir out;
    monitoring::ScheduleSettings schedule;
    schedule.autosaveMinutes = 1;
    schedule.saveTo = out.filePath("run.csv");
    armSchedule = true;
    start({}, schedule);
    tick();
    tick();
    const QString file = out.filePath("run.csv");
    ASSERT_FALSE(QFile::exists(file));
    clock.advance(60000);   // the schedule's once-a-second poll finds the autosave due
    for (int i = 0; i < 60 && !QFile::exists(file); ++i)
        QTest::qWait(50);
    QFile saved(file);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll().count('\n'), program->frmList->model()->recordedRows());
    EXPECT_EQ(monitor->schedulePhase(), monitoring::Schedule::Phase::Recording);
    EXPECT_TRUE(recording->ListRunning());
}

TEST_F(PellAlarms, ExitDuringAScheduledRecordingSavesItsTable)
{
    QTemporaryDir out;
    monitoring::ScheduleSettings schedule;
    schedule.stopAfterSeconds = 3600;
    schedule.saveTo = out.filePath("run.txt");
    armSchedule = true;
    start({}, schedule);
    tick();
    tick();
    ASSERT_GT(program->frmList->model()->recordedRows(), 0);
    program->ExitProgram();
    EXPECT_EQ(monitor->schedulePhase(), monitoring::Schedule::Phase::Finished);
    QFile saved(out.filePath("run.txt"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll().count('\n'), program->frmList->model()->recordedRows());
}

TEST(PellorvaneMonitoringSettings, KeptInTheSettingsFileBesideTheSevenValuesAcrossAnExit)
{
    QTemporaryDir dir;
    const QString path = files::FileSettingsStore::pathIn(dir.path());
    monitoring::AlarmSettings alarms;
    alarms.limits(Channel::T2).low = {true, 14, monitoring::Unit::Fahrenheit};
    alarms.delaySeconds = 5;
    monitoring::ScheduleSettings schedule;
    schedule.stopAfterSeconds = 7200;
    schedule.saveTo = dir.filePath("run-%Y%m%d.txt");
    {
        files::FileSettingsStore store(path);
        Settings settings(store);
        ASSERT_TRUE(settings.saveAlarms(alarms).isEmpty());
        ASSERT_TRUE(settings.saveSchedule(schedule).isEmpty());
        settings.values().GraphingRate = 7;
        ASSERT_TRUE(settings.SaveSettings().isEmpty());   // the exit's write keeps them
    }
    files::FileSettingsStore store(path);
    Settings settings(store);
    EXPECT_EQ(settings.values().GraphingRate, 7);
    EXPECT_EQ(settings.storedAlarms(), alarms);
    EXPECT_EQ(settings.storedSchedule(), schedule);
    EXPECT_TRUE(settings.monitoringProblems().isEmpty());

    // A value that cannot be used is named and read as its default.
    files::FileSettingsStore broken(path, "[PELLORVANE]\r\nAlarmDelay=soon\r\n");
    Settings fromBroken(broken);
    EXPECT_EQ(fromBroken.storedAlarms().delaySeconds, 0);
    ASSERT_EQ(fromBroken.monitoringProblems().size(), 1);
    EXPECT_TRUE(fromBroken.monitoringProblems().at(0).contains("AlarmDelay"));
}
