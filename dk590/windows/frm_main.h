#pragma once

// TfrmMain: the MDI frame "Main Menu" with tool bar, menus and status bar.
// It owns the live child windows and the panel timers, forwards the user's
// commands to the link and sampling logic, and runs the start-up and
// shut-down order.

#include "dk590/windows/frm_list.h"
#include "dk590/windows/frm_panel.h"
#include "dk590/logic/views.h"
#include "serial/port_list.h"
#include "ui_common/journal_offer.h"

#include <QList>
#include <functional>
#include <optional>
#include <QMainWindow>
#include <QPointer>
#include <QTimer>

class QAction;
class QMenu;
class QComboBox;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QToolBar;
class QToolButton;

namespace files {
class RowJournal;
}

namespace monitoring {
class Monitor;
class PublishingSession;
}

namespace ui {
class AlarmAlerts;
class Chart;
class TfrmScope;
}

namespace dk590 {

class DataLogger;
class FileCommands;
class LinkController;
class Sampling;
class TfrmDataLogger;
class SettingsStore;
class TfrmAbout;
class TfrmGraph;
class TfrmList;

class TfrmMain : public QMainWindow, public MainView {
    Q_OBJECT
public:
    struct Setup {
        SettingsStore& settings;
        Sampling& sampling;
        LinkController& link;
        DataLogger& dataLogger;
        QString dataDir;                    // stands for the program's folder
        QList<serial::PortEntry> ports;     // the port box, in this order
        bool logStatus = false;             // status changes and recorded rows to stderr
        bool autoRun = false;               // Run as soon as the meter is found
        bool autoDownload = false;          // Data Logger as soon as the meter is found
        files::RowJournal* journal = nullptr;            // the real-time list's rows; claimed
        std::optional<ui::JournalAnswer> journalAnswer{};  // answers the journal offer without asking
        monitoring::Monitor* monitor = nullptr;   // alarms and schedule; none: the commands are not offered
        bool armSchedule = false;                 // arm the monitor's schedule once the windows are up
        monitoring::PublishingSession* publishing = nullptr; // the "Publish…" command; none: not offered
    };

    explicit TfrmMain(const Setup& setup, QWidget* parent = nullptr);
    ~TfrmMain() override;

    // The splash window to talk to during start-up (may be null).
    void setSplash(TfrmAbout* splash);

    // MainView
    void setStatusText(int panel, const QString& text) override;
    void setRunStopEnabled(bool runEnabled, bool stopEnabled) override;
    void setPortEntries(const QStringList& names) override;
    void selectPort(int index) override;
    void removePort(int index) override;
    void setPortDetails(const QStringList& details) override;
    void setPortAdvice(const QString& text) override;
    void setSplashText(const QString& text) override;
    void closeSplash() override;
    void setBusyCursor(bool busy) override;
    void showMessage(const QString& text) override;
    PanelView* panel() override;
    GraphView* graph() override;
    ListView* list() override;
    GraphView* createGraphWindow() override;
    DataLoggerView* showDataLoggerWindow(bool titlesFromSettings) override;
    DataLoggerView* dataLogger() override;
    void openDownloadProgress() override;
    void setDownloadProgress(int received, std::optional<int> total) override;
    void closeDownloadProgress() override;

    TfrmPanel* panelWindow() const;
    TfrmGraph* graphWindow() const;
    TfrmList* listWindow() const;
    TfrmDataLogger* dataLoggerWindow() const;
    QMdiArea* mdiArea() const { return m_mdi; }
    bool started() const { return m_started; }
    FileCommands* fileCommands() const { return m_files; }
    ui::AlarmAlerts* alarmAlerts() const { return m_alerts; }

    // --- handlers ---
    void FormShow();
    void Open1Click();
    void Save1Click();
    void Print1Click();
    void PrinterSetup1Click();
    void btnToGraphClick();
    void DataLogger1Click();
    void FlashTimerTimer();
    void MaxMinTimerTimer();
    void btnRunClick();
    void btnPauseClick();
    void btnClearClick();
    void cmbMinuteChange();
    void ComboBoxDeviceNameChange(int index);
    void UndoZoomClick();
    void ControlPanel1Click();
    void RealTimeGraph1Click();
    void RealTimeList1Click();
    void Range1Click();
    void GraphCustomization1Click();
    void Alarms1Click();
    void Schedule1Click();
    void Publish1Click();
    void Contents1Click();
    // Where "&Contents" finds DK590Help.htm.
    QString helpFilePath() const;
    void About1Click();

