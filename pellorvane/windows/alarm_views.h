#pragma once

// What the windows show of the alarms and the schedule: the "Alarms" menu of
// the graph and tabular windows, and the field in their status bars that
// says what rings and since when, and how far a scheduled recording is.

#include <QString>
#include <QWidget>

class QAction;
class QLabel;
class QMainWindow;
class QMenu;

namespace pellorvane {

inline constexpr char kAlarmsCommand[] = "Alarms\u2026";
inline constexpr char kScheduleCommand[] = "Schedule\u2026";
inline constexpr char kPublishCommand[] = "Publish\u2026";

struct MonitorMenu {
    QMenu* menu = nullptr;
    QAction* alarms = nullptr;    // "Alarms…"
    QAction* schedule = nullptr;  // "Schedule…"
    QAction* publish = nullptr;   // "Publish…"
};
// The menu "Alarms" of a window's menu bar, before `before` (or last).
MonitorMenu addMonitorMenu(QMainWindow* window, QAction* before);

// The status bar of a recording window: hidden while nothing rings and no
// schedule runs, so a window of a run without them looks as it always did.
class MonitorStatus : public QObject {
    Q_OBJECT
public:
    explicit MonitorStatus(QMainWindow* window);

    // alarm: Monitor::statusText(); sounding: not yet acknowledged;
    // schedule: Monitor::scheduleText() or a problem to tell.
    void show(const QString& alarm, bool sounding, const QString& schedule);
    // The broker's state while publishing ("MQTT: connected"); empty: hidden.
    void showBroker(const QString& text, const QString& tip);

    QLabel* alarm = nullptr;
    QLabel* schedule = nullptr;
    QLabel* broker = nullptr;

private:
    void updateBar();

    QMainWindow* m_window;
};

} // namespace pellorvane
