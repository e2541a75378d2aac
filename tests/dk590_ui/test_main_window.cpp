// The main window with its live child windows: start-up layout, Run/Clear and
// the list rows, the graph's gaps and time window, Range, Undo Zoom, the
// customization template, the View menu and the shut-down.
#include "ui_fixture.h"

#include "dk590/windows/frm_about.h"
#include "dk590/windows/frm_datalogger.h"
#include "files/ole_time.h"
#include "ui_common/chart.h"
#include "ui_common/chart_customize_dialog.h"
#include "ui_common/chart_preset.h"
#include "ui_common/setup_scale_dialog.h"

#include <qcustomplot.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QScrollBar>

#include <cmath>

using namespace dk590_ui_test;

namespace {

// One second as a fraction of a day; the chart's x spans are compared in these units, so 200 s is
// 200 * kSecond.
constexpr double kSecond = 1.0 / 86400.0;

// Gives the MDI frame around a child window; the cast yields null if w's parent is not a
// QMdiSubWindow.
QMdiSubWindow* subOf(QWidget* w)
{
    return qobject_cast<QMdiSubWindow*>(w->parentWidget());
}

// Runs action on the modal dialog of type D as soon as it is shown.
template <typename D, typename F>
void onDialog(F action)
{
    // The zero timeout queues the action until the event loop runs again, which happens while the
    // dialog opened next is showing. So onDialog must be called before the call that opens the
    // dialog. If the active modal widget is not a D, the test fails and nothing is pressed.
    QTimer::singleShot(0, [action] {
        auto* dialog = qobject_cast<D*>(QApplication::activeModalWidget());
        if (!dialog) {
            ADD_FAILURE() << "no dialog";
            return;
        }
        action(dialog);
    });
}

// Runs of drawn points of the real-time chart; a gap ends a run.
std::vector<std::vector<double>> drawnRuns(ui::Chart& chart)
{
    // The chart is redrawn first, so the points read below are the ones it draws.
    chart.redraw();
    // Starts with one empty run. A NaN closes the current run only if that run has points, so
    // several NaNs in a row make one gap, and a trailing empty run is dropped. For example, 20,
    // NaN, NaN, 21, 21 gives {20} and {21, 21}.
    std::vector<std::vector<double>> runs(1);
    for (const QCPGraphData& d : *chart.plot()->graph(0)->data()) {
        if (std::isnan(d.value)) {
            if (!runs.back().empty())
                runs.emplace_back();
            continue;
        }
        runs.back().push_back(d.value);
    }
    if (runs.back().empty())
        runs.pop_back();
    return runs;
}

} // namespace

using MainWindowTest = Dk590Ui;

// ---- start-up ----------------------------------------------------------------------------

TEST_F(MainWindowTest, StartUpPlacesTheWindowsAndShowsTheLink)
{
    start();
    EXPECT_EQ(main->windowTitle(), "Main Menu");
    QWidget* panelFrame = main->panelWindow()->frameWindow();
    EXPECT_EQ(panelFrame->pos(), QPoint(0, 0));
    const int panelWidth = panelFrame->width();

    QMdiSubWindow* graph = subOf(main->graphWindow());
    // The graph gets half of the main window's height after the tool bar, the status bar and 40
    // pixels are taken off. The list sits below it with the same width and 20 pixels less height,
    // and both windows stand right of the panel.
    const int graphHeight = (main->height() - (main->ToolBar1->height() + main->statusBar()->height() + 40)) / 2;
    EXPECT_EQ(graph->geometry(), QRect(panelWidth, 0, main->width() - panelWidth - 20, graphHeight));
    EXPECT_EQ(main->graphWindow()->windowTitle(), "Real-Time Graph");

    QMdiSubWindow* list = subOf(main->listWindow());
    EXPECT_EQ(list->geometry(), QRect(panelWidth, graphHeight, graph->width(), graphHeight - 20));
    EXPECT_EQ(main->listWindow()->windowTitle(), "Tabular");

    // The status bar shows the port path and the link state. With a meter present only Run is
    // enabled; Stop and Undo Zoom are not.
    EXPECT_EQ(main->StatusBar1Panel0->text(), "/dev/ttyS9");
    EXPECT_EQ(main->StatusBar1Panel1->text(), "On Connection");
    EXPECT_TRUE(main->btnRun->isEnabled() && main->Run1->isEnabled());
    EXPECT_FALSE(main->btnPause->isEnabled() || main->Stop1->isEnabled());
    EXPECT_FALSE(main->UndoZoom->isEnabled());
    EXPECT_EQ(main->UndoZoom->toolTip(), "Clear Graph");
    // There are 61 entries, 00 to 60, and the default rate of 2 s shows as 00 and 02.
    EXPECT_EQ(main->cmbMinute->count(), 61);
    EXPECT_EQ(main->cmbSecond->itemText(60), "60");
    EXPECT_EQ(main->cmbMinute->currentText(), "00");
    EXPECT_EQ(main->cmbSecond->currentText(), "02");
    EXPECT_EQ(main->ComboBoxDeviceName->currentText(), "ttyS9");
    // The template was made by the first chart.
    EXPECT_TRUE(QFile::exists(ui::chartTemplatePath(dir.path())));
}

