// Sampling rate, the sampling step, list rows, the real-time graph's slotData and
// the interval correction of the one-second tick.
#include "serial/clock.h"
#include "dk590/logic/sampling.h"
#include "fake_views.h"

#include <gtest/gtest.h>

using namespace dk590;
using namespace serial;
using namespace dk590_test;

namespace {

// Exercises the sampling logic against a fake clock and a fake main view: the minute and second
// rate boxes, the step that takes list rows and graph points only while running, locale-dependent
// row texts, the graph's slots and widening time window, and the correction of the one-second tick
// interval. Times are in days, as the clock gives them, so one second is 1/86400 and the fixture
// clock starts at kJan2At130509. Each test builds its Sampling through make, which also attaches
// the fake view, so buttons and steps can report to it.
constexpr double kSecond = 1.0 / 86400.0;
// 2025-01-02 13:05:09 local.
constexpr double kJan2At130509 = 45659.0 + (13 * 3600 + 5 * 60 + 9) * kSecond;

// Builds a reading the way a received frame would give one: the bytes are copied from the start of
// a zero-filled frame and run through the real DecodeFrame, so a shorter input leaves trailing
// zeros.
logger::MeterReading decoded(const QByteArray& frameBytes)
{
    logger::MeterFrame frame{};
    std::copy(frameBytes.begin(), frameBytes.end(), frame.begin());
    logger::MeterReading reading;
    logger::DecodeFrame(frame, reading);
    return reading;
}

struct SamplingTest : ::testing::Test {
    FakeClock clock{kJan2At130509};
    FakeMainView view;
    std::unique_ptr<Sampling> sampling;

