/*
 * Program owns every window and connects them to the link controller, the recording and, when
 * given, the monitor. The constructor creates the windows hidden and wires views and signals.
 * Form1's startUp signal then runs Timer1Timer, which shows the main window, offers the journal of
 * an unfinished run, then either runs the link test (no settings) or reconnects, and arms any
 * schedule. ExitProgram tears everything down in a fixed order, and ended is emitted at once or
 * only when the link reports it has unwound. m_exiting stops the start-up steps and any second
 * exit once the end has begun.
 */
#include "pellorvane/windows/program.h"

#include "files/journal.h"
#include "files/ole_time.h"
#include "monitoring/monitor.h"
#include "pellorvane/windows/form1.h"
#include "pellorvane/windows/frm_graph.h"
#include "pellorvane/windows/frm_graph_list.h"
#include "pellorvane/windows/frm_link_test.h"
#include "pellorvane/windows/frm_list.h"
#include "pellorvane/windows/frm_main.h"
#include "pellorvane/logic/link_controller.h"
#include "pellorvane/logic/recording.h"
#include "pellorvane/logic/settings.h"
#include "pellorvane/windows/tabular_files.h"
#include "ui_common/alarm_alerts.h"
#include "ui_common/edit_title_dialog.h"
#include "ui_common/resolu_dialog.h"
#include "ui_common/setup_scale_dialog.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <cstdio>

