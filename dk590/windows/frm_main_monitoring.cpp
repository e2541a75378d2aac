// TfrmMain's part in the alarms and the schedule: the monitor gets every
// decoded reading and the link state; the panel, the real-time graph and the
// status bar show what rings; a scheduled run starts and stops the recording
// as Run and Stop do and saves the real-time list as Save does.

#include "dk590/windows/frm_main.h"

#include "dk590/logic/link_controller.h"
#include "dk590/logic/sampling.h"
#include "dk590/logic/settings_store.h"
#include "dk590/windows/file_commands.h"
#include "dk590/windows/frm_graph.h"
#include "dk590/windows/frm_list.h"
#include "dk590/windows/frm_panel.h"
#include "monitoring/monitor.h"
#include "monitoring/readings.h"
#include "monitoring/schedule.h"
#include "ui_common/alarm_alerts.h"
#include "ui_common/alarms_dialog.h"
#include "ui_common/chart.h"
#include "ui_common/limit_lines.h"
#include "ui_common/schedule_dialog.h"

#include <QAction>
#include <QElapsedTimer>
#include <QLabel>
#include <QLoggingCategory>
#include <QMenu>

#include <algorithm>

// Off by default; QT_LOGGING_RULES="dk590.alarm.debug=true" shows how long
// the way from a decoded frame to the alarm on the screen takes.
Q_LOGGING_CATEGORY(lcDk590Alarm, "dk590.alarm", QtWarningMsg)

