/*
 * Tests the shared chart window and the value-range helper against the real Qt dialogs.
 * askValueRange is driven through a TfrmSetupScale whose modal loop is answered by a zero-delay
 * timer queued before the call, so each case records both what the dialog was filled with and what
 * the helper read back. A Window subclass builds its menu bar and tool button through the
 * ChartWindow add calls in a fixed order. The fixture exposes that window's chart, so tests can
 * trigger menu actions and check subset line types, point marks, zoom state and titles.
 */
#include "ui_common/chart_window.h"

#include "ui_common/chart.h"
#include "ui_common/edit_title_dialog.h"
#include "ui_common/setup_scale_dialog.h"

#include <QAction>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>

#include <gtest/gtest.h>

#include <optional>

namespace {

using ui::RangeEntry;

// The texts typed into the maximum and minimum boxes, and whether the dialog is then closed with
// BitBtn1 (OK) or BitBtn2 (Cancel).
struct Answer {
    QString maximum;
    QString minimum;
    bool ok = true;
};

// Answers the scale dialog once its modal loop runs; `filled` gets what it showed.
void answerScale(ui::TfrmSetupScale& dialog, const Answer& answer, QString* filled = nullptr)
{
    // A zero-delay single shot fires only once an event loop runs, which here is the modal loop
    // that askValueRange starts, so this must be queued before that call. The lambda copies answer
    // but keeps dialog and filled by address, so both must outlive the call.
    QTimer::singleShot(0, &dialog, [&dialog, answer, filled] {
        // Read before the boxes are overwritten and joined with "|", e.g. "1370|-200" for the
        // first case.
        if (filled)
            *filled = dialog.edtMaxScale->text() + "|" + dialog.edtMinScale->text();
        dialog.edtMaxScale->setText(answer.maximum);
        dialog.edtMinScale->setText(answer.minimum);
        (answer.ok ? dialog.BitBtn1 : dialog.BitBtn2)->click();
    });
}

// One row per case: starting limits and entry mode, typed answer, expected fill text, expected
// parsed values (nullopt where nothing is read) and the expected error text, empty when there is
// none.
struct RangeCase {
    const char* name;
    RangeEntry entry;
    double upper;
    double lower;
    Answer answer;
    const char* filled;
    std::optional<double> readUpper;
    std::optional<double> readLower;
    const char* error;
};

// Decimal: Range of both real-time graphs and of DK590's charts. Whole: Pellorvane's graph from the table.
const RangeCase kRangeCases[] = {
    {"decimal shown truncated", RangeEntry::Decimal, 1370.9, -200.7, {"120.5", "-20.25"}, "1370|-200", 120.5, -20.25, ""},
    {"decimal limits not swapped", RangeEntry::Decimal, 50, -10, {"100", "2000"}, "50|-10", 100, 2000, ""},
    {"decimal upper kept when lower fails", RangeEntry::Decimal, 50, -10, {"80", "12x"}, "50|-10", 80, std::nullopt,
     "'12x' is not a valid floating point value"},
    {"decimal upper fails first", RangeEntry::Decimal, 50, -10, {"high", "low"}, "50|-10", std::nullopt, std::nullopt,
     "'high' is not a valid floating point value"},
    {"decimal beyond 64 bits shown whole", RangeEntry::Decimal, 1e20, -0.5, {"1", "0"}, "100000000000000000000|0", 1,
     0, ""},
    {"whole shown in general format", RangeEntry::Whole, 12.5, 1370, {"100", "500"}, "12.5|1370", 500, 100, ""},
    {"whole refuses a fraction", RangeEntry::Whole, 500, 100, {"12.5", "0"}, "500|100", std::nullopt, std::nullopt,
     "'12.5' is not a valid integer value"},
    {"whole refuses a lower fraction too", RangeEntry::Whole, 500, 100, {"7", "0.5"}, "500|100", std::nullopt,
     std::nullopt, "'0.5' is not a valid integer value"},
};

// One dialog is reused for every row, each answered by its own queued timer. Decimal fills the
// boxes truncated toward zero with all whole digits (1370.9 gives "1370", 1e20 its full 21 digits)
// and never reorders (100 over 2000 stays as typed); a bad lower keeps the upper already read, a
// bad upper reports first. Whole fills in general format, returns the larger value as upper (100
// and 500 give upper 500, lower 100), and a fraction in either box leaves both empty.
TEST(ValueRange, FillsAndReadsTheScaleDialogByItsRule)
{
    ui::TfrmSetupScale dialog(ui::DialogVariant::Pellorvane);
    for (const RangeCase& c : kRangeCases) {
        SCOPED_TRACE(c.name);
        QString filled;
        answerScale(dialog, c.answer, &filled);
        const ui::ValueRange range = ui::askValueRange(dialog, c.upper, c.lower, c.entry);
        EXPECT_TRUE(range.answered);
        EXPECT_EQ(filled, c.filled);
        EXPECT_EQ(range.upper, c.readUpper);
        EXPECT_EQ(range.lower, c.readLower);
        EXPECT_EQ(range.error, c.error);
    }
}

// Cancel gives answered false, no values and no error. The optional predicate rejects a value that
// parses but fails it, with the same "not a valid floating point value" text, while the upper that
// passed is still returned.
TEST(ValueRange, CancelReadsNothingAndFitsRefusesAsUnreadable)
{
    ui::TfrmSetupScale dialog(ui::DialogVariant::Dk590);
    answerScale(dialog, {"1", "0", false});
    const ui::ValueRange cancelled = ui::askValueRange(dialog, 50, -10, RangeEntry::Decimal);
    EXPECT_FALSE(cancelled.answered);
    EXPECT_FALSE(cancelled.upper);
    EXPECT_TRUE(cancelled.error.isEmpty());

    // Accepts exactly the 32-bit signed range: -2147483648 is in, 2147483648 is out; -3e9 fails.
    const auto fitsInt = [](double v) { return v < 2147483648.0 && v >= -2147483648.0; };
    answerScale(dialog, {"90", "-3e9"});
    const ui::ValueRange range = ui::askValueRange(dialog, 50, -10, RangeEntry::Decimal, fitsInt);
    EXPECT_EQ(range.upper, 90);
    EXPECT_FALSE(range.lower);
    EXPECT_EQ(range.error, "'-3e9' is not a valid floating point value");
}

// A graph window with every shared command, as Pellorvane's graph from the table has them.
class Window : public ui::ChartWindow {
public:
    // The tool button is made first so addUndoZoom can drive its enabled state along with the menu
    // item. Menus are added in the order the menu-bar test expects; the option menu starts
    // thin-solid with marks on. Two subsets of ten points and zoom on both axes give the zoom test
    // data to zoom into.
    Window()
    {
        undo = addToolButton("Undo Zoom", "Clear Graph", "btnClear");
        addPrintMenu(false);
        addOptionMenu(ui::LineType::ThinSolid, true);
        addUndoZoom(undo);
        addTitleCommand("mnuTitle");
        PESGraph1->setSubsetCount(2);
        PESGraph1->setPointCount(10);
        PESGraph1->setZoomMode(ui::ZoomMode::Both);
        resize(640, 400);
    }
    QPushButton* undo = nullptr;
};

// chart binds to the window's chart after window is built, because members initialise in
// declaration order; swapping the two would dereference an unbuilt window.
class ChartWindowTest : public testing::Test {
protected:
    Window window;
    ui::Chart& chart = *window.PESGraph1;
};

TEST_F(ChartWindowTest, MenuBarHoldsTheSharedCommandsInOrder)
{
    QStringList texts;
    for (QAction* a : window.menuBar()->actions())
        texts << a->text();
    EXPECT_EQ(texts, (QStringList{"&Print", "&Option", "&Undo Zoom", "&Title"}));
    EXPECT_TRUE(window.mnuThin->isChecked());
    EXPECT_FALSE(window.mnuThick->isChecked());
    EXPECT_TRUE(window.mnuMarkData->isChecked());
    EXPECT_EQ(window.mnuPrint->statusTip(), "PRINT");
}

// The thin and thick items act as an exclusive pair and set every subset at once. Marking data
// toggles against the chart's current state: with marks on, one trigger turns them and the check
// off, the next turns both back on.
TEST_F(ChartWindowTest, LineStyleAndMarksReachEverySubsetWithTheirChecks)
{
    window.mnuThick->trigger();
    for (int s = 0; s < 2; ++s)
        EXPECT_EQ(chart.subsetLineType(s), ui::LineType::ThickSolid);
    EXPECT_TRUE(window.mnuThick->isChecked());
    EXPECT_FALSE(window.mnuThin->isChecked());

    window.mnuThin->trigger();
    EXPECT_EQ(chart.subsetLineType(1), ui::LineType::ThinSolid);
    EXPECT_TRUE(window.mnuThin->isChecked());
    EXPECT_FALSE(window.mnuThick->isChecked());

    window.setMarkPoints(true);
    window.mnuMarkData->trigger();
    EXPECT_FALSE(chart.markPoints());
    EXPECT_FALSE(window.mnuMarkData->isChecked());
    window.mnuMarkData->trigger();
    EXPECT_TRUE(chart.markPoints());
    EXPECT_TRUE(window.mnuMarkData->isChecked());
}

TEST_F(ChartWindowTest, UndoZoomIsEnabledOnlyWhileZoomed)
{
    QSignalSpy zoomed(&window, &ui::ChartWindow::zoomedIn);
    EXPECT_FALSE(window.undo->isEnabled());
    EXPECT_FALSE(window.UndoZoom1->isEnabled());

    window.show();   // the chart has its size once laid out
    chart.redraw();
    // A pixel rectangle inside the laid-out chart zooms it; zoomedIn fires once and both undo
    // controls enable. Undoing through either the button or the menu item leaves the chart
    // unzoomed and both controls disabled.
    chart.zoomToPixelRect(QRect(100, 50, 200, 100));
    ASSERT_TRUE(chart.isZoomed());
    EXPECT_EQ(zoomed.count(), 1);
    EXPECT_TRUE(window.undo->isEnabled());
    EXPECT_TRUE(window.UndoZoom1->isEnabled());

    window.undo->click();
    EXPECT_FALSE(chart.isZoomed());
    EXPECT_FALSE(window.undo->isEnabled());
    EXPECT_FALSE(window.UndoZoom1->isEnabled());

    chart.zoomToPixelRect(QRect(100, 50, 200, 100));
    window.UndoZoom1->trigger();
    EXPECT_FALSE(chart.isZoomed());
    EXPECT_FALSE(window.undo->isEnabled());
}

// Only the title dialog is handed over. The dialog opens with the chart's current titles; OK
// applies both fields even when one is emptied, and Cancel leaves the chart as it was.
TEST_F(ChartWindowTest, TitlesComeFromTheDialogOnOkOnly)
{
    ui::TfrmEditTitle titles;
    window.setDialogs(nullptr, &titles);
    chart.setMainTitle("Data Graph");
    chart.setSubTitle("Oven");
    QString shown;
    QTimer::singleShot(0, &titles, [&] {
        shown = titles.edtMainTitle->text() + "|" + titles.edtSubTitle->text();
        titles.edtMainTitle->clear();
        titles.edtSubTitle->setText("Kiln 2");
        titles.BitBtn1->click();
    });
    window.mnuTitle->trigger();
    EXPECT_EQ(shown, "Data Graph|Oven");
    EXPECT_EQ(chart.mainTitle(), "");
    EXPECT_EQ(chart.subTitle(), "Kiln 2");

    QTimer::singleShot(0, &titles, [&] {
        titles.edtSubTitle->setText("not this");
        titles.BitBtn2->click();
    });
    window.mnuTitle->trigger();
    EXPECT_EQ(chart.subTitle(), "Kiln 2");
}

} // namespace
