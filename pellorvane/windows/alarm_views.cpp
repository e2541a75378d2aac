/*
 * Builds the parts of a recording window that show alarms, the schedule and the broker state.
 * addMonitorMenu puts the Alarms menu with its three commands into the window's menu bar.
 * MonitorStatus creates three labels in the window's status bar and keeps the bar hidden while all
 * three are empty. show and showBroker set the labels' texts, tips and visibility, then updateBar
 * decides the bar's visibility from the three texts.
 */
#include "pellorvane/windows/alarm_views.h"

#include "ui_common/chart.h"

#include <QAction>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>

namespace pellorvane {

MonitorMenu addMonitorMenu(QMainWindow* window, QAction* before)
{
    MonitorMenu m;
    m.menu = new QMenu(QStringLiteral("&Alarms"), window);
    m.menu->setObjectName(QStringLiteral("mnuAlarm"));
    // A null before appends the menu at the end of the bar.
    window->menuBar()->insertMenu(before, m.menu);
    m.alarms = m.menu->addAction(QString::fromUtf8(kAlarmsCommand));
    m.alarms->setObjectName(QStringLiteral("mnuAlarms"));
    m.schedule = m.menu->addAction(QString::fromUtf8(kScheduleCommand));
    m.schedule->setObjectName(QStringLiteral("mnuSchedule"));
    m.publish = m.menu->addAction(QString::fromUtf8(kPublishCommand));
    m.publish->setObjectName(QStringLiteral("mnuPublish"));
    return m;
}

MonitorStatus::MonitorStatus(QMainWindow* window)
    : QObject(window)
    , m_window(window)
{
    QStatusBar* bar = window->statusBar();
    bar->setObjectName(QStringLiteral("StatusBar"));
    bar->setSizeGripEnabled(false);
    alarm = new QLabel(bar);
    alarm->setObjectName(QStringLiteral("lblAlarm"));
    alarm->setMargin(2);
    schedule = new QLabel(bar);
    schedule->setObjectName(QStringLiteral("lblSchedule"));
    // Long texts (a file name) are cut rather than widen the window; the tips hold them whole.
    for (QLabel* label : {alarm, schedule})
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // The alarm and schedule fields share the bar's width three to two; the broker field sits at
    // the right as a permanent widget.
    bar->addWidget(alarm, 3);
    bar->addWidget(schedule, 2);
    broker = new QLabel(bar);
    broker->setObjectName(QStringLiteral("lblBroker"));
    broker->setMargin(2);
    // Stays hidden until showBroker gives it a text.
    broker->hide();
    bar->addPermanentWidget(broker);
    bar->hide();
}

void MonitorStatus::show(const QString& alarmText, bool sounding, const QString& scheduleText)
{
    alarm->setText(alarmText);
    alarm->setToolTip(alarmText);
    alarm->setVisible(!alarmText.isEmpty());
    // Ringing: white on the alarm colour; acknowledged: the alarm colour on the bar.
    const QString colour = ui::Chart::alarmColor().name();
    // An empty alarm text clears the style; otherwise the sounding flag picks the filled style or
    // the coloured text.
    alarm->setStyleSheet(alarmText.isEmpty() ? QString()
                         : sounding ? QStringLiteral("QLabel { color: white; background: %1; font-weight: bold; }").arg(colour)
                                    : QStringLiteral("QLabel { color: %1; font-weight: bold; }").arg(colour));
    schedule->setText(scheduleText);
    schedule->setToolTip(scheduleText);
    schedule->setVisible(!scheduleText.isEmpty());
    updateBar();
}

void MonitorStatus::showBroker(const QString& text, const QString& tip)
{
    broker->setText(text);
    broker->setToolTip(tip);
    broker->setVisible(!text.isEmpty());
    updateBar();
}

void MonitorStatus::updateBar()
{
    // Decided from the three texts rather than the labels' visibility, which stays false while the
    // bar itself is hidden.
    m_window->statusBar()->setVisible(!alarm->text().isEmpty() || !schedule->text().isEmpty()
                                      || !broker->text().isEmpty());
}

} // namespace pellorvane