    // Replaces any earlier Sampling, so calling it again within a test stands for a restart with a
    // stored rate.
    void make(int rate, QLocale locale = QLocale::c())
    {
        sampling = std::make_unique<Sampling>(rate, clock, locale);
        sampling->setView(&view);
    }
    FakeGraph& graph() { return *view.graphWindow; }
    FakeList& list() { return *view.listWindow; }
};

// ---- rate boxes ----

TEST_F(SamplingTest, RateBoxes)
{
    make(2);
    EXPECT_EQ(sampling->initialBoxes(), (RateBoxes{0, 2}));
    EXPECT_EQ(sampling->cmbMinuteChange(0, 0), (RateBoxes{0, 1}));
    EXPECT_EQ(sampling->Rate(), 1);
    EXPECT_EQ(sampling->cmbMinuteChange(1, 30), (RateBoxes{1, 30}));
    // The rate is minutes times 60 plus seconds: 1 * 60 + 30 = 90.
    EXPECT_EQ(sampling->Rate(), 90);
    EXPECT_EQ(sampling->cmbMinuteChange(60, 60), (RateBoxes{60, 60}));
    // The largest the boxes can show: 60 * 60 + 60 = 3660.
    EXPECT_EQ(sampling->Rate(), 3660);
    // Indexes the boxes cannot hold are clamped, not taken at face value.
    EXPECT_EQ(sampling->cmbMinuteChange(-3, 99), (RateBoxes{0, 60}));
    EXPECT_EQ(sampling->Rate(), 60);

    // What the boxes show at start for a stored rate.
    const std::pair<int, RateBoxes> shown[] = {
        {1, {0, 1}}, {75, {1, 15}}, {3599, {59, 59}}, {3600, {60, 0}}, {3659, {60, 59}}, {3660, {60, 60}},
    };
    // Each stored rate splits back into boxes, e.g. 75 gives 1 minute 15 and 3600 gives 60 minutes
    // 0.
    for (const auto& [rate, boxes] : shown) {
        SCOPED_TRACE(rate);
        EXPECT_EQ(RateBoxesFor(rate), boxes);
    }
    // The longest rate the boxes can choose survives a restart.
    make(3660);
    EXPECT_EQ(sampling->initialBoxes(), (RateBoxes{60, 60}));
    make(0);   // an old file's 0
    // A stored 0 is replaced by the default of 2.
    EXPECT_EQ(sampling->Rate(), 2);
    EXPECT_EQ(sampling->initialBoxes(), (RateBoxes{0, 2}));
}

// ---- sampling step ----

TEST_F(SamplingTest, NothingIsTakenUntilRun)
{
    make(1);
    sampling->PrepareGraph();
    const auto reading = decoded(kFrame520);
    // Steps before btnRunClick leave the tick count, rows and points untouched.
    for (int i = 0; i < 3; ++i)
        sampling->step(clock.now(), reading);
    EXPECT_EQ(sampling->TickCount(), 0);
    EXPECT_TRUE(list().rows.empty());
    EXPECT_EQ(graph().points, 0);
}

TEST_F(SamplingTest, Rate90TakesTheFirstSampleAtOnceThenEvery90Ticks)
{
    make(2);
    sampling->cmbMinuteChange(1, 30);
    sampling->btnRunClick();   // creates the graph window
    ASSERT_EQ(view.graphsCreated, 1);
    EXPECT_TRUE(view.stopEnabled);
    EXPECT_FALSE(view.runEnabled);
    const auto reading = decoded(kFrame520);
    std::vector<int> sampledAt;
    // One second per step; at rate 90 the first step samples at once, then ticks 91 and 181 do, so
    // three rows and three points result.
    for (int tick = 1; tick <= 181; ++tick) {
        const auto before = list().rows.size();
        clock.advance(1000);
        sampling->step(clock.now(), reading);
        if (list().rows.size() != before)
            sampledAt.push_back(tick);
    }
    EXPECT_EQ(sampledAt, (std::vector<int>{1, 91, 181}));
    EXPECT_EQ(graph().points, 3);
    EXPECT_EQ(sampling->PointIndex(), 3);
}

TEST_F(SamplingTest, WithoutGraphWindowEveryTickIsSampledUntilAPointIsTaken)
{
    make(5);
    sampling->btnRunClick();
    // Destroying the fake's graph window stands for the user closing it; with PointIndex held at 0
    // each of the four steps at rate 5 adds a row.
    view.graphWindow.reset();   // the user closed it
    sampling->btnClearClick();
    const auto reading = decoded(kFrame520);
    for (int i = 0; i < 4; ++i)
        sampling->step(clock.now(), reading);
    EXPECT_EQ(list().rows.size(), 4u);
    EXPECT_EQ(sampling->PointIndex(), 0);
}

TEST_F(SamplingTest, RowsAreNumberedFromOneAfterClear)
{
    make(1);
    sampling->btnRunClick();
    const auto reading = decoded(kFrame520);
    sampling->step(clock.now(), reading);
    sampling->step(clock.now(), reading);
    // Clear empties the list and PointIndex but leaves Running on, so numbering restarts at 1.
    sampling->btnClearClick();
    EXPECT_TRUE(list().rows.empty());
    EXPECT_EQ(sampling->PointIndex(), 0);
    EXPECT_TRUE(sampling->Running());
    sampling->step(clock.now(), reading);
    sampling->step(clock.now(), reading);
    ASSERT_EQ(list().rows.size(), 2u);
    EXPECT_EQ(list().rows[0].number, "1");
    EXPECT_EQ(list().rows[1].number, "2");
}

TEST_F(SamplingTest, StopKeepsTheCountersAndRestoresTheGraph)
{
    make(1);
    sampling->btnRunClick();
    sampling->step(clock.now(), decoded(kFrame520));
    sampling->btnPauseClick();
    EXPECT_FALSE(sampling->Running());
    EXPECT_TRUE(view.runEnabled);
    EXPECT_FALSE(view.stopEnabled);
    EXPECT_EQ(graph().restores, 1);
    EXPECT_EQ(sampling->PointIndex(), 1);
    // Run again: subsets reset, PointIndex kept.
    sampling->btnRunClick();
    // Each btnRunClick resets the graph's subsets, hence two resets over two runs, while the one
    // window is reused.
    EXPECT_EQ(graph().resets, 2);
    EXPECT_EQ(sampling->PointIndex(), 1);
    EXPECT_EQ(view.graphsCreated, 1);
}

// ---- row texts ----

TEST(SampleRowTexts, CommaLocale)
{
    const QLocale german(QLocale::German, QLocale::Germany);
    struct Case {
        const char* frame;
        const char* value;
        const char* unit;
        const char* status;
    };
    const Case cases[] = {
        {"02 00 00 00 02 08 00 00 00 00 00 00 00 00 00 03", "5,20", "C", ""},
        {"02 00 00 C0 00 00 00 00 00 00 00 00 00 00 00 03", "-OL", "C", ""},
        {"02 00 00 40 00 00 00 00 00 00 00 00 00 00 00 03", "OL", "C", ""},
        {"02 00 00 10 00 00 00 00 00 00 00 00 00 00 00 03", "OPEN", "C", ""},
        // HOLD in °F
        {"02 A0 00 00 30 39 00 00 00 00 00 00 00 00 00 03", "123,45", "F", " HOLD"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frame);
        const SampleRow row = MakeSampleRow(7, kJan2At130509, decoded(hex(c.frame)), german);
        EXPECT_EQ(row.number, "7");
        EXPECT_EQ(row.date, "02.01.25");
        EXPECT_EQ(row.time, "13:05:09");
        EXPECT_EQ(row.value, c.value);
        EXPECT_EQ(row.unit, c.unit);
        EXPECT_EQ(row.status, c.status);
    }
    EXPECT_EQ(MakeSampleRow(1, kJan2At130509, decoded(kFrame520), QLocale::c()).value, "5.20");
}

// ---- graph ----

TEST_F(SamplingTest, OpenIsAGapAndOverRangeOnlyUsesASlot)
{
    make(1);
    sampling->btnRunClick();
    const double t = clock.now();
    // PointIndex counts all four slots, yet the graph holds only three points; slot 1 stores 600
    // and slot 2 stays at {0, 0}.
    sampling->AddGraphPoint(false, false, t, 21.5);
    sampling->AddGraphPoint(false, true, t + kSecond, 0);
    sampling->AddGraphPoint(true, false, t + 2 * kSecond, 0);
    sampling->AddGraphPoint(false, false, t + 3 * kSecond, 22.0);
    EXPECT_EQ(sampling->PointIndex(), 4);
    EXPECT_DOUBLE_EQ(graph().slotData[0].second, 21.5);
    EXPECT_DOUBLE_EQ(graph().slotData[1].second, 600.0);
    EXPECT_EQ(graph().slotData[2], (std::pair<double, double>{0, 0}));
    EXPECT_DOUBLE_EQ(graph().slotData[3].second, 22.0);
    EXPECT_EQ(graph().points, 3);
}

TEST_F(SamplingTest, TimeWindowWidensByTimeSpan)
{
    make(2);
    const double created = clock.now();
    sampling->PrepareGraph();
    EXPECT_NEAR(sampling->TimeSpan(), 200 * kSecond, 1e-12);
    EXPECT_DOUBLE_EQ(graph().left, created);
    EXPECT_NEAR(graph().right, created + 200 * kSecond, 1e-9);

    // Changing the rate after the graph is prepared keeps the 200 s span.
    sampling->cmbMinuteChange(0, 10);   // does not alter the span
    sampling->AddGraphPoint(false, false, created + 198 * kSecond, 1);
    EXPECT_NEAR(graph().right, created + 200 * kSecond, 1e-9);
    // A point at the right edge widens the window by one span, from 200 to 400 s, with the left
    // edge fixed.
    sampling->AddGraphPoint(false, false, created + 200 * kSecond, 1);
    EXPECT_NEAR(graph().right, created + 400 * kSecond, 1e-9);
    EXPECT_DOUBLE_EQ(graph().left, created);
}

TEST_F(SamplingTest, After4999PointsTheOldest100AreDropped)
{
    make(1);
    const double t0 = clock.now();
    sampling->PrepareGraph();
    // 4999 points fill slots 0 to 4998 without any drop.
    for (int i = 0; i < 4999; ++i)
        sampling->AddGraphPoint(false, false, t0 + i * kSecond, i);
    EXPECT_EQ(sampling->PointIndex(), 4999);
    EXPECT_EQ(graph().lastSlot, 4998);
    EXPECT_DOUBLE_EQ(graph().left, t0);

    // The 5000th point drops the oldest 100: the last slot becomes 4899, PointIndex 4900, slot 0
    // holds the value 100 and the left edge moves to its time.
    sampling->AddGraphPoint(false, false, t0 + 4999 * kSecond, 4999);
    EXPECT_EQ(graph().lastSlot, 4899);
    EXPECT_EQ(sampling->PointIndex(), 4900);
    EXPECT_DOUBLE_EQ(graph().left, t0 + 100 * kSecond);   // the 101st point
    EXPECT_DOUBLE_EQ(graph().slotData[0].second, 100);
    EXPECT_DOUBLE_EQ(graph().slotData[4899].second, 4999);
}

TEST_F(SamplingTest, DroppingKeepsTheLeftEdgeOffAnEmptySlot)
{
    make(1);
    const double t0 = clock.now();
    sampling->PrepareGraph();
    // The point at i == 100 has the first flag set, so after the drop slot 0 is its empty slot
    // with time 0, and the left edge takes slot 1's time (i = 101).
    for (int i = 0; i < 5000; ++i)
        sampling->AddGraphPoint(i == 100, false, t0 + i * kSecond, i);
    // Slot 0 now holds the over-range reading's empty slot; the edge goes to
    // the first point kept instead of day 0.
    EXPECT_EQ(graph().slotData[0].first, 0.0);
    EXPECT_DOUBLE_EQ(graph().left, t0 + 101 * kSecond);
}

TEST_F(SamplingTest, ClearRestartsTheWindowAtNow)
{
    make(1);
    sampling->btnRunClick();
    sampling->AddGraphPoint(false, false, clock.now(), 1);
    clock.advance(5000);
    // Clearing 5 s later restarts the window at the current time with a 100 s span and empties
    // slot 0.
    sampling->btnClearClick();
    EXPECT_EQ(sampling->PointIndex(), 0);
    EXPECT_DOUBLE_EQ(graph().left, clock.now());
    EXPECT_NEAR(graph().right, clock.now() + 100 * kSecond, 1e-9);
    EXPECT_EQ(graph().slotData[0], (std::pair<double, double>{0, 0}));
}

// ---- interval correction ----

TEST(IntervalCorrection, Cases)
{
    struct Case {
        const char* name;
        int sinceLastMs;
        int interval;
        int expected;
    };
    // Lateness over 1000 ms is taken off the interval and earliness added, with the result kept
    // between 500 and 2000 in these cases: 1300 ms on 1000 gives 700, 1400 ms on 700 would give
    // 300 and is raised to 500, and a clock set back gives 2000.
    const Case cases[] = {
        {"1300 ms apart, interval 1000", 1300, 1000, 700},
        {"400 ms late, interval 700", 1400, 700, 500},
        {"on time", 1000, 1000, 1000},
        {"early by 200", 800, 1000, 1200},
        {"after a long stop", 60000, 1000, 500},
        {"exactly 500 is the floor", 1500, 1000, 500},
        {"clock set back an hour", -3600000, 1000, 2000},
    };
    const double last = 45659.25;
    // Each time is last plus the gap converted to days (ms / 86400000).
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CorrectedInterval(last + c.sinceLastMs / 86400000.0, last, c.interval), c.expected);
    }
}

TEST_F(SamplingTest, FirstTickOnlyNotesTheTime)
{
    make(2);
    // The first call only records the time and returns the interval it was given.
    EXPECT_EQ(sampling->intervalAfterTick(clock.now(), 700), 700);
    EXPECT_FALSE(sampling->FirstTick());
    clock.advance(1300);
    // 1300 ms later on an interval of 1000 the next gives 700 and LastTick moves to now.
    EXPECT_EQ(sampling->intervalAfterTick(clock.now(), 1000), 700);
    EXPECT_DOUBLE_EQ(sampling->LastTick(), clock.now());
}

} // namespace
