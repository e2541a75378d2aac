/*
 * Checks the binary chart-state format that ui::Chart::saveState writes and that restoreState and
 * ui::decodeChartState read. A hex block assembled by hand fixes the byte layout apart from the
 * encoder. patched() overwrites bytes at computed offsets to forge bad counts and field values.
 * The BadState fixture checks that each rejection reports an error and leaves the chart's earlier
 * state byte for byte. Round trips show that encoder output decodes back to identical bytes, and a
 * fuzz loop flips random bytes to probe the bounds checks.
 */
#include "ui_common/chart.h"
#include "tests/support/hex.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A state block written by hand from the layout in chart_model.cpp.
const char* const kHandWritten =
    "4D434854"                                  // magic "MCHT"
    "0100"                                      // version 1
    "01000000 41"                               // main title "A"
    "00000000"                                  // subtitle ""
    "04000000 54696D65"                         // X label "Time"
    "06000000 446567726565"                     // Y label "Degree"
    "01 0000000000F9E540 0000000010F9E540"      // X manual 45000.0 .. 45000.5
    "01 00000000000024C0 0000000000004940"      // Y manual -10 .. 50
    "01 00 01 01 01 01 01 01 03"                // spline, no marks, grids, legend, annotations, prompt, customize, zoom both
    "0000FFFF"                                  // Y axis colour opaque red
    "01000000"                                  // 1 subset
    "03000000"                                  // 3 slots
    "01000000 54"                               //   label "T"
    "000000FF"                                  //   opaque black
    "00"                                        //   thin solid
    "05"                                        //   slots 0 and 2 filled
    "0000000008F9E540 0000A441"                 //   slot 0: 45000.25, 20.5
    "0000000010F9E540 00001644"                 //   slot 2: 45000.5, 600 (null)
    "01000000"                                  // 1 annotation
    "0000000008F9E540 FF0000FF 02 01000000 4D"; //   45000.25, opaque blue, dot, "M"

// Returns a new QByteArray by value, so patching one copy never alters the block another test
// uses.
QByteArray handWritten() { return test_support::hexBytes<QByteArray>(kHandWritten); }

// Offsets into kHandWritten's bytes.
constexpr int kSubsetCountAt = 4 + 2 + 5 + 4 + 8 + 10 + 17 + 17 + 9 + 4;
// The offsets are sums of field sizes from the block above. The magic takes 4 bytes and the
// version 2. Each string is a 4-byte length plus its bytes (5, 4, 8, 10). Each axis range is a
// flag plus two doubles (17). Then come nine flag bytes and a 4-byte colour. That puts the subset
// count at byte 80 and the slot count at byte 84.
constexpr int kSlotCountAt = kSubsetCountAt + 4;
// The bitmap follows the slot count (4), the label "T" with its length (5), the colour (4) and the
// line-type byte (1), which puts it at byte 98.
constexpr int kBitmapAt = kSlotCountAt + 4 + 5 + 4 + 1;
// One bitmap byte plus two stored slots of a double and a float each (12 bytes apiece) put the
// annotation count at byte 123.
constexpr int kAnnotationCountAt = kBitmapAt + 1 + 24;

// Returns the hand-written block with the bytes from offset onward replaced by the decoded hex.
// The size stays the same because replace() swaps exactly p.size() bytes.
QByteArray patched(int offset, const char* hex)
{
    QByteArray b = handWritten();
    const QByteArray p = test_support::hexBytes<QByteArray>(hex);
    b.replace(offset, p.size(), p);
    return b;
}

