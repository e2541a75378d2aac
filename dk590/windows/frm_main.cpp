/*
 * Runs the main frame: a tool bar, menus and status bar around an MDI area that holds the control
 * panel, the real-time graph, the real-time list and the data logger window, plus graph and list
 * windows opened from files. The frame is the view of the sampling, link and data logger
 * controllers, which call back into it to set status texts, enable Run and Stop, fill the device
 * box and create or find those windows. Start-up runs once, after the first show: offer the
 * journal, make the panel, prepare the graph, start the link, make the list, then run any
 * automatic download or run once connected. Closing is guarded by m_closing and m_closed, so a
 * second close request or a running file command cannot interleave with the shutdown. File
 * commands choose what to save or print from the type of the active child window and hand it to
 * FileCommands.
 */
#include "dk590/windows/frm_main.h"

#include "dk590/logic/data_logger.h"
#include "dk590/windows/file_commands.h"
#include "dk590/windows/frm_about.h"
#include "dk590/windows/frm_datalogger.h"
#include "dk590/windows/frm_graph.h"
#include "dk590/windows/frm_list.h"
#include "dk590/windows/frm_opensave.h"
#include "dk590/windows/frm_printoption.h"
#include "dk590/logic/link_controller.h"
#include "dk590/logic/sampling.h"
#include "dk590/logic/settings_store.h"
#include "files/journal.h"
#include "monitoring/monitor.h"
#include "ui_common/chart.h"
#include "ui_common/chart_window.h"
#include "ui_common/dialog_common.h"
#include "ui_common/scope_dialog.h"
#include "ui_common/setup_scale_dialog.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QResizeEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QFileDialog>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>

#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <optional>