namespace dk590 {

namespace {

using monitoring::Channel;

// When the frame now being handled was decoded (for the debug lines only).
QElapsedTimer g_frameClock;

} // namespace

void TfrmMain::setUpMonitoring()
{
    if (!m_monitor)
        return;
    connect(&m_link, &LinkController::frameDecoded, this, &TfrmMain::feedReading);
    connect(&m_link, &LinkController::connectedChanged, m_monitor, &monitoring::Monitor::setLinkUp);
    connect(m_monitor, &monitoring::Monitor::alarmStateChanged, this, &TfrmMain::showAlarmState);
    connect(m_monitor, &monitoring::Monitor::scheduleChanged, this, &TfrmMain::showMonitoringStatus);
    connect(m_monitor, &monitoring::Monitor::startRecording, this, &TfrmMain::startScheduledRecording);
    connect(m_monitor, &monitoring::Monitor::saveTable, this, &TfrmMain::saveScheduledTable);
    connect(m_monitor, &monitoring::Monitor::problem, this, &TfrmMain::showMonitoringProblem);
}

void TfrmMain::addMonitoringMenu(QMenu* option)
{
    if (!m_monitor)
        return;
    // The sound, the notification-area icon and "Acknowledge".
    m_alerts = new ui::AlarmAlerts(*m_monitor, nullptr, this);
    option->addSeparator();
    Alarms1 = option->addAction(QStringLiteral("Alarms…"), this, &TfrmMain::Alarms1Click);
    Schedule1 = option->addAction(QStringLiteral("Schedule…"), this, &TfrmMain::Schedule1Click);
    if (m_publishing)
        Publish1 = option->addAction(QStringLiteral("Publish…"), this, &TfrmMain::Publish1Click);
    Acknowledge1 = m_alerts->acknowledgeAction();
    option->addAction(Acknowledge1);
}

void TfrmMain::feedReading()
{
    if (!m_monitor)
        return;
    if (lcDk590Alarm().isDebugEnabled())
        g_frameClock.start();
    const logger::MeterReading& reading = m_link.reading();
    m_monitor->addReading(Channel::T1, monitoring::dk590ChannelReading(reading, m_sampling.locale().decimalPoint()));
    // The meter's °C/°F key changes the graph's unit: the lines follow it.
    if (reading.Celsius != m_graphCelsius)
        showLimitLines();
    g_frameClock.invalidate();
}

void TfrmMain::showLimitLines()
{
    if (!m_monitor || !m_graph)
        return;
    // The graph shows the values in the unit the meter shows; before the
    // first frame, in the unit of the limits.
    const monitoring::ChannelLimits& limits = m_monitor->alarmSettings().limits(Channel::T1);
    monitoring::Unit shown = limits.high.on ? limits.high.unit : limits.low.unit;
    if (m_link.FrameSeen()) {
        m_graphCelsius = m_link.reading().Celsius;
        shown = m_graphCelsius ? monitoring::Unit::Celsius : monitoring::Unit::Fahrenheit;
    }
    const QList<ui::LimitLine> lines = ui::limitLines(m_monitor->alarmSettings(), Channel::T1, shown, false,
                                                      m_sampling.locale());
    if (lines != m_graph->PESGraph1->limitLines()) {
        m_graph->PESGraph1->setLimitLines(lines);
        m_graph->redraw();
    }
}

void TfrmMain::showAlarmState()
{
    if (!m_monitor)
        return;
    QStringList kinds;
    bool acknowledged = true;
    for (const monitoring::AlarmState& state : m_monitor->alarms().ringing()) {
        kinds << monitoring::alarmKindName(state.kind);
        acknowledged = acknowledged && state.acknowledged;
    }
    if (m_panel)
        m_panel->setAlarm(kinds.isEmpty() ? QString() : QStringLiteral("ALARM ") + kinds.join(u' '), acknowledged);
    if (m_graph) {
        showLimitLines();
        const bool ringing = m_monitor->channelRinging(Channel::T1);
        if (m_graph->PESGraph1->subsetAlarm(0) != ringing) {
            m_graph->PESGraph1->setSubsetAlarm(0, ringing);
            m_graph->redraw();
        }
    }
    showMonitoringStatus();
    if (g_frameClock.isValid())
        qCDebug(lcDk590Alarm, "alarm shown %.3f ms after the frame was decoded", g_frameClock.nsecsElapsed() / 1e6);
}

void TfrmMain::showMonitoringStatus()
{
    if (!m_monitor)
        return;
    const QString alarm = m_monitor->statusText();
    const QString text = alarm.isEmpty() ? m_monitor->scheduleText() : alarm;
    if (StatusBar1Panel2->text() != text) {
        StatusBar1Panel2->setText(text);
        StatusBar1Panel2->setStyleSheet(alarm.isEmpty() ? QString() : QStringLiteral("QLabel { color: #d00000; }"));
    }
    StatusBar1Panel2->setVisible(!text.isEmpty());
}

void TfrmMain::startScheduledRecording()
{
    if (!m_list)
        createList();
    // Rows already in the list are not this run's: the save leaves them out.
    m_scheduleFirstRow = m_list ? m_list->model()->dataRowCount() : 0;
    if (m_sampling.Running())
        return;
    onceConnected([this] {
        if (m_monitor->schedulePhase() == monitoring::Schedule::Phase::Recording && !m_sampling.Running()
            && !m_closing)
            btnRunClick();
    });
}

void TfrmMain::saveScheduledTable(const QString& file, bool stop)
{
    if (stop && m_sampling.Running())
        m_sampling.btnPauseClick();
    if (file.isEmpty()) {
        m_monitor->tableSaved(file, stop, QString());
        return;
    }
    const SampleRows rows = m_list ? m_list->model()->snapshot() : SampleRows();
    const qsizetype first = std::min<qsizetype>(m_scheduleFirstRow, rows.count()) + 1;
    const QChar separator = monitoring::scheduledSaveSeparator(monitoring::Program::Dk590, file);
    const QString error = monitoring::writeFileAtomically(file, [&](QIODevice& device) {
        return writeListRows(device, rows, first, rows.count(), separator);
    });
    m_monitor->tableSaved(file, stop, error);
}

void TfrmMain::showMonitoringProblem(const QString& message)
{
    // Unattended, the same failure may come every minute: one box for it.
    if (message == m_lastProblem)
        return;
    m_lastProblem = message;
    showMessage(message);
}

void TfrmMain::Alarms1Click()
{
    if (!m_monitor)
        return;
    const std::optional<monitoring::AlarmSettings> answer =
        ui::AlarmsDialog::ask(this, m_monitor->alarmSettings(), false);
    if (!answer)
        return;
    m_monitor->setAlarmSettings(*answer);
    m_alerts->refresh();
    showLimitLines();
    const QString error = m_settings.saveAlarms(*answer);
    if (!error.isEmpty())
        showMessage(error);
}

void TfrmMain::Schedule1Click()
{
    if (!m_monitor)
        return;
    const monitoring::Schedule::Phase phase = m_monitor->schedulePhase();
    const bool running =
        phase == monitoring::Schedule::Phase::Waiting || phase == monitoring::Schedule::Phase::Recording;
    const ui::ScheduleDialog::Answer answer =
        ui::ScheduleDialog::ask(this, m_monitor->scheduleSettings(), m_monitor->scheduleText(), running);
    switch (answer.outcome) {
    case ui::ScheduleDialog::Outcome::Closed:
        return;
    case ui::ScheduleDialog::Outcome::CancelSchedule:
        m_monitor->cancelSchedule();
        showMonitoringStatus();
        return;
    case ui::ScheduleDialog::Outcome::Saved:
    case ui::ScheduleDialog::Outcome::Armed: {
        m_monitor->setScheduleSettings(answer.settings);
        const QString error = m_settings.saveSchedule(answer.settings);
        if (answer.outcome == ui::ScheduleDialog::Outcome::Armed) {
            m_monitor->armSchedule();
            showMonitoringStatus();
        }
        if (!error.isEmpty())
            showMessage(error);
        return;
    }
    }
}

} // namespace dk590