    // --- controls ---
    QToolBar* ToolBar1 = nullptr;
    QToolButton* SpeedButton1 = nullptr;   // Open
    QToolButton* SpeedButton2 = nullptr;   // Save
    QToolButton* btnPrint = nullptr;
    QToolButton* btnDataLogger = nullptr;
    QToolButton* btnRun = nullptr;
    QToolButton* btnPause = nullptr;
    QToolButton* btnClear = nullptr;
    QToolButton* btnToGraph = nullptr;
    QComboBox* cmbMinute = nullptr;
    QComboBox* cmbSecond = nullptr;
    QToolButton* UndoZoom = nullptr;
    QComboBox* ComboBoxDeviceName = nullptr;
    QLabel* StatusBar1Panel0 = nullptr;
    QLabel* StatusBar1Panel1 = nullptr;
    QAction* Open1 = nullptr;
    QAction* Save1 = nullptr;
    QAction* Print1 = nullptr;
    QAction* PrinterSetup1 = nullptr;
    QAction* Exit1 = nullptr;
    QAction* DataLogger1 = nullptr;
    QAction* Run1 = nullptr;
    QAction* Stop1 = nullptr;
    QAction* ControlPanel1 = nullptr;
    QAction* RealTimeGraph1 = nullptr;
    QAction* RealTimeList1 = nullptr;
    QAction* Range1 = nullptr;
    QAction* GraphCustomization1 = nullptr;
    QAction* LinkTest1 = nullptr;   // hidden menu
    QAction* Window1 = nullptr;     // hidden menu
    QAction* Tile1 = nullptr;
    QAction* Cascade1 = nullptr;
    QAction* Alarms1 = nullptr;
    QAction* Schedule1 = nullptr;
    QAction* Acknowledge1 = nullptr;
    QAction* Publish1 = nullptr;
    QLabel* StatusBar1Panel2 = nullptr;     // the alarm, or the schedule that runs
    QLabel* StatusBar1Panel3 = nullptr;     // the broker, while publishing
    QAction* Contents1 = nullptr;
    QAction* About1 = nullptr;
    QTimer FlashTimer;
    QTimer MaxMinTimer;

signals:
    // The shut-down has run and the window is closing.
    void closed();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildToolBar();
    void buildMenus();
    void buildStatusBar();
    TfrmPanel* createPanel();
    TfrmList* createList();
    QMdiSubWindow* addChild(QWidget* child, Qt::WindowFlags flags = {});
    QWidget* activeChild() const;
    void setPanelTimers(bool flash, bool maxMin);
    // Runs action now when the meter is connected, otherwise once it is.
    void onceConnected(const std::function<void()>& action);
    void OpenCollection();
    void SaveCollection();
    // Child windows of tables and charts read from files or made from a list.
    TfrmList* createFileList(const QString& caption);
    TfrmGraph* createFileGraph(const QString& caption);
    // A graph window as a shown child, its zoom and messages wired to the frame.
    QMdiSubWindow* addGraphChild(TfrmGraph* graph);
    // The chart of the active graph or data logger window, if it is one.
    ui::Chart* activeChart() const;
    // Graph and list at their start-up places for the frame's current size.
    void layoutLiveWindows();
    void logLine(const QString& line) const;
    // A journal left by a run that did not end cleanly: its rows offered,
    // then the journal of this run opened for the real-time list.
    void offerJournal();
    void attachJournal(TfrmList* list);

    // --- alarms and schedule (frm_main_monitoring.cpp) ---
    void setUpMonitoring();
    void addMonitoringMenu(QMenu* option);
    // The decoded frame's reading to the monitor.
    void feedReading();
    // Panel mark, graph colour and limit lines, status bar: as the monitor says now.
    void showAlarmState();
    void showLimitLines();
    void showMonitoringStatus();
    void startScheduledRecording();
    void saveScheduledTable(const QString& file, bool stop);
    void showMonitoringProblem(const QString& message);
    // --- publishing (frm_main_publishing.cpp) ---
    void setUpPublishing();
    void publishReading();
    void publishLink(bool connected);
    void showPublishingStatus();

    SettingsStore& m_settings;
    Sampling& m_sampling;
    LinkController& m_link;
    DataLogger& m_dataLogger;
    QString m_dataDir;
    QList<serial::PortEntry> m_ports;
    bool m_logStatus = false;
    bool m_autoRun = false;
    bool m_autoDownload = false;
    files::RowJournal* m_journal = nullptr;
    std::optional<ui::JournalAnswer> m_journalAnswer;
    bool m_journalOffered = false;
    std::optional<SampleRows> m_restoredRows;   // for the real-time list, once it is made

    PanelGlyphs m_glyphs;
    QMdiArea* m_mdi = nullptr;
    QPointer<TfrmPanel> m_panel;
    QPointer<TfrmGraph> m_graph;
    QPointer<TfrmList> m_list;
    QPointer<TfrmDataLogger> m_dataLoggerWindow;
    QPointer<ui::TfrmScope> m_downloadProgress;
    FileCommands* m_files = nullptr;
    QPointer<TfrmAbout> m_splash;
    int m_busy = 0;
    bool m_started = false;
    // Where start-up put the graph and list; while they are still there they
    // follow the frame (a window manager maximizes it after the first show).
    QRect m_graphPlace;
    QRect m_listPlace;
    bool m_followFrame = false;
    bool m_closing = false;
    bool m_closed = false;

    monitoring::Monitor* m_monitor = nullptr;
    bool m_armScheduleAtStart = false;
    ui::AlarmAlerts* m_alerts = nullptr;
    int m_scheduleFirstRow = 0;         // list rows there before the scheduled recording began
    bool m_graphCelsius = true;         // the unit the limit lines were drawn in
    QString m_lastProblem;
    monitoring::PublishingSession* m_publishing = nullptr;
};

} // namespace dk590
