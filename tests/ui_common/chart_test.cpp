/*
 * Exercises ui::Chart as a widget over a QCustomPlot. It covers readings in fixed slots per
 * subset, lines broken at empty and null slots, dropping old points and redraws coalesced through
 * one timer. It also covers manual and automatic scaling, rectangle zoom and undo, vertical
 * annotations, the cursor prompt, line styles, the customise dialog, printing, limit lines and the
 * alarm colour. Most checks call redraw() and then read the plot's graphs, items and axes back,
 * converting axis keys to OLE days with ui::axisKeyToOle. The ChartTest fixture starts from one
 * subset of ten slots, a 100-second manual X range from kDay and a manual Y range of -10 to 50.
 */
#include "ui_common/chart.h"
#include "files/ole_time.h"
#include "ui_common/chart_customize_dialog.h"

#include <qcustomplot.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPdfWriter>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

namespace {

using Segment = std::vector<std::pair<double, double>>; // (OLE x, y) of drawn points

// The runs of points the chart draws for a subset; a gap separates runs.
std::vector<Segment> drawnSegments(ui::Chart& chart, int subset)
{
    // Redraws first, so the graph data reflect the latest setPoint calls instead of waiting for
    // the redraw timer.
    chart.redraw();
    std::vector<Segment> out;
    Segment current;
    for (const QCPGraphData& d : *chart.plot()->graph(subset)->data()) {
        // The chart turns each gap into a NaN value in the graph data. A NaN closes the current
        // run, and consecutive NaNs produce no empty runs.
        if (std::isnan(d.value)) {
            if (!current.empty())
                out.push_back(current);
            current.clear();
            continue;
        }
        // Keys are converted back to OLE days so tests can compare them with kDay-based times.
        current.emplace_back(ui::axisKeyToOle(d.key), d.value);
    }
    if (!current.empty())
        out.push_back(current);
    return out;
}

constexpr double kDay = 45000.0; // 15 March 2023
// One second as a fraction of an OLE day, so kDay + n * kSecond is n seconds past midnight.
constexpr double kSecond = 1.0 / 86400.0;

class ChartTest : public testing::Test {
protected:
    void SetUp() override
    {
        // A fixed size gives the axis rect a definite pixel area for the zoom and prompt tests.
        chart.resize(800, 500);
        chart.setSubsetCount(1);
        chart.setPointCount(10);
        chart.setManualRangeX(kDay, kDay + 100 * kSecond);
        chart.setManualRangeY(-10, 50);
    }
    ui::Chart chart;
};

// --- time helpers ------------------------------------------------------------------

TEST(OleTime, ConvertsWallClockBothWays)
{
    // 45000.5 is 15 March 2023 12:00 on the wall clock, whatever the zone.
    const QDateTime dt = files::oleToDateTime(45000.5);
    EXPECT_EQ(dt.date(), QDate(2023, 3, 15));
    EXPECT_EQ(dt.time(), QTime(12, 0));
    EXPECT_DOUBLE_EQ(files::dateTimeToOle(dt), 45000.5);
    // OLE day 25569 (1 January 1970) maps to axis key 0, and one day and six hours later maps to
    // 86400 + 21600. So the axis key counts seconds from that day.
    EXPECT_DOUBLE_EQ(ui::oleToAxisKey(25569.0), 0.0);
    EXPECT_DOUBLE_EQ(ui::oleToAxisKey(25570.25), 86400.0 + 6 * 3600.0);
    EXPECT_NEAR(ui::axisKeyToOle(ui::oleToAxisKey(45000.123456)), 45000.123456, 1e-9);
    // Before the epoch the fraction still counts forward: -1.25 is 29 Dec 1899 06:00.
    EXPECT_EQ(files::oleToDateTime(-1.25), QDateTime(QDate(1899, 12, 29), QTime(6, 0), Qt::LocalTime));
    EXPECT_DOUBLE_EQ(ui::axisKeyToOle(ui::oleToAxisKey(-1.25)), -1.25);
}

// --- gaps ---------------------------------------------------------------------------

TEST_F(ChartTest, NullValueAndEmptySlotsBreakTheLine)
{
    // Slots 0 and 1 form one run and the null value in slot 2 ends it. Slot 3 stands alone until
    // the unwritten slot 4 ends it, and slots 5 and 6 form the last run. That gives three runs of
    // 2, 1 and 2 points.
    chart.setPoint(0, 0, kDay + 1 * kSecond, 20.0f);
    chart.setPoint(0, 1, kDay + 2 * kSecond, 21.0f);
    chart.setPoint(0, 2, kDay + 3 * kSecond, ui::kNullValue); // open sensor
    chart.setPoint(0, 3, kDay + 4 * kSecond, 22.0f);
    // slot 4 skipped (over range)
    chart.setPoint(0, 5, kDay + 6 * kSecond, 23.0f);
    chart.setPoint(0, 6, kDay + 7 * kSecond, 24.0f);

    const auto segments = drawnSegments(chart, 0);
    ASSERT_EQ(segments.size(), 3u);
    EXPECT_EQ(segments[0].size(), 2u);
    ASSERT_EQ(segments[1].size(), 1u);
    EXPECT_DOUBLE_EQ(segments[1][0].second, 22.0);
    EXPECT_EQ(segments[2].size(), 2u);
    EXPECT_NEAR(segments[2][1].first, kDay + 7 * kSecond, 1e-9);
}

TEST_F(ChartTest, ZeroIsAReadingNotAGap)
{
    // Zero must be drawn as a value, so two zero readings join into one run.
    chart.setPoint(0, 0, kDay, 0.0f);
    chart.setPoint(0, 1, kDay + kSecond, 0.0f);
    const auto segments = drawnSegments(chart, 0);
    ASSERT_EQ(segments.size(), 1u);
    EXPECT_EQ(segments[0].size(), 2u);
}

TEST_F(ChartTest, OutOfRangeWritesAreRefused)
{
    // Ten slots means valid indices are 0 to 9, and the fixture has only subset 0.
    EXPECT_FALSE(chart.setPoint(0, 10, kDay, 1.0f));
    EXPECT_FALSE(chart.setPoint(0, -1, kDay, 1.0f));
    EXPECT_FALSE(chart.setPoint(1, 0, kDay, 1.0f));
    EXPECT_FALSE(chart.hasPoint(0, 10));
    EXPECT_TRUE(drawnSegments(chart, 0).empty());
}

// --- reset and dropping --------------------------------------------------------------

TEST_F(ChartTest, ResetLeavesNothingOfTheEarlierRecording)
{
    for (int i = 0; i < 10; ++i)
        chart.setPoint(0, i, kDay + i * kSecond, 20.0f + i);
    // Reset must clear the stored slots as well as the drawn graph.
    chart.resetSubsets();
    EXPECT_TRUE(drawnSegments(chart, 0).empty());
    EXPECT_FALSE(chart.hasPoint(0, 3));

    // A new recording of two points shows only those two.
    chart.setPoint(0, 0, kDay + 50 * kSecond, 30.0f);
    // Only the two new slots may be drawn; no earlier reading may reappear in slots 2 to 9.
    chart.setPoint(0, 1, kDay + 51 * kSecond, 31.0f);
    const auto segments = drawnSegments(chart, 0);
    ASSERT_EQ(segments.size(), 1u);
    EXPECT_EQ(segments[0].size(), 2u);
}

TEST(ChartDrop, OldestPointsMoveOutAndLastSlotsEmpty)
{
    ui::Chart chart;
    chart.setSubsetCount(2);
    chart.setPointCount(5000);
    // Slots 0 to 4998 are filled in both subsets, and slot 4999 stays empty.
    for (int i = 0; i < 4999; ++i) {
        chart.setPoint(0, i, kDay + i * kSecond, static_cast<float>(i) + 0.25f);
        chart.setPoint(1, i, kDay + i * kSecond, static_cast<float>(-i));
    }
    // Dropping 100 shifts every slot down by 100. New slot 0 holds old slot 100 (y 100.25), and
    // subset 1's slot 4898 holds old 4998. New slot 4899 receives the empty old slot 4999, and
    // slots 4900 to 4999 are emptied.
    chart.dropOldest(100);
    EXPECT_DOUBLE_EQ(chart.pointY(0, 0), 100.25);
    EXPECT_NEAR(chart.pointX(0, 0), kDay + 100 * kSecond, 1e-12);
    EXPECT_DOUBLE_EQ(chart.pointY(1, 4898), -4998.0);
    EXPECT_FALSE(chart.hasPoint(0, 4899));
    EXPECT_FALSE(chart.hasPoint(1, 4999));
    // An emptied slot reads back its x as 0.
    EXPECT_EQ(chart.pointX(0, 4950), 0.0);

    const auto segments = drawnSegments(chart, 0);
    ASSERT_EQ(segments.size(), 1u);
    // Old slots 100 to 4998 remain, giving 4899 points in one unbroken run.
    EXPECT_EQ(segments[0].size(), 4899u);
}

TEST(ChartDrop, DroppingMoreThanAllEmptiesTheSubset)
{
    ui::Chart chart;
    chart.setPointCount(50);
    chart.setPoint(0, 10, kDay, 1.0f);
    // A drop count larger than the slot count empties every slot instead of failing.
    chart.dropOldest(100);
    EXPECT_FALSE(chart.hasPoint(0, 0));
    EXPECT_FALSE(chart.hasPoint(0, 10));
}

TEST_F(ChartTest, ShrinkingAndGrowingKeepsSlotsInRange)
{
    chart.setPoint(0, 9, kDay, 1.0f);
    // Shrinking to four discards slot 9, so growing to twelve must not bring it back.
    chart.setPointCount(4);
    EXPECT_FALSE(chart.hasPoint(0, 9));
    chart.setPointCount(12);
    EXPECT_FALSE(chart.hasPoint(0, 9));
    EXPECT_TRUE(chart.setPoint(0, 11, kDay, 2.0f));
}

// --- redraw coalescing ----------------------------------------------------------------

TEST_F(ChartTest, ManyPointsGiveOneReplot)
{
    // The redraw timer is looked up by its object name among the chart's direct children.
    auto* timer = chart.findChild<QTimer*>(QStringLiteral("redrawTimer"), Qt::FindDirectChildrenOnly);
    ASSERT_NE(timer, nullptr);
    chart.redraw();
    QCoreApplication::sendPostedEvents(); // whatever the plot queued while it was set up
    ASSERT_FALSE(timer->isActive());
    // From here on, replots are counted on the plot and timer firings on the timer, after any
    // start-up work is done.
    QSignalSpy replots(chart.plot(), &QCustomPlot::afterReplot);
    QSignalSpy fired(timer, &QTimer::timeout);

    for (int i = 0; i < 10; ++i)
        chart.setPoint(0, i, kDay + i * kSecond, 20.0f);
    // Writes only mark the chart dirty and start the timer; none of them replots at once.
    EXPECT_TRUE(chart.isDirty());
    EXPECT_EQ(replots.count(), 0);
    EXPECT_TRUE(timer->isActive());

    // The one timer replots once and is not started again.
    ASSERT_TRUE(fired.wait(5000));
    EXPECT_EQ(replots.count(), 1);
    EXPECT_FALSE(chart.isDirty());
    EXPECT_FALSE(timer->isActive());
    // Flushing events afterwards confirms that the single timeout did not queue a second replot.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(replots.count(), 1);
    EXPECT_EQ(fired.count(), 1);
}

// --- scaling ----------------------------------------------------------------------------

TEST_F(ChartTest, ManualAndAutomaticScaling)
{
    // Manual ranges are shown exactly as set.
    chart.redraw();
    EXPECT_NEAR(chart.visibleMinX(), kDay, 1e-9);
    EXPECT_NEAR(chart.visibleMaxX(), kDay + 100 * kSecond, 1e-9);
    EXPECT_DOUBLE_EQ(chart.visibleMinY(), -10.0);
    EXPECT_DOUBLE_EQ(chart.visibleMaxY(), 50.0);

    // Slot 1 holds the null value between readings of 100 and 200 at 10 s and 30 s.
    chart.setPoint(0, 0, kDay + 10 * kSecond, 100.0f);
    chart.setPoint(0, 1, kDay + 20 * kSecond, ui::kNullValue);
    chart.setPoint(0, 2, kDay + 30 * kSecond, 200.0f);
    chart.setManualScaleX(false);
    chart.setManualScaleY(false);
    chart.redraw();
    // The null value takes no part in the range.
    EXPECT_LT(chart.visibleMinX(), kDay + 10 * kSecond);
    EXPECT_GT(chart.visibleMaxX(), kDay + 30 * kSecond);
    EXPECT_LT(chart.visibleMaxX(), kDay + 40 * kSecond);
    // Y is padded just beyond the readings 100 and 200, and a top under 600 keeps the padding
    // modest.
    EXPECT_LT(chart.visibleMinY(), 100.0);
    EXPECT_GT(chart.visibleMaxY(), 200.0);
    EXPECT_LT(chart.visibleMaxY(), 600.0);
}

TEST_F(ChartTest, LowerLimitAboveUpperIsShownSorted)
{
    // The manual limits keep the order given, but the visible range is sorted so the axis is never
    // inverted.
    chart.setManualRangeY(2000, 100);
    chart.redraw();
    EXPECT_DOUBLE_EQ(chart.manualMinY(), 2000.0);
    EXPECT_DOUBLE_EQ(chart.visibleMinY(), 100.0);
    EXPECT_DOUBLE_EQ(chart.visibleMaxY(), 2000.0);
}

// --- zoom ---------------------------------------------------------------------------------

TEST_F(ChartTest, ZoomByRectangleAndUndo)
{
    chart.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&chart));
    chart.redraw();
    QSignalSpy zoomed(&chart, &ui::Chart::zoomedIn);
    // The picked rectangle is the middle half of the axis rect, a quarter in from each side.
    const QRect area = chart.plot()->axisRect()->rect();
    const QRect pick(area.left() + area.width() / 4, area.top() + area.height() / 4, area.width() / 2,
                     area.height() / 2);
    const double left = ui::axisKeyToOle(chart.plot()->xAxis->pixelToCoord(pick.left()));
    const double right = ui::axisKeyToOle(chart.plot()->xAxis->pixelToCoord(pick.right()));
    const double bottom = chart.plot()->yAxis->pixelToCoord(pick.bottom());
    const double top = chart.plot()->yAxis->pixelToCoord(pick.top());
    // A quarter of the 100-second range puts left near 25 s. A quarter up from -10 over a
    // 60-degree span puts bottom near -10 + 15 = 5.
    EXPECT_NEAR(left, kDay + 25 * kSecond, 2 * kSecond);
    EXPECT_NEAR(bottom, 5.0, 1.0);
    // Zooming sets the visible range to the pixel rectangle's coordinates and emits zoomedIn once.
    chart.zoomToPixelRect(pick);
    EXPECT_EQ(zoomed.count(), 1);
    EXPECT_TRUE(chart.isZoomed());
    EXPECT_NEAR(chart.visibleMinX(), left, 1e-9);
    EXPECT_NEAR(chart.visibleMaxX(), right, 1e-9);
    EXPECT_NEAR(chart.visibleMinY(), bottom, 1e-9);
    EXPECT_NEAR(chart.visibleMaxY(), top, 1e-9);

    // New points do not throw the user out of the zoomed view.
    chart.setPoint(0, 0, kDay + 90 * kSecond, 45.0f);
    chart.redraw();
    EXPECT_NEAR(chart.visibleMaxX(), right, 1e-9);

    // Undo returns to the manual range set in SetUp, not to a range fitted to the data.
    chart.undoZoom();
    EXPECT_FALSE(chart.isZoomed());
    EXPECT_NEAR(chart.visibleMinX(), kDay, 1e-9);
    EXPECT_NEAR(chart.visibleMaxX(), kDay + 100 * kSecond, 1e-9);
    EXPECT_DOUBLE_EQ(chart.visibleMaxY(), 50.0);
}

