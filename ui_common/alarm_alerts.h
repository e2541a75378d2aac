#pragma once

// What tells the user of an alarm away from the program's own window: a
// sound that repeats while an alarm rings unacknowledged, a desktop
// notification for each group of events, and the "Acknowledge" command for
// the program's menus.  A machine without a sound device or a notification
// area only misses the sound or the notification; nothing fails.

#include <QObject>
#include <QString>

#include <memory>

class QAction;
class QMenu;
class QSoundEffect;
class QSystemTrayIcon;

namespace monitoring {
class Monitor;
}

namespace ui {

class AlarmAlerts : public QObject {
    Q_OBJECT
public:
    // tray: the program's own notification-area icon (Pellorvane's), used
    // as it is; without one, the alerts make their own, shown while an
    // alarm is set, with "Acknowledge" in its menu.
    explicit AlarmAlerts(monitoring::Monitor& monitor, QSystemTrayIcon* tray = nullptr, QObject* parent = nullptr);
    ~AlarmAlerts() override;

    // "Acknowledge": silences what rings; enabled while the sound is wanted.
    QAction* acknowledgeAction() const { return m_acknowledge; }

    // Shows or hides the own icon as alarms are set; the monitor's
    // alarmStateChanged (also sent for new settings) calls it already.
    void refresh();

    // The sound is playing (or would be, on a machine without a sound device).
    bool soundPlaying() const { return m_playing; }
    // A sound device was found when the sound was first wanted.
    bool soundDevice() const { return m_sound != nullptr; }
    // The last notification (also when no notification area could show it).
    QString lastNotificationTitle() const { return m_lastTitle; }
    QString lastNotificationText() const { return m_lastText; }
    QSystemTrayIcon* trayIcon() const { return m_tray; }

    // "qrc:/sounds/alarm.wav"
    static QString soundSource();

signals:
    // Each notification as it is shown.
    void notified(const QString& title, const QString& text);

private:
    void onStateChanged();
    bool makeSound();
    void notify(const QString& title, const QString& text, bool critical);

    monitoring::Monitor& m_monitor;
    QSystemTrayIcon* m_tray = nullptr;
    bool m_ownTray = false;
    std::unique_ptr<QMenu> m_trayMenu; // a menu has no QObject parent here: no window owns it
    QSoundEffect* m_sound = nullptr;
    QAction* m_acknowledge = nullptr;
    bool m_playing = false;
    bool m_soundChecked = false;
    bool m_soundErrorLogged = false;
    QString m_lastTitle;
    QString m_lastText;
};

} // namespace ui
