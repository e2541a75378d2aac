// The link test's search, the sampling tick with supervision and interval
// correction, the receive handler, the panel keys, the start-up reconnection
// and ExitProgram, against the fake port, clock and views.
#include "fake_views.h"
#include "pellorvane/logic/link_controller.h"
#include "pellorvane/logic/recording.h"
#include "pellorvane/logic/settings.h"
#include "serial/clock.h"
#include "serial/fake_serial_port.h"

#include <QCoreApplication>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using namespace pellorvane;
using namespace pell_test;

namespace {

struct LinkTest : ::testing::Test {
    serial::FakeClock clock;
    serial::FakeDelay delay{clock};
    serial::FakeSerialPort port;
    MemoryStore store;
    FakeMain main;
    FakePanel panel;
    FakeLinkTest linkTest;
    FakeGraph graph;
    FakeList list;
    std::unique_ptr<Settings> settings;
    std::unique_ptr<Recording> recording;
    std::unique_ptr<LinkController> link;

    // The meter: where it is, what it answers, whether it speaks at all.
    QString meterPath = QStringLiteral("/dev/S0");
    QByteArray meterId = kId521;
    QByteArray frame = kFrame521;
    bool silent = false;

    ~LinkTest() override { destroy(); }

    void destroy()
    {
        link.reset();
        recording.reset();
        settings.reset();
    }

    // A program start with ports "S0".."Sn-1" at "/dev/S0"... (or in folder) and the store as it is.
    void make(int portCount, const QString& folder = QStringLiteral("/dev"))
    {
        destroy();
        settings = std::make_unique<Settings>(store);
        const auto& v = settings->values();
        recording = std::make_unique<Recording>(RecordingSetup{v.GraphingRate, v.ListingRate, double(v.MaxScale),
                                                               double(v.MinScale)},
                                                clock, QLocale::c(), QStringLiteral("d/M/yyyy"));
        recording->setGraphView(&graph);
        recording->setListView(&list);
        graph.rateEdited = [this](const QString& text) { recording->graphRateChanged(text); };
        list.rateEdited = [this](const QString& text) { recording->listRateChanged(text); };
        link = std::make_unique<LinkController>(port, clock, delay, *settings, *recording, QLocale::c());
        link->setMainView(&main);
        link->setPanelView(&panel);
        link->setLinkTestView(&linkTest);
        QList<serial::PortEntry> ports;
        for (int i = 0; i < portCount; ++i) {
            serial::PortEntry e;
            e.name = QStringLiteral("S%1").arg(i);
            e.devicePath = QStringLiteral("%1/S%2").arg(folder).arg(i);
            ports.append(e);
        }
        link->setPorts(ports);
        port.setResponder([this](const QString& path, const QByteArray& written) -> QByteArray {
            if (path != meterPath || silent)
                return {};
            if (written == "K")
                return meterId;
            if (written == "A")
                return frame;
            return {};
        });
    }

    // First start on one port with the meter there, confirmed with OK.
    void linkedAndRecording()
    {
        make(1);
        link->FormActivate();
        ASSERT_TRUE(link->Linked());
        link->VaziButton11Click();
        port.clearWrites();
    }

    // One sampling tick ms after the previous one; the meter's answer to its
    // poll arrives before the next tick.
    void tick(int ms = 1000)
    {
        clock.advance(ms);
        link->ThTimer1Timer();
        QCoreApplication::sendPostedEvents();
    }