TEST_F(ChartTest, ZoomByMouseDrag)
{
    chart.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&chart));
    chart.redraw();
    QSignalSpy zoomed(&chart, &ui::Chart::zoomedIn);
    const QRect area = chart.plot()->axisRect()->rect();
    const QPoint a = area.topLeft() + QPoint(50, 40);
    const QPoint b = a + QPoint(200, 150);
    QTest::mousePress(chart.plot(), Qt::LeftButton, Qt::NoModifier, a);
    // The move is built by hand so that it carries the held left button in its buttons state,
    // which the chart needs in order to follow the drag.
    QMouseEvent move(QEvent::MouseMove, b, chart.plot()->mapToGlobal(b), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(chart.plot(), &move);
    QTest::mouseRelease(chart.plot(), Qt::LeftButton, Qt::NoModifier, b);
    EXPECT_EQ(zoomed.count(), 1);
    EXPECT_TRUE(chart.isZoomed());
}

TEST_F(ChartTest, NoZoomWhenSwitchedOffOrTooSmall)
{
    chart.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&chart));
    chart.redraw();
    QSignalSpy zoomed(&chart, &ui::Chart::zoomedIn);
    const QRect area = chart.plot()->axisRect()->rect();
    // A 2 by 2 pixel rectangle is below the minimum zoom size, and with zoom mode None even a
    // large rectangle is ignored.
    chart.zoomToPixelRect(QRect(area.center(), QSize(2, 2)));
    chart.setZoomMode(ui::ZoomMode::None);
    chart.zoomToPixelRect(area.adjusted(10, 10, -10, -10));
    EXPECT_EQ(zoomed.count(), 0);
    EXPECT_FALSE(chart.isZoomed());
}