// The tool bar left to right with its hints, and the menus with their
// separators; "(hidden)" marks the menus that are kept but not shown.
TEST_F(MainWindowTest, ToolBarAndMenusCarryTheirExactTexts)
{
    start();
    QStringList bar;
    // Separators are skipped. Tool buttons appear as name|text|hint, labels as label|text, and
    // other widgets by object name; actions without a widget are left out.
    for (QAction* action : main->ToolBar1->actions()) {
        if (action->isSeparator())
            continue;
        QWidget* w = main->ToolBar1->widgetForAction(action);
        if (auto* button = qobject_cast<QToolButton*>(w))
            bar << button->objectName() + "|" + button->text() + "|" + button->toolTip();
        else if (auto* label = qobject_cast<QLabel*>(w))
            bar << "label|" + label->text();
        else if (w)
            bar << w->objectName();
    }
    EXPECT_EQ(bar.join("; ").toStdString(),
              "SpeedButton1|Open|Open File; SpeedButton2|Save|Save to file; btnPrint|Print|Print; "
              "btnDataLogger|Data Logger|Data Logger; "
              "btnRun|Run|Start Graphing Real Time Data; btnPause|Stop|Stop Graphing Real Time Data; "
              "btnClear|Clear|clear and reset graph; btnToGraph|To Graph|Output Data to Graph; label|Sampling Rate; label|MM; cmbMinute; cmbSecond; "
              "label|SS; UndoZoom|Undo Zoom|Clear Graph; ComboBoxDeviceName");

    QStringList menus;
    // Each menu appears as "title: items" with "-" for a separator. A bar action without a menu,
    // such as Data Logger, appears by its text alone.
    for (QAction* top : main->menuBar()->actions()) {
        QStringList items;
        if (!top->menu()) {   // a command right on the menu bar
            menus << top->text();
            continue;
        }
        for (QAction* item : top->menu()->actions())
            items << (item->isSeparator() ? QStringLiteral("-") : item->text());
        // An invisible top action gets " (hidden)"; LinkTest has no items, so nothing follows its
        // colon.
        menus << top->text() + (top->isVisible() ? "" : " (hidden)") + ": " + items.join(", ");
    }
    EXPECT_EQ(menus.join("; ").toStdString(),
              "&File: &Open, &Save, -, &Print, &Printer Setup, -, E&xit; &Real Time: Run, Stop; &Data Logger; "
              "&View: &Control Panel, Real Time &Graph, Real Time List; &LinkTest (hidden): ; "
              "&Option: Range, Graph Customization; &Window (hidden): &Tile, &Cascade; &Help: &Contents, -, &About");
}

TEST_F(MainWindowTest, NoMeterLeavesRunDisabledAndSaysSo)
{
    // With no meter answering, the link reads Off Connection, Run stays disabled and the panel
    // shows its no-link label.
    start(false);
    EXPECT_EQ(main->StatusBar1Panel1->text(), "Off Connection");
    EXPECT_FALSE(main->btnRun->isEnabled());
    EXPECT_FALSE(main->panelWindow()->lblnolink->isHidden());
}

// ---- rate boxes ------------------------------------------------------------------------------

TEST_F(MainWindowTest, RateBoxesSetFromSettingsAndZeroBecomesOneSecond)
{
    // A rate of 75 s shows as minute 01 and second 15. Setting both boxes to 00 asks for a rate of
    // zero, which becomes 1 s: the second box shows 01 and the sampling rate reads 1.
    writeIni("[RealTime]\nSampling Rate=75\n");
    start();
    EXPECT_EQ(main->cmbMinute->currentText(), "01");
    EXPECT_EQ(main->cmbSecond->currentText(), "15");
    main->cmbMinute->setCurrentIndex(0);
    // activated is emitted by hand because setCurrentIndex alone does not emit it.
    emit main->cmbMinute->activated(0);
    main->cmbSecond->setCurrentIndex(0);
    emit main->cmbSecond->activated(0);
    EXPECT_EQ(main->cmbSecond->currentText(), "01");
    EXPECT_EQ(sampling->Rate(), 1);
}

