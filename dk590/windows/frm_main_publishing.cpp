// TfrmMain's part in publishing to an MQTT broker: every decoded frame, the
// alarm events and the link go to the publishing session (which works on a
// thread of its own); the status bar shows the broker's state in a word.

#include "dk590/windows/frm_main.h"

#include "dk590/logic/link_controller.h"
#include "dk590/logic/settings_store.h"
#include "monitoring/monitor.h"
#include "monitoring/publishing_session.h"
#include "monitoring/status_words.h"
#include "serial/port_list.h"
#include "ui_common/publish_dialog.h"

#include <QDateTime>
#include <QLabel>

namespace dk590 {

namespace {

QString selectedPortPath(const LinkController& link)
{
    const int index = link.selectedPort();
    return index >= 0 && index < link.ports().size() ? serial::devicePathOf(link.ports()[index]) : QString();
}

} // namespace

void TfrmMain::setUpPublishing()
{
    if (!m_publishing)
        return;
    connect(&m_link, &LinkController::frameDecoded, this, &TfrmMain::publishReading);
    connect(&m_link, &LinkController::connectedChanged, this, &TfrmMain::publishLink);
    if (m_monitor)
        connect(m_monitor, &monitoring::Monitor::alarmEvents, m_publishing,
                &monitoring::PublishingSession::alarmEvents);
    connect(m_publishing, &monitoring::PublishingSession::statusChanged, this, [this](const QString& text) {
        logLine(text);
        showPublishingStatus();
    });
    connect(m_publishing, &monitoring::PublishingSession::connectedChanged, this, &TfrmMain::showPublishingStatus);
    showPublishingStatus();
}

void TfrmMain::publishReading()
{
    if (!m_publishing->enabled())
        return;
    // Files and messages take '.' whatever the user's decimal separator.
    m_publishing->reading(
        monitoring::dk590DecodedReading(QDateTime::currentDateTime(), m_link.MeterModel(), m_link.reading()));
}

void TfrmMain::publishLink(bool connected)
{
    if (connected)
        m_publishing->setMeter(m_link.MeterModel(), selectedPortPath(m_link));
    m_publishing->setMeterOnline(connected);
}

void TfrmMain::showPublishingStatus()
{
    const bool on = m_publishing && m_publishing->enabled();
    StatusBar1Panel3->setVisible(on);
    if (!on)
        return;
    QString text;
    if (m_publishing->brokerConnected())
        text = QStringLiteral("MQTT: connected");
    else if (m_publishing->failed())
        text = QStringLiteral("MQTT: not publishing");
    else if (m_publishing->meterId().isEmpty())
        text = QStringLiteral("MQTT: waiting for the meter");
    else
        text = QStringLiteral("MQTT: waiting for the broker");
    StatusBar1Panel3->setText(text);
    // The last status line in full, e.g. why the broker refused us.
    StatusBar1Panel3->setToolTip(m_publishing->lastStatus());
}

void TfrmMain::Publish1Click()
{
    if (!m_publishing)
        return;
    const QString meterId = m_link.MeterModel() > 0 && !selectedPortPath(m_link).isEmpty()
        ? monitoring::defaultMeterId(QString::number(m_link.MeterModel()), selectedPortPath(m_link))
        : monitoring::defaultMeterId(QStringLiteral("MODEL"), selectedPortPath(m_link));
    const QString shownId = m_publishing->meterId().isEmpty() ? meterId : m_publishing->meterId();
    const std::optional<monitoring::PublishSettings> answer = ui::PublishDialog::ask(
        this, m_publishing->settings(), shownId, monitoring::defaultQueueFolder(m_publishing->dataFolder(), shownId));
    if (!answer || *answer == m_publishing->settings())
        return;
    const QString error = m_settings.savePublish(*answer);
    m_publishing->restart(*answer);
    showPublishingStatus();
    if (!error.isEmpty())
        showMessage(error);
}

} // namespace dk590