TEST_F(ChartTest, HorizontalZoomKeepsTheValueAxis)
{
    chart.setZoomMode(ui::ZoomMode::Horizontal);
    chart.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&chart));
    chart.redraw();
    const QRect area = chart.plot()->axisRect()->rect();
    // The rectangle is only 5 pixels tall. Horizontal mode takes its width for X and leaves the Y
    // range alone.
    chart.zoomToPixelRect(QRect(area.left() + 100, area.top() + 100, 100, 5));
    EXPECT_TRUE(chart.isZoomed());
    EXPECT_DOUBLE_EQ(chart.visibleMinY(), -10.0);
    EXPECT_DOUBLE_EQ(chart.visibleMaxY(), 50.0);
}

// --- annotations and prompt -------------------------------------------------------------------

TEST_F(ChartTest, PlacedAnnotationsAreDrawn)
{
    ui::VertLineAnnotation marker;
    marker.color = QColor(255, 0, 0);
    chart.setAnnotation(1, marker); // colour only, not placed
    // The second marker is placed, dotted and labelled, so exactly one line and one matching text
    // are expected.
    marker.x = kDay + 40 * kSecond;
    marker.color = QColor(0, 0, 255);
    marker.lineType = ui::LineType::Dot;
    marker.text = "10:00:4025.00";
    chart.setAnnotation(0, marker);
    chart.redraw();
    EXPECT_EQ(chart.annotationCount(), 2);
    int lines = 0;
    int texts = 0;
    // Annotation lines are found among all plot items by type. The colour-only annotation must add
    // neither a line nor a text.
    for (int i = 0; i < chart.plot()->itemCount(); ++i) {
        if (auto* line = qobject_cast<QCPItemStraightLine*>(chart.plot()->item(i))) {
            ++lines;
            EXPECT_NEAR(ui::axisKeyToOle(line->point1->key()), marker.x, 1e-9);
            EXPECT_EQ(line->pen().style(), Qt::DotLine);
        }
        if (auto* text = qobject_cast<QCPItemText*>(chart.plot()->item(i)); text && text->text() == marker.text)
            ++texts;
    }
    EXPECT_EQ(lines, 1);
    EXPECT_EQ(texts, 1);

    chart.setShowAnnotations(false);
    chart.redraw();
    EXPECT_EQ(chart.plot()->itemCount(), 1); // only the cursor prompt
    chart.setShowAnnotations(true);
    // Clearing removes the annotation entries themselves, not only their drawing.
    chart.clearAnnotations();
    chart.redraw();
    EXPECT_EQ(chart.annotationCount(), 0);
    EXPECT_EQ(chart.plot()->itemCount(), 1);
}

