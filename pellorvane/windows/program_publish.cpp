// The program's part in publishing to an MQTT broker: every decoded reading,
// the alarm events and the link go to the publishing session (which works
// on a thread of its own); the recording windows' status bars show the
// broker's state in a word.

#include "monitoring/monitor.h"
#include "monitoring/publishing_session.h"
#include "monitoring/status_words.h"
#include "pellorvane/logic/link_controller.h"
#include "pellorvane/logic/settings.h"
#include "pellorvane/windows/alarm_views.h"
#include "pellorvane/windows/form1.h"
#include "pellorvane/windows/frm_graph.h"
#include "pellorvane/windows/frm_list.h"
#include "pellorvane/windows/frm_main.h"
#include "pellorvane/windows/program.h"
#include "ui_common/publish_dialog.h"

#include <QAction>
#include <QDateTime>
#include <QMenu>

namespace pellorvane {

// The Publish commands of the tray and of each window menu that has one are always connected but
// shown only with a session. PublishClick returns at once without one.
void Program::wirePublishing()
{
    QList<QAction*> commands{Form1->Publish1};
    for (const MonitorMenu* menu : {&frmGraph->mnuAlarm, &frmList->mnuAlarm})
        if (menu->publish)
            commands.append(menu->publish);
    for (QAction* command : commands) {
        command->setVisible(m_publishing != nullptr);
        connect(command, &QAction::triggered, this, &Program::PublishClick);
    }
    if (!m_publishing)
        return;
    // In the tray menu beside the other two, before the "Acknowledge" put after them.
    QMenu* tray = Form1->PopupMenu1;
    // If Schedule1 is missing, indexOf gives -1, so after is 0 and nothing moves. Nothing moves
    // either when Schedule1 is last or Publish1 already follows it. Otherwise Publish1 is taken
    // out and put back just after Schedule1.
    const qsizetype after = tray->actions().indexOf(Form1->Schedule1) + 1;
    if (after > 0 && after < tray->actions().size() && tray->actions().at(after) != Form1->Publish1) {
        QAction* next = tray->actions().at(after);
        tray->removeAction(Form1->Publish1);
        tray->insertAction(next, Form1->Publish1);
    }
    connect(&m_link, &LinkController::frameDecoded, this, &Program::publishReadings);
    connect(&m_link, &LinkController::linkedChanged, this, &Program::publishLink);
    // Alarm events reach the session only when a monitor exists.
    if (m_monitor)
        connect(m_monitor, &monitoring::Monitor::alarmEvents, m_publishing,
                &monitoring::PublishingSession::alarmEvents);
    // Every status text of the session goes to the log lines as well as refreshing the broker
    // word.
    connect(m_publishing, &monitoring::PublishingSession::statusChanged, this, [this](const QString& text) {
        log(text);
        showBroker();
    });
    connect(m_publishing, &monitoring::PublishingSession::connectedChanged, this, &Program::showBroker);
    showBroker();
}

// Skipped while publishing is disabled. The reading is stamped with the time it was decoded.
void Program::publishReadings()
{
    if (!m_publishing->enabled())
        return;
    // Files and messages take '.' whatever the user's decimal separator.
    const thermo::MeterLink& meter = m_link.meter();
    m_publishing->reading(
        monitoring::pellorvaneDecodedReading(QDateTime::currentDateTime(), meter.reading(), meter.model()));
}

// The meter's model and port are given only when the link comes up, before the meter is marked
// online. A lost link only marks it offline.
void Program::publishLink(bool linked)
{
    if (linked)
        m_publishing->setMeter(m_link.CurrentModel(), m_link.devicePath());
    m_publishing->setMeterOnline(linked);
}

// Checked in order: connected, then failed, then no meter id yet, else waiting for the broker.
// Without a session, or while it is disabled, the word is empty. The tooltip is the session's last
// status.
void Program::showBroker()
{
    QString text;
    if (m_publishing && m_publishing->enabled()) {
        if (m_publishing->brokerConnected())
            text = QStringLiteral("MQTT: connected");
        else if (m_publishing->failed())
            text = QStringLiteral("MQTT: not publishing");
        else if (m_publishing->meterId().isEmpty())
            text = QStringLiteral("MQTT: waiting for the meter");
        else
            text = QStringLiteral("MQTT: waiting for the broker");
    }
    const QString tip = m_publishing ? m_publishing->lastStatus() : QString();
    for (MonitorStatus* status : {frmGraph->monitorStatus, frmList->monitorStatus})
        if (status)
            status->showBroker(text, tip);
}

// The meter id is the session's own, or else a default built from the model number and port. The
// model becomes "MODEL" when CurrentModel is not positive. A cancelled or unchanged answer does
// nothing. Otherwise the session restarts even if saving the settings failed.
void Program::PublishClick()
{
    if (!m_publishing)
        return;
    const QString port = m_link.devicePath();
    const QString model = m_link.CurrentModel() > 0 ? QString::number(m_link.CurrentModel()) : QStringLiteral("MODEL");
    const QString meterId = m_publishing->meterId().isEmpty() ? monitoring::defaultMeterId(model, port)
                                                              : m_publishing->meterId();
    const std::optional<monitoring::PublishSettings> answer = ui::PublishDialog::ask(
        frmMain.get(), m_publishing->settings(), meterId,
        monitoring::defaultQueueFolder(m_publishing->dataFolder(), meterId));
    if (!answer || *answer == m_publishing->settings())
        return;
    const QString error = m_settings.savePublish(*answer);
    m_publishing->restart(*answer);
    showBroker();
    if (!error.isEmpty())
        frmMain->showMessage(QStringLiteral("The publishing settings were not saved: ") + error);
}

} // namespace pellorvane
