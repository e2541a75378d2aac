// The program's frame: start-up with and without stored settings, the main
// window's areas and auto arrange, the rate box, the tabular model, the
// graph's range dialog, and ExitProgram.
#include "ui_fixture.h"

#include "pellorvane/windows/rate_box.h"
#include "ui_common/chart.h"
#include "ui_common/setup_scale_dialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>

using namespace pell_ui_test;
using namespace pellorvane;

TEST(AutoArrange, OnA1024By768Screen)
{
    // The panel width is 158, so graph and tabular start at x 158, one above the other.
    const Arrangement at = AutoArrange(QRect(0, 0, 1024, 768), 158);
    EXPECT_EQ(at.graph, QRect(158, 0, 826, 334));
    EXPECT_EQ(at.tabular, QRect(158, 334, 826, 334));
    // A screen that does not start at 0,0 (a panel on the left of the desktop).
    EXPECT_EQ(AutoArrange(QRect(60, 20, 1024, 768), 158).tabular, QRect(218, 354, 826, 334));
}

TEST(BesidePanel, ShrinksToTheRoomRightOfThePanelAndHalfTheHeight)
{
    // 640 by 360 fits beside the panel and is kept. 900 by 500 shrinks to the 1024 - 158 = 866
    // pixels on the right and to half the height, 384. With true it sits in the lower half, at y
    // 384.
    EXPECT_EQ(BesidePanel(QRect(0, 0, 1024, 768), 158, QSize(640, 360), false), QRect(158, 0, 640, 360));
    EXPECT_EQ(BesidePanel(QRect(0, 0, 1024, 768), 158, QSize(900, 500), true), QRect(158, 384, 866, 384));
}

TEST_F(PellUi, StartWithStoredSettingsReconnectsAndWaitsForRun)
{
    storeSettings(520);
    meterId = kId520;
    frame = kFrame520;
    // Every window stays hidden after make(). Only Timer1Timer shows the main window and starts
    // the link without searching.
    make();
    for (QWidget* w : std::initializer_list<QWidget*>{program->frmMain.get(), program->frmPanel.get(),
                                                      program->frmGraph.get(), program->frmList.get()})
        EXPECT_TRUE(w->isHidden()) << w->objectName().toStdString();

    program->Timer1Timer();
    TfrmMain& main = *program->frmMain;
    EXPECT_TRUE(main.isVisible());
    EXPECT_EQ(main.lblComStatus->text(), "No Connection");
    EXPECT_TRUE(port.writes().isEmpty());   // no search
    EXPECT_TRUE(link->ThTimer1().isActive());
    TfrmGraph& graph = *program->frmGraph;
    TfrmList& list = *program->frmList;
    EXPECT_EQ(graph.PESGraph1->mainTitle(), "REAL TIME GRAPH");
    EXPECT_EQ(graph.PESGraph1->subTitle(), "One channel, K type thermometer.");
    EXPECT_EQ(graph.PESGraph1->subsetCount(), 1);
    EXPECT_EQ(graph.PESGraph1->manualMaxY(), 100);
    // The graph's rate box shows the stored rate of 2 seconds.
    EXPECT_EQ(graph.MaskEdit1->boxText(), "  00 : 02  ");
    EXPECT_TRUE(graph.btnRun->isEnabled());
    EXPECT_FALSE(graph.btnPause->isEnabled());
    EXPECT_TRUE(list.btnRun->isEnabled());
    EXPECT_FALSE(list.btnPause->isEnabled());

    // The first tick reports the connection. The next two record nothing, since Run has not been
    // pressed.
    tick();
    EXPECT_EQ(main.lblComStatus->text(), "Thermometer is connected at /dev/S0");
    tick();
    tick();
    EXPECT_EQ(list.model()->recordedRows(), 0);

    QTest::mouseClick(list.btnRun, Qt::LeftButton);
    EXPECT_TRUE(list.btnPause->isEnabled());
    tick();
    ASSERT_EQ(list.model()->recordedRows(), 1);
    // A 520 records its timer in the sub column, "05:30" in minutes and seconds.
    EXPECT_EQ(list.model()->text(0, ColSub), "05:30");
    EXPECT_EQ(list.model()->text(0, ColSubUnit), "MM:SS");
}