TEST_F(ChartTest, CursorPromptShowsDateTimeAndThreeDecimals)
{
    // The German locale gives the date as day.month.two-digit-year with a decimal comma, and
    // 23.4567 rounds to three decimals as 23,457.
    chart.setLocale(QLocale(QLocale::German, QLocale::Germany));
    const QString text = chart.cursorPromptText(ui::oleToAxisKey(45000.5 + 5 * kSecond), 23.4567);
    EXPECT_EQ(text, "15.03.23 12:00:05\n23,457");

    chart.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&chart));
    chart.redraw();
    const QPoint inside = chart.plot()->axisRect()->rect().center();
    // Moving over the middle of the axis rect shows the prompt; switching tracking off hides it at
    // once.
    QTest::mouseMove(chart.plot(), inside);
    EXPECT_TRUE(chart.cursorPromptVisible());
    chart.setCursorPromptTracking(false);
    EXPECT_FALSE(chart.cursorPromptVisible());
}

// --- look ---------------------------------------------------------------------------------------

TEST_F(ChartTest, LineTypesMarksAndLegend)
{
    chart.setSubsetCount(2);
    chart.setSubsetLabel(0, "Main");
    chart.setSubsetLabel(1, "Second");
    chart.setSubsetColor(1, QColor(255, 0, 0));
    // ThickSolid draws 3 pixels wide and ThinSolid 1 pixel wide; marking points gives circles.
    chart.setAllLineTypes(ui::LineType::ThickSolid);
    chart.setMarkPoints(true);
    chart.redraw();
    QCPGraph* second = chart.plot()->graph(1);
    EXPECT_EQ(second->pen().color(), QColor(255, 0, 0));
    EXPECT_DOUBLE_EQ(second->pen().widthF(), 3.0);
    EXPECT_EQ(second->scatterStyle().shape(), QCPScatterStyle::ssCircle);
    EXPECT_EQ(chart.plot()->legend->itemCount(), 2);
    EXPECT_TRUE(chart.plot()->legend->visible());

    chart.setAllLineTypes(ui::LineType::ThinSolid);
    chart.setMarkPoints(false);
    // Reducing the subset count removes the extra graph from the plot.
    chart.setSubsetCount(1);
    chart.redraw();
    EXPECT_EQ(chart.plot()->graphCount(), 1);
    EXPECT_DOUBLE_EQ(chart.plot()->graph(0)->pen().widthF(), 1.0);
    EXPECT_EQ(chart.plot()->graph(0)->scatterStyle().shape(), QCPScatterStyle::ssNone);
}

