#pragma once

// TForm1: the window that is never shown.  It owns the notification-area
// icon with its menu and the one-shot start-up timer.

#include <QTimer>
#include <QWidget>

class QAction;
class QMenu;
class QSystemTrayIcon;

namespace pellorvane {

inline constexpr int kStartUpDelayMs = 1000;
inline constexpr char kTrayTip[] = "Click Right Mouse";

class TForm1 : public QWidget {
    Q_OBJECT
public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // FormCreate: the icon in the notification area (when the desktop has one).
    void FormCreate();
    void RemoveTrayIcon();
    bool trayIconShown() const;
    // The desktop has a notification area to put the icon in.
    static bool trayAvailable();

    QTimer Timer1;
    QSystemTrayIcon* TrayIcon = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* MainMenu1 = nullptr;
    QAction* Panel1 = nullptr;
    QAction* Graph1 = nullptr;
    QAction* Tabular1 = nullptr;
    QAction* Alarms1 = nullptr;     // "Alarms…"
    QAction* Schedule1 = nullptr;   // "Schedule…"; the program adds "Acknowledge" after it
    QAction* Publish1 = nullptr;    // "Publish…"
    QAction* Exit1 = nullptr;

signals:
    // Timer1Timer: the start-up step, once, a second after creation.
    void startUp();
};

} // namespace pellorvane