namespace dk590 {

namespace {

constexpr int kStatusPanelWidth = 50;
// Both panel timers (flash and max/min) tick every 500 ms while running.
constexpr int kPanelTimerMs = 500;
constexpr int kToolLabelMargin = 4;

// Makes an auto-raised button owned by the bar; the object name lets the widget be found by name
// with findChild.
QToolButton* toolButton(QToolBar* bar, const QString& text, const QString& hint, const char* name)
{
    auto* button = new QToolButton(bar);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(text);
    button->setToolTip(hint);
    button->setAutoRaise(true);
    bar->addWidget(button);
    return button;
}

// The room around a label comes from its margin, not from blanks in its text.
QLabel* toolLabel(QToolBar* bar, const QString& text, const char* name)
{
    auto* label = new QLabel(text, bar);
    label->setObjectName(QString::fromLatin1(name));
    label->setContentsMargins(kToolLabelMargin, 0, kToolLabelMargin, 0);
    bar->addWidget(label);
    return label;
}

// Fills the box with kRateBoxItems entries, each its own index written as two zero-padded digits,
// so index 5 shows "05"; the handlers read indices, not texts.
QComboBox* rateBox(QToolBar* bar, const char* name)
{
    auto* box = new QComboBox(bar);
    box->setObjectName(QString::fromLatin1(name));
    for (int i = 0; i < kRateBoxItems; ++i)
        box->addItem(QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0')));
    bar->addWidget(box);
    return box;
}

// The settings keep whole numbers; a limit beyond them cannot be stored.
bool fitsSetting(double value)
{
    // Truncates toward zero before the range test, as the stored setting will: 2147483647.9
    // becomes 2147483647 and passes, while 3e9 fails. For NaN both comparisons are false, so it is
    // refused as well.
    const double t = std::trunc(value);
    return t >= std::numeric_limits<int>::min() && t <= std::numeric_limits<int>::max();
}

} // namespace

TfrmMain::TfrmMain(const Setup& setup, QWidget* parent)
    : QMainWindow(parent)
    , m_settings(setup.settings)
    , m_sampling(setup.sampling)
    , m_link(setup.link)
    , m_dataLogger(setup.dataLogger)
    , m_dataDir(setup.dataDir)
    , m_ports(setup.ports)
    , m_logStatus(setup.logStatus)
    , m_autoRun(setup.autoRun)
    , m_autoDownload(setup.autoDownload)
    , m_journal(setup.journal)
    , m_journalAnswer(setup.journalAnswer)
    , m_glyphs(qApp->devicePixelRatio())
    , m_monitor(setup.monitor)
    , m_armScheduleAtStart(setup.armSchedule)
    , m_publishing(setup.publishing)
{
    // Object names here and on the widgets below let them be found by name.
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Main Menu"));

    m_mdi = new QMdiArea(this);
    m_mdi->setObjectName(QStringLiteral("ClientArea"));
    m_mdi->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_mdi->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setCentralWidget(m_mdi);

    // The bars and menus must exist before FileCommands is made, because its runner is given those
    // actions and buttons to disable while a command runs.
    buildToolBar();
    buildMenus();
    buildStatusBar();
    // The callbacks let FileCommands open list and graph windows and show messages through this
    // frame without depending on the frame class.
    FileCommands::Windows windows;
    windows.newList = [this](const QString& caption) { return createFileList(caption); };
    windows.newGraph = [this](const QString& caption) { return createFileGraph(caption); };
    windows.message = [this](const QString& text) { showMessage(text); };
    m_files = new FileCommands(this, m_mdi, m_settings, m_dataDir, std::move(windows));
    m_files->setLocale(m_sampling.locale());
    // Open, Save, Print, Printer Setup and Output Data to Graph: off while a file command runs.
    m_files->runner().disableWhileRunning({Open1, Save1, Print1, PrinterSetup1},
                                          {SpeedButton1, SpeedButton2, btnPrint, btnToGraph});

    FlashTimer.setInterval(kPanelTimerMs);
    MaxMinTimer.setInterval(kPanelTimerMs);
    connect(&FlashTimer, &QTimer::timeout, this, &TfrmMain::FlashTimerTimer);
    connect(&MaxMinTimer, &QTimer::timeout, this, &TfrmMain::MaxMinTimerTimer);

    // FormCreate: the settings were read when the store was made.
    const RateBoxes boxes = m_sampling.initialBoxes();
    cmbMinute->setCurrentIndex(boxes.minuteIndex);
    cmbSecond->setCurrentIndex(boxes.secondIndex);

    // The views are attached only after every widget exists, since the controllers may call back
    // into any view method at once.
    m_sampling.setView(this);
    m_link.setView(this);
    m_dataLogger.setView(this);
    // The port list is handed to the link after its view is set, so the device box can be filled
    // from it.
    m_link.setPorts(m_ports);
    setUpMonitoring();
    setUpPublishing();
    connect(&m_dataLogger, &DataLogger::downloadFinished, this, [this](bool complete, int bytes) {
        logLine(complete ? QStringLiteral("download complete %1 bytes").arg(bytes)
                         : QStringLiteral("download failed"));
    });
    // The data set texts are built only when status logging is on; otherwise the handler returns
    // before touching the table.
    connect(&m_dataLogger, &DataLogger::dataSetsShown, this, [this](int count) {
        if (!m_logStatus)
            return;
        // Each data set becomes one tab-separated "set" log line holding its number, date, time,
        // rate and count.
        const auto rows = logger::DataSetListTexts(m_dataLogger.table(), logger::IsoDateTimeFormat());
        logLine(QStringLiteral("data sets %1").arg(count));
        for (const auto& row : rows)
            logLine(QStringLiteral("set %1\t%2\t%3\t%4\t%5")
                        .arg(QString::fromStdString(row.number), QString::fromStdString(row.date),
                             QString::fromStdString(row.time), QString::fromStdString(row.rate),
                             QString::fromStdString(row.count)));
    });
}

// The controllers are given to the frame through Setup and are not destroyed with it, so the frame
// detaches itself from them here.
TfrmMain::~TfrmMain()
{
    // Children still to go must not reach the menu actions that went first.
    for (QObject* child : {static_cast<QObject*>(m_panel.data()), static_cast<QObject*>(m_graph.data()),
                           static_cast<QObject*>(m_list.data()), static_cast<QObject*>(m_dataLoggerWindow.data())})
        if (child)
            disconnect(child, nullptr, this, nullptr);
    // After this the controllers have no view to call back into while the frame's members are
    // being destroyed.
    m_link.setView(nullptr);
    m_sampling.setView(nullptr);
    m_dataLogger.setView(nullptr);
    // Each setBusyCursor(true) pushes one override cursor onto the application stack; popping
    // m_busy of them leaves the application cursor as it was before the frame.
    while (m_busy > 0) {
        QApplication::restoreOverrideCursor();
        --m_busy;
    }
}

void TfrmMain::buildToolBar()
{
    QToolBar* bar = addToolBar(QStringLiteral("ToolBar1"));
    ToolBar1 = bar;
    bar->setObjectName(QStringLiteral("ToolBar1"));
    // A fixed bar keeps the live-window layout, which subtracts the bar's height, consistent.
    bar->setMovable(false);

    SpeedButton1 = toolButton(bar, QStringLiteral("Open"), QStringLiteral("Open File"), "SpeedButton1");
    SpeedButton2 = toolButton(bar, QStringLiteral("Save"), QStringLiteral("Save to file"), "SpeedButton2");
    btnPrint = toolButton(bar, QStringLiteral("Print"), QStringLiteral("Print"), "btnPrint");
    btnDataLogger = toolButton(bar, QStringLiteral("Data Logger"), QStringLiteral("Data Logger"), "btnDataLogger");
    connect(SpeedButton1, &QToolButton::clicked, this, &TfrmMain::Open1Click);
    connect(SpeedButton2, &QToolButton::clicked, this, &TfrmMain::Save1Click);
    connect(btnPrint, &QToolButton::clicked, this, &TfrmMain::Print1Click);
    connect(btnDataLogger, &QToolButton::clicked, this, &TfrmMain::DataLogger1Click);
    bar->addSeparator();

    btnRun = toolButton(bar, QStringLiteral("Run"), QStringLiteral("Start Graphing Real Time Data"), "btnRun");
    btnPause = toolButton(bar, QStringLiteral("Stop"), QStringLiteral("Stop Graphing Real Time Data"), "btnPause");
    btnClear = toolButton(bar, QStringLiteral("Clear"), QStringLiteral("clear and reset graph"), "btnClear");
    // Run and Stop start disabled; the sampling controller enables them later through
    // setRunStopEnabled.
    btnRun->setEnabled(false);
    btnPause->setEnabled(false);
    connect(btnRun, &QToolButton::clicked, this, &TfrmMain::btnRunClick);
    connect(btnPause, &QToolButton::clicked, this, &TfrmMain::btnPauseClick);
    connect(btnClear, &QToolButton::clicked, this, &TfrmMain::btnClearClick);
    btnToGraph = toolButton(bar, QStringLiteral("To Graph"), QStringLiteral("Output Data to Graph"), "btnToGraph");
    connect(btnToGraph, &QToolButton::clicked, this, &TfrmMain::btnToGraphClick);

    bar->addSeparator();
    toolLabel(bar, QStringLiteral("Sampling Rate"), "lblSamplingRate");
    toolLabel(bar, QStringLiteral("MM"), "lblMinute");
    cmbMinute = rateBox(bar, "cmbMinute");
    cmbSecond = rateBox(bar, "cmbSecond");
    toolLabel(bar, QStringLiteral("SS"), "lblSecond");
    // activated: the user's choice only, not the boxes set from the rate.
    connect(cmbMinute, &QComboBox::activated, this, &TfrmMain::cmbMinuteChange);
    // Both boxes share one handler, which reads the indices of both boxes together.
    connect(cmbSecond, &QComboBox::activated, this, &TfrmMain::cmbMinuteChange);

    bar->addSeparator();
    UndoZoom = toolButton(bar, QStringLiteral("Undo Zoom"), QStringLiteral("Clear Graph"), "UndoZoom");
    // Enabled only when a graph or the data logger chart reports a zoom; UndoZoomClick turns it
    // off again.
    UndoZoom->setEnabled(false);
    connect(UndoZoom, &QToolButton::clicked, this, &TfrmMain::UndoZoomClick);

    bar->addSeparator();
    // AdjustToContents widens the box to the longest port name given by setPortEntries.
    ComboBoxDeviceName = new QComboBox(bar);
    ComboBoxDeviceName->setObjectName(QStringLiteral("ComboBoxDeviceName"));
    ComboBoxDeviceName->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    bar->addWidget(ComboBoxDeviceName);
    connect(ComboBoxDeviceName, &QComboBox::activated, this, &TfrmMain::ComboBoxDeviceNameChange);
}

void TfrmMain::buildMenus()
{
    QMenuBar* bar = menuBar();
    QMenu* file = bar->addMenu(QStringLiteral("&File"));
    Open1 = file->addAction(QStringLiteral("&Open"), this, &TfrmMain::Open1Click);
    Save1 = file->addAction(QStringLiteral("&Save"), this, &TfrmMain::Save1Click);
    file->addSeparator();
    Print1 = file->addAction(QStringLiteral("&Print"), this, &TfrmMain::Print1Click);
    PrinterSetup1 = file->addAction(QStringLiteral("&Printer Setup"), this, &TfrmMain::PrinterSetup1Click);
    file->addSeparator();
    // Exit goes through QWidget::close, so closeEvent's shutdown runs just as it does for the
    // window's close button.
    Exit1 = file->addAction(QStringLiteral("E&xit"), this, &QWidget::close);

    QMenu* realTime = bar->addMenu(QStringLiteral("&Real Time"));
    Run1 = realTime->addAction(QStringLiteral("Run"), this, &TfrmMain::btnRunClick);
    Stop1 = realTime->addAction(QStringLiteral("Stop"), this, &TfrmMain::btnPauseClick);
    Run1->setEnabled(false);
    Stop1->setEnabled(false);

    // Data Logger is a bare action on the menu bar with no submenu, sharing its handler with the
    // tool button.
    DataLogger1 = bar->addAction(QStringLiteral("&Data Logger"), this, &TfrmMain::DataLogger1Click);

    QMenu* view = bar->addMenu(QStringLiteral("&View"));
    ControlPanel1 = view->addAction(QStringLiteral("&Control Panel"), this, &TfrmMain::ControlPanel1Click);
    RealTimeGraph1 = view->addAction(QStringLiteral("Real Time &Graph"), this, &TfrmMain::RealTimeGraph1Click);
    // The list entry has no check mark, unlike the panel and graph entries above it.
    RealTimeList1 = view->addAction(QStringLiteral("Real Time List"), this, &TfrmMain::RealTimeList1Click);
    // The check marks say whether the window exists; the handlers set them
    // after the action's own toggle.
    ControlPanel1->setCheckable(true);
    RealTimeGraph1->setCheckable(true);

    // Kept in the menu bar but not shown.
    QMenu* linkTest = bar->addMenu(QStringLiteral("&LinkTest"));
    LinkTest1 = linkTest->menuAction();
    LinkTest1->setVisible(false);

    QMenu* option = bar->addMenu(QStringLiteral("&Option"));
    Range1 = option->addAction(QStringLiteral("Range"), this, &TfrmMain::Range1Click);
    GraphCustomization1 =
        option->addAction(QStringLiteral("Graph Customization"), this, &TfrmMain::GraphCustomization1Click);
    addMonitoringMenu(option);

    QMenu* window = bar->addMenu(QStringLiteral("&Window"));
    Window1 = window->menuAction();
    // Tile and Cascade act on m_mdi directly, which is why the constructor creates the MDI area
    // before it calls buildMenus.
    Tile1 = window->addAction(QStringLiteral("&Tile"), m_mdi, &QMdiArea::tileSubWindows);
    Cascade1 = window->addAction(QStringLiteral("&Cascade"), m_mdi, &QMdiArea::cascadeSubWindows);
    Window1->setVisible(false);

    QMenu* help = bar->addMenu(QStringLiteral("&Help"));
    Contents1 = help->addAction(QStringLiteral("&Contents"), this, &TfrmMain::Contents1Click);
    help->addSeparator();
    About1 = help->addAction(QStringLiteral("&About"), this, &TfrmMain::About1Click);
}

// Panels 0 and 1 take setStatusText. Panel 2 stretches (factor 1) and panel 3 sits at the
// permanent right end; both start hidden.
void TfrmMain::buildStatusBar()
{
    StatusBar1Panel0 = new QLabel(this);
    StatusBar1Panel1 = new QLabel(this);
    for (QLabel* l : {StatusBar1Panel0, StatusBar1Panel1}) {
        l->setMinimumWidth(kStatusPanelWidth);
        l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        statusBar()->addWidget(l);
    }
    StatusBar1Panel2 = new QLabel(this);
    StatusBar1Panel2->setObjectName(QStringLiteral("StatusBar1Panel2"));
    StatusBar1Panel2->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    StatusBar1Panel2->setVisible(false);
    statusBar()->addWidget(StatusBar1Panel2, 1);
    StatusBar1Panel3 = new QLabel(this);
    StatusBar1Panel3->setObjectName(QStringLiteral("StatusBar1Panel3"));
    StatusBar1Panel3->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    StatusBar1Panel3->setVisible(false);
    statusBar()->addPermanentWidget(StatusBar1Panel3);
}

void TfrmMain::setSplash(TfrmAbout* splash)
{
    m_splash = splash;
}

// --- MainView ----------------------------------------------------------------------

void TfrmMain::setStatusText(int panel, const QString& text)
{
    // Any panel number other than 0 writes panel 1, so setStatusText(2, ...) changes panel 1.
    QLabel* label = panel == 0 ? StatusBar1Panel0 : StatusBar1Panel1;
    // Unchanged text returns early, so a status repeated on every reading adds no log line.
    if (label->text() == text)
        return;
    label->setText(text);
    logLine(QStringLiteral("status %1 %2").arg(panel).arg(text));
}

void TfrmMain::setRunStopEnabled(bool runEnabled, bool stopEnabled)
{
    btnRun->setEnabled(runEnabled);
    Run1->setEnabled(runEnabled);
    btnPause->setEnabled(stopEnabled);
    Stop1->setEnabled(stopEnabled);
}

void TfrmMain::setPortEntries(const QStringList& names)
{
    // Refilling the box with its signals blocked keeps the change from being reported back to the
    // link as a user's choice.
    const QSignalBlocker blocker(ComboBoxDeviceName);
    ComboBoxDeviceName->clear();
    ComboBoxDeviceName->addItems(names);
}

void TfrmMain::selectPort(int index)
{
    const QSignalBlocker blocker(ComboBoxDeviceName);
    // An index past the entries clears the selection: with 2 entries, index 3 becomes -1.
    ComboBoxDeviceName->setCurrentIndex(index < ComboBoxDeviceName->count() ? index : -1);
}

void TfrmMain::removePort(int index)
{
    const QSignalBlocker blocker(ComboBoxDeviceName);
    if (index >= 0 && index < ComboBoxDeviceName->count())
        ComboBoxDeviceName->removeItem(index);
}

void TfrmMain::setPortDetails(const QStringList& details)
{
    // The details are matched to entries by position; surplus details or entries without details
    // are left alone.
    for (int i = 0; i < details.size() && i < ComboBoxDeviceName->count(); ++i)
        ComboBoxDeviceName->setItemData(i, details[i], Qt::ToolTipRole);
}

void TfrmMain::setPortAdvice(const QString& text)
{
    // The panel's tool tip doubles as the last advice given, so repeated advice neither resets the
    // tips nor logs again.
    if (StatusBar1Panel0->toolTip() == text)
        return;
    StatusBar1Panel0->setToolTip(text);
    ComboBoxDeviceName->setToolTip(text);
    if (!text.isEmpty())
        logLine(QStringLiteral("port advice ") + QString(text).replace(QLatin1Char('\n'), QLatin1Char(' ')));
}

void TfrmMain::setSplashText(const QString& text)
{
    // Splash calls do nothing before setSplash or after closeSplash.
    if (!m_splash)
        return;
    m_splash->Label4->setText(text);
    // Painted at once rather than at the next event-loop pass, since start-up work may hold the
    // thread before the loop runs.
    m_splash->repaint();
}

void TfrmMain::closeSplash()
{
    if (!m_splash)
        return;
    m_splash->close();
    // Deferred deletion, and the pointer is cleared, so later splash calls are no-ops.
    m_splash->deleteLater();
    m_splash = nullptr;
}

// m_busy counts the cursors pushed; a false call without a matching push is ignored instead of
// popping a cursor the frame never set.
void TfrmMain::setBusyCursor(bool busy)
{
    if (busy) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        ++m_busy;
    } else if (m_busy > 0) {
        QApplication::restoreOverrideCursor();
        --m_busy;
    }
}

void TfrmMain::showMessage(const QString& text)
{
    // Modal for the user, but the caller goes on: the link keeps running
    // while the box is up, and no handler nests inside another.
    auto* box = new QMessageBox(QMessageBox::NoIcon, QCoreApplication::applicationName(), text, QMessageBox::Ok,
                                this);
    box->setObjectName(QStringLiteral("messageBox"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::ApplicationModal);
    // open() returns at once, unlike exec(), and WA_DeleteOnClose frees the box when it is
    // dismissed.
    box->open();
    logLine(QStringLiteral("message %1").arg(text));
}

// The view accessors return null when their window does not exist or has been closed.
PanelView* TfrmMain::panel()
{
    return m_panel.data();
}

GraphView* TfrmMain::graph()
{
    return m_graph.data();
}

ListView* TfrmMain::list()
{
    return m_list.data();
}

TfrmPanel* TfrmMain::panelWindow() const
{
    return m_panel;
}

TfrmGraph* TfrmMain::graphWindow() const
{
    return m_graph;
}

TfrmList* TfrmMain::listWindow() const
{
    return m_list;
}

// Called back by the sampling controller; the graph gets the stored scale limits before it is
// shown.
GraphView* TfrmMain::createGraphWindow()
{
    auto* graph = new TfrmGraph(m_dataDir);
    const QString problem = graph->prepareRealTime(m_settings.values().maxScale, m_settings.values().minScale);
    m_graph = graph;
    // Closing the graph removes the menu check mark, since the window deletes on close.
    connect(graph, &QObject::destroyed, this, [this] { RealTimeGraph1->setChecked(false); });
    RealTimeGraph1->setChecked(true);
    addGraphChild(graph);
    showAlarmState();
    // Any preparation problem is shown after the window is in the frame, so the window is kept
    // either way.
    if (!problem.isEmpty())
        showMessage(problem);
    return graph;
}

TfrmDataLogger* TfrmMain::dataLoggerWindow() const
{
    return m_dataLoggerWindow;
}

DataLoggerView* TfrmMain::dataLogger()
{
    return m_dataLoggerWindow.data();
}

DataLoggerView* TfrmMain::showDataLoggerWindow(bool titlesFromSettings)
{
    // An existing data logger window is only restored from minimized; titlesFromSettings has no
    // effect then.
    if (m_dataLoggerWindow) {
        if (auto* sub = qobject_cast<QMdiSubWindow*>(m_dataLoggerWindow->parentWidget()))
            sub->showNormal();
        return m_dataLoggerWindow.data();
    }
    auto* window = new TfrmDataLogger(m_dataLogger, m_settings, m_dataDir);
    window->setWindowTitle(QStringLiteral("DataLogger"));
    connect(window, &TfrmDataLogger::zoomedIn, this, [this] { UndoZoom->setEnabled(true); });
    const QString problem = window->prepareForUse(titlesFromSettings);
    m_dataLoggerWindow = window;
    QMdiSubWindow* sub = addChild(window);
    const QSize client = m_mdi->viewport()->size();
    // Fills the MDI viewport's width and its height less 60, at least 200: an 800x500 viewport
    // gives 800x440, an 800x240 one gives 800x200.
    sub->setGeometry(0, 0, client.width(), std::max(200, client.height() - 60));
    sub->showNormal();
    m_followFrame = false;   // the live windows' start-up places no longer matter
    // A template that could not be read or written costs the chart its look,
    // not the data sets.
    if (!problem.isEmpty())
        showMessage(problem);
    return window;
}

void TfrmMain::openDownloadProgress()
{
    // Any earlier progress dialog is closed first, so only one is ever open.
    closeDownloadProgress();
    auto* scope = new ui::TfrmScope(ui::DialogVariant::Dk590, this);
    scope->setAttribute(Qt::WA_DeleteOnClose);
    m_downloadProgress = scope;
    scope->showDownloadProgress();
    scope->repaint();
}

void TfrmMain::setDownloadProgress(int received, std::optional<int> total)
{
    if (!m_downloadProgress)
        return;
    // Without a total the dialog's range and numbers stay as they were; only the repaint happens.
    if (total) {
        m_downloadProgress->setProgressRange(0, *total);
        m_downloadProgress->setTotalBytes(*total);
        m_downloadProgress->setReceivedBytes(received);
        // The bar is clamped to its range: 1200 bytes received of 1000 shows 1000.
        m_downloadProgress->setProgressPosition(std::min(received, *total));
    }
    // The transfer holds the thread: paint now, not when it is over.
    m_downloadProgress->repaint();
}

void TfrmMain::closeDownloadProgress()
{
    if (m_downloadProgress)
        m_downloadProgress->close();
    // The dialog deletes itself on close, so only the pointer needs clearing.
    m_downloadProgress = nullptr;
}

// --- windows -----------------------------------------------------------------------

QMdiSubWindow* TfrmMain::addChild(QWidget* child, Qt::WindowFlags flags)
{
    // Every child's sub-window deletes on close, which deletes the child too; the frame's pointers
    // to the live windows then read null.
    QMdiSubWindow* sub = m_mdi->addSubWindow(child, flags);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    return sub;
}

QWidget* TfrmMain::activeChild() const
{
    QMdiSubWindow* sub = m_mdi->currentSubWindow();
    // Null when no sub-window is current.
    return sub ? sub->widget() : nullptr;
}

TfrmPanel* TfrmMain::createPanel()
{
    // The panel's buttons are wired straight to the link controller; the frame only runs the
    // panel's timers, on the panel's request through timersWanted.
    auto* panel = new TfrmPanel(m_glyphs);
    connect(panel, &TfrmPanel::relClicked, &m_link, &LinkController::btnRELClick);
    connect(panel, &TfrmPanel::holdClicked, &m_link, &LinkController::btnHOLDClick);
    connect(panel, &TfrmPanel::ttClicked, &m_link, &LinkController::btnTTClick);
    connect(panel, &TfrmPanel::cfClicked, &m_link, &LinkController::btnCFClick);
    connect(panel, &TfrmPanel::maxMinPressed, &m_link, &LinkController::btnMMAMouseDown);
    connect(panel, &TfrmPanel::maxMinReleased, &m_link, &LinkController::btnMMAMouseUp);
    connect(panel, &TfrmPanel::timersWanted, this, &TfrmMain::setPanelTimers);
    connect(panel, &QObject::destroyed, this, [this] { ControlPanel1->setChecked(false); });
    m_panel = panel;
    QMdiSubWindow* sub = addChild(panel, Qt::SubWindow | Qt::FramelessWindowHint);
    // Frameless, at the top-left corner; layoutLiveWindows places the graph and list to the right
    // of its frame.
    sub->move(0, 0);
    sub->show();
    ControlPanel1->setChecked(true);
    showAlarmState();
    return panel;
}

TfrmList* TfrmMain::createList()
{
    auto* list = new TfrmList;
    m_list = list;
    // Rows kept from an earlier run go to the first list made after the journal offer only; the
    // optional is emptied, so a later list starts empty.
    if (m_restoredRows) {
        list->model()->setRows(std::move(*m_restoredRows));
        m_restoredRows.reset();
    }
    // m_journalOffered is set as soon as offerJournal runs, so a list made before the offer does
    // not write to the journal.
    if (m_journalOffered)
        attachJournal(list);
    // Each row the recording adds is counted by the monitor, and its status is refreshed.
    if (m_monitor)
        connect(list, &TfrmList::sampleRowAdded, this, [this] {
            m_monitor->rowRecorded();
            showMonitoringStatus();
        });
    if (m_logStatus) {
        // With status logging on, every inserted row is logged as its number followed by the texts
        // of columns 1 to 5.
        connect(list->model(), &QAbstractItemModel::rowsInserted, this,
                [this, model = list->model()](const QModelIndex&, int first, int last) {
                    for (int r = first; r <= last; ++r)
                        logLine(QStringLiteral("row ") + model->row(r).number + QLatin1Char('\t') + model->text(r, 1)
                                + QLatin1Char('\t') + model->text(r, 2) + QLatin1Char('\t') + model->text(r, 3)
                                + QLatin1Char('\t') + model->text(r, 4) + QLatin1Char('\t') + model->text(r, 5));
                });
        // The model shows one empty row while it has no data, so the first row fills that row in
        // place and arrives as dataChanged, not rowsInserted; the test logs just that case.
        connect(list->model(), &QAbstractItemModel::dataChanged, this,
                [this, model = list->model()](const QModelIndex& from, const QModelIndex&) {
                    const int r = from.row();
                    if (from.column() == 0 && r == 0 && model->dataRowCount() == 1)
                        logLine(QStringLiteral("row ") + model->text(0, 0) + QLatin1Char('\t') + model->text(0, 1)
                                + QLatin1Char('\t') + model->text(0, 2) + QLatin1Char('\t') + model->text(0, 3)
                                + QLatin1Char('\t') + model->text(0, 4) + QLatin1Char('\t') + model->text(0, 5));
                });
    }
    QMdiSubWindow* sub = addChild(list);
    // Its starting size; layoutLiveWindows may move and size it beneath the graph.
    sub->resize(500, 250);
    sub->show();
    return list;
}

void TfrmMain::FlashTimerTimer()
{
    // The flash tick gets the link's current reading; ticks with no panel are dropped.
    if (m_panel)
        m_panel->FlashTimerTick(m_link.reading());
}

void TfrmMain::MaxMinTimerTimer()
{
    if (m_panel)
        m_panel->MaxMinTimerTick();
}

void TfrmMain::setPanelTimers(bool flash, bool maxMin)
{
    // Starting a running QTimer restarts its interval, so each timer is started or stopped only
    // when its state actually changes.
    if (flash && !FlashTimer.isActive())
        FlashTimer.start();
    else if (!flash && FlashTimer.isActive())
        FlashTimer.stop();
    if (maxMin && !MaxMinTimer.isActive())
        MaxMinTimer.start();
    else if (!maxMin && MaxMinTimer.isActive())
        MaxMinTimer.stop();
}

void TfrmMain::logLine(const QString& line) const
{
    // Without status logging nothing is built or written.
    if (!m_logStatus)
        return;
    const QByteArray bytes = (QStringLiteral("dk590: ") + line + QLatin1Char('\n')).toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
    // Flushed on every line, so the log is complete up to the last line even if the process ends
    // abruptly.
    std::fflush(stderr);
}

// --- start and end -------------------------------------------------------------------

void TfrmMain::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // m_started makes the start-up run on the first show only, not on every restore.
    if (m_started)
        return;
    m_started = true;
    // After the show has finished: the start-up waits while events flow.
    QTimer::singleShot(0, this, &TfrmMain::FormShow);
}

// A close request may arrive while a step below waits for events, so m_closing is tested after
// each step that can wait, and the rest of the start-up is abandoned.
void TfrmMain::FormShow()
{
    if (m_closing)
        return;
    // Before the link starts: no row of this run can be recorded while the old rows are undecided.
    offerJournal();
    if (m_closing)
        return;
    createPanel();

    // The real-time graph window comes from the sampling controller, which calls
    // createGraphWindow; RealTimeGraph1Click relies on the same path.
    m_sampling.PrepareGraph();
    if (m_closing)
        return;
    // From here the graph and list follow the frame's size until the user moves or sizes one of
    // them.
    m_followFrame = true;
    layoutLiveWindows();

    m_link.startUp();
    if (m_closing)
        return;
    if (!m_link.Connected() && m_panel)
        m_panel->SetNoConnection(true);
    // A meter not found at start counts as a lost link.
    if (m_monitor)
        m_monitor->setLinkUp(m_link.Connected());

    // The list is made after the link has started, which is when it takes the rows restored from
    // the journal.
    createList();
    // Laid out again so the new list goes under the graph.
    layoutLiveWindows();
    if (m_monitor && m_armScheduleAtStart) {
        m_monitor->armSchedule();
        // A schedule that waits for its start says so only here.
        showMonitoringStatus();
    }

    // Each automatic action waits for the first connection, or runs now if the link is already up.
    if (m_autoDownload)
        onceConnected([this] { DataLogger1Click(); });
    if (m_autoRun)
        onceConnected([this] { btnRunClick(); });
}

void TfrmMain::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    layoutLiveWindows();
}