TEST_F(ChartTest, SplineAndLineBothDrawWithGaps)
{
    for (int i = 0; i < 10; ++i)
        chart.setPoint(0, i, kDay + i * 10 * kSecond, i == 5 ? ui::kNullValue : static_cast<float>(i * i % 7) * 5.0f);
    chart.setAllLineTypes(ui::LineType::ThickSolid);
    const QImage line = chart.toPixmap(400, 300).toImage();
    chart.setPlottingMethod(ui::PlottingMethod::Spline);
    const QImage spline = chart.toPixmap(400, 300).toImage();
    EXPECT_NE(line, spline);
}

// --- customization dialog ---------------------------------------------------------------------

TEST_F(ChartTest, CustomizeOkAppliesAndCancelKeeps)
{
    chart.setMainTitle("Data Graph");
    QSignalSpy closed(&chart, &ui::Chart::customizeDialogClosed);

    // customize() runs the dialog modally, so the dialog is driven from a zero-delay timer that
    // fires inside its event loop.
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<ui::ChartCustomizeDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->edtMainTitle->text(), "Data Graph");
        dialog->edtMainTitle->setText("Kiln");
        dialog->lineTypeBox(0)->setCurrentIndex(static_cast<int>(ui::LineType::ThickSolid));
        dialog->setSubsetColor(0, QColor(0, 128, 0));
        QTest::mouseClick(dialog->btnOk, Qt::LeftButton);
    });
    // OK makes customize() return true and applies the edits.
    EXPECT_TRUE(chart.customize());
    EXPECT_EQ(chart.mainTitle(), "Kiln");
    EXPECT_EQ(chart.subsetLineType(0), ui::LineType::ThickSolid);
    EXPECT_EQ(chart.subsetColor(0), QColor(0, 128, 0));

    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<ui::ChartCustomizeDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->edtMainTitle->setText("Ignored");
        QTest::mouseClick(dialog->btnCancel, Qt::LeftButton);
    });
    // Cancel returns false and keeps every earlier value.
    EXPECT_FALSE(chart.customize());
    EXPECT_EQ(chart.mainTitle(), "Kiln");

    // customizeDialogClosed fires once per dialog, with the accept flag as its argument.
    ASSERT_EQ(closed.count(), 2);
    EXPECT_TRUE(closed[0][0].toBool());
    EXPECT_FALSE(closed[1][0].toBool());
}