    int pollsWritten() const { return static_cast<int>(port.writes().count("A")); }
};

// ---- the search ----

TEST_F(LinkTest, PortThatFailsToOpenIsDroppedAndTheFullListPositionIsReopenedNextStart)
{
    port.setOpenFails(QStringLiteral("/dev/S0"));
    meterPath = QStringLiteral("/dev/S2");
    make(3);
    link->FormActivate();

    EXPECT_EQ(link->portNames(), (QStringList{"S1", "S2"}));
    EXPECT_EQ(port.openedPaths().mid(0, 2), (QStringList{"/dev/S1", "/dev/S2"}));
    EXPECT_EQ(port.writes(), (QList<QByteArray>{"K", "K"}));
    EXPECT_TRUE(link->Linked());
    EXPECT_EQ(link->CurrentModel(), 521);
    EXPECT_EQ(linkTest.lines, (QStringList{"Serial Port :/dev/S2", "Model:Two channel, K type thermometer."}));
    EXPECT_FALSE(linkTest.noLinkShown);
    EXPECT_FALSE(linkTest.searching);
    EXPECT_EQ(main.status, "Thermometer is connected at /dev/S2");
    // The third port of the full list, not the second of the shortened one.
    EXPECT_EQ(settings->values().LastConnectedPort, 2);
    EXPECT_EQ(settings->values().LastModel, 521);
    // Reopened with the frame assembler, the clock waiting for OK.
    EXPECT_TRUE(port.isOpen());
    EXPECT_EQ(port.devicePath(), "/dev/S2");
    EXPECT_TRUE(port.hasReceiveHandler());
    EXPECT_FALSE(link->ThTimer1().isActive());
    EXPECT_TRUE(panel.state.imgSpec521);
    EXPECT_TRUE(panel.state.lblt1);

    link->VaziButton11Click();
    EXPECT_TRUE(link->ThTimer1().isActive());
    link->ExitProgram();
    EXPECT_EQ(store.values.at("LastConnectedPort"), 2);

    // The next start reconnects to the port the meter was found on.
    make(3);
    ASSERT_FALSE(settings->SettingsMissing());
    link->startUpReconnect();
    EXPECT_EQ(port.devicePath(), "/dev/S2");
    EXPECT_TRUE(port.isOpen());
    EXPECT_TRUE(link->ThTimer1().isActive());
}

TEST_F(LinkTest, NoMeterAnywhereReappliesTheRememberedModelAndReopensTheRememberedPort)
{
    store.values = {{"GraphingRate", 2}, {"ListingRate", 2}, {"MaxScale", 100}, {"MinScale", 0},
                    {"ShowReso", 1},     {"LastConnectedPort", 1}, {"LastModel", 99}};
    meterPath = QStringLiteral("/dev/nowhere");
    make(2);
    const qint64 start = clock.msecs();
    link->FormActivate();

    EXPECT_FALSE(link->Linked());
    EXPECT_EQ(linkTest.lines, QStringList{"Can not find any THERMOMETER"});
    EXPECT_TRUE(linkTest.noLinkShown);
    EXPECT_EQ(main.status, "No Connection");
    EXPECT_EQ(link->CurrentModel(), 520);   // 99 is no model: the row of 520
    EXPECT_EQ(port.devicePath(), "/dev/S1");
    EXPECT_TRUE(port.isOpen());
    EXPECT_TRUE(port.hasReceiveHandler());
    // 400 ms, 3 s, half a second per port and half a second to reopen.
    EXPECT_GE(clock.msecs() - start, 400 + 3000 + 2 * 500 + 500);

    // OK starts the clock anyway; a meter that appears on that port is linked by its first frame.
    link->VaziButton11Click();
    EXPECT_TRUE(panel.state.lblnolink);
    meterPath = QStringLiteral("/dev/S1");
    tick();
    EXPECT_TRUE(link->Linked());
    EXPECT_EQ(main.status, "Thermometer is connected at /dev/S1");
    EXPECT_FALSE(panel.state.lblnolink);
}

TEST_F(LinkTest, EmptyPortListGivesNoMeterAfterTheWaits)
{
    make(0);
    link->FormActivate();
    EXPECT_EQ(linkTest.lines, QStringList{"Can not find any THERMOMETER"});
    EXPECT_TRUE(port.writes().isEmpty());
    EXPECT_FALSE(port.isOpen());
    EXPECT_EQ(link->state(), LinkState::NotLinked);
}

TEST_F(LinkTest, ReplyWithMoreThanTheIdTextIsNotAMeter)
{
    meterId = kId521 + kFrame521.left(3);
    make(1);
    link->FormActivate();
    EXPECT_FALSE(link->Linked());
    EXPECT_EQ(link->CurrentModel(), 520);
}

TEST_F(LinkTest, OkDuringTheSearchOnlyPreparesTheTableAndRetryIsIgnored)
{
    make(1);
    bool helpDuringSearch = true;
    delay.setHook([&](int ms) {
        if (ms != kSearchStartMs)
            return;
        link->VaziButton11Click();
        link->btnReLinkClick();
        link->FormActivate();
        helpDuringSearch = link->helpAllowed();
    });
    link->FormActivate();
    delay.setHook({});

    EXPECT_EQ(linkTest.searches, 1);
    EXPECT_EQ(port.writes().count("K"), 1);
    EXPECT_FALSE(helpDuringSearch);
    EXPECT_FALSE(linkTest.closed);
    EXPECT_FALSE(link->ThTimer1().isActive());
    EXPECT_EQ(graph.prepares, 0);
    EXPECT_FALSE(recording->ListRunning());
    EXPECT_EQ(list.rateText, "  00 : 02 ");   // PrepareGrid ran: rate 0 became 2
    EXPECT_TRUE(link->helpAllowed());

    link->VaziButton11Click();
    EXPECT_TRUE(linkTest.closed);
    EXPECT_TRUE(link->ThTimer1().isActive());
    EXPECT_EQ(link->ThTimer1().interval(), kFirstInterval);
    EXPECT_EQ(graph.prepares, 1);
    EXPECT_EQ(graph.subTitle, "Two channel, K type thermometer.");
    EXPECT_EQ(graph.channels, 2);
    EXPECT_TRUE(recording->GraphRunning());
    EXPECT_TRUE(recording->ListRunning());
    EXPECT_EQ(graph.buttons, (Buttons{false, true}));
    EXPECT_EQ(list.buttons, (Buttons{false, true}));
    EXPECT_FALSE(panel.state.lblnolink);
}

// ---- the tick ----

TEST_F(LinkTest, FifthTickWithoutAFrameLosesTheLinkAndTheFirstFrameRegainsIt)
{
    linkedAndRecording();
    tick();   // polls; the answer arrives
    tick();   // sees it: the first row and point
    ASSERT_EQ(list.rows.size(), 1u);
    ASSERT_EQ(recording->PointIndex(), 1);

    silent = true;
    tick();   // the last answer was seen by the tick before
    for (int missed = 1; missed <= 4; ++missed) {
        tick();
        SCOPED_TRACE(missed);
        EXPECT_TRUE(link->Linked());
        EXPECT_EQ(link->MissedTicks(), missed);
        EXPECT_EQ(main.status, "Thermometer is connected at /dev/S0");
        EXPECT_FALSE(panel.state.lblnolink);
    }
    tick();
    EXPECT_FALSE(link->Linked());
    EXPECT_EQ(link->MissedTicks(), 0);
    EXPECT_EQ(main.status, "No Connection");
    EXPECT_TRUE(panel.state.lblnolink);
    EXPECT_EQ(graph.buttons, (Buttons{true, false}));
    EXPECT_EQ(list.buttons, (Buttons{true, false}));
    EXPECT_TRUE(recording->GraphRunning());
    EXPECT_TRUE(recording->ListRunning());

    // Polling goes on while not linked.
    const int polls = pollsWritten();
    tick();
    EXPECT_EQ(pollsWritten(), polls + 1);
    EXPECT_EQ(list.rows.size(), 1u);

    silent = false;
    tick();
    EXPECT_TRUE(link->Linked());
    EXPECT_EQ(main.status, "Thermometer is connected at /dev/S0");
    EXPECT_FALSE(panel.state.lblnolink);
    // The recording was running all along and goes on: its Pause is there.
    EXPECT_EQ(graph.buttons, (Buttons{false, true}));
    EXPECT_EQ(list.buttons, (Buttons{false, true}));
    tick();
    tick();
    EXPECT_EQ(list.rows.size(), 2u);
}

TEST_F(LinkTest, ListingRateTwoTakesEverySecondTickWithAFrame)
{
    linkedAndRecording();
    ASSERT_EQ(recording->ListingRate(), 2);
    tick();   // poll only: no frame seen yet
    EXPECT_TRUE(list.rows.empty());
    tick();   // first tick with a frame: the empty table takes a row at once
    EXPECT_EQ(list.rows.size(), 1u);
    silent = true;   // this tick's poll goes unanswered ...
    tick();
    EXPECT_EQ(list.rows.size(), 1u);
    silent = false;
    tick();          // ... so this one has no new frame: it neither records nor counts
    EXPECT_EQ(list.rows.size(), 1u);
    tick();
    EXPECT_EQ(list.rows.size(), 2u);
    EXPECT_EQ(list.rows[1][ColNo], "2");
    EXPECT_EQ(list.rows[1][ColT1], "12.3");
    EXPECT_EQ(list.rows[1][ColSub], "45.6");
}

TEST(CorrectedInterval, LateEarlyAndFloor)
{
    struct Case {
        qint64 elapsed;
        int interval;
        int expected;
    };
    for (const Case& c : {Case{1300, 1000, 700}, Case{800, 1000, 1200}, Case{1000, 700, 700}, Case{1600, 1000, 500},
                          Case{1500, 1000, 500}, Case{1499, 1000, 501}, Case{60000, 1000, 500}}) {
        SCOPED_TRACE(c.elapsed);
        EXPECT_EQ(CorrectedInterval(c.elapsed, c.interval), c.expected);
    }
}

TEST_F(LinkTest, TickCorrectsItsIntervalAndIgnoresTheWallClock)
{
    linkedAndRecording();
    tick(700);   // the first tick keeps its interval
    EXPECT_EQ(link->ThTimer1().interval(), 700);
    tick(700);
    EXPECT_EQ(link->ThTimer1().interval(), 1000);
    tick(1300);
    EXPECT_EQ(link->ThTimer1().interval(), 700);
    tick(800);
    EXPECT_EQ(link->ThTimer1().interval(), 900);
    // The clock set back an hour between two ticks: the spacing is still a second.
    clock.setNow(clock.now() - 1.0 / 24);
    tick(1000);
    EXPECT_EQ(link->ThTimer1().interval(), 900);
}

// ---- receiving ----

TEST_F(LinkTest, OneEventTakesAtMost256BytesAndTheRestGetsItsOwnEvent)
{
    linkedAndRecording();
    QSignalSpy decoded(link.get(), &LinkController::frameDecoded);
    QByteArray flood;
    for (int i = 0; i < 40; ++i)
        flood += frame;
    port.inject(flood);
    EXPECT_EQ(decoded.count(), 32);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(decoded.count(), 40);
}

TEST_F(LinkTest, BytesAnnouncedDuringAPassAreReadAfterItNotInsideIt)
{
    linkedAndRecording();
    int depth = 0;
    int deepest = 0;
    int decoded = 0;
    QObject::connect(link.get(), &LinkController::frameDecoded, [&] {
        ++depth;
        deepest = std::max(deepest, depth);
        if (++decoded == 1)
            port.inject(kFrame521);
        --depth;
    });
    port.inject(kFrame521);
    EXPECT_EQ(decoded, 1);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(decoded, 2);
    EXPECT_EQ(deepest, 1);
}

// ---- keys ----

TEST_F(LinkTest, KeysSendTheirByteOnlyWhileLinked)
{
    make(1);
    link->btnHOLDClick();
    EXPECT_EQ(main.messages, QStringList{"No Link"});
    EXPECT_TRUE(port.writes().isEmpty());

    link->FormActivate();
    port.clearWrites();
    link->btnRELClick();
    link->btnHOLDClick();
    link->btnMMAClick();
    link->btnMMADblClick();
    link->btnTTClick();
    link->btnCFClick();
    EXPECT_EQ(port.written(), "RHMNTC");
    EXPECT_EQ(main.messages.size(), 1);
}

// ---- start-up and exit ----

TEST_F(LinkTest, StartUpReconnectionWaitsForRun)
{
    store.values = {{"GraphingRate", 0}, {"ListingRate", 5}, {"MaxScale", 500}, {"MinScale", -50},
                    {"ShowReso", 0},     {"LastConnectedPort", 0}, {"LastModel", 520}};
    meterId = kId520;
    frame = kFrame520;
    make(1);
    link->startUpReconnect();

    EXPECT_EQ(link->CurrentModel(), 520);
    EXPECT_EQ(main.status, "No Connection");
    EXPECT_TRUE(panel.state.lblnolink);
    EXPECT_EQ(graph.prepares, 1);
    EXPECT_EQ(recording->GraphingRate(), 2);
    EXPECT_EQ(graph.upperLimit, 500);
    EXPECT_EQ(graph.lowerLimit, -50);
    EXPECT_EQ(list.rateText, "  00 : 05 ");
    EXPECT_FALSE(recording->GraphRunning());
    EXPECT_FALSE(recording->ListRunning());
    EXPECT_EQ(graph.buttons, (Buttons{true, false}));
    EXPECT_EQ(list.buttons, (Buttons{true, false}));
    EXPECT_TRUE(port.isOpen());
    EXPECT_TRUE(link->ThTimer1().isActive());
    EXPECT_TRUE(port.writes().isEmpty());   // no search: no "K"

    tick();
    EXPECT_TRUE(link->Linked());
    EXPECT_EQ(main.status, "Thermometer is connected at /dev/S0");
    EXPECT_EQ(graph.buttons, (Buttons{true, false}));
    tick();
    tick();
    EXPECT_TRUE(list.rows.empty());
    EXPECT_EQ(recording->PointIndex(), 0);

    recording->listRun();
    tick();
    ASSERT_EQ(list.rows.size(), 1u);
    const SampleRow& row = list.rows[0];
    EXPECT_EQ(row[ColT1], "123.4");
    EXPECT_EQ(row[ColSub], "05:30");
    EXPECT_EQ(row[ColSubUnit], "MM:SS");
    EXPECT_EQ(row[ColStatus], " MAX REL");
}

// Started with the adapter out (a file stands for the device node): nothing
// runs and the reason is given; plugged in, the port opens, the clock that the
// reconnection would have started starts, one poll goes out at once and its
// frame links the meter.  Pulled out again and back: linked again by the
// next frame, the clock never stopped.
TEST_F(LinkTest, AdapterPluggedInLaterOrAgainIsReopenedAndPolled)
{
    QTemporaryDir dir;
    const QString node = dir.filePath("S0");
    meterPath = node;
    store.values = {{"GraphingRate", 2}, {"ListingRate", 2}, {"MaxScale", 500}, {"MinScale", -50},
                    {"ShowReso", 0},     {"LastConnectedPort", 0}, {"LastModel", 521}};
    port.setOpenFails(node, true, serial::OpenFailure::NotFound);
    make(1, dir.path());
    link->startUpReconnect();
    EXPECT_FALSE(port.isOpen());
    EXPECT_FALSE(link->ThTimer1().isActive());
    EXPECT_EQ(main.portAdvice, node + " is not there: the adapter may be unplugged.");

    port.setOpenFails(node, false);
    QSignalSpy back(&link->keeper(), &serial::PortKeeper::deviceBack);
    auto plugIn = [&] {
        QFile f(node);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    };
    plugIn();
    ASSERT_TRUE(back.wait(5000) || back.count() > 0);
    EXPECT_TRUE(port.isOpen());
    EXPECT_TRUE(link->ThTimer1().isActive());
    EXPECT_EQ(port.writes(), QList<QByteArray>{"A"});
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(link->Linked());
    EXPECT_EQ(main.status, "Thermometer is connected at " + node);
    EXPECT_TRUE(main.portAdvice.isEmpty());

    QFile::remove(node);
    port.loseDevice();
    for (int i = 0; i < 6; ++i)   // the first still sees the frame from before
        tick();
    EXPECT_FALSE(link->Linked());
    port.clearWrites();
    plugIn();
    ASSERT_TRUE(back.wait(5000) || back.count() > 1);
    EXPECT_EQ(port.writes(), QList<QByteArray>{"A"});
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(link->Linked());
}

TEST_F(LinkTest, ExitProgramWritesTheSettingsAndLeavesThePortAlone)
{
    linkedAndRecording();
    graph.setRateText(QStringLiteral("  00 : 05 "));
    recording->setUpperLimit(1370.9);
    recording->setLowerLimit(-200.5);
    tick();

    EXPECT_TRUE(link->ExitProgram().isEmpty());
    EXPECT_EQ(store.flushes, 1);
    const std::map<QString, int> expected{{"GraphingRate", 5}, {"ListingRate", 2},       {"MaxScale", 1370},
                                          {"MinScale", -200},  {"ShowReso", 1},          {"LastConnectedPort", 0},
                                          {"LastModel", 521}};
    EXPECT_EQ(store.values, expected);
    EXPECT_FALSE(port.isOpen());
    EXPECT_FALSE(port.hasReceiveHandler());
    EXPECT_FALSE(link->ThTimer1().isActive());

    port.clearWrites();
    link->ThTimer1Timer();
    link->FormActivate();
    link->btnRELClick();
    EXPECT_TRUE(port.writes().isEmpty());
    EXPECT_FALSE(port.isOpen());
    link->ExitProgram();
    EXPECT_EQ(store.flushes, 1);
}

TEST_F(LinkTest, ExitDuringASearchWaitEndsTheSearchWithThePortClosed)
{
    make(2);
    QSignalSpy unwound(link.get(), &LinkController::unwound);
    delay.setHook([&](int ms) {
        if (ms == kSearchStartMs) {
            link->ExitProgram();
            EXPECT_TRUE(link->waiting());
        }
    });
    link->FormActivate();
    delay.setHook({});
    EXPECT_EQ(link->state(), LinkState::Stopped);
    EXPECT_TRUE(port.writes().isEmpty());
    EXPECT_FALSE(port.isOpen());
    EXPECT_FALSE(linkTest.searching);
    EXPECT_EQ(unwound.count(), 1);
    EXPECT_FALSE(link->waiting());
    EXPECT_EQ(store.flushes, 1);
}

TEST_F(LinkTest, SearchStartedDuringTheStartUpWaitTakesOver)
{
    store.values = {{"GraphingRate", 2}, {"ListingRate", 2}, {"MaxScale", 500}, {"MinScale", -50},
                    {"ShowReso", 0},     {"LastConnectedPort", 1}, {"LastModel", 520}};
    make(2);   // the meter is on S0, the stored port is S1
    bool searched = false;
    delay.setHook([&](int ms) {
        if (ms == kSearchSettleMs && !searched) {
            searched = true;
            link->FormActivate();
        }
    });
    link->startUpReconnect();
    delay.setHook({});
    EXPECT_TRUE(link->Linked());
    EXPECT_EQ(port.devicePath(), "/dev/S0");
    EXPECT_EQ(link->CurrentModel(), 521);
    EXPECT_EQ(graph.prepares, 0);
    EXPECT_FALSE(link->ThTimer1().isActive());   // the search's OK starts it
}

} // namespace
