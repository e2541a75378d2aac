/*
 * Turns a monitor's alarm signals into a looping sound, tray notifications and an Acknowledge
 * action. The constructor connects three monitor signals: alarmStateChanged drives onStateChanged,
 * which starts or stops the sound from soundWanted() and then calls refresh() to show or hide an
 * owned tray icon; alarmEvents and problem become text for notify(), which records the last title
 * and text, emits notified, and shows a tray message only where the desktop has a notification
 * area. The sound effect is created lazily by makeSound when a sound is first wanted, after a
 * single device probe, and is reused afterwards.
 */
#include "ui_common/alarm_alerts.h"

#include "monitoring/monitor.h"
#include "ui_common/program_icon.h"

#include <QAction>
#include <QAudioDevice>
#include <QLoggingCategory>
#include <QMediaDevices>
#include <QMenu>
#include <QSoundEffect>
#include <QSystemTrayIcon>
#include <QUrl>

namespace ui {

namespace {

// With QtWarningMsg as the default level, the qCDebug lines of this category stay silent unless
// logging rules turn debug on.
Q_LOGGING_CATEGORY(lcAlarmSound, "meter.alarm.sound", QtWarningMsg)

QtMessageHandler g_outerHandler = nullptr;

// The sound system's client says on standard error that it found no sound
// server; for us that is only a machine without sound, not worth a line
// among the program's status lines.
void quietAudioProbe(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    // Messages with this prefix are dropped, and every other message goes on to the handler that
    // was installed before, if there was one.
    if (message.startsWith(QLatin1String("PulseAudioService:")))
        return;
    if (g_outerHandler)
        g_outerHandler(type, context, message);
}

bool haveSoundDevice()
{
    // The filter is installed only around the device query, so it catches just the lines produced
    // while the default output is looked up.
    g_outerHandler = qInstallMessageHandler(quietAudioProbe);
    // A null default output means the machine has no sound output device.
    const bool have = !QMediaDevices::defaultAudioOutput().isNull();
    // g_outerHandler stays: a line from the sound client's own thread may still arrive.
    qInstallMessageHandler(g_outerHandler);
    return have;
}

QString programTitle(monitoring::Program program)
{
    return program == monitoring::Program::Dk590 ? QStringLiteral("DK590") : QStringLiteral("Pellorvane");
}

} // namespace

QString AlarmAlerts::soundSource() { return QStringLiteral("qrc:/sounds/alarm.wav"); }

AlarmAlerts::AlarmAlerts(monitoring::Monitor& monitor, QSystemTrayIcon* tray, QObject* parent)
    : QObject(parent), m_monitor(monitor), m_tray(tray)
{
    // A null tray means the alerts build and own their icon. m_ownTray then lets refresh show or
    // hide that icon, and it makes the destructor detach the menu.
    if (!m_tray) {
        const ProgramIcon icon =
            monitor.program() == monitoring::Program::Dk590 ? ProgramIcon::Dk590 : ProgramIcon::Pellorvane;
        m_tray = new QSystemTrayIcon(programIcon(icon), this);
        m_tray->setObjectName(QStringLiteral("AlarmTrayIcon"));
        m_tray->setToolTip(programTitle(monitor.program()) + QStringLiteral(" alarms"));
        m_ownTray = true;
    }

    // The action is parented to this object, so it lives as long as the alerts do. Its enabled
    // state follows soundWanted in onStateChanged.
    m_acknowledge = new QAction(QStringLiteral("Acknowledge"), this);
    m_acknowledge->setObjectName(QStringLiteral("actAcknowledge"));
    m_acknowledge->setToolTip(QStringLiteral("Silence the alarm; it stays shown until the value is back inside"));
    connect(m_acknowledge, &QAction::triggered, this, [this] { m_monitor.acknowledgeAll(); });
    // Only an owned icon gets this menu. A tray passed in keeps whatever menu its owner gave it.
    if (m_ownTray) {
        m_trayMenu = std::make_unique<QMenu>();
        m_trayMenu->addAction(m_acknowledge);
        m_tray->setContextMenu(m_trayMenu.get());
    }

    connect(&monitor, &monitoring::Monitor::alarmStateChanged, this, &AlarmAlerts::onStateChanged);
    connect(&monitor, &monitoring::Monitor::alarmEvents, this, [this](const QList<monitoring::AlarmEvent>& events) {
        QStringList lines;
        bool raised = false;
        // Acknowledging is the user's own doing: nothing to tell.
        for (const monitoring::AlarmEvent& e : events) {
            if (e.event == monitoring::AlarmEventType::Acknowledged)
                continue;
            // One Raised event anywhere in the group is enough to show the whole message as
            // critical.
            raised = raised || e.event == monitoring::AlarmEventType::Raised;
            lines << monitoring::Monitor::describe(e);
        }
        if (!lines.isEmpty())
            notify(programTitle(m_monitor.program()) + QStringLiteral(" alarm"), lines.join(u'\n'), raised);
    });
    connect(&monitor, &monitoring::Monitor::problem, this, [this](const QString& message) {
        notify(programTitle(m_monitor.program()), message, false);
    });
    // This runs once here so that the sound, the action and the icon match the monitor's state
    // before any signal arrives.
    onStateChanged();
}

AlarmAlerts::~AlarmAlerts()
{
    // m_trayMenu is a member and is destroyed right after this body, while the owned icon is a
    // child deleted later by the QObject base. Detaching first keeps the icon from holding a
    // deleted menu.
    if (m_ownTray)
        m_tray->setContextMenu(nullptr);
    if (m_sound)
        m_sound->stop();
}

bool AlarmAlerts::makeSound()
{
    // Once a sound object exists, this returns true. After one failed probe it returns false at
    // once, so the device is asked at most once per run.
    if (m_sound)
        return true;
    // The sound system is asked only when an alarm first rings: a run without alarms never touches it.
    if (m_soundChecked)
        return false;
    m_soundChecked = true;
    if (!haveSoundDevice()) {
        qCDebug(lcAlarmSound) << "no sound device: the alarm is shown, not heard";
        return false;
    }
    m_sound = new QSoundEffect(this);
    m_sound->setSource(QUrl(soundSource()));
    // With an infinite loop count, the sound repeats until onStateChanged calls stop.
    m_sound->setLoopCount(QSoundEffect::Infinite);
    // A device that fails later fails quietly; the log says so once, for whoever looks.
    connect(m_sound, &QSoundEffect::statusChanged, this, [this] {
        if (m_sound->status() == QSoundEffect::Error && !m_soundErrorLogged) {
            m_soundErrorLogged = true;
            qCDebug(lcAlarmSound) << "the alarm sound cannot be played:" << m_sound->source();
        }
    });
    return true;
}

void AlarmAlerts::refresh()
{
    if (m_ownTray) {
        // The icon is wanted while any alarm is switched on or one is ringing. Its visibility is
        // changed only where a notification area exists.
        const bool wanted = m_monitor.alarmSettings().anyOn() || m_monitor.anyRinging();
        if (wanted != m_tray->isVisible() && QSystemTrayIcon::isSystemTrayAvailable())
            m_tray->setVisible(wanted);
    }
}

void AlarmAlerts::onStateChanged()
{
    const bool wanted = m_monitor.soundWanted();
    m_acknowledge->setEnabled(wanted);
    // Acting only on a change keeps a repeated state signal from restarting the sound. m_playing
    // is set even without a device, so soundPlaying reports the wish, not the device.
    if (wanted != m_playing) {
        m_playing = wanted;
        if (wanted && makeSound())
            m_sound->play();
        else if (!wanted && m_sound)
            m_sound->stop();
    }
    refresh();
}

void AlarmAlerts::notify(const QString& title, const QString& text, bool critical)
{
    m_lastTitle = title;
    m_lastText = text;
    emit notified(title, text);
    // The title and text are stored and the signal is sent before this check, so a machine without
    // a notification area still records them.
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return;
    // An owned icon that refresh has hidden is shown here, so the message has an icon to come
    // from.
    if (m_ownTray && !m_tray->isVisible())
        m_tray->show();
    m_tray->showMessage(title, text, critical ? QSystemTrayIcon::Critical : QSystemTrayIcon::Information);
}

} // namespace ui