// --- printing -----------------------------------------------------------------------------------

TEST_F(ChartTest, PrintsOneLandscapePage)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("chart.pdf");
    for (int i = 0; i < 10; ++i)
        chart.setPoint(0, i, kDay + i * 10 * kSecond, static_cast<float>(i));
    {
        // The writer is scoped so that it is destroyed, which finishes the file, before the file's
        // size is read.
        QPdfWriter pdf(path);
        // printTo leaves the writer in landscape orientation.
        ASSERT_TRUE(chart.printTo(pdf));
        EXPECT_EQ(pdf.pageLayout().orientation(), QPageLayout::Landscape);
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // More than 1000 bytes shows that a page with content was written.
    EXPECT_GT(file.size(), 1000);
}

} // namespace

// --- limit lines and the alarm colour ---------------------------------------------------------

namespace alarms {

// The horizontal limit lines on the plot: value -> dashed.
std::map<double, bool> limitLinesDrawn(ui::Chart& chart)
{
    // Limit lines span the axis rect, so their point1 X is in axis-rect ratio units, while
    // annotation lines are placed by key and are skipped. Each limit line is keyed by its Y value
    // and mapped to whether its pen is dashed.
    chart.redraw();
    std::map<double, bool> out;
    for (int i = 0; i < chart.plot()->itemCount(); ++i)
        if (auto* line = qobject_cast<QCPItemStraightLine*>(chart.plot()->item(i));
            line && line->point1->typeX() == QCPItemPosition::ptAxisRectRatio)
            out[line->point1->value()] = line->pen().style() == Qt::DashLine;
    return out;
}

// Pixels close to the colour (antialiased lines are rarely drawn in it exactly).
int pixelsOfColour(const QImage& image, const QColor& colour)
{
    // A pixel counts when its red, green and blue differences from the colour sum to less than 60;
    // alpha is ignored.
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green()) +
                    std::abs(c.blue() - colour.blue()) < 60)
                ++n;
        }
    return n;
}

} // namespace alarms