// ---- list -----------------------------------------------------------------------------------

TEST_F(MainWindowTest, ListRowsCarryTheReadingsInTheUsersLocale)
{
    writeIni("[RealTime]\nSampling Rate=1\n");
    // In the German locale values get a decimal comma and dates the German short format, while the
    // time stays hh:mm:ss.
    const QLocale german(QLocale::German, QLocale::Germany);
    start(true, german);
    dk590::SampleTableModel* model = main->listWindow()->model();
    // rowCount counts the one empty row of a fresh list, while dataRowCount counts only readings;
    // after four readings the latter is 4.
    ASSERT_EQ(model->rowCount(), 1);   // a fresh list: one empty row
    EXPECT_EQ(model->text(0, 0), "");
    EXPECT_EQ(model->headerData(3, Qt::Horizontal).toString(), "Value");
    // The status column is hidden in the grid, but the model still gives its text.
    EXPECT_TRUE(main->listWindow()->Grid1->isColumnHidden(5));

    // A real mouse click goes through the button. Afterwards Run is disabled and Stop enabled.
    QTest::mouseClick(main->btnRun, Qt::LeftButton);
    EXPECT_TRUE(main->btnPause->isEnabled());
    EXPECT_FALSE(main->btnRun->isEnabled());
    tick(frame("00", "80020d"));   // -5.25
    tick(frame("00", "100000"));   // OPEN
    tick(frame("00", "c00000"));   // -OL
    tick(frame("30", "000208"));   // 5.20, HOLD and REL
    ASSERT_EQ(model->dataRowCount(), 4);
    const QStringList values{"-5,25", "OPEN", "-OL", "5,20"};
    for (int r = 0; r < 4; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(model->text(r, 0), QString::number(r + 1));
        EXPECT_EQ(model->text(r, 3), values[r]);
        EXPECT_EQ(model->text(r, 4), "C");
    }
    // The status text for HOLD and REL begins with a space.
    EXPECT_EQ(model->text(3, 5), " HOLD REL");
    // The date and time columns come from the fake clock's OLE time.
    const QDateTime at = files::oleToDateTime(clock.now());
    EXPECT_EQ(model->text(3, 1), german.toString(at.date(), QLocale::ShortFormat));
    EXPECT_EQ(model->text(3, 2), at.time().toString("hh:mm:ss"));

    // Clear: back to one empty row; numbering starts again.
    QTest::mouseClick(main->btnClear, Qt::LeftButton);
    // Clear leaves one empty row, and the next readings are numbered from 1 again.
    EXPECT_EQ(model->rowCount(), 1);
    EXPECT_EQ(model->text(0, 3), "");
    tick(frame("00", "000208"));
    tick(frame("00", "000208"));
    ASSERT_EQ(model->dataRowCount(), 2);
    EXPECT_EQ(model->text(0, 0), "1");
    EXPECT_EQ(model->text(1, 0), "2");
}

TEST_F(MainWindowTest, ListKeepsTheNewestRowInView)
{
    writeIni("[RealTime]\nSampling Rate=1\n");
    start();
    main->btnRunClick();
    // After 120 readings at 1 s, the last row must lie within the viewport once events are
    // processed, and the scroll bar must have moved off the top.
    for (int i = 0; i < 120; ++i)
        tick(frame("00", "000208"));
    QTableView* grid = main->listWindow()->Grid1;
    QCoreApplication::processEvents();
    const QRect last = grid->visualRect(grid->model()->index(119, 0));
    EXPECT_TRUE(grid->viewport()->rect().contains(last)) << last.y();
    EXPECT_GT(grid->verticalScrollBar()->value(), 0);
}

// ---- graph -----------------------------------------------------------------------------------

TEST_F(MainWindowTest, GraphLeavesGapsAndWidensItsTimeWindow)
{
    start();   // rate 2: a window of 200 s
    ui::Chart* chart = main->graphWindow()->PESGraph1;
    const double left = chart->manualMinX();
    // The first time window is 200 s wide, starting at manualMinX.
    EXPECT_NEAR(chart->manualMaxX() - left, 200 * kSecond, 1e-9);

    main->btnRunClick();
    tick(frame("00", "0007d0"));   // 20.00: first sample at once
    tick(frame("00", "100000"));
    tick(frame("00", "100000"));   // OPEN sampled: a gap
    tick(frame("00", "000834"));
    tick(frame("00", "000834"));   // 21.00
    // The OPEN readings put a break in the line, so there are two runs: one starting at 20, the
    // other at 21.
    const auto runs = drawnRuns(*chart);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_NEAR(runs[0].front(), 20.0, 1e-4);
    EXPECT_NEAR(runs[1].front(), 21.0, 1e-4);

    // A sample at or past the right edge moves it 200 s on; the left edge stays.
    clock.advance(200 * 1000);
    tick(frame("00", "000834"));
    tick(frame("00", "000834"));
    chart->redraw();
    // After 200 s and two more readings, the right edge is 400 s from the left edge, which has not
    // moved, and the visible span is 400 s as well.
    EXPECT_NEAR(chart->manualMaxX() - left, 400 * kSecond, 1e-9);
    EXPECT_NEAR(chart->manualMinX(), left, 1e-12);
    EXPECT_NEAR(chart->visibleMaxX() - chart->visibleMinX(), 400 * kSecond, 1e-9);
}

