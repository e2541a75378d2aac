#pragma once

// The frame of the Pellorvane process: every window created once, hidden, in
// the program's order (the tray window first); the start-up step a second
// later; the tray menu; ExitProgram; and the --log-status lines.

#include "monitoring/readings.h"
#include "pellorvane/windows/frm_panel.h"
#include "ui_common/journal_offer.h"

#include <QObject>

#include <memory>
#include <optional>

namespace files {
class RowJournal;
}

namespace monitoring {
class Monitor;
class PublishingSession;
}

namespace ui {
class AlarmAlerts;
class TfrmEditTitle;
class TfrmResolu;
class TfrmSetupScale;
}

namespace pellorvane {

class LinkController;
class Recording;
class Settings;
class TForm1;
class TfrmGraph;
class TfrmGraphList;
class TfrmLinkTest;
class TfrmList;
class TfrmMain;

struct ProgramSetup {
    LinkController& link;
    Recording& recording;
    Settings& settings;
    bool logStatus = false;   // status changes, recorded rows and graph points on standard error
    bool autoRun = false;     // OK of a successful link test, or Run once the stored meter answers
    files::RowJournal* journal = nullptr;            // the tabular window's rows; claimed
    std::optional<ui::JournalAnswer> journalAnswer{};  // answers the journal offer without asking
    monitoring::Monitor* monitor = nullptr;  // alarms and schedule; none: the program runs without them
    bool armSchedule = false;                // the command line set a schedule: armed at the start-up step
    monitoring::PublishingSession* publishing = nullptr; // "Publish…"; none: not offered
};

class Program : public QObject {
    Q_OBJECT
public:
    explicit Program(const ProgramSetup& setup);
    ~Program() override;

    // TForm1's Timer1Timer: the start-up step.
    void Timer1Timer();
    // The exit routine (the main window's exit area and close button, the tray's Exit, SIGTERM).
    void ExitProgram();
    bool exiting() const { return m_exiting; }

    void MainMenu1Click();
    void Panel1Click();
    void Graph1Click();
    void Tabular1Click();
    // "Alarms…" and "Schedule…" of the tray menu and the recording windows.
    void AlarmsClick();
    void ScheduleClick();
    void PublishClick();
    ui::AlarmAlerts* alerts() const { return m_alerts.get(); }

    // In creation order.
    std::unique_ptr<TForm1> Form1;
    std::unique_ptr<TfrmMain> frmMain;
    std::unique_ptr<TfrmPanel> frmPanel;
    std::unique_ptr<TfrmLinkTest> frmLinkTest;
    std::unique_ptr<TfrmList> frmList;
    std::unique_ptr<TfrmGraph> frmGraph;
    std::unique_ptr<TfrmGraphList> frmGraphList;
    std::unique_ptr<ui::TfrmResolu> frmResolu;
    std::unique_ptr<ui::TfrmSetupScale> frmSetupScale;
    std::unique_ptr<ui::TfrmEditTitle> frmEditTitle;

signals:
    // ExitProgram has run and no handler of the link is inside a wait any more.
    void ended();

private:
    void log(const QString& line) const;
    void wire();
    // A journal left by a run that did not end cleanly: its rows offered,
    // then the journal of this run opened for the tabular window.
    void offerJournal();
    // --- alarms and schedule (program_monitor.cpp) ---
    void wireMonitor();
    void feedReadings();
    void showAlarms();
    void showSchedule();
    void startScheduledRecording();
    void saveScheduledTable(const QString& file, bool stop);
    bool twoChannelMeter() const;
    // --- publishing (program_publish.cpp) ---
    void wirePublishing();
    void publishReadings();
    void publishLink(bool linked);
    void showBroker();

    LinkController& m_link;
    Recording& m_recording;
    Settings& m_settings;
    bool m_logStatus;
    bool m_autoRun;
    bool m_autoRunDone = false;
    bool m_exiting = false;
    files::RowJournal* m_journal = nullptr;
    std::optional<ui::JournalAnswer> m_journalAnswer;
    PanelGlyphs m_glyphs;
    monitoring::Monitor* m_monitor = nullptr;
    bool m_armSchedule = false;
    monitoring::PublishingSession* m_publishing = nullptr;
    std::unique_ptr<ui::AlarmAlerts> m_alerts;
    std::optional<monitoring::Unit> m_graphUnit;   // of the last T1 reading: the graph's unit
    QString m_monitorProblem;   // the last failure of the events file, the command or a scheduled save
};

// The screen narrower than this shows the resolution notice at start.
inline constexpr int kRecommendedScreenWidth = 800;

} // namespace pellorvane
