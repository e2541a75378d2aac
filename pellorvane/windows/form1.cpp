/*
 * TForm1 is never shown. It holds the notification-area icon and its popup menu of commands,
 * exposing the actions as public fields. The constructor builds the menu, creates and shows the
 * icon in FormCreate, then starts a one-shot timer that emits startUp once after kStartUpDelayMs.
 * The destructor hides the icon.
 */
#include "pellorvane/windows/form1.h"

#include "ui_common/program_icon.h"

#include <QAction>
#include <QCursor>
#include <QMenu>
#include <QSystemTrayIcon>

namespace pellorvane {

TForm1::TForm1(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Form1"));

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    // Each action's status and tool tips repeat its caption; setToolTipsVisible below makes the
    // menu show them.
    auto item = [this](const char* caption, const char* name) {
        QAction* action = PopupMenu1->addAction(QString::fromUtf8(caption));
        action->setObjectName(QString::fromLatin1(name));
        action->setStatusTip(action->text());
        action->setToolTip(action->text());
        return action;
    };
    MainMenu1 = item("Main Menu", "MainMenu1");
    Panel1 = item("Panel", "Panel1");
    Graph1 = item("Graph", "Graph1");
    Tabular1 = item("Tabular", "Tabular1");
    PopupMenu1->addSeparator()->setObjectName(QStringLiteral("N1"));
    Alarms1 = item("Alarms…", "Alarms1");
    Schedule1 = item("Schedule…", "Schedule1");
    Publish1 = item("Publish…", "Publish1");
    PopupMenu1->addSeparator()->setObjectName(QStringLiteral("N2"));
    Exit1 = item("Exit", "Exit1");
    PopupMenu1->setToolTipsVisible(true);

    Timer1.setSingleShot(true);
    // Started only after FormCreate, so the icon exists before startUp is emitted.
    Timer1.setInterval(kStartUpDelayMs);
    connect(&Timer1, &QTimer::timeout, this, [this] {
        Timer1.stop();
        emit startUp();
    });
    FormCreate();
    Timer1.start();
}

TForm1::~TForm1()
{
    RemoveTrayIcon();
}

bool TForm1::trayAvailable()
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void TForm1::FormCreate()
{
    // Parented to the form, so it is deleted with it.
    TrayIcon = new QSystemTrayIcon(ui::programIcon(ui::ProgramIcon::Pellorvane), this);
    TrayIcon->setObjectName(QStringLiteral("TrayIcon"));
    TrayIcon->setToolTip(QString::fromLatin1(kTrayTip));
    // The right button opens the menu by itself; the left one does it here.
    TrayIcon->setContextMenu(PopupMenu1);
    // Trigger is the primary click; other activation reasons are left to Qt, including the context
    // menu set above.
    connect(TrayIcon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger)
            PopupMenu1->popup(QCursor::pos());
    });
    TrayIcon->show();
}

void TForm1::RemoveTrayIcon()
{
    // Only hides the icon; the object itself goes with the form.
    if (TrayIcon)
        TrayIcon->hide();
}

bool TForm1::trayIconShown() const
{
    return TrayIcon && TrayIcon->isVisible();
}

} // namespace pellorvane