void TfrmMain::layoutLiveWindows()
{
    if (!m_followFrame)
        return;
    // The sub-windows, not the children, carry the MDI geometry.
    QWidget* graphSub = m_graph ? m_graph->parentWidget() : nullptr;
    QWidget* listSub = m_list ? m_list->parentWidget() : nullptr;
    // Once the user has moved or sized either, they stay where they are.
    if ((graphSub && !m_graphPlace.isNull() && graphSub->geometry() != m_graphPlace)
        || (listSub && !m_listPlace.isNull() && listSub->geometry() != m_listPlace)) {
        m_followFrame = false;
        return;
    }
    // Example: panel 200 wide, frame 800x600, tool bar 30 and status bar 20 high: graphHeight =
    // (600 - 90) / 2 = 255, the graph goes to (200, 0, 580, 255) and the list to (200, 255, 580,
    // 235).
    const int panelWidth = m_panel ? m_panel->frameWindow()->width() : 0;
    const int graphHeight = (height() - (ToolBar1->height() + statusBar()->height() + 40)) / 2;
    const QRect graphPlace(panelWidth, 0, width() - panelWidth - 20, graphHeight);
    if (graphSub) {
        graphSub->setGeometry(graphPlace);
        // The geometry is read back after setting it, so the later comparison is against the place
        // the sub-window actually took.
        m_graphPlace = graphSub->geometry();
    }
    // The list is placed only when a graph exists, since its place is derived from the graph's.
    if (listSub && graphSub) {
        listSub->setGeometry(panelWidth, graphPlace.height(), graphPlace.width(), graphPlace.height() - 20);
        m_listPlace = listSub->geometry();
    }
}

