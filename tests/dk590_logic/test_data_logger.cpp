// The data logger over the borrowed link: refusals, the transfer against a
// scripted meter memory, the temporary image, the link given back, the sets
// decoded and shown, and collection files.
#include "dk590/logic/data_logger.h"
#include "dk590/logic/link_controller.h"
#include "dk590/logic/sampling.h"
#include "dk590/logic/settings_store.h"
#include "fake_views.h"
#include "files/collection.h"
#include "serial/clock.h"
#include "serial/fake_serial_port.h"
#include "tests/support/logger_memory.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <set>

using namespace dk590;
using namespace dk590_test;

namespace {

using test_support::memoryWithOneSet;

// Memory blocks as the meter sends them: 64 bytes and their sum.
QByteArray block(const QByteArray& memory, int index, bool badSum = false)
{
    QByteArray b = memory.mid(index * 64, 64);
    unsigned sum = 0;
    for (char c : b)
        sum += static_cast<std::uint8_t>(c);
    b.append(static_cast<char>((sum + (badSum ? 1 : 0)) & 0xFF));
    return b;
}

// The meter side of the download: "P" sends block 0, "y" the next, "n" the
// same again; blocks listed in bad/dropped misbehave on their first sending.
struct ScriptedMemory {
    QByteArray memory;
    std::set<int> badOnce;
    std::set<int> droppedOnce;
    int current = -1;
    QList<int> sent;
    // Blocks past the header's end arrive only during the next wait, as the
    // line would deliver them some 70 ms after the "y".
    int imageBlocks = -1;
    QByteArray late;

    QByteArray answer(const QByteArray& written)
    {
        if (written == command('P'))
            current = 0;
        else if (written == command('y'))
            ++current;
        else if (written != command('n'))
            return {};
        if (current * 64 >= memory.size())
            return {};
        sent.append(current);
        if (droppedOnce.erase(current))
            return {};
        if (imageBlocks >= 0 && current >= imageBlocks) {
            late += block(memory, current);
            return {};
        }
        return block(memory, current, badOnce.erase(current) > 0);
    }
};

struct DataLoggerTest : ::testing::Test {
    QTemporaryDir dir;
    serial::FakeClock clock;
    serial::FakeDelay delay{clock};
    serial::FakeSerialPort port;
    FakeMainView view;
    std::unique_ptr<SettingsStore> settings;
    std::unique_ptr<Sampling> sampling;
    std::unique_ptr<LinkController> link;
    std::unique_ptr<DataLogger> logger;
    ScriptedMemory meter;

    void SetUp() override
    {
        settings = std::make_unique<SettingsStore>(dir.filePath(QStringLiteral("dk590.INI")));
        sampling = std::make_unique<Sampling>(2, clock, QLocale::c());
        sampling->setView(&view);
        link = std::make_unique<LinkController>(port, clock, delay, *settings, *sampling);
        link->setView(&view);
        logger = std::make_unique<DataLogger>(port, clock, delay, *link, dir.path());
        logger->setView(&view);
        serial::PortEntry entry;
        entry.name = QStringLiteral("S0");
        entry.devicePath = QStringLiteral("/dev/S0");
        link->setPorts({entry});
        // Block waits hold the thread: on the fake clock they pass at once.
        port.setWaitHook([this](int ms) {
            clock.advance(ms);
            port.appendWaiting(std::exchange(meter.late, {}));
        });
        port.setResponder([this](const QString&, const QByteArray& written) { return meter.answer(written); });
    }

    void connect()
    {
        port.addReply(kLongIdRequest, "5901");
        link->startUp();
        ASSERT_TRUE(link->Connected());
        port.clearWrites();
    }

    QByteArray commandsSent() const
    {
        QByteArray codes;
        for (const QByteArray& w : port.writes())
            if (w.size() == 8)
                codes.append(w.at(1));
        return codes;
    }