TEST_F(PellUi, FirstStartRunsTheLinkTestAndItsOkStartsRecording)
{
    // Settings cut short after MaxScale count as none: the rates stay, the scales are the defaults.
    store.values = {{"GraphingRate", 5}, {"ListingRate", 1}, {"MaxScale", 500}};
    // Timer1Timer returns only after the modal link test has closed. With true, make() presses OK
    // once the meter is found.
    make(true);   // --run presses OK once the meter is found
    program->Timer1Timer();   // returns when the modal link test has closed
    TfrmLinkTest& test = *program->frmLinkTest;
    EXPECT_FALSE(test.isVisible());
    EXPECT_EQ(test.Memo1->toPlainText(), "Serial Port :/dev/S0\nModel:Two channel, K type thermometer.");
    EXPECT_TRUE(test.imgNoLink->isHidden());
    EXPECT_EQ(program->frmMain->lblComStatus->text(), "Thermometer is connected at /dev/S0");
    EXPECT_TRUE(link->ThTimer1().isActive());
    EXPECT_TRUE(recording->GraphRunning());
    EXPECT_TRUE(recording->ListRunning());
    EXPECT_EQ(program->frmGraph->PESGraph1->subsetLabel(1), "Second");
    EXPECT_EQ(program->frmGraph->PESGraph1->subsetColor(1), QColor(255, 0, 0));
    EXPECT_FALSE(program->frmGraph->btnRun->isEnabled());
    EXPECT_EQ(program->frmGraph->MaskEdit1->boxText(), "  00 : 05  ");
    // The stored MaxScale of 500 is not used. The limits are the defaults, 1370 and -200, while
    // the stored 5-second graphing rate is kept.
    EXPECT_EQ(program->frmGraph->PESGraph1->manualMaxY(), 1370);
    EXPECT_EQ(program->frmGraph->PESGraph1->manualMinY(), -200);

    tick();
    tick();
    EXPECT_EQ(program->frmList->model()->recordedRows(), 1);
    EXPECT_EQ(recording->PointIndex(), 1);
    // Two ticks after the start give one row and a point in the second channel.
    EXPECT_TRUE(program->frmGraph->PESGraph1->hasPoint(1, 0));
}

TEST_F(PellUi, MainWindowAreasNameTheirActionAndOpenTheWindows)
{
    storeSettings(521);
    make();
    TfrmMain& main = *program->frmMain;
    main.show();
    EXPECT_EQ(main.windowTitle(), "Main Menu");
    EXPECT_EQ(main.size(), QSize(601, 428));
    EXPECT_EQ(main.Label1->text(), "V4.3");
    const std::pair<QWidget*, const char*> areas[] = {
        {main.Image2, "Open Control Window"},
        {main.Image4, "Open Graph Window"},
        {main.Image5, "Open Tabular Window"},
        {main.Image6, "Test linking with THERMOMETER"},
        {main.Image7, "On Line Help Information"},
        {main.Image8, "Exit PELLORVANE"},
        {main.Image9, "auto arrange Panel,Graph,Tabular"},
    };
    // Hovering each area writes its text to the status bar. Moving to Image1 at 2,395 clears it,
    // so each text is checked from an empty bar.
    for (const auto& [area, text] : areas) {
        QTest::mouseMove(area, QPoint(5, 5));
        EXPECT_EQ(main.StatusBar1Panel0->text(), text);
        QTest::mouseMove(main.Image1, QPoint(2, 395));
        EXPECT_EQ(main.StatusBar1Panel0->text(), "");
    }

    QTest::mouseClick(main.Image2, Qt::LeftButton);
    EXPECT_TRUE(program->frmPanel->isVisible());
    QTest::mouseClick(main.Image9, Qt::LeftButton);
    EXPECT_TRUE(program->frmGraph->isVisible());
    EXPECT_TRUE(program->frmList->isVisible());
    // Hidden, or kept within reach where no notification area can bring it back.
    EXPECT_TRUE(main.isHidden() || main.isMinimized());
}

TEST_F(PellUi, RateBoxCorrectsTypedParts)
{
    make();
    TfrmList& list = *program->frmList;
    list.setRateText(RateBoxText(2));
    ASSERT_EQ(recording->ListingRate(), 2);
    // Each key is a change: a 7 typed over the minutes' first digit makes 70, corrected at once.
    list.MaskEdit1->setCursorPosition(2);
    QTest::keyClicks(list.MaskEdit1, "7");
    EXPECT_EQ(list.MaskEdit1->boxText(), "  60 : 02  ");
    EXPECT_EQ(recording->ListingRate(), 3602);
    list.MaskEdit1->setCursorPosition(7);
    // A 1 at position 7 makes the seconds 12: 3600 + 12 = 3612.
    QTest::keyClicks(list.MaskEdit1, "1");
    EXPECT_EQ(recording->ListingRate(), 3612);
    // Letters are not taken.
    list.MaskEdit1->setCursorPosition(2);
    QTest::keyClicks(list.MaskEdit1, "x");
    EXPECT_EQ(recording->ListingRate(), 3612);
    // A place left empty does not count: "_0" minutes are none.
    list.MaskEdit1->setCursorPosition(3);
    QTest::keyClick(list.MaskEdit1, Qt::Key_Backspace);
    EXPECT_EQ(list.MaskEdit1->boxText(), "  _0 : 12  ");
    EXPECT_EQ(recording->ListingRate(), 12);
}

