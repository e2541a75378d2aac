// Port search, supervision tick, receive handler with the in-band
// identification, panel keys, port box, settings and shut-down, against the
// fake port, clock and views.
#include "serial/clock.h"
#include "dk590/logic/link_controller.h"
#include "dk590/logic/sampling.h"
#include "dk590/logic/settings_store.h"
#include "fake_views.h"
#include "serial/fake_serial_port.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace dk590;
using namespace serial;
using namespace dk590_test;

namespace {

struct LinkTest : ::testing::Test {
    QTemporaryDir dir;
    FakeClock clock;
    FakeDelay delay{clock};
    serial::FakeSerialPort port;
    FakeMainView view;
    std::unique_ptr<SettingsStore> settings;
    std::unique_ptr<Sampling> sampling;
    std::unique_ptr<LinkController> link;

    QString iniPath() const { return dir.filePath(QStringLiteral("DK590.INI")); }

    void writeIni(const QByteArray& text)
    {
        QFile f(iniPath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }

    // Ports "S0".."Sn-1" at "/dev/S0"... (or in folder).
    void make(int portCount, const QString& folder = QStringLiteral("/dev"))
    {
        settings = std::make_unique<SettingsStore>(iniPath());
        sampling = std::make_unique<Sampling>(settings->values().samplingRate, clock, QLocale::c());
        sampling->setView(&view);
        link = std::make_unique<LinkController>(port, clock, delay, *settings, *sampling);
        link->setView(&view);
        QList<serial::PortEntry> ports;
        for (int i = 0; i < portCount; ++i) {
            serial::PortEntry e;
            e.name = QStringLiteral("S%1").arg(i);
            e.devicePath = QStringLiteral("%1/S%2").arg(folder).arg(i);
            ports.append(e);
        }
        link->setPorts(ports);
    }

    // A meter on /dev/S<index> (or in folder) that answers the search.
    void meterOn(int index, const QByteArray& reply = "5901", const QString& folder = QStringLiteral("/dev"))
    {
        port.addReply(kLongIdRequest, reply, -1, QStringLiteral("%1/S%2").arg(folder).arg(index));
    }

    void connectOn(int portCount, int meterIndex, const QString& folder = QStringLiteral("/dev"))
    {
        meterOn(meterIndex, "5901", folder);
        make(portCount, folder);
        link->startUp();
        ASSERT_TRUE(link->Connected());
        port.clearWrites();
    }

    void tick(int ms = 1000)
    {
        clock.advance(ms);
        link->ThTimer1Timer();
    }

    // Loses the link with five silent ticks.
    void lose()
    {
        for (int i = 0; i < 5; ++i)
            tick();
        ASSERT_FALSE(link->Connected());
        port.clearWrites();
    }

    int count(const QByteArray& written) const { return static_cast<int>(port.writes().count(written)); }
};

// ---- port search and start-up ----

TEST_F(LinkTest, UnopenablePortIsRemovedAndTheFullListPositionRemembered)
{
    port.setOpenFails(QStringLiteral("/dev/S0"), true, OpenFailure::Busy);
    meterOn(1);
    make(2);
    EXPECT_EQ(view.ports, (QStringList{"S0", "S1"}));
    link->startUp();

    EXPECT_EQ(view.splash, kInitialingPort);
    EXPECT_FALSE(view.splashOpen);
    EXPECT_EQ(view.removed, QList<int>{0});
    EXPECT_EQ(view.ports, QStringList{"S1"});
    EXPECT_EQ(view.selected, 0);
    EXPECT_TRUE(link->Connected());
    EXPECT_EQ(link->RememberedPort(), 1);
    EXPECT_EQ(link->MeterModel(), 590);
    EXPECT_EQ(view.status[0], "/dev/S1");
    EXPECT_EQ(view.status[1], kOnConnection);
    EXPECT_TRUE(view.runEnabled);
    EXPECT_FALSE(view.stopEnabled);
    EXPECT_FALSE(view.panelWindow->noConnection);
    EXPECT_TRUE(port.hasReceiveHandler());
    EXPECT_TRUE(link->ThTimer1().isActive());
    EXPECT_EQ(link->ThTimer1().interval(), kFirstInterval);
    EXPECT_EQ(port.writes(), (QList<QByteArray>{kLongIdRequest, command('a')}));
    // Skipped silently; the port box's tooltip says why.
    EXPECT_TRUE(view.messages.isEmpty());
    EXPECT_EQ(view.portAdvice,
              "The search skipped:\n/dev/S0 is in use by another program. Close that program and try again.");
}

struct SearchReply {
    const char* name;
    const char* reply;
    bool connected;
    int model;
};
struct SearchReplyTest : LinkTest, ::testing::WithParamInterface<SearchReply> {};

TEST_P(SearchReplyTest, DecidesConnectionAndModel)
{
    const auto& c = GetParam();
    writeIni("[Link]\nModel=589\n");   // makes the configured fallback visible
    meterOn(0, c.reply);
    make(2);
    link->startUp();
    EXPECT_EQ(link->Connected(), c.connected);
    EXPECT_EQ(link->MeterModel(), c.model);
    if (!c.connected) {
        // The second port was tried too.
        EXPECT_EQ(port.openedPaths().mid(0, 2), (QStringList{"/dev/S0", "/dev/S1"}));
        EXPECT_EQ(view.status[1], kOffConnection);
    } else {
        EXPECT_EQ(view.status[1], kOnConnection);
    }
}

INSTANTIATE_TEST_SUITE_P(Replies, SearchReplyTest,
                         ::testing::Values(SearchReply{"r5901", "5901", true, 590},
                                           SearchReply{"threeBytes", "590", false, 590},
                                           SearchReply{"r1590_otherNumber", "1590", true, 589},
                                           SearchReply{"r5891_notSearchedFor", "5891", false, 590}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LinkTest, NothingAnsweringOpensTheRememberedPort)
{
    writeIni("[Link]\nConnected Port=1\n");
    make(3);
    link->startUp();
    EXPECT_FALSE(link->Connected());
    EXPECT_EQ(view.status[0], "/dev/S1");
    EXPECT_EQ(view.status[1], kOffConnection);
    EXPECT_EQ(view.selected, 1);
    EXPECT_TRUE(port.isOpen());
    EXPECT_EQ(port.devicePath(), "/dev/S1");
    EXPECT_TRUE(view.panelWindow->noConnection);
    EXPECT_FALSE(view.runEnabled);
    EXPECT_FALSE(port.hasReceiveHandler());
    EXPECT_TRUE(link->ThTimer1().isActive());
}

TEST_F(LinkTest, RememberedPortOutOfRangeFallsBackToTheFirst)
{
    for (const char* stored : {"7", "-3"}) {
        SCOPED_TRACE(stored);
        writeIni(QByteArray("[Link]\nConnected Port=") + stored + "\n");
        make(2);
        link->startUp();
        EXPECT_EQ(link->RememberedPort(), 0);
        EXPECT_EQ(port.devicePath(), "/dev/S0");
        link.reset();
    }
}

// ---- supervision ----

TEST_F(LinkTest, FiveSilentTicksLoseTheLink)
{
    connectOn(1, 0);
    for (int i = 0; i < 4; ++i)
        tick();
    EXPECT_TRUE(link->Connected());
    EXPECT_EQ(link->MissedTicks(), 4);
    tick();
    EXPECT_FALSE(link->Connected());
    EXPECT_EQ(link->MissedTicks(), 0);
    EXPECT_EQ(view.status[1], kNoConnection);
    EXPECT_TRUE(view.runEnabled);
    EXPECT_FALSE(view.stopEnabled);
    EXPECT_TRUE(view.panelWindow->noConnection);
}

struct Tally {
    const char* name;
    const char* script;   // per tick: '.' silent, 'f' a frame came, 'k' a key then silent
    int lostAt;           // 1-based tick that loses the link
};
struct TallyTest : LinkTest, ::testing::WithParamInterface<Tally> {};

TEST_P(TallyTest, LosesTheLinkAtTheExpectedTick)
{
    const auto& c = GetParam();
    connectOn(1, 0);
    int lostAt = 0;
    for (int i = 0; c.script[i] && !lostAt; ++i) {
        if (c.script[i] == 'f')
            port.inject(kFrame520);
        if (c.script[i] == 'k')
            link->btnHOLDClick();
        tick();
        if (!link->Connected())
            lostAt = i + 1;
    }
    EXPECT_EQ(lostAt, c.lostAt);
}

INSTANTIATE_TEST_SUITE_P(MissedTicks, TallyTest,
                         ::testing::Values(Tally{"fiveInARow", ".....", 5},
                                           Tally{"aKeyForgivesOne", "..k....", 6},
                                           Tally{"framesDoNotResetTheTally", "..ffffff...", 11}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LinkTest, SamplingRunsInTheTickThatLosesTheLink)
{
    writeIni("[RealTime]\nSampling Rate=1\n");
    connectOn(1, 0);
    sampling->btnRunClick();
    for (int i = 0; i < 5; ++i)
        tick();
    EXPECT_EQ(view.listWindow->rows.size(), 5u);
    tick();   // not connected at its start: no sample
    EXPECT_EQ(view.listWindow->rows.size(), 5u);
}

TEST_F(LinkTest, WhileLostItAsksOnceASecondAndReconnects)
{
    connectOn(1, 0);
    lose();
    tick();
    tick();
    EXPECT_EQ(port.writes(), (QList<QByteArray>{command('K'), command('K')}));
    EXPECT_FALSE(port.hasReceiveHandler());
    EXPECT_EQ(view.status[1], kNoConnection);

    sampling->btnRunClick();   // the buttons follow Running on return
    port.addReply(command('K'), "5891", 1);
    tick();   // sends K; the answer waits for the next tick
    port.clearWrites();
    tick();
    EXPECT_TRUE(link->Connected());
    EXPECT_EQ(link->MeterModel(), 589);
    EXPECT_EQ(view.status[1], kOnConnectionAgain);
    EXPECT_EQ(port.writes(), QList<QByteArray>{command('a')});
    EXPECT_TRUE(port.hasReceiveHandler());
    EXPECT_FALSE(view.panelWindow->noConnection);
    EXPECT_FALSE(view.runEnabled);
    EXPECT_TRUE(view.stopEnabled);
}

// ---- receiving ----

TEST_F(LinkTest, TwoFramesInOneReadAreDecodedAndAcknowledgedInOrder)
{
    connectOn(1, 0);
    QSignalSpy decodedSpy(link.get(), &LinkController::frameDecoded);
    view.panelWindow->steps.clear();
    port.inject(hex("55") + kFrame520 + kFrame12345 + hex("02 00"));
    EXPECT_EQ(decodedSpy.count(), 2);
    EXPECT_EQ(port.writes(), (QList<QByteArray>{command('X'), command('X')}));
    EXPECT_DOUBLE_EQ(link->reading().Value, 123.45);
    EXPECT_EQ(link->ReceiveBuffer().size(), 2u);
    EXPECT_EQ(view.panelWindow->steps.size(), 8u);
    EXPECT_TRUE(link->FrameSeen());
}

TEST_F(LinkTest, AReceiveEventTakesAtMost256Bytes)
{
    connectOn(1, 0);
    QByteArray twenty;
    for (int i = 0; i < 20; ++i)
        twenty += kFrame520;
    port.appendWaiting(twenty);
    link->Comm2RxChar();
    EXPECT_EQ(count(command('X')), 16);
    EXPECT_EQ(port.bytesWaiting(), 64);
    link->Comm2RxChar();
    EXPECT_EQ(count(command('X')), 20);
}

TEST_F(LinkTest, InBandIdentificationConnectsOnAFrame)
{
    connectOn(2, 1);
    lose();   // the handler stays attached until the next tick
    ASSERT_TRUE(port.hasReceiveHandler());
    port.addReply(command('K'), "5901", 1);
    std::vector<int> waits;
    delay.setHook([&](int ms) {
        waits.push_back(ms);
        EXPECT_FALSE(link->ThTimer1().isActive());
        EXPECT_FALSE(port.hasReceiveHandler());
    });
    port.inject(kFrame520);

    EXPECT_EQ(waits, (std::vector<int>{100, 1000}));
    EXPECT_TRUE(link->Connected());
    EXPECT_EQ(port.writes(), (QList<QByteArray>{command('K'), command('a'), command('X')}));
    EXPECT_DOUBLE_EQ(link->reading().Value, 5.2);
    EXPECT_EQ(view.status[0], "S1");
    EXPECT_EQ(view.status[1], kOnConnection);
    EXPECT_FALSE(view.panelWindow->noConnection);
    EXPECT_TRUE(port.hasReceiveHandler());
    EXPECT_TRUE(link->ThTimer1().isActive());
    EXPECT_EQ(link->ReceiveBuffer().size(), 0u);
}

TEST_F(LinkTest, UnansweredInBandIdentificationLeavesTheFrameForTheNextEvent)
{
    connectOn(1, 0);
    lose();
    port.inject(kFrame520);
    EXPECT_FALSE(link->Connected());
    EXPECT_EQ(port.writes(), (QList<QByteArray>{command('K'), command('a')}));
    EXPECT_EQ(link->ReceiveBuffer().size(), 16u);
    EXPECT_TRUE(link->ThTimer1().isActive());
    EXPECT_TRUE(port.hasReceiveHandler());

    // The next event tries again and this time the meter answers.
    port.addReply(command('K'), "5901", 1);
    port.inject(kFrame12345);
    EXPECT_TRUE(link->Connected());
    EXPECT_EQ(count(command('X')), 2);
    EXPECT_DOUBLE_EQ(link->reading().Value, 123.45);
}

// A 589 answers "5891": it is taken in-band as well, or a meter that streams
// again right after the loss would be asked "K" on every frame for ever.
TEST_F(LinkTest, InBandIdentificationTakesA589)
{
    connectOn(1, 0);
    lose();
    port.addReply(command('K'), "5891", 1);
    port.inject(kFrame520);
    EXPECT_TRUE(link->Connected());
    EXPECT_EQ(link->MeterModel(), 589);
    EXPECT_EQ(port.writes(), (QList<QByteArray>{command('K'), command('a'), command('X')}));
}

// An exchange that finds no meter must not push the next tick away: the tick
// is what asks "K" with the handler detached and reconnects.
TEST_F(LinkTest, UnansweredInBandIdentificationKeepsTheTicksRhythm)
{
    connectOn(1, 0);
    lose();
    ASSERT_TRUE(link->ThTimer1().isActive());
    const int dueIn = link->ThTimer1().remainingTime();
    port.inject(kFrame520);   // waits 1.1 s on the fake clock, unanswered
    ASSERT_FALSE(link->Connected());
    EXPECT_EQ(link->state(), LinkState::Offline);
    EXPECT_TRUE(link->ThTimer1().isActive());
    // The tick was due in less than the exchange took: it comes at once.
    EXPECT_LE(link->ThTimer1().interval(), std::max(0, dueIn - 1100));
}

// The receive handler never runs nested in the tick: bytes announced while
// the tick waits are read when it has ended.
TEST_F(LinkTest, BytesArrivingDuringATickAreReadAfterIt)
{
    connectOn(1, 0);
    lose();
    port.addReply(command('K'), "5901", 1);
    tick();                    // sends K
    port.clearWrites();
    bool inTick = false;
    int readsInTick = 0;
    delay.setHook([&](int) {
        if (!inTick)
            return;
        port.inject(kFrame520);   // the handler is attached during the reconnection's wait
        readsInTick += link->ReceiveBuffer().size() > 0 ? 1 : 0;
    });
    inTick = true;
    tick();                    // reads the reply, reconnects, waits 500 ms
    inTick = false;
    EXPECT_EQ(readsInTick, 0);
    EXPECT_TRUE(link->Connected());
    // The frame that came during the wait was purged before "a": nothing is
    // decoded from it, and nothing ran out of order.
    EXPECT_EQ(port.writes(), QList<QByteArray>{command('a')});
}

// The device vanishes under the open port: the port is closed, the link is
// lost by the usual count of silent ticks, rows already taken stay, and the
// tick then only reports "No Connection" without touching the dead port.
TEST_F(LinkTest, VanishedDeviceLosesTheLinkLikeASilentMeter)
{
    connectOn(1, 0);
    sampling->btnRunClick();
    port.inject(kFrame520);
    tick();
    const auto rows = view.listWindow->rows.size();
    ASSERT_GT(rows, 0u);
    port.loseDevice();
    EXPECT_FALSE(port.isOpen());
    for (int i = 0; i < 4; ++i)
        tick();
    EXPECT_TRUE(link->Connected());
    tick();
    EXPECT_FALSE(link->Connected());
    EXPECT_EQ(view.status[1], kNoConnection);
    EXPECT_GE(view.listWindow->rows.size(), rows);
    port.clearWrites();
    tick();
    tick();
    EXPECT_TRUE(port.writes().isEmpty());
    EXPECT_EQ(link->state(), LinkState::Offline);
}

// The adapter is pulled out and plugged in again (a file stands for the
// device node): the missing device is explained; when it is back the port is
// reopened at once and asked who is there, the next tick takes the answer and
// the stream starts again.  While the port is lent nothing is reopened.
TEST_F(LinkTest, DeviceThatComesBackIsReopenedAndIdentified)
{
    const QString node = dir.filePath("S0");
    {
        QFile f(node);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    connectOn(1, 0, dir.path());
    QFile::remove(node);
    port.loseDevice();
    EXPECT_EQ(view.portAdvice, node + " is not there: the adapter may be unplugged.");
    lose();
    EXPECT_TRUE(port.writes().isEmpty());

    QSignalSpy back(&link->keeper(), &serial::PortKeeper::deviceBack);
    {
        QFile f(node);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(back.wait(5000) || back.count() > 0);
    EXPECT_TRUE(port.isOpen());
    EXPECT_EQ(port.writes(), QList<QByteArray>{command('K')});
    EXPECT_TRUE(view.portAdvice.isEmpty());
    EXPECT_EQ(view.status[0], node);

    port.clearWrites();
    port.appendWaiting("5901");
    tick();
    EXPECT_TRUE(link->Connected());
    EXPECT_EQ(view.status[1], kOnConnectionAgain);
    EXPECT_EQ(port.writes(), QList<QByteArray>{command('a')});

    // Lent to a download when the device goes: nothing reopens it under the download.
    ASSERT_TRUE(link->lendPort());
    port.loseDevice();
    EXPECT_FALSE(link->keeper().away());
    link->returnPort();
    EXPECT_TRUE(link->keeper().away());
    // The node stayed: it is reopened after a back-off, not at once.
    EXPECT_FALSE(link->keeper().canReopen());
    EXPECT_TRUE(QTest::qWaitFor([&] { return port.isOpen(); }, 5000));
}

TEST_F(LinkTest, PortIsLentOnlyWhileConnected)
{
    connectOn(1, 0);
    lose();
    EXPECT_FALSE(link->lendPort());
    port.addReply(command('K'), "5901", 1);
    tick();
    tick();
    ASSERT_TRUE(link->Connected());
    ASSERT_TRUE(link->lendPort());
    EXPECT_EQ(link->state(), LinkState::Lent);
    EXPECT_TRUE(link->Connected());
    port.clearWrites();
    tick();   // a tick that slipped through does nothing while the port is lent
    port.inject(kFrame520);
    EXPECT_TRUE(port.writes().isEmpty());
    link->returnPort();
    EXPECT_EQ(link->state(), LinkState::Connected);
    EXPECT_EQ(port.writes(), QList<QByteArray>{command('a')});
}

struct InBandEndTest : LinkTest, ::testing::WithParamInterface<bool> {};

TEST_P(InBandEndTest, EndsWithoutFurtherCommands)
{
    const bool exiting = GetParam();
    connectOn(1, 0);
    lose();
    port.addReply(command('K'), "5901");
    delay.setHook([&](int ms) {
        if (ms != 100)
            return;
        if (exiting)
            link->shutDown();
        else
            port.close();
    });
    port.inject(kFrame520);
    EXPECT_FALSE(link->Connected());
    EXPECT_TRUE(port.writes().isEmpty());
    // Closing the port leaves the supervision running; exiting stops it.
    EXPECT_EQ(link->ThTimer1().isActive(), !exiting);
}

INSTANTIATE_TEST_SUITE_P(InBand, InBandEndTest, ::testing::Values(false, true),
                         [](const auto& info) { return std::string(info.param ? "programEnds" : "portClosed"); });

// ---- interval correction through the tick ----

TEST_F(LinkTest, TickCorrectsTheInterval)
{
    connectOn(1, 0);
    tick(700);   // first tick: notes the time
    EXPECT_EQ(link->ThTimer1().interval(), 700);
    tick(1300);
    EXPECT_EQ(link->ThTimer1().interval(), 500);   // 300 ms late on 700
    tick(500);
    EXPECT_EQ(link->ThTimer1().interval(), 1000);  // 500 ms early

    // A long pause (download) gives 500; on-time ticks then bring it back.
    ASSERT_TRUE(link->lendPort());
    EXPECT_FALSE(link->ThTimer1().isActive());
    EXPECT_FALSE(port.hasReceiveHandler());
    clock.advance(60000);
    link->returnPort();
    EXPECT_TRUE(link->ThTimer1().isActive());
    EXPECT_EQ(port.writes().last(), command('a'));
    tick(0);
    EXPECT_EQ(link->ThTimer1().interval(), 500);
    tick(500);
    EXPECT_EQ(link->ThTimer1().interval(), 1000);
}

// ---- panel keys ----

TEST_F(LinkTest, KeysWhileNotConnected)
{
    make(1);
    link->startUp();
    ASSERT_FALSE(link->Connected());
    port.clearWrites();
    link->btnRELClick();
    EXPECT_TRUE(view.messages.isEmpty());
    link->btnHOLDClick();
    link->btnTTClick();
    link->btnCFClick();
    link->btnMMAMouseDown();
    EXPECT_EQ(view.messages.size(), 3);
    link->btnMMAMouseUp();
    EXPECT_EQ(view.messages, QStringList(4, kNoConnection));
    EXPECT_TRUE(port.writes().isEmpty());
    EXPECT_FALSE(link->CommandSent());
}

TEST_F(LinkTest, KeysWhileConnected)
{
    writeIni("[Link]\nModel=589\n");
    connectOn(1, 0);
    struct Case {
        const char* name;
        std::function<void()> press;
        char code;
    };
    const double nearMidnight = 45659.0 + 86399.0 / 86400.0;
    const Case cases[] = {
        {"REL 590", [&] { link->btnRELClick(); }, 'T'},
        {"HOLD", [&] { link->btnHOLDClick(); }, 'H'},
        {"TT", [&] { link->btnTTClick(); }, 'E'},
        {"C/F", [&] { link->btnCFClick(); }, 'C'},
        {"MAX/MIN click", [&] { link->btnMMAMouseDown(); clock.advance(1000); link->btnMMAMouseUp(); }, 'M'},
        {"MAX/MIN held 3 s", [&] { link->btnMMAMouseDown(); clock.advance(3000); link->btnMMAMouseUp(); }, 'N'},
        {"MAX/MIN held across midnight",
         [&] { clock.setNow(nearMidnight); link->btnMMAMouseDown(); clock.advance(3000); link->btnMMAMouseUp(); },
         'M'},
        {"REL 589 after the panel is created", [&] { link->panelCreated(); link->btnRELClick(); }, 'R'},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        port.clearWrites();
        tick();   // consumes CommandSent
        port.clearWrites();
        c.press();
        EXPECT_EQ(port.writes(), QList<QByteArray>{command(c.code)});
        EXPECT_TRUE(link->CommandSent());
    }
    EXPECT_TRUE(view.messages.isEmpty());
}

// ---- port box ----

TEST_F(LinkTest, PortChangeAppliesAtOnceWhenIdle)
{
    make(3);
    link->startUp();
    link->ComboBoxDeviceNameChange(2);
    EXPECT_EQ(port.devicePath(), "/dev/S2");
    EXPECT_TRUE(port.isOpen());
    EXPECT_EQ(link->RememberedPort(), 2);
    EXPECT_FALSE(link->Connected());
}

TEST_F(LinkTest, PortChangeDuringATickWaitsForTheTickToEnd)
{
    connectOn(2, 0);
    lose();
    port.addReply(command('K'), "5901", 1);
    tick();   // sends K
    bool changedInside = false;
    delay.setHook([&](int ms) {
        if (ms != 500)
            return;
        link->ComboBoxDeviceNameChange(1);
        changedInside = port.devicePath() != "/dev/S0";
    });
    tick();   // reconnects, waiting 500 ms inside
    EXPECT_FALSE(changedInside);
    EXPECT_EQ(port.writes().last(), command('a'));
    EXPECT_EQ(port.devicePath(), "/dev/S1");
    EXPECT_TRUE(port.isOpen());
    EXPECT_EQ(link->RememberedPort(), 1);
    EXPECT_FALSE(link->Ticking());
}

// ---- settings and shut-down ----

TEST_F(LinkTest, SettingsRoundTrip)
{
    writeIni("[Link]\nModel=589\nConnected Port=1\nAuto Search=0\n[RealTime]\nSampling Rate=75\n"
             "[Graph Option]\nMax. Scale=120\nMin. Scale=-20\n[Hint]\nShow Hint=0\n"
             "[MainTitle]\nMain Title=Oven\n[SubTitle]\nSub Title=Run 3\n");
    meterOn(0, "5901");
    make(2);
    EXPECT_EQ(link->ConfiguredModel(), 589);
    EXPECT_EQ(sampling->initialBoxes(), (RateBoxes{1, 15}));
    link->startUp();
    sampling->cmbMinuteChange(0, 5);
    EXPECT_EQ(link->shutDown(), QString());
    EXPECT_FALSE(link->ThTimer1().isActive());
    EXPECT_FALSE(port.isOpen());

    const files::Dk590Settings back = files::loadDk590Settings(iniPath());
    EXPECT_EQ(back.model, 590);           // the meter found, not the configured one
    EXPECT_EQ(back.connectedPort, 0);
    EXPECT_FALSE(back.autoSearch);
    EXPECT_EQ(back.samplingRate, 5);
    EXPECT_EQ(back.maxScale, 120);
    EXPECT_EQ(back.minScale, -20);
    EXPECT_EQ(back.showHint, 0);
    EXPECT_EQ(back.mainTitle, "Oven");
    EXPECT_EQ(back.subTitle, "Run 3");
}

TEST_F(LinkTest, NoSettingsFileGivesDefaultsAndExitWritesAllKeys)
{
    make(1);
    EXPECT_EQ(link->ConfiguredModel(), 590);
    EXPECT_EQ(sampling->Rate(), 2);
    link->shutDown();
    QFile f(iniPath());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    for (const char* key : {"Model=590", "Connected Port=0", "Auto Search=1", "Sampling Rate=2",
                            "Max. Scale=50", "Min. Scale=-10", "Show Hint=1", "Main Title=", "Sub Title="}) {
        SCOPED_TRACE(key);
        EXPECT_TRUE(text.contains(key));
    }
}

TEST_F(LinkTest, ExitDuringATickGivesUpAfterAbout2600Ms)
{
    connectOn(1, 0);
    lose();
    port.addReply(command('K'), "5901", 1);
    tick();
    qint64 waited = -1;
    delay.setHook([&](int ms) {
        if (ms != 500 || waited >= 0)
            return;
        waited = 0;
        const qint64 before = clock.msecs();
        link->shutDown();
        waited = clock.msecs() - before;
    });
    port.clearWrites();
    tick();
    EXPECT_GE(waited, kExitWaitMs);
    EXPECT_LT(waited, kExitWaitMs + 100);
    EXPECT_FALSE(link->ThTimer1().isActive());
    EXPECT_FALSE(port.isOpen());
    EXPECT_TRUE(port.writes().isEmpty());   // the tick gave up after its wait
}

} // namespace