void TfrmMain::offerJournal()
{
    // The offer is made once per run, and only when a journal was given.
    if (!m_journal || m_journalOffered)
        return;
    m_journalOffered = true;
    // Numbered as the table reader numbers a file's rows: the rows are the list's from row 1.
    SampleRows found;
    ui::JournalRows rows;
    rows.collect = [&found](qsizetype number, const QStringView* cells, int count) {
        found.append(number, cells, count);
    };
    // The real-time list is made after the link has started; it takes them then.
    rows.restore = [this, &found] { m_restoredRows = std::move(found); };
    rows.saveText = [&found](const QString& path) { return writeListRowsText(path, found); };
    // Releasing drops the collected rows and their storage.
    rows.release = [&found] { found = SampleRows(); };
    const ui::JournalOutcome outcome = ui::offerJournal(*m_journal, this, QStringLiteral("DK590"),
                                                        QStringLiteral("the real-time list"), m_sampling.locale(),
                                                        rows, m_journalAnswer);
    // Journal problems go to stderr whether or not status logging is on.
    if (!outcome.problem.isEmpty())
        std::fprintf(stderr, "dk590: journal: %s\n", qPrintable(outcome.problem));
    if (const QString line = ui::journalOutcomeLine(outcome); !line.isEmpty())
        logLine(line);
}

