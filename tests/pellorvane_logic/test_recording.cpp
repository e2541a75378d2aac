// Recording: the rate boxes, when a tick takes a point and a row, the
// graph's slotData and time window, and the texts of a row.
#include "fake_views.h"
#include "pellorvane/logic/recording.h"
#include "files/ole_time.h"
#include "serial/clock.h"

#include <gtest/gtest.h>

using namespace pellorvane;
using namespace pell_test;

namespace {

// Clock times and graph x values are in days, as the OLE time conversions show, so 200 * kSecond
// is a window of 200 seconds.
constexpr double kSecond = 1.0 / 86400.0;

// Builds a model's state by applying its id text; the panel state is filled too but thrown away.
thermo::ModelState modelOf(int number)
{
    thermo::ModelState model;
    thermo::PanelState panel;
    const auto& id = thermo::ModelIdText(number);
    thermo::ApplyModel(id, model, panel);
    return model;
}

struct RecordingTest : ::testing::Test {
    serial::FakeClock clock;
    FakeGraph graph;
    FakeList list;
    std::unique_ptr<Recording> recording;
    // Model 521 is the two-channel model whose titles the window test checks; the one-channel test
    // swaps in 520.
    thermo::ModelState model = modelOf(521);
    thermo::MeterReading reading;

    void make(int graphingRate, int listingRate = 2)
    {
        // The last two setup values come back as MaxScale 1370 and MinScale -200 in the limits
        // test.
        recording = std::make_unique<Recording>(RecordingSetup{graphingRate, listingRate, 1370, -200}, clock,
                                                QLocale::c(), QStringLiteral("d/M/yyyy"));
        recording->setGraphView(&graph);
        recording->setListView(&list);
        // These wire the fake boxes back to the recording, so setRateText on a fake reaches
        // graphRateChanged or listRateChanged as an edited box would.
        graph.rateEdited = [this](const QString& text) { recording->graphRateChanged(text); };
        list.rateEdited = [this](const QString& text) { recording->listRateChanged(text); };
    }

    void start(int graphingRate, int listingRate = 2)
    {
        make(graphingRate, listingRate);
        // The graph and grid are prepared before running starts, so the window and the rate boxes
        // exist before the first tick; PrepareGraph sets the left edge to the clock's time.
        recording->PrepareGraph(model);
        recording->PrepareGrid();
        recording->setRunning(true, true);
    }