TEST(ChartState, ReadsHandWrittenBlock)
{
    ui::Chart chart;
    QString error;
    // Streams the decoder's message on failure, so a layout mismatch names the field that broke.
    ASSERT_TRUE(chart.restoreState(handWritten(), &error)) << error.toStdString();
    EXPECT_EQ(chart.mainTitle(), "A");
    EXPECT_EQ(chart.subTitle(), "");
    EXPECT_EQ(chart.xAxisLabel(), "Time");
    EXPECT_EQ(chart.yAxisLabel(), "Degree");
    EXPECT_TRUE(chart.manualScaleX());
    EXPECT_DOUBLE_EQ(chart.manualMinX(), 45000.0);
    EXPECT_DOUBLE_EQ(chart.manualMaxX(), 45000.5);
    EXPECT_DOUBLE_EQ(chart.manualMinY(), -10.0);
    EXPECT_DOUBLE_EQ(chart.manualMaxY(), 50.0);
    EXPECT_EQ(chart.plottingMethod(), ui::PlottingMethod::Spline);
    EXPECT_FALSE(chart.markPoints());
    EXPECT_EQ(chart.zoomMode(), ui::ZoomMode::Both);
    EXPECT_EQ(chart.yAxisColor(), QColor(255, 0, 0));
    ASSERT_EQ(chart.subsetCount(), 1);
    ASSERT_EQ(chart.pointCount(), 3);
    EXPECT_EQ(chart.subsetLabel(0), "T");
    EXPECT_EQ(chart.subsetColor(0), QColor(0, 0, 0));
    // Bitmap byte 05 sets bits 0 and 2, so slots 0 and 2 are filled and slot 1 is empty.
    EXPECT_TRUE(chart.hasPoint(0, 0));
    EXPECT_FALSE(chart.hasPoint(0, 1));
    EXPECT_TRUE(chart.hasPoint(0, 2));
    EXPECT_DOUBLE_EQ(chart.pointX(0, 0), 45000.25);
    EXPECT_FLOAT_EQ(chart.pointY(0, 0), 20.5f);
    // The stored value for slot 2 comes back unchanged as a plain float; decoding does not turn it
    // into an empty slot.
    EXPECT_FLOAT_EQ(chart.pointY(0, 2), 600.0f);
    ASSERT_EQ(chart.annotationCount(), 1);
    EXPECT_DOUBLE_EQ(chart.annotation(0).x, 45000.25);
    EXPECT_EQ(chart.annotation(0).color, QColor(0, 0, 255));
    EXPECT_EQ(chart.annotation(0).lineType, ui::LineType::Dot);
    EXPECT_EQ(chart.annotation(0).text, "M");
}

TEST(ChartState, RoundTripKeepsEverything)
{
    ui::Chart a;
    // Two subsets of 1000 slots, with titles, per-subset looks, flags and an annotation, exercise
    // every section of the format.
    a.setSubsetCount(2);
    a.setPointCount(1000);
    a.setMainTitle("REAL TIME GRAPH");
    a.setSubTitle("Two channel, K type thermometer. \u00b0C");
    a.setXAxisLabel("Time");
    a.setYAxisLabel("Degree");
    a.setManualRangeX(45000.0, 45000.1);
    a.setManualScaleY(false);
    a.setManualMinY(-200);
    a.setManualMaxY(1370);
    a.setSubsetLabel(0, "Main");
    a.setSubsetLabel(1, "Second");
    a.setSubsetColor(1, QColor(255, 0, 0));
    a.setSubsetLineType(1, ui::LineType::ThickSolid);
    a.setMarkPoints(true);
    a.setGrid(false, true);
    a.setShowLegend(false);
    a.setZoomMode(ui::ZoomMode::Horizontal);
    a.setCursorPromptTracking(false);
    a.setYAxisColor(QColor(10, 20, 30));
    // Every third slot is written, with the subset chosen by i % 2 and x advancing one second per
    // slot. So i = 3 lands in subset 1, and i = 6 lands in subset 0 with y = 1.5.
    for (int i = 0; i < 1000; i += 3)
        a.setPoint(i % 2, i, 45000.0 + i / 86400.0, static_cast<float>(i) * 0.25f);
    // The loop put slot 999 in subset 1. This writes the null value into subset 0's slot 999, to
    // show it is stored like any other reading.
    a.setPoint(0, 999, 45000.01, ui::kNullValue);
    ui::VertLineAnnotation marker;
    marker.x = 45000.05;
    marker.color = QColor(1, 2, 3, 200);
    marker.lineType = ui::LineType::DashDot;
    marker.text = "10:00:10 25.00";
    // Setting index 2 grows the list to three entries. Entries 0 and 1 stay unplaced, which reads
    // back as a NaN x.
    a.setAnnotation(2, marker);

    const QByteArray bytes = a.saveState();
    ui::Chart b;
    QString error;
    ASSERT_TRUE(b.restoreState(bytes, &error)) << error.toStdString();
    // Re-encoding the decoded chart must give the same bytes, so no field is dropped or normalised
    // on the way through.
    EXPECT_EQ(b.saveState(), bytes);
    EXPECT_EQ(b.subTitle(), a.subTitle());
    EXPECT_FALSE(b.manualScaleY());
    EXPECT_DOUBLE_EQ(b.manualMaxY(), 1370.0);
    EXPECT_EQ(b.subsetLineType(1), ui::LineType::ThickSolid);
    EXPECT_FALSE(b.gridX());
    EXPECT_TRUE(b.gridY());
    EXPECT_FALSE(b.showLegend());
    EXPECT_EQ(b.zoomMode(), ui::ZoomMode::Horizontal);
    EXPECT_FALSE(b.cursorPromptTracking());
    EXPECT_EQ(b.yAxisColor(), QColor(10, 20, 30));
    EXPECT_TRUE(b.hasPoint(1, 3));
    EXPECT_FALSE(b.hasPoint(0, 3));
    EXPECT_FLOAT_EQ(b.pointY(0, 6), 1.5f);
    EXPECT_FLOAT_EQ(b.pointY(0, 999), ui::kNullValue);
    ASSERT_EQ(b.annotationCount(), 3);
    EXPECT_TRUE(std::isnan(b.annotation(0).x));
    EXPECT_EQ(b.annotation(2).color, QColor(1, 2, 3, 200));
    EXPECT_EQ(b.annotation(2).text, marker.text);
}