void TfrmMain::attachJournal(TfrmList* list)
{
    if (!m_journal)
        return;
    // The list writes its rows to the journal from now on.
    list->setJournal(m_journal);
    // A list window closed takes its rows along; a new one counts from 1 again.
    connect(list, &QObject::destroyed, this, [this] {
        // After closeEvent has finished the journal, the list's destruction must not start it
        // over, so the reset is skipped once m_closed is set.
        if (!m_closed)
            m_journal->reset();
    });
}

void TfrmMain::onceConnected(const std::function<void()>& action)
{
    // Already connected: the action runs at once, synchronously.
    if (m_link.Connected()) {
        action();
        return;
    }
    // The connection handle is shared with the lambda so it can disconnect itself; the action thus
    // runs on the first connect only, and disconnects are ignored.
    auto once = std::make_shared<QMetaObject::Connection>();
    *once = connect(&m_link, &LinkController::connectedChanged, this, [this, once, action](bool connected) {
        if (!connected)
            return;
        disconnect(*once);
        // Out of the link handler that connected: the action may borrow the link.
        QTimer::singleShot(0, this, action);
    });
}

void TfrmMain::closeEvent(QCloseEvent* event)
{
    // Once closed, any further close is accepted without repeating the shutdown.
    if (m_closed) {
        event->accept();
        return;
    }
    if (m_closing) {
        // A second request while the first one waits for the link.
        event->ignore();
        return;
    }
    // The close is retried every 50 ms until the cancelled save or print loop has ended.
    if (m_files->busy()) {
        // A save or print loop is running: stop it, then close once it has ended.
        m_files->cancelRunning();
        event->ignore();
        QTimer::singleShot(50, this, &QWidget::close);
        return;
    }
    // Set first, so start-up steps still pending see it and stop, and repeated close requests are
    // ignored.
    m_closing = true;
    closeSplash();
    // A scheduled recording ends as at its stop: its table is saved.
    if (m_monitor && m_monitor->schedulePhase() == monitoring::Schedule::Phase::Recording)
        m_monitor->recordingStoppedByUser();
    m_link.shutDown();
    // A clean end: the rows need no keeping.
    if (m_journal)
        m_journal->finish();
    FlashTimer.stop();
    MaxMinTimer.stop();
    // Set before any child window goes, so the list's destroyed handler leaves the finished
    // journal alone.
    m_closed = true;
    // A panel that became a free window is not closed with the frame by itself.
    if (m_panel && m_panel->isWindow())
        m_panel->close();
    event->accept();
    // Listeners learn of the close after the event is accepted.
    emit closed();
}