    // A tick with a new frame, a second after the last one.
    void tick(int seconds = 1)
    {
        // FakeClock counts milliseconds, so tick(200) is one tick 200 s later; T1 rises by 0.1 so
        // each frame differs from the last.
        clock.advance(1000LL * seconds);
        reading.T1Value += 0.1;
        recording->recordTick(clock.now(), reading, model);
    }
};

TEST(RateBox, TextOfARate)
{
    // Minutes and seconds, two digits each; minutes are not capped here, so 3660 s reads 61 : 00.
    EXPECT_EQ(RateBoxText(2), "  00 : 02 ");
    EXPECT_EQ(RateBoxText(75), "  01 : 15 ");
    EXPECT_EQ(RateBoxText(3660), "  61 : 00 ");
}

TEST(RateBox, ParsingAndCorrection)
{
    struct Case {
        const char* text;
        int rate;
        const char* rewrite;   // "" when the box may stay
    };
    // Each field is capped at 60 on its own: 75 : 10 is 60 * 60 + 10 = 3610, and 60 : 99 is 3600 +
    // 60 = 3660. Blanks, letters or an empty box read as 0 and ask for a rewrite, while 7_ reads
    // as 7 minutes, 425 s, with no rewrite.
    const Case cases[] = {
        {"  00 : 02  ", 2, ""},
        {"  01 : 30  ", 90, ""},
        {"  00 : 00  ", 0, ""},
        {"  75 : 10  ", 3610, "  60 : 10 "},
        {"  61 : 00 ", 3600, "  60 : 00 "},   // 3660 s as PrepareGrid writes it
        {"  60 : 99  ", 3660, "  60 : 60 "},
        {"  __ : 05  ", 5, "  00 : 05 "},
        {"  7_ : 05  ", 425, ""},
        {"  ab : cd  ", 0, "  00 : 00 "},
        {"", 0, "  00 : 00 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const RateBoxValue value = ParseRateBox(QString::fromLatin1(c.text));
        EXPECT_EQ(value.rate, c.rate);
        EXPECT_EQ(value.rewrite, QString::fromLatin1(c.rewrite));
    }
}

TEST_F(RecordingTest, StoredRateOf3660ComesBackAs3600)
{
    // The stored 3660 is written as 61 : 00, which parsing caps at 60 : 00, so the grid ends with
    // 3600 and the box is rewritten.
    make(2, 3660);
    recording->PrepareGrid();
    EXPECT_EQ(list.rateText, "  60 : 00 ");
    EXPECT_EQ(recording->ListingRate(), 3600);
}

TEST_F(RecordingTest, GraphingRateFiveTakesEveryFifthTickAndClearTakesTheNextAtOnce)
{
    start(5);
    tick();
    EXPECT_EQ(recording->PointIndex(), 1);   // no point yet: the first tick takes one
    // These four ticks are 1 to 4 s after the first point, under the rate of 5.
    for (int i = 0; i < 4; ++i)
        tick();
    EXPECT_EQ(recording->PointIndex(), 1);
    // Five seconds after the first point: the second one.
    tick();
    EXPECT_EQ(recording->PointIndex(), 2);
    tick();
    recording->graphClear();
    EXPECT_EQ(graph.filledSlots(0), 0);
    // After a clear the next tick takes a point at once, whatever the rate, at index 1 and at the
    // current time.
    tick();
    EXPECT_EQ(recording->PointIndex(), 1);
    EXPECT_EQ(graph.slotData[0][0].x, clock.now());
}

TEST_F(RecordingTest, NoRowIsRecordedWhileAFileReplacesTheTable)
{
    start(0, 0);
    // Rows made while the table refuses them are dropped, not queued: afterwards only one row
    // exists and it is numbered 1.
    list.accepting = false;
    tick();
    tick();
    EXPECT_TRUE(list.rows.empty());
    EXPECT_GT(graph.filledSlots(0), 0);   // the graph goes on
    list.accepting = true;
    tick();
    ASSERT_EQ(list.rows.size(), 1u);
    EXPECT_EQ(list.rows[0][pellorvane::ColNo], "1");
}

TEST_F(RecordingTest, PauseStopsTheGraphAndRunResumesIt)
{
    start(1);
    tick();
    recording->graphPause();
    EXPECT_EQ(graph.buttons, (Buttons{true, false}));
    tick();
    // Paused, the index stays at 1 while the table still gets its row.
    EXPECT_EQ(recording->PointIndex(), 1);
    EXPECT_EQ(list.rows.size(), 1u);   // the table keeps recording
    recording->graphRun();
    EXPECT_EQ(graph.buttons, (Buttons{false, true}));
    tick();
    EXPECT_EQ(recording->PointIndex(), 2);
}

TEST_F(RecordingTest, WindowWidensByAHundredIntervalsAndStartsAtTheSecondPoint)
{
    const double prepared = clock.now();
    start(2);
    EXPECT_EQ(graph.left, prepared);
    EXPECT_NEAR(graph.right - graph.left, 200 * kSecond, 1e-9);
    EXPECT_EQ(graph.mainTitle, "REAL TIME GRAPH");
    EXPECT_EQ(graph.subTitle, "Two channel, K type thermometer.");

    double second = 0;
    while (recording->PointIndex() < 100) {
        tick();
        // Keeps the x of the second point the first time the index reaches 2; the left edge moves
        // there at the widening.
        if (recording->PointIndex() == 2 && second == 0)
            second = graph.slotData[0][1].x;
    }
    // Points come every 2 s: the 101st reaches the right edge at 200 s.
    EXPECT_NEAR(graph.right, prepared + 200 * kSecond, 1e-9);
    // Points come at 1, 3, 5 s and so on: the 101st comes at 201 s, past the edge, which moves on
    // by another 100 intervals of 2 s.
    tick();
    tick();
    EXPECT_EQ(recording->PointIndex(), 101);
    EXPECT_NEAR(graph.right, prepared + 400 * kSecond, 1e-9);
    EXPECT_EQ(graph.left, second);
}

TEST_F(RecordingTest, NewRateTakesEffectAtTheNextWideningOrClear)
{
    const double prepared = clock.now();
    start(2);
    // The parsed rate applies at once, but the window keeps its 200 s right edge.
    graph.setRateText(QStringLiteral("  00 : 10  "));
    EXPECT_EQ(recording->GraphingRate(), 10);
    EXPECT_NEAR(graph.right, prepared + 200 * kSecond, 1e-9);
    // The widening uses the new rate: 200 + 100 * 10 = 1200 s, and after a clear the whole window
    // is 1000 s.
    tick(200);
    EXPECT_NEAR(graph.right, prepared + 1200 * kSecond, 1e-9);
    recording->graphClear();
    EXPECT_NEAR(graph.right - graph.left, 1000 * kSecond, 1e-9);
}

TEST_F(RecordingTest, RateOfZeroRecordsEveryTickAndStillWidens)
{
    const double prepared = clock.now();
    start(2, 2);
    graph.setRateText(QStringLiteral("  00 : 00  "));
    list.setRateText(QStringLiteral("  00 : 00  "));
    EXPECT_EQ(recording->GraphingRate(), 0);
    // A rate of 0 spans 100 intervals of 1 s.
    EXPECT_NEAR(recording->TimeSpan(), 100 * kSecond, 1e-12);
    for (int i = 0; i < 200; ++i)
        tick();
    EXPECT_EQ(recording->PointIndex(), 200);
    EXPECT_EQ(list.rows.size(), 200u);
    // The 200-second window of the prepared rate, then steps of a rate of 1.
    EXPECT_NEAR(graph.right, prepared + 300 * kSecond, 1e-9);
    for (int i = 0; i < 101; ++i)
        tick();
    EXPECT_NEAR(graph.right, prepared + 400 * kSecond, 1e-9);

    // A prepared graph turns 0 into 2.
    recording->PrepareGraph(model);
    EXPECT_EQ(recording->GraphingRate(), 2);
    EXPECT_EQ(graph.rateText, "  00 : 02 ");
}

// After 4999 points the 5000th drops the oldest hundred: 5000 - 100 = 4900 remain, old point 101
// moves to slot 0, the newest sits in slot 4899, and both channels shift alike.
TEST_F(RecordingTest, FullGraphDropsItsOldestHundredPoints)
{
    start(1);
    for (int i = 0; i < 4999; ++i)
        tick();
    ASSERT_EQ(recording->PointIndex(), 4999);
    const double point101 = graph.slotData[0][100].x;
    tick();
    EXPECT_EQ(recording->PointIndex(), 4900);
    EXPECT_EQ(graph.slotData[0][0].x, point101);
    EXPECT_EQ(graph.slotData[0][4899].x, clock.now());
    EXPECT_FALSE(graph.slotData[0][4900].filled);
    EXPECT_EQ(graph.filledSlots(0), 4900);
    EXPECT_EQ(graph.filledSlots(1), 4900);
}

TEST_F(RecordingTest, OverRangeStoresNothingForItsChannel)
{
    start(1);
    // An overloaded channel leaves its slot empty, yet the point index still advances and the row
    // shows OL.
    reading.T2Overload = true;
    tick();
    EXPECT_TRUE(graph.slotData[0][0].filled);
    EXPECT_FALSE(graph.slotData[1][0].filled);
    EXPECT_EQ(recording->PointIndex(), 1);
    ASSERT_EQ(list.rows.size(), 1u);
    EXPECT_EQ(list.rows[0][ColSub], "OL");

    reading.T2Overload = false;
    reading.T1Overload = true;
    tick();
    EXPECT_FALSE(graph.slotData[0][1].filled);
    EXPECT_TRUE(graph.slotData[1][1].filled);
    EXPECT_EQ(recording->PointIndex(), 2);
}

TEST_F(RecordingTest, OneChannelModelHasOneLine)
{
    model = modelOf(520);
    start(1);
    EXPECT_EQ(graph.channels, 1);
    tick();
    tick();
    // Only channel 0 is written to, once per tick.
    EXPECT_EQ(graph.writes[0], 2);
    EXPECT_EQ(graph.writes[1], 0);
}

// The left edge normally jumps to the time in slot 1 of channel 0; when that slot is empty, here
// because T1 was overloaded, the edge stays put.
TEST_F(RecordingTest, EmptySecondSlotLeavesTheLeftEdge)
{
    start(1);
    const double left = graph.left;
    tick();
    reading.T1Overload = true;   // slot 1 keeps no point of channel 1
    tick();
    reading.T1Overload = false;
    const double right = graph.right;
    for (int i = 0; i < 98; ++i)
        tick();
    ASSERT_GT(graph.right, right);   // widened at the hundredth second
    EXPECT_EQ(graph.left, left);
}

TEST_F(RecordingTest, RowTextsFollowTheLocaleAndTheDateFormat)
{
    const QLocale german(QLocale::German, QLocale::Germany);
    clock.setNow(files::dateTimeToOle(QDateTime(QDate(2024, 3, 7), QTime(9, 5, 3))));
    thermo::MeterReading r;
    r.T1Value = -5.0;
    r.T2Value = 1370.0;
    r.UnitText = "F";
    r.SubUnitText = "F";
    r.TypeText = "J";
    r.StatusText = " HOLD LBT";
    // The German locale gives comma decimals with one place; d/M/yy passed through DateFormatText
    // still yields 7/3/2024; the time is zero-padded.
    const SampleRow row = MakeSampleRow(7, clock.now(), r, modelOf(523), german,
                                        files::DateFormatText(QStringLiteral("d/M/yy")));
    const SampleRow expected{"7", "7/3/2024", "09:05:03", "-5,0", "F", "1370,0", "F", "J", " HOLD LBT"};
    EXPECT_EQ(row, expected);

    r.T1Overload = true;
    // An overloaded T1 reads OL in any locale.
    EXPECT_EQ(MakeSampleRow(1, clock.now(), r, modelOf(523), QLocale::c(), "d/M/yyyy")[ColT1], "OL");
}

TEST_F(RecordingTest, LimitsAreKeptAsWholeNumbersWithinTheSetting)
{
    make(2);
    // 1370.9 and -200.5 are kept as 1370 and -200.
    recording->setUpperLimit(1370.9);
    recording->setLowerLimit(-200.5);
    EXPECT_EQ(recording->MaxScale(), 1370);
    EXPECT_EQ(recording->MinScale(), -200);
    // Applied as entered, even the wrong way round.
    recording->setUpperLimit(100);
    recording->setLowerLimit(2000);
    EXPECT_EQ(graph.lowerLimit, 2000);
    EXPECT_EQ(graph.upperLimit, 100);
    // A limit beyond the range of int saturates at its maximum.
    recording->setUpperLimit(1e30);
    EXPECT_EQ(recording->MaxScale(), std::numeric_limits<int>::max());
}

} // namespace
