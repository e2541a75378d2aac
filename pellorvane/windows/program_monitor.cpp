// The program's part of the alarms and the schedule: every decoded reading
// and the link go to the monitor; what rings is shown on the panel, the
// graph and the status bars; the schedule runs the recordings and saves the
// table with the tabular window's own writer.

#include "files/tabular.h"
#include "monitoring/monitor.h"
#include "monitoring/value_text.h"
#include "pellorvane/logic/link_controller.h"
#include "pellorvane/logic/recording.h"
#include "pellorvane/logic/settings.h"
#include "pellorvane/windows/form1.h"
#include "pellorvane/windows/frm_graph.h"
#include "pellorvane/windows/frm_list.h"
#include "pellorvane/windows/frm_main.h"
#include "pellorvane/windows/program.h"
#include "pellorvane/windows/tabular_files.h"
#include "ui_common/alarm_alerts.h"
#include "ui_common/alarms_dialog.h"
#include "ui_common/chart.h"
#include "ui_common/schedule_dialog.h"

#include <QAction>
#include <QLoggingCategory>
#include <QLabel>
#include <QMenu>
#include <QSystemTrayIcon>

namespace pellorvane {

using monitoring::Channel;

namespace {

// With the frames' category (meter.tc.frames), the time from a decoded frame to its alarm on screen.
Q_LOGGING_CATEGORY(lcAlarmShown, "meter.tc.alarm", QtWarningMsg)

QString limitLabel(Channel channel, const char* kind, double value, monitoring::Unit unit)
{
    // Builds the label of one limit line: channel name, kind, the value with one decimal place,
    // then a degree sign and the unit letter. For example, the value 29.96 with kind "high" prints
    // as "30.0", so the label reads "<T1 name> high 30.0 °<letter>".
    return QStringLiteral("%1 %2 %3 \u00B0%4")
        .arg(monitoring::channelName(channel), QLatin1String(kind), QString::number(value, 'f', 1),
             monitoring::unitLetter(unit));
}

} // namespace

// True only when the linked meter's model reports exactly two channels. The alarms dialog gets
// this, so it knows whether to offer T2.
bool Program::twoChannelMeter() const
{
    return m_link.meter().model().Channels() == 2;
}

// Dereferences m_monitor without a check, so it must only run when a monitor was given. It also
// needs Form1, frmGraph, frmList and frmPanel already created. It creates m_alerts, which
// AlarmsClick later refreshes.
void Program::wireMonitor()
{
    monitoring::Monitor& monitor = *m_monitor;
    m_alerts = std::make_unique<ui::AlarmAlerts>(monitor, Form1->TrayIcon);
    // One acknowledge action is shared by three menus. It goes into the tray menu just after
    // Schedule1, and after a separator at the end of both recording windows' Alarms menus.
    QAction* acknowledge = m_alerts->acknowledgeAction();

    // The tray menu, and the "Alarms" menu of the graph and tabular windows.
    Form1->PopupMenu1->insertAction(Form1->PopupMenu1->actions().at(Form1->PopupMenu1->actions().indexOf(Form1->Schedule1) + 1),
                                    acknowledge);
    connect(Form1->Alarms1, &QAction::triggered, this, &Program::AlarmsClick);
    connect(Form1->Schedule1, &QAction::triggered, this, &Program::ScheduleClick);
    // Each recording window's MonitorMenu gets the same treatment: the shared acknowledge entry,
    // plus its own Alarms and Schedule entries wired to the same handlers as the tray's.
    for (const MonitorMenu& menu : {frmGraph->mnuAlarm, frmList->mnuAlarm}) {
        menu.menu->addSeparator();
        menu.menu->addAction(acknowledge);
        connect(menu.alarms, &QAction::triggered, this, &Program::AlarmsClick);
        connect(menu.schedule, &QAction::triggered, this, &Program::ScheduleClick);
    }

    // The reading is judged the moment it is decoded, whether a row is due or not.
    connect(&m_link, &LinkController::frameDecoded, this, &Program::feedReadings);
    // This is connected before the showAlarms connection below. With direct connections, the
    // monitor therefore already holds the new link state when showAlarms reads it.
    connect(&m_link, &LinkController::linkedChanged, &monitor, &monitoring::Monitor::setLinkUp);
    // A link (re)made prepares the graph anew: its channels get their lines again.
    connect(&m_link, &LinkController::linkedChanged, this, &Program::showAlarms);

    connect(&monitor, &monitoring::Monitor::alarmStateChanged, this, &Program::showAlarms);
    connect(&monitor, &monitoring::Monitor::scheduleChanged, this, &Program::showSchedule);
    // The problem text stays in m_monitorProblem until startScheduledRecording clears it. Until
    // then, showSchedule appends it to the schedule text.
    connect(&monitor, &monitoring::Monitor::problem, this, [this](const QString& text) {
        m_monitorProblem = text;
        showSchedule();
    });
    connect(&monitor, &monitoring::Monitor::startRecording, this, &Program::startScheduledRecording);
    connect(&monitor, &monitoring::Monitor::saveTable, this, &Program::saveScheduledTable);
    // A recorded row counts towards the schedule only in the Recording phase. Rows from a run
    // started by hand while the schedule waits or is idle are not reported.
    connect(&m_recording, &Recording::rowAdded, this, [this] {
        if (m_monitor->schedulePhase() != monitoring::Schedule::Phase::Recording)
            return;
        m_monitor->rowRecorded();
        showSchedule();
    });
    // A pause by the user ends the schedule in every phase except Idle and Finished.
    connect(frmList.get(), &TfrmList::pausedByUser, this, [this] {
        if (m_monitor->schedulePhase() != monitoring::Schedule::Phase::Idle
            && m_monitor->schedulePhase() != monitoring::Schedule::Phase::Finished)
            m_monitor->recordingStoppedByUser();
    });
    // Brings the panel, graph and status bars into line with the monitor's state before the first
    // reading arrives.
    showAlarms();
    showSchedule();
}

// Splits the meter's current reading into per-channel readings, using the recording locale's
// decimal point. Only the T1 reading decides the unit the graph's limit lines use. Every channel's
// reading goes to the monitor.
void Program::feedReadings()
{
    const thermo::MeterLink& meter = m_link.meter();
    const auto readings =
        monitoring::pellorvaneChannelReadings(meter.reading(), meter.model(), m_recording.locale().decimalPoint());
    // Kept to detect a change of unit. On the very first reading it is empty, so the unit becomes
    // set and showAlarms runs once to draw the limits.
    const std::optional<monitoring::Unit> before = m_graphUnit;
    for (const auto& [channel, reading] : readings) {
        if (channel == Channel::T1)
            m_graphUnit = reading.unit;
        m_monitor->addReading(channel, reading);
    }
    // The limit lines follow the unit the meter shows (°C/°F pressed mid-run).
    if (m_graphUnit != before)
        showAlarms();
}

// Refreshes the panel strip, the graph's limit lines and subset colours, then both status bars.
// For example, with T1 and the link alarm ringing, the strip reads "ALARM <T1 name> LINK".
void Program::showAlarms()
{
    const monitoring::Monitor& monitor = *m_monitor;
    const bool sounding = monitor.soundWanted();

    // The panel: a strip under the meter's face.
    QStringList what;
    for (const Channel channel : {Channel::T1, Channel::T2})
        if (monitor.channelRinging(channel))
            what << monitoring::channelName(channel);
    // The link alarm is looked up under channel T1.
    if (monitor.alarms().isRinging(Channel::T1, monitoring::AlarmKind::Link))
        what << QStringLiteral("LINK");
    // The strip shows whenever any alarm setting is on, even if nothing rings; its text is then
    // empty.
    frmPanel->setAlarmStripShown(monitor.alarmSettings().anyOn());
    frmPanel->showAlarm(what.isEmpty() ? QString() : QStringLiteral("ALARM ") + what.join(u' '), sounding);
    frmPanel->lblAlarm->setToolTip(monitor.statusText());

    // The graph: the limits as lines in the unit shown, the ringing channel in the alarm colour.
    ui::Chart& chart = *frmGraph->PESGraph1;
    QList<ui::LimitLine> lines;
    // Before any T1 reading has given a unit, the lines are drawn in Celsius.
    const monitoring::Unit shown = m_graphUnit.value_or(monitoring::Unit::Celsius);
    const monitoring::AlarmSettings& settings = monitor.alarmSettings();
    // This goes by the chart's subsets, not the meter. A chart with two subsets gets T2's lines
    // and colour too; any other count gets T1's only.
    const int channels = chart.subsetCount() == 2 ? 2 : 1;
    for (int c = 0; c < channels; ++c) {
        const Channel channel = c == 0 ? Channel::T1 : Channel::T2;
        const monitoring::ChannelLimits& limits = settings.limits(channel);
        // The high limit comes before the low one, and limits that are off get no line. Each value
        // is converted from the limit's own unit. For example, 100 °F shown in Celsius becomes
        // 37.78, labelled "37.8".
        for (const auto& [limit, kind] : {std::pair{&limits.high, "high"}, std::pair{&limits.low, "low"}}) {
            if (!limit->on)
                continue;
            const double value = monitoring::convertTemperature(limit->value, limit->unit, shown);
            lines.append({value, limitLabel(channel, kind, value, shown)});
        }
        chart.setSubsetAlarm(c, monitor.channelRinging(channel));
    }
    // The lines are replaced only when the list differs from the chart's, but the graph is redrawn
    // every time, so subset colours always update.
    if (lines != chart.limitLines())
        chart.setLimitLines(lines);
    frmGraph->redraw();

    showSchedule();
    qCDebug(lcAlarmShown) << "shown" << monitor.statusText();
}

// Both recording windows get the same alarm text, sound flag and schedule text. With an empty
// schedule text and a problem "P", the schedule part is just "P". With schedule text "S" it is "S
// — P".
void Program::showSchedule()
{
    const monitoring::Monitor& monitor = *m_monitor;
    QString schedule = monitor.scheduleText();
    if (!m_monitorProblem.isEmpty())
        schedule = schedule.isEmpty() ? m_monitorProblem : schedule + QStringLiteral(" \u2014 ") + m_monitorProblem;
    const QString alarm = monitor.statusText();
    const bool sounding = monitor.soundWanted();
    frmGraph->monitorStatus->show(alarm, sounding, schedule);
    frmList->monitorStatus->show(alarm, sounding, schedule);
}

// Clears the last problem so an earlier failure does not stay beside the new run.
void Program::startScheduledRecording()
{
    // As --run does: both recordings.
    m_monitorProblem.clear();
    frmGraph->btnRunClick();
    frmList->btnRunClick();
    showSchedule();
}

// With stop set, both recordings pause before the table is written. A failure of the write is
// passed to the monitor as the error text, and an empty error means success.
void Program::saveScheduledTable(const QString& file, bool stop)
{
    if (stop) {
        m_recording.graphPause();
        m_recording.listPause();
    }
    if (file.isEmpty()) {
        // A schedule without a file name (stopped by the user before one was set): nothing to write.
        m_monitor->tableSaved(file, stop, QString());
        showSchedule();
        return;
    }
    TabularModel& model = *frmList->model();
    // The row count is taken before the write. The table is marked saved only if no row was
    // recorded meanwhile, so later rows stay unsaved.
    const qsizetype rows = model.recordedRows();
    // The separator is chosen from the file name by the shared rule for this program.
    const QChar separator = monitoring::scheduledSaveSeparator(monitoring::Program::Pellorvane, file);
    const QString error = monitoring::writeFileAtomically(
        file, [&model, separator](QIODevice& device) { return writeRowsText(device, model.rows(), separator); });
    if (error.isEmpty() && model.recordedRows() == rows)
        model.markSaved();
    m_monitor->tableSaved(file, stop, error);
    showSchedule();
}

// Does nothing without a monitor. An empty answer means the dialog was cancelled. The chosen
// settings take effect and the alerts refresh before saving, so a failed save still leaves them in
// force for this run.
void Program::AlarmsClick()
{
    if (!m_monitor)
        return;
    const std::optional<monitoring::AlarmSettings> chosen =
        ui::AlarmsDialog::ask(frmMain.get(), m_monitor->alarmSettings(), twoChannelMeter());
    if (!chosen)
        return;
    m_monitor->setAlarmSettings(*chosen);
    m_alerts->refresh();
    if (const QString error = m_settings.saveAlarms(*chosen); !error.isEmpty())
        frmMain->showMessage(QStringLiteral("The alarm settings were not saved: ") + error);
    showAlarms();
}

// The dialog is told the schedule is running in the Waiting and Recording phases. Saved stores the
// settings; Armed stores and then arms them. A failed save reports a message but keeps the
// settings applied.
void Program::ScheduleClick()
{
    if (!m_monitor)
        return;
    using Outcome = ui::ScheduleDialog::Outcome;
    const monitoring::Schedule::Phase phase = m_monitor->schedulePhase();
    const bool running = phase == monitoring::Schedule::Phase::Waiting || phase == monitoring::Schedule::Phase::Recording;
    const ui::ScheduleDialog::Answer answer =
        ui::ScheduleDialog::ask(frmMain.get(), m_monitor->scheduleSettings(), m_monitor->scheduleText(), running);
    switch (answer.outcome) {
    case Outcome::Closed:
        return;
    case Outcome::CancelSchedule:
        m_monitor->cancelSchedule();
        break;
    case Outcome::Saved:
    case Outcome::Armed:
        m_monitor->setScheduleSettings(answer.settings);
        if (const QString error = m_settings.saveSchedule(answer.settings); !error.isEmpty())
            frmMain->showMessage(QStringLiteral("The schedule settings were not saved: ") + error);
        if (answer.outcome == Outcome::Armed)
            m_monitor->armSchedule();
        break;
    }
    showSchedule();
}

} // namespace pellorvane