TEST_F(MainWindowTest, RangeSetsTheChartAndTheTruncatedSettings)
{
    start();
    ui::Chart* chart = main->graphWindow()->PESGraph1;
    // Range works on the active graph window, so the graph is made active first.
    main->mdiArea()->setActiveSubWindow(subOf(main->graphWindow()));

    QString preset;
    // The dialog first shows the current limits, 50 and -10, before the new ones are typed in;
    // BitBtn1 accepts it.
    onDialog<ui::TfrmSetupScale>([&preset](ui::TfrmSetupScale* d) {
        preset = d->edtMaxScale->text() + "/" + d->edtMinScale->text();
        d->edtMaxScale->setText("120.7");
        d->edtMinScale->setText("-20.9");
        d->BitBtn1->click();
    });
    main->Range1Click();
    EXPECT_EQ(preset, "50/-10");
    EXPECT_DOUBLE_EQ(chart->manualMaxY(), 120.7);
    EXPECT_DOUBLE_EQ(chart->manualMinY(), -20.9);
    // The settings keep only the integer part, dropping toward zero: 120.7 becomes 120 and -20.9
    // becomes -20, not -21.
    EXPECT_EQ(settings->values().maxScale, 120);
    EXPECT_EQ(settings->values().minScale, -20);

    // A lower box that does not read: the upper limit is set, nothing else.
    onDialog<ui::TfrmSetupScale>([](ui::TfrmSetupScale* d) {
        d->edtMaxScale->setText("80");
        d->edtMinScale->setText("12x");
        d->BitBtn1->click();
    });
    main->Range1Click();
    // The bad lower box is reported once. The lower limit stays at -20.9 and the saved upper limit
    // at 120.
    EXPECT_EQ(messages(), QStringList{"'12x' is not a valid floating point value"});
    EXPECT_DOUBLE_EQ(chart->manualMaxY(), 80);
    EXPECT_DOUBLE_EQ(chart->manualMinY(), -20.9);
    EXPECT_EQ(settings->values().maxScale, 120);
}

TEST_F(MainWindowTest, UndoZoomWorksOnTheActiveGraphOnly)
{
    start();
    ui::Chart* chart = main->graphWindow()->PESGraph1;
    // Zooming to a pixel rectangle enables Undo Zoom.
    chart->zoomToPixelRect(QRect(150, 80, 200, 100));
    ASSERT_TRUE(chart->isZoomed());
    EXPECT_TRUE(main->UndoZoom->isEnabled());

    // With the list active, Undo Zoom only disables itself and leaves the chart zoomed.
    main->mdiArea()->setActiveSubWindow(subOf(main->listWindow()));
    main->UndoZoomClick();
    EXPECT_FALSE(main->UndoZoom->isEnabled());
    EXPECT_TRUE(chart->isZoomed());

    chart->zoomToPixelRect(QRect(150, 80, 200, 100));
    // With the graph active, Undo Zoom resets the chart's zoom and disables itself again.
    main->mdiArea()->setActiveSubWindow(subOf(main->graphWindow()));
    main->UndoZoomClick();
    EXPECT_FALSE(chart->isZoomed());
    EXPECT_FALSE(main->UndoZoom->isEnabled());
}

TEST_F(MainWindowTest, CustomizationOkSavesTheTemplateForTheNextChart)
{
    start();
    // OK writes the chart's settings to the template file. A fresh Chart loaded from it carries
    // the new title, and the empty return value means the load gave no error.
    onDialog<ui::ChartCustomizeDialog>([](ui::ChartCustomizeDialog* d) {
        d->edtMainTitle->setText("Oven 3");
        d->btnOk->click();
    });
    main->GraphCustomization1Click();

    ui::Chart fresh;
    ASSERT_EQ(ui::LoadChartFile(fresh, ui::chartTemplatePath(dir.path())), QString());
    EXPECT_EQ(fresh.mainTitle(), "Oven 3");

    // Cancel leaves the template alone.
    onDialog<ui::ChartCustomizeDialog>([](ui::ChartCustomizeDialog* d) {
        d->edtMainTitle->setText("Not this");
        d->btnCancel->click();
    });
    main->GraphCustomization1Click();
    ASSERT_EQ(ui::LoadChartFile(fresh, ui::chartTemplatePath(dir.path())), QString());
    EXPECT_EQ(fresh.mainTitle(), "Oven 3");
}