TEST_F(ChartTest, LimitLinesAreDrawnLabelledAndRemoved)
{
    // Both lines must be drawn dashed at their values.
    chart.setLimitLines({{30.0, "High 30 °C"}, {-5.5, "Low -5.5 °C"}});
    EXPECT_EQ(alarms::limitLinesDrawn(chart), (std::map<double, bool>{{-5.5, true}, {30.0, true}}));
    QStringList labels;
    // Labels are recognised by their limit-line text colour.
    for (int i = 0; i < chart.plot()->itemCount(); ++i)
        if (auto* text = qobject_cast<QCPItemText*>(chart.plot()->item(i));
            text && text->color() == ui::Chart::limitLineColor())
            labels << text->text();
    labels.sort();
    EXPECT_EQ(labels, QStringList({"High 30 °C", "Low -5.5 °C"}));
    // Not data: no graph point, not in the saved state.
    EXPECT_TRUE(chart.plot()->graph(0)->data()->isEmpty());
    ui::Chart other;
    // Limit lines are not saved, so a restored chart has none.
    ASSERT_TRUE(other.restoreState(chart.saveState()));
    EXPECT_TRUE(other.limitLines().isEmpty());

    // A print is painted from the same plot: the lines are on it, and gone after removal.
    const QColor limitColour = ui::Chart::limitLineColor();
    // Two dashed lines of about 700 pixels, half of them drawn.
    EXPECT_GT(alarms::pixelsOfColour(chart.toPixmap(800, 500).toImage(), limitColour), 500);
    chart.setLimitLines({});
    EXPECT_TRUE(alarms::limitLinesDrawn(chart).empty());
    // With the lines removed, no pixel near their colour may remain.
    EXPECT_EQ(alarms::pixelsOfColour(chart.toPixmap(800, 500).toImage(), limitColour), 0);
}