TEST(ChartState, EmptyChartRoundTrips)
{
    ui::Chart a;
    // Zero subsets and zero slots are the empty case for every count in the format.
    a.setSubsetCount(0);
    a.setPointCount(0);
    ui::Chart b;
    ASSERT_TRUE(b.restoreState(a.saveState()));
    EXPECT_EQ(b.subsetCount(), 0);
    EXPECT_EQ(b.pointCount(), 0);
}

// --- bad bytes ------------------------------------------------------------------------------

class BadState : public testing::Test {
protected:
    // Gives the chart a title, four slots and one filled point. A restore that changed anything
    // before failing would then show up in the saved bytes.
    void SetUp() override
    {
        chart.setMainTitle("kept");
        chart.setPointCount(4);
        chart.setPoint(0, 1, 45000.0, 1.0f);
        before = chart.saveState();
    }
    // Each rejection must fail, report a non-empty message and leave the chart exactly as SetUp
    // left it, so no partial decode may reach the chart.
    void expectRejected(const QByteArray& bytes, const char* what)
    {
        SCOPED_TRACE(what);
        QString error;
        EXPECT_FALSE(chart.restoreState(bytes, &error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(chart.saveState(), before);
    }
    ui::Chart chart;
    QByteArray before;
};

TEST_F(BadState, EveryTruncationIsRejected)
{
    const QByteArray good = handWritten();
    // Every prefix shorter than the full block, from zero bytes up, is cut inside some field, so
    // each one must be rejected.
    for (int n = 0; n < good.size(); ++n)
        expectRejected(good.left(n), qPrintable(QStringLiteral("first %1 bytes").arg(n)));
}

TEST_F(BadState, WrongHeader)
{
    // Changes the fourth magic byte, then sets the version to 2, then appends one byte after a
    // complete block.
    expectRejected(patched(0, "4D434858"), "wrong magic");
    expectRejected(patched(4, "0200"), "unknown version");
    expectRejected(handWritten() + '\0', "trailing byte");
}

TEST_F(BadState, LyingCounts)
{
    // Each patch replaces one count with a larger one while the rest of the block stays as
    // written. The decoder must therefore check counts against both its limits and the bytes left.
    expectRejected(patched(kSubsetCountAt, "40000000"), "64 subsets in a short block");
    expectRejected(patched(kSubsetCountAt, "FFFFFFFF"), "subset count beyond limit");
    expectRejected(patched(kSlotCountAt, "FFFFFF7F"), "slot count beyond limit");
    expectRejected(patched(kSlotCountAt, "00001000"), "a million slots without their bitmap");
    expectRejected(patched(kBitmapAt, "FF"), "filled slots beyond the slot count");
    expectRejected(patched(kBitmapAt, "07"), "three filled slots, two stored");
    expectRejected(patched(kAnnotationCountAt, "FFFFFFFF"), "annotation count");
    expectRejected(patched(kAnnotationCountAt, "02000000"), "two annotations, one stored");
    // Offset 6 is the length prefix of the main title, right after the 4-byte magic and the 2-byte
    // version.
    expectRejected(patched(6, "FFFFFF7F"), "title longer than the block");

    // Three subsets of 4 Mi empty slots: 1.5 MiB of bitmaps that would ask
    // for about 160 MiB of slots.
    QByteArray many = handWritten().left(kSubsetCountAt);
    // Three subsets, each with an empty label, a colour, a line-type byte and an all-zero bitmap
    // of one bit per slot. No slot data follows, so the block is small while its counts add up
    // past the overall slot limit.
    many += test_support::hexBytes<QByteArray>("03000000 00004000");
    for (int i = 0; i < 3; ++i) {
        many += test_support::hexBytes<QByteArray>("00000000 000000FF 00");
        many += QByteArray(ui::ChartModel::kMaxPoints / 8, '\0');
    }
    // An annotation count of zero closes the block, so only the slot total can cause the
    // rejection.
    many += test_support::hexBytes<QByteArray>("00000000");
    expectRejected(many, "more slots in all than a chart may hold");
}

TEST(ChartState, SlotsOfAllSubsetsAreCappedSoEveryStateReadsBack)
{
    ui::Chart chart;
    // setPointCount clamps so that subsets times slots stays within kMaxSlots. Two subsets get
    // kMaxSlots / 2, and raising the count to four halves the slots again.
    chart.setSubsetCount(2);
    chart.setPointCount(ui::ChartModel::kMaxPoints);
    EXPECT_EQ(chart.pointCount(), ui::ChartModel::kMaxSlots / 2);
    chart.setSubsetCount(4);
    EXPECT_EQ(chart.pointCount(), ui::ChartModel::kMaxSlots / 4);
    // Decoding what the clamped chart saves shows the encoder never writes a state that the
    // decoder's limits refuse.
    ui::ChartModel model;
    EXPECT_TRUE(ui::decodeChartState(chart.saveState(), model, nullptr));
}

TEST_F(BadState, BadFieldValues)
{
    // The flag bytes start 13 before the subset count: byte 67 is the plotting method, 68 the
    // first flag and 75 the zoom mode. Byte 97 is the subset's line type. Byte 34 is the first
    // double of the X range, after its flag at byte 33.
    expectRejected(patched(kSubsetCountAt - 13, "02"), "plotting method 2");
    expectRejected(patched(kSubsetCountAt - 12, "05"), "flag 5");
    expectRejected(patched(kSubsetCountAt - 5, "04"), "zoom mode 4");
    expectRejected(patched(kBitmapAt - 1, "07"), "line type 7");
    expectRejected(patched(4 + 2 + 5 + 4 + 8 + 10 + 1, "000000000000F87F"), "NaN axis limit");
}

TEST_F(BadState, RandomDamageNeverCrashes)
{
    // Flipped bytes may still decode (a changed title is a valid state); the
    // point is that nothing reads outside the block or allocates wildly.
    const QByteArray good = handWritten();
    // A fixed-seed linear congruential generator keeps the 3000 rounds repeatable. Dropping the
    // low 8 bits avoids the short-period low bits of such a generator.
    quint32 seed = 12345;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    for (int round = 0; round < 3000; ++round) {
        QByteArray bytes = good;
        // Each round overwrites between one and four random positions with random bytes.
        const int flips = 1 + static_cast<int>(next() % 4);
        for (int i = 0; i < flips; ++i)
            bytes[static_cast<qsizetype>(next() % static_cast<quint32>(bytes.size()))] = static_cast<char>(next());
        ui::ChartModel model;
        QString error;
        // A successful decode is allowed; a failure must still carry a message.
        if (!ui::decodeChartState(bytes, model, &error)) {
            EXPECT_FALSE(error.isEmpty());
        }
    }
}

} // namespace