TEST(TabularModel, FreshTableShowsOneEmptyRowAndNineHeaders)
{
    TabularModel model;
    EXPECT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.columnCount(), 9);
    QStringList headers;
    for (int c = 0; c < 9; ++c)
        headers << model.headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(headers, (QStringList{"NO", "DATE", "TIME", "T1", "T2", "T3", "T4", "UNIT", ""}));

    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    const SampleRow first{"1", "7/3/2024", "09:05:03", "25.0", "C", "05:30", "MM:SS", "K", " HOLD"};
    SampleRow second = first;
    second[ColNo] = "2";
    second[ColT1] = "OL";
    model.append(first);
    // The first append fills the empty row the fresh model shows, so no rowsInserted is emitted.
    // The second append inserts. clear() returns to one empty row.
    EXPECT_EQ(model.rowCount(), 1);
    EXPECT_EQ(inserted.count(), 0);   // the empty row took it
    model.append(second);
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(inserted.count(), 1);
    EXPECT_EQ(model.row(0), first);
    EXPECT_EQ(model.row(1), second);
    model.clear();
    EXPECT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.text(0, ColDate), "");
}

TEST_F(PellUi, RangeDialogAppliesTheUpperLimitBeforeAFailingLowerOne)
{
    storeSettings(521);
    make();
    program->Timer1Timer();
    TfrmGraph& graph = *program->frmGraph;
    QSignalSpy messages(&graph, &TfrmGraph::message);
    ui::TfrmSetupScale& dialog = *program->frmSetupScale;
    // Runs inside the modal scale dialog. The upper limit 250.5 is applied even though "low"
    // fails, so the lower limit stays -20 and exactly one message is sent.
    QTimer::singleShot(0, &dialog, [&] {
        EXPECT_EQ(dialog.edtMaxScale->text(), "100");
        EXPECT_EQ(dialog.edtMinScale->text(), "-20");
        dialog.edtMaxScale->setText("250.5");
        dialog.edtMinScale->setText("low");
        QTest::mouseClick(dialog.BitBtn1, Qt::LeftButton);
    });
    graph.mnuRangeClick();
    EXPECT_EQ(recording->upperLimit(), 250.5);
    EXPECT_EQ(recording->lowerLimit(), -20);
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages[0][0].toString(), "'low' is not a valid floating point value");
}

TEST_F(PellUi, ExitFromTheTrayMenuWritesTheSettingsAndEndsTheProgram)
{
    storeSettings(521);
    make();
    program->Timer1Timer();
    program->frmPanel->show();
    QSignalSpy ended(program.get(), &Program::ended);
    // Exit flushes the settings once, closes the port, stops the link timer and hides the tray
    // icon and windows. ended is then awaited in the event loop for up to one second.
    program->Form1->Exit1->trigger();
    EXPECT_EQ(store.flushes, 1);
    EXPECT_EQ(store.values.at("LastModel"), 521);
    EXPECT_EQ(store.values.at("MaxScale"), 100);
    EXPECT_FALSE(port.isOpen());
    EXPECT_FALSE(link->ThTimer1().isActive());
    EXPECT_FALSE(program->Form1->trayIconShown());
    EXPECT_TRUE(program->frmMain->isHidden());
    EXPECT_TRUE(program->frmPanel->isHidden());
    EXPECT_TRUE(ended.wait(1000));
    // The main window's close button after that changes nothing.
    program->frmMain->close();
    EXPECT_EQ(store.flushes, 1);
}

TEST_F(PellUi, MainWindowCloseButtonRunsTheExitRoutine)
{
    storeSettings(520);
    make();
    program->Timer1Timer();
    QSignalSpy ended(program.get(), &Program::ended);
    // The main window's close button alone runs the exit routine: one flush, then ended.
    program->frmMain->close();
    EXPECT_EQ(store.flushes, 1);
    EXPECT_TRUE(ended.wait(1000));
}