// ---- View menu, About, shut-down ----------------------------------------------------------------

TEST_F(MainWindowTest, ViewMenuRestoresOrRecreatesTheLiveWindows)
{
    start();
    dk590::TfrmList* list = main->listWindow();
    // Triggering Real Time List while the list is open keeps the same window.
    main->RealTimeList1->trigger();
    EXPECT_EQ(main->listWindow(), list);

    // After the list is closed and deleted, the same action makes a new one.
    subOf(list)->close();
    ASSERT_TRUE(QTest::qWaitFor([this] { return main->listWindow() == nullptr; }, 2000));
    main->RealTimeList1->trigger();
    ASSERT_NE(main->listWindow(), nullptr);

    subOf(main->graphWindow())->close();
    ASSERT_TRUE(QTest::qWaitFor([this] { return main->graphWindow() == nullptr; }, 2000));
    // The graph action's check mark follows whether the graph window exists.
    EXPECT_FALSE(main->RealTimeGraph1->isChecked());
    main->RealTimeGraph1->trigger();
    ASSERT_NE(main->graphWindow(), nullptr);
    EXPECT_TRUE(main->RealTimeGraph1->isChecked());
}

TEST_F(MainWindowTest, AboutAndSplashDifferOnlyInOkAndProgress)
{
    // The version label takes the application version. Both modes share the texts; only the splash
    // hides OK.
    QCoreApplication::setApplicationVersion("1.2.3");
    dk590::TfrmAbout about(dk590::TfrmAbout::Mode::About);
    EXPECT_EQ(about.lblTitle->text(), "VOV EZUVOZUDI");
    EXPECT_EQ(about.lblVersion->text(), "Version:");
    EXPECT_EQ(about.lblFileVersion->text(), "1.2.3");
    EXPECT_FALSE(about.btnOK->isHidden());
    dk590::TfrmAbout splash(dk590::TfrmAbout::Mode::Splash);
    EXPECT_TRUE(splash.btnOK->isHidden());

    start();
    auto* live = new dk590::TfrmAbout(dk590::TfrmAbout::Mode::Splash);
    main->setSplash(live);
    // setSplashText writes into the splash's Label4.
    main->setSplashText("Initialing COM Port ....");
    EXPECT_EQ(live->Label4->text(), "Initialing COM Port ....");
}

TEST_F(MainWindowTest, ClosingSavesTheSettingsAndClosesThePort)
{
    start();
    // Index 5 selects a rate of 5 s. Closing writes it to the ini together with the default Max.
    // Scale of 50, closes the port and stops the link timer.
    main->cmbSecond->setCurrentIndex(5);
    emit main->cmbSecond->activated(5);
    main->close();
    EXPECT_FALSE(port.isOpen());
    EXPECT_FALSE(link->ThTimer1().isActive());
    QFile ini(iniPath());
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    const QByteArray text = ini.readAll();
    EXPECT_TRUE(text.contains("Sampling Rate=5")) << text.constData();
    EXPECT_TRUE(text.contains("Max. Scale=50"));
}

// ---- data logger and files ----------------------------------------------------------------

TEST_F(MainWindowTest, DataLoggerWithoutAMeterOpensTheWindowAndSaysSo)
{
    // Without a meter the Data Logger window still opens, a message says so, and nothing is
    // written to the port.
    start(false);
    QTest::mouseClick(main->btnDataLogger, Qt::LeftButton);
    ASSERT_NE(main->dataLoggerWindow(), nullptr);
    EXPECT_EQ(main->dataLoggerWindow()->windowTitle(), "DataLogger");
    EXPECT_EQ(messages(), QStringList{"No thermometer is connected !"});
    EXPECT_TRUE(port.writes().isEmpty());
}

TEST_F(MainWindowTest, SaveWithThePanelActiveSaysWhatIsMissing)
{
    start();
    // The panel is active, neither a graph nor a list, so Save only reports that.
    main->mdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(main->panelWindow()->parentWidget()));
    main->Save1Click();
    EXPECT_EQ(messages(), QStringList{"Did not choose any graph or list window."});
}