namespace pellorvane {

namespace {

// An overloaded channel shows "OL". Otherwise the value has one decimal, so 23.456 becomes "23.5".
QString valueText(bool overload, double value)
{
    return overload ? QStringLiteral("OL") : QString::number(value, 'f', 1);
}

} // namespace

// m_glyphs is built at the application's device pixel ratio, and the panel window gets it.
Program::Program(const ProgramSetup& setup)
    : m_link(setup.link)
    , m_recording(setup.recording)
    , m_settings(setup.settings)
    , m_logStatus(setup.logStatus)
    , m_autoRun(setup.autoRun)
    , m_journal(setup.journal)
    , m_journalAnswer(setup.journalAnswer)
    , m_glyphs(qApp->devicePixelRatio())
    , m_monitor(setup.monitor)
    , m_armSchedule(setup.armSchedule)
    , m_publishing(setup.publishing)
{
    // Every window once, hidden, in this order.
    Form1 = std::make_unique<TForm1>();
    // Each window gets only what it draws from: the panel gets the glyphs, the link test the link,
    // and the list and graph the recording.
    frmMain = std::make_unique<TfrmMain>();
    frmPanel = std::make_unique<TfrmPanel>(m_glyphs);
    frmLinkTest = std::make_unique<TfrmLinkTest>(m_link);
    frmList = std::make_unique<TfrmList>(m_recording);
    frmGraph = std::make_unique<TfrmGraph>(m_recording);
    frmGraphList = std::make_unique<TfrmGraphList>();
    frmResolu = std::make_unique<ui::TfrmResolu>();
    frmSetupScale = std::make_unique<ui::TfrmSetupScale>(ui::DialogVariant::Pellorvane);
    frmEditTitle = std::make_unique<ui::TfrmEditTitle>();
    wire();
    // Monitor signals are wired only when a monitor was handed in.
    if (m_monitor)
        wireMonitor();
    wirePublishing();
}

Program::~Program()
{
    // The link and recording keep raw view pointers. Clearing them here, before the window members
    // are destroyed, keeps those objects from reaching dead windows.
    m_link.setMainView(nullptr);
    m_link.setPanelView(nullptr);
    m_link.setLinkTestView(nullptr);
    m_recording.setGraphView(nullptr);
    m_recording.setListView(nullptr);
}

void Program::wire()
{
    // Both graph windows share one scale dialog and one title dialog.
    frmGraph->setDialogs(frmSetupScale.get(), frmEditTitle.get());
    frmGraphList->setDialogs(frmSetupScale.get(), frmEditTitle.get());
    frmList->setGraphList(frmGraphList.get());
    // "Output To Graph" scales its value axis to the limits the settings held at start.
    frmList->files().setScaleLimits(m_settings.values().MinScale, m_settings.values().MaxScale);
    // File messages from the list go to the main window's message line. The lambda holds the main
    // window's raw pointer.
    frmList->files().dialogs.message = [main = frmMain.get()](const QString& text) { main->showMessage(text); };
    frmMain->setWindows({&m_link, frmPanel.get(), frmGraph.get(), frmList.get(), frmLinkTest.get(),
                         [] { return TForm1::trayAvailable(); }});
    m_link.setMainView(frmMain.get());
    m_link.setPanelView(frmPanel.get());
    m_link.setLinkTestView(frmLinkTest.get());
    m_recording.setGraphView(frmGraph.get());
    m_recording.setListView(frmList.get());

    // The start-up sequence runs on Form1's startUp signal, not from the constructor.
    connect(Form1.get(), &TForm1::startUp, this, &Program::Timer1Timer);
    connect(Form1->MainMenu1, &QAction::triggered, this, &Program::MainMenu1Click);
    connect(Form1->Panel1, &QAction::triggered, this, &Program::Panel1Click);
    connect(Form1->Graph1, &QAction::triggered, this, &Program::Graph1Click);
    connect(Form1->Tabular1, &QAction::triggered, this, &Program::Tabular1Click);
    connect(Form1->Exit1, &QAction::triggered, this, &Program::ExitProgram);
    connect(frmMain.get(), &TfrmMain::exitRequested, this, &Program::ExitProgram);

    TfrmPanel* panel = frmPanel.get();
    connect(panel, &TfrmPanel::relClicked, &m_link, &LinkController::btnRELClick);
    connect(panel, &TfrmPanel::holdClicked, &m_link, &LinkController::btnHOLDClick);
    connect(panel, &TfrmPanel::mmaClicked, &m_link, &LinkController::btnMMAClick);
    connect(panel, &TfrmPanel::mmaDoubleClicked, &m_link, &LinkController::btnMMADblClick);
    connect(panel, &TfrmPanel::ttClicked, &m_link, &LinkController::btnTTClick);
    connect(panel, &TfrmPanel::cfClicked, &m_link, &LinkController::btnCFClick);
    connect(frmGraph.get(), &TfrmGraph::message, frmMain.get(), &TfrmMain::showMessage);
    connect(frmGraphList.get(), &TfrmGraphList::message, frmMain.get(), &TfrmMain::showMessage);

    connect(frmResolu.get(), &ui::TfrmResolu::closedWith, this, [this](const ui::ResoluValues& values) {
        // When the resolution dialog closes, its values decide whether it is offered again at the
        // next start.
        m_settings.values().ShowReso = ui::showResoAfter(values, m_settings.values().ShowReso);
    });
    connect(&m_link, &LinkController::unwound, this, [this] {
        // During an exit that had to wait for the link, this is where ended is finally emitted.
        if (m_exiting)
            emit ended();
    });

    if (m_autoRun) {
        // A search that found the meter is confirmed as the user's OK would.
        connect(&m_link, &LinkController::searchFinished, this, [this](bool found) {
            if (found && frmLinkTest->isVisible())
                QTimer::singleShot(0, frmLinkTest->Button1, &QPushButton::click);
        });
        // The stored meter answering at start-up starts both recordings, once.
        connect(&m_link, &LinkController::linkedChanged, this, [this](bool linked) {
            // m_autoRunDone makes later relinks leave the recordings alone. A start without stored
            // settings never auto-runs.
            if (!linked || m_autoRunDone || m_settings.SettingsMissing())
                return;
            m_autoRunDone = true;
            frmGraph->btnRunClick();
            frmList->btnRunClick();
        });
    }

    if (m_logStatus) {
        // All logging connections exist only with m_logStatus set.
        connect(frmMain.get(), &TfrmMain::statusChanged, this,
                [this](const QString& text) { log(QStringLiteral("status ") + text); });
        connect(frmMain.get(), &TfrmMain::portAdviceChanged, this, [this](const QString& text) {
            if (!text.isEmpty())
                log(QStringLiteral("port advice ") + QString(text).replace(QLatin1Char('\n'), QLatin1Char(' ')));
        });
        connect(frmMain.get(), &TfrmMain::messageShown, this,
                [this](const QString& text) { log(QStringLiteral("message ") + text); });
        connect(&m_recording, &Recording::rowAdded, this, [this](const SampleRow& row) {
            // As a line of the tabular file: columns 1..8, each followed by the separator.
            QString line = QStringLiteral("row ") + row[ColNo] + QLatin1Char('\t');
            // Columns from ColDate to kTableColumns - 1, each followed by a tab, after the row
            // number.
            for (int c = ColDate; c < kTableColumns; ++c)
                line += row[static_cast<std::size_t>(c)] + QLatin1Char('\t');
            log(line);
        });
        connect(&m_recording, &Recording::pointAdded, this,
                [this](int slot, double time, const thermo::MeterReading& reading, int channels) {
                    // Logs the slot, the sample's OLE time as hh:mm:ss and T1. T2 is added only
                    // for two-channel readings.
                    QString line = QStringLiteral("point %1\t").arg(slot)
                        + files::oleToDateTime(time).time().toString(QStringLiteral("hh:mm:ss")) + QLatin1Char('\t')
                        + valueText(reading.T1Overload, reading.T1Value);
                    if (channels == 2)
                        line += QLatin1Char('\t') + valueText(reading.T2Overload, reading.T2Value);
                    log(line);
                });
    }
}

void Program::log(const QString& line) const
{
    if (!m_logStatus)
        return;
    // Each line gets a "pellorvane: " prefix and is written as UTF-8. The flush makes it appear at
    // once even when stderr is buffered.
    const QByteArray bytes = (QStringLiteral("pellorvane: ") + line + QLatin1Char('\n')).toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
    std::fflush(stderr);
}

// --- start-up ------------------------------------------------------------------------------

void Program::Timer1Timer()
{
    // An exit can arrive during any step that runs a nested loop, such as the journal dialog or
    // the link test's exec. m_exiting is checked again after those steps.
    if (m_exiting)
        return;
    restoreAndShow(frmMain.get());
    // Before the link: no row of this run can be recorded while the old rows are undecided.
    offerJournal();
    if (m_exiting)
        return;
    // Without stored settings the link test opens modally, unless it is already shown or a search
    // is running. With settings, the stored meter is reconnected instead.
    if (m_settings.SettingsMissing()) {
        // The link test searches as soon as it is shown.
        if (!frmLinkTest->isVisible() && !m_link.Searching())
            frmLinkTest->exec();
    } else {
        m_link.startUpReconnect();
    }
    if (m_exiting)
        return;
    // Falls back to the primary screen when the main window has none yet. The resolution advice
    // appears only on a narrower screen and while ShowReso is non-zero.
    const QScreen* screen = frmMain->screen() ? frmMain->screen() : QGuiApplication::primaryScreen();
    if (screen && screen->geometry().width() < kRecommendedScreenWidth && m_settings.values().ShowReso != 0)
        frmResolu->show();
    // A meter that does not answer at start counts as a lost link from now on.
    if (m_monitor && !m_link.Linked())
        m_monitor->setLinkUp(false);
    // After the reconnection, which sets both recordings' switches: a schedule
    // that starts at once starts them again.
    if (m_monitor && m_armSchedule) {
        // Cleared first, so the schedule is armed only once.
        m_armSchedule = false;
        m_monitor->armSchedule();
    }
}

void Program::offerJournal()
{
    // Skipped without a journal or when it is already open.
    if (!m_journal || m_journal->isOpen())
        return;
    TabularRows found;
    ui::JournalRows rows;
    // The callbacks share the local found by reference. They are valid only during
    // ui::offerJournal: restore moves the rows into the list, saveText writes them, and release
    // drops them.
    rows.collect = [&found](qsizetype, const QStringView* cells, int count) { found.append(cells, count); };
    rows.restore = [this, &found] {
        frmList->model()->setRows(std::move(found), true);
        restoreAndShow(frmList.get());
    };
    rows.saveText = [&found](const QString& path) { return writeRowsText(path, found); };
    rows.release = [&found] { found = TabularRows(); };
    const ui::JournalOutcome outcome = ui::offerJournal(*m_journal, frmMain.get(), QStringLiteral("Pellorvane"),
                                                        QStringLiteral("the Tabular window"), m_recording.locale(), rows, m_journalAnswer);
    // Problems go to stderr even without logging. The outcome line is logged only with
    // m_logStatus.
    if (!outcome.problem.isEmpty())
        std::fprintf(stderr, "pellorvane: journal: %s\n", qPrintable(outcome.problem));
    if (const QString line = ui::journalOutcomeLine(outcome); !line.isEmpty())
        log(line);
    // The list gets the journal whatever the user chose.
    frmList->setJournal(m_journal);
}

// --- tray menu -----------------------------------------------------------------------------

void Program::MainMenu1Click()
{
    // Each tray entry restores and shows its own window.
    restoreAndShow(frmMain.get());
}

void Program::Panel1Click()
{
    restoreAndShow(frmPanel.get());
}

void Program::Graph1Click()
{
    restoreAndShow(frmGraph.get());
}

void Program::Tabular1Click()
{
    restoreAndShow(frmList.get());
}

// --- end -------------------------------------------------------------------------------------

void Program::ExitProgram()
{
    if (m_exiting)
        return;
    // Set first, so a second exit request and any pending start-up step return at once.
    m_exiting = true;
    // A scheduled recording ends as at a stop by the user: its table is saved before the program goes.
    if (m_monitor && m_monitor->schedulePhase() == monitoring::Schedule::Phase::Recording)
        m_monitor->recordingStoppedByUser();
    // The busy cursor covers the link's exit, which saves the settings and returns an error text
    // when it cannot.
    frmMain->setBusyCursor(true);
    const QString error = m_link.ExitProgram();
    if (!error.isEmpty())
        std::fprintf(stderr, "pellorvane: the settings were not saved: %s\n", qPrintable(error));
    // A clean end: the rows need no keeping.
    if (m_journal)
        m_journal->finish();
    Form1->RemoveTrayIcon();
    frmMain->setBusyCursor(false);

    // Dialogs waiting in a nested loop give up; every window goes.
    frmLinkTest->forceClose();
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QDialog*>(w); dialog && dialog->isVisible() && dialog != frmLinkTest.get())
            dialog->reject();
    // Form1 is not in this list; only its tray icon was removed.
    for (QWidget* w : std::initializer_list<QWidget*>{frmPanel.get(), frmList.get(), frmGraph.get(), frmGraphList.get(),
                                                      frmResolu.get(), frmMain.get()})
        w->hide();
    // A search or reconnection inside one of its waits ends first; the link says when.
    if (!m_link.waiting())
        QTimer::singleShot(0, this, &Program::ended);
}

} // namespace pellorvane