// --- tool bar and menu commands --------------------------------------------------------

void TfrmMain::btnRunClick()
{
    m_sampling.btnRunClick();
}

void TfrmMain::btnPauseClick()
{
    m_sampling.btnPauseClick();
    // Stopping during a scheduled recording ends it as a stop by the user.
    if (m_monitor && m_monitor->schedulePhase() == monitoring::Schedule::Phase::Recording)
        m_monitor->recordingStoppedByUser();
}

void TfrmMain::btnClearClick()
{
    m_sampling.btnClearClick();
    // The list starts over: a scheduled save takes it from its first row.
    m_scheduleFirstRow = 0;
}

void TfrmMain::cmbMinuteChange()
{
    // The controller returns the box indices it settled on; they are written back with signals
    // blocked so the change does not re-enter this handler.
    const RateBoxes boxes = m_sampling.cmbMinuteChange(cmbMinute->currentIndex(), cmbSecond->currentIndex());
    const QSignalBlocker b1(cmbMinute);
    const QSignalBlocker b2(cmbSecond);
    cmbMinute->setCurrentIndex(boxes.minuteIndex);
    cmbSecond->setCurrentIndex(boxes.secondIndex);
}

void TfrmMain::ComboBoxDeviceNameChange(int index)
{
    m_link.ComboBoxDeviceNameChange(index);
}

