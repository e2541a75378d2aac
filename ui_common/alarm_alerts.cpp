#include "ui_common/alarm_alerts.h"

#include "monitoring/monitor.h"
#include "ui_common/program_icon.h"

#include <QAction>
#include <QLoggingCategory>
#include <QSoundEffect>
#include <QSystemTrayIcon>
#include <QUrl>

namespace ui {

namespace {

Q_LOGGING_CATEGORY(lcAlarmSound, "meter.alarm.sound", QtWarningMsg)

QString programTitle(monitoring::Program program)
{
    return program == monitoring::Program::Dk590 ? QStringLiteral("DK590") : QStringLiteral("Pellorvane");
}

} // namespace

QString AlarmAlerts::soundSource() { return QStringLiteral("qrc:/sounds/alarm.wav"); }

AlarmAlerts::AlarmAlerts(monitoring::Monitor& monitor, QSystemTrayIcon* tray, QObject* parent)
    : QObject(parent), m_monitor(monitor), m_tray(tray)
{
    if (!m_tray) {
        const ProgramIcon icon =
            monitor.program() == monitoring::Program::Dk590 ? ProgramIcon::Dk590 : ProgramIcon::Pellorvane;
        m_tray = new QSystemTrayIcon(programIcon(icon), this);
        m_tray->setObjectName(QStringLiteral("AlarmTrayIcon"));
        m_tray->setToolTip(programTitle(monitor.program()) + QStringLiteral(" alarms"));
        m_ownTray = true;
    }

    m_sound = new QSoundEffect(this);
    m_sound->setSource(QUrl(soundSource()));
    m_sound->setLoopCount(QSoundEffect::Infinite);
    // Without a sound device the effect fails quietly; the log says so once, for whoever looks.
    connect(m_sound, &QSoundEffect::statusChanged, this, [this] {
        if (m_sound->status() == QSoundEffect::Error && !m_soundErrorLogged) {
            m_soundErrorLogged = true;
            qCDebug(lcAlarmSound) << "the alarm sound cannot be played:" << m_sound->source();
        }
    });

    m_acknowledge = new QAction(QStringLiteral("Acknowledge"), this);
    m_acknowledge->setObjectName(QStringLiteral("actAcknowledge"));
    m_acknowledge->setToolTip(QStringLiteral("Silence the alarm; it stays shown until the value is back inside"));
    connect(m_acknowledge, &QAction::triggered, this, [this] { m_monitor.acknowledgeAll(); });

    connect(&monitor, &monitoring::Monitor::alarmStateChanged, this, &AlarmAlerts::onStateChanged);
    connect(&monitor, &monitoring::Monitor::alarmEvents, this, [this](const QList<monitoring::AlarmEvent>& events) {
        QStringList lines;
        bool raised = false;
        // Acknowledging is the user's own doing: nothing to tell.
        for (const monitoring::AlarmEvent& e : events) {
            if (e.event == monitoring::AlarmEventType::Acknowledged)
                continue;
            raised = raised || e.event == monitoring::AlarmEventType::Raised;
            lines << monitoring::Monitor::describe(e);
        }
        if (!lines.isEmpty())
            notify(programTitle(m_monitor.program()) + QStringLiteral(" alarm"), lines.join(u'\n'), raised);
    });
    connect(&monitor, &monitoring::Monitor::problem, this, [this](const QString& message) {
        notify(programTitle(m_monitor.program()), message, false);
    });
    onStateChanged();
}

AlarmAlerts::~AlarmAlerts()
{
    m_sound->stop();
}

void AlarmAlerts::refresh()
{
    if (m_ownTray) {
        const bool wanted = m_monitor.alarmSettings().anyOn() || m_monitor.anyRinging();
        if (wanted != m_tray->isVisible() && QSystemTrayIcon::isSystemTrayAvailable())
            m_tray->setVisible(wanted);
    }
}

void AlarmAlerts::onStateChanged()
{
    const bool wanted = m_monitor.soundWanted();
    m_acknowledge->setEnabled(wanted);
    if (wanted != m_playing) {
        m_playing = wanted;
        if (wanted)
            m_sound->play();
        else
            m_sound->stop();
    }
    refresh();
}

void AlarmAlerts::notify(const QString& title, const QString& text, bool critical)
{
    m_lastTitle = title;
    m_lastText = text;
    emit notified(title, text);
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return;
    if (m_ownTray && !m_tray->isVisible())
        m_tray->show();
    m_tray->showMessage(title, text, critical ? QSystemTrayIcon::Critical : QSystemTrayIcon::Information);
}

} // namespace ui