TEST_F(ChartTest, AutomaticScaleTakesInNearLimitsOnly)
{
    chart.setManualScaleY(false);
    // Readings of 20 and 25 span 5 degrees.
    chart.setPoint(0, 0, kDay + 10 * kSecond, 20.0f);
    chart.setPoint(0, 1, kDay + 20 * kSecond, 25.0f);
    struct Case {
        double limit;
        bool shown;
    };
    // The data span 5 degrees: a limit up to 5 beyond it is taken in.
    for (const Case c : {Case{30.0, true}, Case{15.0, true}, Case{22.0, true}, Case{31.0, false},
                         Case{1370.0, false}, Case{-200.0, false}}) {
        // Limits at 30 and 15 lie exactly 5 outside the data and 22 is inside. Limits at 31, 1370
        // and -200 are farther out and must stay outside the view.
        SCOPED_TRACE(c.limit);
        chart.setLimitLines({{c.limit, "limit"}});
        chart.redraw();
        const bool inside = chart.visibleMinY() < c.limit && c.limit < chart.visibleMaxY();
        EXPECT_EQ(inside, c.shown);
        // The data always stay in view and are never squeezed by a far limit.
        EXPECT_LT(chart.visibleMinY(), 20.0);
        EXPECT_GT(chart.visibleMaxY(), 25.0);
        // A range under 12 wide shows that far limits do not stretch the axis.
        EXPECT_LT(chart.visibleMaxY() - chart.visibleMinY(), 12.0);
    }
    // A manual range is the user's: limits change nothing.
    chart.setManualRangeY(-10, 50);
    // With the manual range back, a limit at 100 stays outside the top of 50.
    chart.setLimitLines({{100.0, "far"}});
    chart.redraw();
    EXPECT_DOUBLE_EQ(chart.visibleMaxY(), 50.0);
}

TEST_F(ChartTest, RingingSubsetIsDrawnInTheAlarmColourAndBack)
{
    chart.setSubsetCount(2);
    chart.setSubsetColor(0, Qt::blue);
    chart.setSubsetColor(1, Qt::darkGreen);
    chart.redraw();
    // The normal pen width is kept to check that the alarm widens it.
    const double width = chart.plot()->graph(1)->pen().widthF();

    // The alarm swaps the pen and marker colour for the alarm colour and adds disc markers, while
    // subsetColor keeps the subset's own colour.
    chart.setSubsetAlarm(1, true);
    chart.redraw();
    EXPECT_TRUE(chart.subsetAlarm(1));
    EXPECT_EQ(chart.plot()->graph(1)->pen().color(), ui::Chart::alarmColor());
    // Its points are marked even without Mark Data: a red subset must look different too.
    EXPECT_EQ(chart.plot()->graph(1)->scatterStyle().shape(), QCPScatterStyle::ssDisc);
    EXPECT_EQ(chart.plot()->graph(1)->scatterStyle().pen().color(), ui::Chart::alarmColor());
    EXPECT_GT(chart.plot()->graph(1)->pen().widthF(), width);
    EXPECT_EQ(chart.plot()->graph(0)->pen().color(), QColor(Qt::blue));
    EXPECT_EQ(chart.subsetColor(1), QColor(Qt::darkGreen)); // its own colour is kept

    // Line changes while it rings keep the alarm colour.
    chart.setAllLineTypes(ui::LineType::ThickSolid);
    chart.redraw();
    EXPECT_EQ(chart.plot()->graph(1)->pen().color(), ui::Chart::alarmColor());

    // Clearing the alarm restores the subset's own colour and removes the markers; Mark Data then
    // marks points in that colour.
    chart.setSubsetAlarm(1, false);
    chart.redraw();
    EXPECT_EQ(chart.plot()->graph(1)->pen().color(), QColor(Qt::darkGreen));
    EXPECT_EQ(chart.plot()->graph(1)->scatterStyle().shape(), QCPScatterStyle::ssNone);
    chart.setMarkPoints(true);
    chart.redraw();
    EXPECT_EQ(chart.plot()->graph(1)->scatterStyle().pen().color(), QColor(Qt::darkGreen));

    // A subset the chart does not have yet rings once it is there; a negative one is ignored.
    chart.setSubsetAlarm(-1, true);
    chart.setSubsetAlarm(2, true);
    // Raising the count to three applies the alarm stored earlier for index 2.
    chart.setSubsetCount(3);
    chart.redraw();
    EXPECT_EQ(chart.plot()->graph(2)->pen().color(), ui::Chart::alarmColor());
}