ui::Chart* TfrmMain::activeChart() const
{
    // A list, the panel or no active window gives null, and the chart commands below then do
    // nothing.
    QWidget* child = activeChild();
    if (auto* graph = qobject_cast<TfrmGraph*>(child))
        return graph->PESGraph1;
    if (auto* logger = qobject_cast<TfrmDataLogger*>(child))
        return logger->chart();
    return nullptr;
}

void TfrmMain::UndoZoomClick()
{
    if (ui::Chart* chart = activeChart())
        chart->undoZoom();
    // Disabled even when no chart was active; the next zoom enables it again.
    UndoZoom->setEnabled(false);
}

void TfrmMain::ControlPanel1Click()
{
    // An existing panel is only restored, and its check mark is set again after the action's own
    // toggle.
    if (m_panel) {
        m_panel->frameWindow()->showNormal();
        ControlPanel1->setChecked(true);
        return;
    }
    TfrmPanel* panel = createPanel();
    ControlPanel1->setChecked(true);
    // A new panel is announced to the link and shows the current connection state.
    m_link.panelCreated();
    panel->SetNoConnection(!m_link.Connected());
}

void TfrmMain::RealTimeGraph1Click()
{
    if (m_graph) {
        m_graph->restoreWindow();
        RealTimeGraph1->setChecked(true);
        return;
    }
    m_sampling.PrepareGraph();
    // The check mark reflects whether PrepareGraph produced a window.
    RealTimeGraph1->setChecked(m_graph != nullptr);
}

void TfrmMain::RealTimeList1Click()
{
    if (m_list) {
        if (auto* sub = qobject_cast<QMdiSubWindow*>(m_list->parentWidget()))
            sub->showNormal();
        return;
    }
    createList();
}

void TfrmMain::Range1Click()
{
    // Acts on the active graph or data logger chart; with neither active nothing happens.
    ui::Chart* chart = activeChart();
    if (!chart)
        return;
    ui::TfrmSetupScale dialog(ui::DialogVariant::Dk590, this);
    // The dialog opens with the chart's current manual limits; decimal entry, and fitsSetting
    // refuses limits that cannot be stored as whole numbers.
    const ui::ValueRange range =
        ui::askValueRange(dialog, chart->manualMaxY(), chart->manualMinY(), ui::RangeEntry::Decimal, fitsSetting);
    if (range.upper)
        chart->setManualMaxY(*range.upper);
    if (range.lower) {
        chart->setManualMinY(*range.lower);
        // The settings keep the limits truncated toward zero: 12.7 and -3.9 are stored as 12 and
        // -3, while the chart keeps the decimals.
        m_settings.values().maxScale = static_cast<int>(std::trunc(*range.upper));
        m_settings.values().minScale = static_cast<int>(std::trunc(*range.lower));
    }
    if (range.upper)
        chart->redraw();
    // An entry error is shown after any valid part has been applied.
    if (!range.error.isEmpty())
        showMessage(range.error);
}

void TfrmMain::GraphCustomization1Click()
{
    // Only the real-time graph is customized, whichever window is active.
    if (!m_graph)
        return;
    m_graph->PESGraph1->customize();
    // Tested again because the window may have closed while customize() ran.
    if (m_graph)
        m_graph->PESGraph1->redraw();
}

void TfrmMain::DataLogger1Click()
{
    m_dataLogger.DownloadLoggerMemory();
}

namespace {

// Both spellings of the extension are listed so either case matches.
const char kCollectionFilter[] = "Data Sets Collection (*.REC *.rec)";

} // namespace

void TfrmMain::Open1Click()
{
    // Ignored while a file command is running.
    if (m_files->busy())
        return;
    int choice = TfrmOpenSave::Cancel;
    {
        // The chooser is scoped so it is gone before the chosen command opens its own dialogs.
        TfrmOpenSave chooser(this);
        chooser.setChoices(QStringLiteral("Open File"), QStringLiteral("Open a data set collection file(*.rec)"),
                           openSingleSetText(m_files->locale()), QStringLiteral("Open a Graph File(*.GHF)"));
        choice = chooser.choose();
    }
    switch (choice) {
    case TfrmOpenSave::Sets: OpenCollection(); break;
    case TfrmOpenSave::SingleSet: m_files->ReadTableText(); break;
    case TfrmOpenSave::Graph: m_files->OpenGraphFile(); break;
    default: break;
    }
}