    QByteArray tempImage() const
    {
        QFile f(logger->tempImagePath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

} // namespace

// ---- refusals ----

TEST_F(DataLoggerTest, RecordingMeterIsRefusedBeforeAnythingIsSent)
{
    connect();
    port.inject(hex("02 01 00 00 02 08 00 00 00 00 00 00 00 00 00 03"));   // status A: recording
    ASSERT_TRUE(link->reading().Recording);
    port.clearWrites();
    logger->DownloadLoggerMemory();
    EXPECT_EQ(view.messages, QStringList{kRecordingRefusal});
    EXPECT_TRUE(port.writes().isEmpty());
    EXPECT_EQ(view.dataLoggerShown, 0);
}

TEST_F(DataLoggerTest, WithoutAMeterTheWindowOpensAndTheUserIsTold)
{
    link->startUp();   // nothing answers
    ASSERT_FALSE(link->Connected());
    port.clearWrites();
    logger->DownloadLoggerMemory();
    EXPECT_EQ(view.messages, QStringList{kNotConnectedRefusal});
    ASSERT_TRUE(view.dataLoggerWindow);
    EXPECT_TRUE(view.titlesSetOnCreation);
    EXPECT_TRUE(port.writes().isEmpty());
}

// ---- transfers ----

struct TransferCase {
    const char* name;
    int lastAddress;     // written into the header
    QByteArray transcript;
};
struct TransferTest : DataLoggerTest, ::testing::WithParamInterface<TransferCase> {};

TEST_P(TransferTest, TakesTheBlocksTheHeaderAsksFor)
{
    const TransferCase& c = GetParam();
    meter.memory = memoryWithOneSet(1);
    meter.memory[11] = static_cast<char>((c.lastAddress >> 16) & 0xFF);
    meter.memory[12] = static_cast<char>((c.lastAddress >> 8) & 0xFF);
    meter.memory[13] = static_cast<char>(c.lastAddress & 0xFF);
    connect();
    logger->DownloadLoggerMemory();
    EXPECT_EQ(commandsSent(), c.transcript);
    const int blocks = static_cast<int>(c.transcript.count('y'));
    EXPECT_EQ(tempImage(), meter.memory.left(blocks * 64));
    EXPECT_FALSE(view.progressOpen);
    ASSERT_FALSE(view.progress.empty());
    EXPECT_EQ(view.progress.back(), std::make_pair(blocks * 64, blocks * 64));
}

INSTANTIATE_TEST_SUITE_P(
    Lengths, TransferTest,
    ::testing::Values(TransferCase{"emptyLogger", 255, "cPyyyya"}, TransferCase{"address511", 511, "cPyyyyyyyya"},
                      TransferCase{"address288RoundsTo320", 288, "cPyyyyya"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DataLoggerTest, CompleteDownloadIsDecodedShownAndTheLinkComesBack)
{
    meter.memory = memoryWithOneSet(40);
    connect();
    logger->DownloadLoggerMemory();
    EXPECT_TRUE(logger->loaded());
    EXPECT_EQ(logger->table().count(), 1);
    EXPECT_EQ(logger->table().sets().at(0).pointCount, 40);
    ASSERT_TRUE(view.dataLoggerWindow);
    EXPECT_EQ(view.dataLoggerWindow->listedSets, 1);
    EXPECT_EQ(view.dataLoggerWindow->shown, std::vector<int>{0});
    EXPECT_EQ(link->state(), LinkState::Connected);
    EXPECT_TRUE(port.hasReceiveHandler());
    EXPECT_TRUE(link->ThTimer1().isActive());
    EXPECT_EQ(commandsSent().back(), 'a');
    EXPECT_TRUE(view.messages.isEmpty());
}

// The meter answers the last "y" with one more block; none of it may be cut
// into frames once the stream is back.
TEST_F(DataLoggerTest, TheBlockAfterTheLastIsGoneBeforeFramesAreCutAgain)
{
    meter.memory = memoryWithOneSet(12)   /* last used 319: five blocks */;
    // Memory bytes that would look like a frame to the assembler.
    for (int i = 320; i < 320 + 64; i += 16)
        meter.memory.replace(i, 16, kFrame12345);
    meter.imageBlocks = 5;
    connect();
    logger->DownloadLoggerMemory();
    ASSERT_TRUE(logger->loaded());
    EXPECT_EQ(meter.sent.last(), 5);   // the block beyond the image was sent
    port.clearWrites();
    // Whatever had not arrived by now arrives on the resumed link.
    if (!meter.late.isEmpty())
        port.inject(std::exchange(meter.late, {}));
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(link->ReceiveBuffer().size(), 0u);
    EXPECT_TRUE(port.writes().isEmpty());   // nothing decoded, nothing acknowledged
    EXPECT_NE(link->reading().Value, 123.45);
}

TEST_F(DataLoggerTest, RefusedAndMissingBlocksAreAskedAgain)
{
    meter.memory = memoryWithOneSet(12)   /* last used 319: five blocks */;
    meter.badOnce = {2};
    meter.droppedOnce = {4};
    connect();
    logger->DownloadLoggerMemory();
    EXPECT_EQ(commandsSent(), QByteArray("cPyynyynya"));
    EXPECT_EQ(tempImage(), meter.memory.left(320));
    EXPECT_TRUE(logger->loaded());
}

TEST_F(DataLoggerTest, ThirdFailureEndsItWithoutFileOrDecodeAndTheLinkComesBack)
{
    meter.memory = memoryWithOneSet(200);   // 17 blocks
    meter.badOnce = {1, 9};
    meter.droppedOnce = {15};
    connect();
    logger->DownloadLoggerMemory();
    EXPECT_FALSE(QFile::exists(logger->tempImagePath()));
    EXPECT_FALSE(logger->loaded());
    EXPECT_TRUE(view.dataLoggerWindow->shown.empty());
    EXPECT_EQ(view.dataLoggerWindow->failuresShown, 1);
    ASSERT_EQ(view.messages.size(), 1);
    EXPECT_EQ(view.messages[0], "The download of the logger memory failed after 960 of 1088 bytes: 3 blocks came "
                                "damaged or not at all. Nothing was read. Make sure the meter is connected and "
                                "switched on, then try again.");
    EXPECT_EQ(link->state(), LinkState::Connected);
    EXPECT_EQ(commandsSent().back(), 'a');
}

// A meter that falls silent halfway through a second download: the sets of
// the first stay where they were (and in the temporary image), and the user
// is told that nothing new was read and that the window shows the old sets.
TEST_F(DataLoggerTest, AMeterThatFallsSilentLeavesTheEarlierSetsAndSaysSo)
{
    meter.memory = memoryWithOneSet(40);
    connect();
    logger->DownloadLoggerMemory();
    ASSERT_TRUE(logger->loaded());
    const QByteArray first = tempImage();
    ASSERT_FALSE(first.isEmpty());

    port.clearWrites();
    meter.memory = memoryWithOneSet(200);
    meter.sent.clear();
    port.setResponder([this](const QString&, const QByteArray& written) {
        return meter.sent.size() >= 5 ? QByteArray() : meter.answer(written);
    });
    logger->DownloadLoggerMemory();
    EXPECT_EQ(commandsSent(), QByteArray("cPyyyyynna"));
    EXPECT_FALSE(logger->loaded());          // the list's clicks wait for sets read anew
    EXPECT_EQ(logger->table().count(), 1);   // the first download's sets, still shown
    EXPECT_EQ(logger->table().sets().at(0).pointCount, 40);
    EXPECT_EQ(tempImage(), first);
    EXPECT_EQ(view.dataLoggerWindow->failuresShown, 1);
    ASSERT_EQ(view.messages.size(), 1);
    EXPECT_TRUE(view.messages[0].startsWith("The download of the logger memory failed after 320 of 1088 bytes"))
        << view.messages[0].toStdString();
    EXPECT_TRUE(view.messages[0].endsWith("The data logger window still shows the data sets read before."))
        << view.messages[0].toStdString();
    EXPECT_EQ(link->state(), LinkState::Connected);
}

TEST_F(DataLoggerTest, MoreThanABlockWaitingTakesOnlyOne)
{
    meter.memory = memoryWithOneSet(12)   /* last used 319: five blocks */;
    connect();
    // "P" gets blocks 0 and 1 at once; the first "y" then finds block 1 waiting.
    bool aheadByOne = false;
    port.setResponder([&](const QString&, const QByteArray& written) {
        if (written == command('P')) {
            meter.current = 1;
            aheadByOne = true;
            return block(meter.memory, 0) + block(meter.memory, 1);
        }
        if (written == command('y') && aheadByOne) {
            aheadByOne = false;   // block 1 is already on its way
            return QByteArray();
        }
        return meter.answer(written);
    });
    logger->DownloadLoggerMemory();
    EXPECT_EQ(tempImage(), meter.memory.left(320));
}

TEST_F(DataLoggerTest, ADownloadAskedForInsideATickWaitsForTheTick)
{
    meter.memory = memoryWithOneSet(1);
    connect();
    link->lendPort();   // stand-in for a busy link: not yet
    link->returnPort();
    port.clearWrites();
    // A tick that reconnects waits 500 ms; the command comes inside that wait.
    for (int i = 0; i < 5; ++i)
        link->ThTimer1Timer();
    port.addReply(command('K'), "5901", 1);
    link->ThTimer1Timer();   // sends K
    bool asked = false;
    delay.setHook([&](int) {
        if (!asked && link->Ticking()) {
            asked = true;
            logger->DownloadLoggerMemory();
            EXPECT_TRUE(logger->downloading());
            EXPECT_EQ(commandsSent().count('c'), 0);   // not inside the tick
        }
    });
    link->ThTimer1Timer();   // reads the reply, reconnects, then the download runs
    EXPECT_TRUE(asked);
    EXPECT_FALSE(logger->downloading());
    EXPECT_TRUE(commandsSent().contains("cPyyyy"));
    EXPECT_EQ(link->state(), LinkState::Connected);
}

// ---- collection files ----

TEST_F(DataLoggerTest, SavedCollectionIsTheImageOnScreenAndOpensToTheSameSets)
{
    meter.memory = memoryWithOneSet(40);
    connect();
    EXPECT_EQ(logger->SaveCollection(dir.filePath("none.rec")), QString::fromLatin1(kNothingToSave));
    EXPECT_FALSE(QFile::exists(dir.filePath("none.rec")));

    logger->DownloadLoggerMemory();
    ASSERT_TRUE(logger->loaded());
    const QString first = dir.filePath("first.rec");
    EXPECT_TRUE(logger->SaveCollection(first).isEmpty());
    QFile f(first);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), tempImage());

    // Another image opened from a file: Save now writes that one.
    const QString other = dir.filePath("other.rec");
    {
        QFile o(other);
        ASSERT_TRUE(o.open(QIODevice::WriteOnly));
        o.write(memoryWithOneSet(3, 320));
    }
    ASSERT_TRUE(logger->OpenCollection(other));
    EXPECT_EQ(logger->table().sets().at(0).pointCount, 3);
    const QString second = dir.filePath("second.rec");
    EXPECT_TRUE(logger->SaveCollection(second).isEmpty());
    QFile s2(second);
    ASSERT_TRUE(s2.open(QIODevice::ReadOnly));
    EXPECT_EQ(s2.readAll(), memoryWithOneSet(3, 320));
}

TEST_F(DataLoggerTest, OpenOutcomes)
{
    // Unreadable: a message naming it, the window untouched.
    EXPECT_FALSE(logger->OpenCollection(dir.filePath("missing.rec")));
    ASSERT_EQ(view.messages.size(), 1);
    EXPECT_TRUE(view.messages.first().contains("missing.rec"));
    EXPECT_FALSE(view.dataLoggerWindow);

    // A header with count 0: silent, nothing new shown.
    const QString empty = dir.filePath("empty.rec");
    {
        QFile e(empty);
        ASSERT_TRUE(e.open(QIODevice::WriteOnly));
        e.write(QByteArray(256, '\0'));
    }
    EXPECT_FALSE(logger->OpenCollection(empty));
    EXPECT_EQ(view.messages.size(), 1);
    EXPECT_TRUE(view.dataLoggerWindow->shown.empty());

    // A set without its marker: the file named, with what is wrong in it.
    const QString bad = dir.filePath("bad.rec");
    {
        QByteArray image = memoryWithOneSet(3, 320);
        image[256] = 0;
        QFile b(bad);
        ASSERT_TRUE(b.open(QIODevice::WriteOnly));
        b.write(image);
    }
    EXPECT_FALSE(logger->OpenCollection(bad));
    ASSERT_EQ(view.messages.size(), 2);
    EXPECT_EQ(view.messages.last(), "\"" + QDir::toNativeSeparators(bad)
                                        + "\" could not be read as a data set collection: data set 1 at offset 256: "
                                          "marker 0x00 instead of 0xA5.");
}