void TfrmMain::Save1Click()
{
    if (m_files->busy())
        return;
    QWidget* child = activeChild();
    if (auto* window = qobject_cast<TfrmDataLogger*>(child)) {
        // The data logger window may close while the modal chooser is up; the guard reads null
        // then and nothing is saved.
        QPointer<TfrmDataLogger> guard(window);
        int choice = TfrmOpenSave::Cancel;
        {
            TfrmOpenSave chooser(this);
            chooser.setChoices(QStringLiteral("Save File"),
                               QStringLiteral("Save all data sets to a data set collection file(*.REC)"),
                               saveSingleSetText(m_files->locale()), QStringLiteral("Save Graph File(*.GHF)"));
            choice = chooser.choose();
        }
        if (!guard)
            return;
        switch (choice) {
        case TfrmOpenSave::Sets: SaveCollection(); break;
        // A snapshot of the rows, so a long save writes them as they were when it began.
        case TfrmOpenSave::SingleSet: m_files->WriteTableText(snapshotSource(guard)); break;
        case TfrmOpenSave::Graph: m_files->SaveGraphAs(*guard->chart(), guard->chart()->pointCount()); break;
        default: break;
        }
        return;
    }
    if (auto* graph = qobject_cast<TfrmGraph*>(child)) {
        // The real-time chart counts only the samples recorded so far.
        const bool realTime = graph->windowTitle() == QLatin1String(kRealTimeGraphCaption);
        m_files->SaveGraphAs(*graph->PESGraph1, realTime ? m_sampling.PointIndex() : graph->PESGraph1->pointCount());
        return;
    }
    if (auto* list = qobject_cast<TfrmList*>(child)) {
        // The list may keep growing during the save; the snapshot does not change with it.
        m_files->WriteTableText(snapshotSource(list));
        return;
    }
    showMessage(QStringLiteral("Did not choose any graph or list window."));
}

void TfrmMain::Print1Click()
{
    if (m_files->busy())
        return;
    QWidget* child = activeChild();
    if (auto* window = qobject_cast<TfrmDataLogger*>(child)) {
        // As for saving, the guard stops a print for a data logger window that closed while the
        // option dialog was up.
        QPointer<TfrmDataLogger> guard(window);
        int choice = TfrmPrintOption::Cancel;
        {
            TfrmPrintOption option(this);
            choice = option.choose();
        }
        if (!guard)
            return;
        if (choice == TfrmPrintOption::Graph)
            m_files->printChart(*guard->chart());
        else if (choice == TfrmPrintOption::Text)
            m_files->PrintTable(snapshotSource(guard));
        return;
    }
    if (auto* graph = qobject_cast<TfrmGraph*>(child)) {
        m_files->printChart(*graph->PESGraph1);
        return;
    }
    if (auto* list = qobject_cast<TfrmList*>(child))
        m_files->PrintTable(snapshotSource(list));
}

void TfrmMain::PrinterSetup1Click()
{
    m_files->PrinterSetup();
}

void TfrmMain::btnToGraphClick()
{
    // Only a list window can be turned into a graph; any other active window is ignored.
    if (auto* list = qobject_cast<TfrmList*>(activeChild()))
        m_files->GraphFromList(*list);
}

TfrmList* TfrmMain::createFileList(const QString& caption)
{
    // File lists get no journal and no row logging; only createList makes the real-time list.
    auto* list = new TfrmList;
    list->setWindowTitle(caption);
    QMdiSubWindow* sub = addChild(list);
    sub->resize(500, 300);
    sub->show();
    // Made active, so Save, Print and To Graph act on it next.
    m_mdi->setActiveSubWindow(sub);
    return list;
}

TfrmGraph* TfrmMain::createFileGraph(const QString& caption)
{
    // Never the real-time graph: sampling only reaches m_graph.
    auto* graph = new TfrmGraph(m_dataDir);
    graph->setWindowTitle(caption);
    m_mdi->setActiveSubWindow(addGraphChild(graph));
    return graph;
}

QMdiSubWindow* TfrmMain::addGraphChild(TfrmGraph* graph)
{
    // Any graph's zoom enables Undo Zoom, and its messages go through the frame's non-blocking
    // box.
    connect(graph, &TfrmGraph::zoomedIn, this, [this] { UndoZoom->setEnabled(true); });
    connect(graph, &TfrmGraph::message, this, &TfrmMain::showMessage);
    QMdiSubWindow* sub = addChild(graph);
    sub->resize(600, 300);
    sub->show();
    return sub;
}

void TfrmMain::OpenCollection()
{
    QFileDialog dialog(this, QStringLiteral("Open"), m_dataDir, QString::fromLatin1(kCollectionFilter));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // Only an existing file can be chosen; the dialog starts in the data folder.
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(QStringLiteral("REC"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    m_dataLogger.OpenCollection(dialog.selectedFiles().first());
}

void TfrmMain::SaveCollection()
{
    QFileDialog dialog(this, QStringLiteral("Save As"), m_dataDir, QString::fromLatin1(kCollectionFilter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // A name typed without an extension gets ".REC".
    dialog.setDefaultSuffix(QStringLiteral("REC"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString problem = m_dataLogger.SaveCollection(dialog.selectedFiles().first());
    // The save problem text is shown, if any; the data sets stay in the window either way.
    if (!problem.isEmpty())
        showMessage(problem);
}

QString TfrmMain::helpFilePath() const
{
    // Beside the program when built; in the data folder or the installed
    // data folders otherwise.
    const QString name = QStringLiteral("DK590Help.htm");
    // Candidates in order of preference: beside the program, in the data folder, in the installed
    // application data folder, then the share folder next to the program.
    QStringList places{QDir(QCoreApplication::applicationDirPath()).filePath(name), QDir(m_dataDir).filePath(name)};
    const QString installed = QStandardPaths::locate(QStandardPaths::AppDataLocation, name);
    if (!installed.isEmpty())
        places << installed;
    places << QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../share/dk590/") + name);
    for (const QString& place : places)
        if (QFileInfo::exists(place))
            return QFileInfo(place).absoluteFilePath();
    // With no candidate present, the path beside the program is returned, so the desktop is still
    // given a file to open.
    return places.first();
}

void TfrmMain::Contents1Click()
{
    // What the desktop does with the file (or without it) is its own business.
    QDesktopServices::openUrl(QUrl::fromLocalFile(helpFilePath()));
}

void TfrmMain::About1Click()
{
    // Shown modally; the call returns when the box is closed.
    TfrmAbout about(TfrmAbout::Mode::About, this);
    about.exec();
}

} // namespace dk590
