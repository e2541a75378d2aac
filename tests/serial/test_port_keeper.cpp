// Waiting for an unplugged device to come back, finding an adapter's by-id
// links, and the words that explain a port that cannot be opened.  Files in a
// temporary folder stand for device nodes; the watch sees them through the
// file system's notifications, as it sees /dev.  (POSIX: pseudo-terminals.)
#include "serial/device_watch.h"
#include "serial/fake_serial_port.h"
#include "serial/port_access.h"
#include "serial/port_keeper.h"
#include "serial/port_list.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSerialPort>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>

#include <fcntl.h>
#include <unistd.h>

using namespace serial;

namespace {

constexpr int kEventWaitMs = 5000;

void touch(const QString& path)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}

} // namespace

// ---- the watch ----

// The folder of the path does not exist yet (/dev/serial/by-id goes away with
// the last adapter): the nearest existing folder is watched, and the watch
// follows the folders down as they appear.
TEST(DeviceWatch, FollowsFoldersThatAppearDownToTheDevice)
{
    QTemporaryDir root;
    const QString link = root.filePath("serial/by-id/usb-Maker_Meter_A1-if00");
    DeviceWatch watch;
    QSignalSpy present(&watch, &DeviceWatch::present);
    watch.watch({link});
    EXPECT_EQ(watch.watchedFolders(), QStringList{QDir(root.path()).absolutePath()});
    EXPECT_TRUE(watch.presentPath().isEmpty());

    ASSERT_TRUE(QDir(root.path()).mkpath("serial/by-id"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return watch.watchedFolders().contains(QFileInfo(link).absolutePath()); },
                                kEventWaitMs));
    EXPECT_EQ(present.count(), 0);

    touch(root.filePath("ttyUSB3"));
    ASSERT_TRUE(QFile::link(root.filePath("ttyUSB3"), link));
    ASSERT_TRUE(present.wait(kEventWaitMs) || present.count() > 0);
    EXPECT_EQ(present.last().at(0).toString(), link);
    EXPECT_EQ(watch.presentPath(), link);

    watch.stop();
    EXPECT_FALSE(watch.watching());
    EXPECT_TRUE(watch.watchedFolders().isEmpty());
}

// A link left behind by a device that went away is no device; its target's
// folder tells when the device node is back.
TEST(DeviceWatch, DanglingLinkCountsWhenItsTargetComesBack)
{
    QTemporaryDir links;
    QTemporaryDir devices;
    const QString node = devices.filePath("pts7");
    const QString link = links.filePath("meter");
    ASSERT_TRUE(QFile::link(node, link));
    DeviceWatch watch;
    QSignalSpy present(&watch, &DeviceWatch::present);
    watch.watch({link});
    EXPECT_TRUE(watch.presentPath().isEmpty());
    EXPECT_TRUE(watch.watchedFolders().contains(QDir(devices.path()).absolutePath()));

    touch(node);
    ASSERT_TRUE(present.wait(kEventWaitMs) || present.count() > 0);
    EXPECT_EQ(watch.presentPath(), link);
}

// The preferred path wins when both are there.
TEST(DeviceWatch, PresentPathKeepsTheOrderOfPreference)
{
    QTemporaryDir dir;
    const QString byId = dir.filePath("by-id-link");
    const QString name = dir.filePath("ttyUSB0");
    DeviceWatch watch;
    watch.watch({byId, name, name});
    EXPECT_EQ(watch.paths(), (QStringList{byId, name}));
    touch(name);
    EXPECT_EQ(watch.presentPath(), name);
    touch(dir.filePath("ttyUSB1"));
    ASSERT_TRUE(QFile::link(dir.filePath("ttyUSB1"), byId));
    EXPECT_EQ(watch.presentPath(), byId);
}

// ---- by-id links ----

TEST(ByIdLinks, OnlyTheLinksToTheSameDeviceInNameOrder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath("by-id"));
    touch(dir.filePath("ttyUSB0"));
    touch(dir.filePath("ttyUSB1"));
    ASSERT_TRUE(QFile::link(dir.filePath("ttyUSB0"), dir.filePath("by-id/usb-B-if00")));
    ASSERT_TRUE(QFile::link(dir.filePath("ttyUSB0"), dir.filePath("by-id/usb-A-if00")));
    ASSERT_TRUE(QFile::link(dir.filePath("ttyUSB1"), dir.filePath("by-id/usb-C-if00")));
    ASSERT_TRUE(QFile::link(dir.filePath("gone"), dir.filePath("by-id/usb-D-if00")));
    const QString folder = dir.filePath("by-id");

    EXPECT_EQ(byIdLinks(dir.filePath("ttyUSB0"), folder),
              (QStringList{dir.filePath("by-id/usb-A-if00"), dir.filePath("by-id/usb-B-if00")}));
    // Given as a link itself: the same device.
    EXPECT_EQ(byIdLinks(dir.filePath("by-id/usb-C-if00"), folder), QStringList{dir.filePath("by-id/usb-C-if00")});
    EXPECT_TRUE(byIdLinks(dir.filePath("gone"), folder).isEmpty());
    EXPECT_TRUE(byIdLinks(dir.filePath("ttyUSB0"), dir.filePath("no-such-folder")).isEmpty());
}

TEST(PortDetails, NamesWhatIsKnownOneLineEach)
{
    PortEntry entry;
    EXPECT_TRUE(portDetails(entry).isEmpty());
    entry.description = QStringLiteral("USB-Serial Controller");
    entry.manufacturer = QStringLiteral("Maker Inc.");
    entry.serialNumber = QStringLiteral("A1B2");
    entry.vendorId = 0x067b;
    entry.productId = 0x2303;
    entry.byIdNames = QStringList{QStringLiteral("usb-Maker_Inc._USB-Serial_A1B2-if00-port0")};
    EXPECT_EQ(portDetails(entry), QStringLiteral("USB-Serial Controller\nMaker: Maker Inc.\nSerial number: A1B2\n"
                                                 "USB id: 067b:2303\nby-id: usb-Maker_Inc._USB-Serial_A1B2-if00-port0"));
}

// ---- why a port does not open ----

TEST(OpenFailure, QtErrorsAreSortedByWhatTheDeviceShows)
{
    QTemporaryDir dir;
    const QString node = dir.filePath("ttyUSB0");
    touch(node);
    // Qt reports a port held by another program as a permission error; the
    // device tells the two apart.
    EXPECT_EQ(classifyOpenFailure(node, QSerialPort::PermissionError), OpenFailure::Busy);
    EXPECT_EQ(classifyOpenFailure(dir.filePath("missing"), QSerialPort::PermissionError), OpenFailure::NotFound);
    EXPECT_EQ(classifyOpenFailure(node, QSerialPort::DeviceNotFoundError), OpenFailure::NotFound);
    EXPECT_EQ(classifyOpenFailure(node, QSerialPort::OpenError), OpenFailure::Other);
    EXPECT_EQ(classifyOpenFailure(dir.filePath("missing"), QSerialPort::OpenError), OpenFailure::NotFound);
    EXPECT_EQ(classifyOpenFailure(node, QSerialPort::NoError), OpenFailure::None);
}

TEST(OpenFailure, ExplanationsSayWhatToDo)
{
    QTemporaryDir dir;
    const QString node = dir.filePath("ttyUSB0");
    touch(node);
    EXPECT_TRUE(explainOpenFailure(node, OpenFailure::None).isEmpty());
    EXPECT_EQ(explainOpenFailure("/dev/ttyUSB9", OpenFailure::NotFound),
              "/dev/ttyUSB9 is not there: the adapter may be unplugged.");
    EXPECT_EQ(explainOpenFailure(node, OpenFailure::Busy),
              node + " is in use by another program. Close that program and try again.");
    EXPECT_EQ(explainOpenFailure(node, OpenFailure::Other, "Input/output error"),
              node + " could not be opened: Input/output error.");
    // The real device's group goes through the same words as the table below.
    EXPECT_EQ(explainOpenFailure(node, OpenFailure::Permission),
              explainPermission(node, platform::deviceGroup(node)));
}

TEST(OpenFailure, PermissionNamesTheGroupToJoinWhenThatHelps)
{
    const QString tty = QStringLiteral("/dev/ttyUSB0");
    struct Case {
        platform::DeviceGroup group;
        QString expected;
    };
    const Case cases[] = {
        {{"dialout", false, false},
         "You may not open /dev/ttyUSB0: only members of the group \"dialout\" may. Join it "
         "(sudo usermod -aG dialout $USER), then log out and in again."},
        {{"uucp", false, true},
         "You may not open /dev/ttyUSB0 yet: you were added to the group \"uucp\", which takes effect when you "
         "log out and in again."},
        // Already a member (the group may not write), root's device, unknown group.
        {{"dialout", true, true}, "You may not open /dev/ttyUSB0: ask the administrator for read and write access to it."},
        {{"root", false, false}, "You may not open /dev/ttyUSB0: ask the administrator for read and write access to it."},
        {{"", false, false}, "You may not open /dev/ttyUSB0: ask the administrator for read and write access to it."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.group.name.toStdString());
        EXPECT_EQ(explainPermission(tty, c.group), c.expected);
    }
}

// ---- the keeper ----

struct PortKeeperTest : ::testing::Test {
    QTemporaryDir dir;
    QString node = dir.filePath("ttyUSB0");
    FakeSerialPort port;
    PortKeeper keeper{port};

    void openAndKeep()
    {
        touch(node);
        port.setDevicePath(node);
        ASSERT_TRUE(port.open());
        keeper.keepOpen(true);
    }
};

// Pulled out: away, explained, watched; plugged in: told once it is there,
// reopened at the same path, the explanation cleared.
TEST_F(PortKeeperTest, DeviceThatComesBackIsReopened)
{
    openAndKeep();
    EXPECT_FALSE(keeper.away());
    QSignalSpy back(&keeper, &PortKeeper::deviceBack);
    QSignalSpy failure(&keeper, &PortKeeper::failureChanged);

    ASSERT_TRUE(QFile::remove(node));
    port.loseDevice();
    EXPECT_TRUE(keeper.away());
    EXPECT_FALSE(keeper.canReopen());
    EXPECT_EQ(keeper.lastFailure(), node + " is not there: the adapter may be unplugged.");
    EXPECT_FALSE(keeper.reopen());

    touch(node);
    ASSERT_TRUE(back.wait(kEventWaitMs) || back.count() > 0);
    EXPECT_TRUE(keeper.canReopen());
    const int opens = port.openCount();
    EXPECT_TRUE(keeper.reopen());
    EXPECT_EQ(port.openCount(), opens + 1);
    EXPECT_EQ(port.devicePath(), node);
    EXPECT_FALSE(keeper.away());
    EXPECT_TRUE(keeper.lastFailure().isEmpty());
    EXPECT_FALSE(keeper.watch().watching());
    EXPECT_EQ(failure.last().at(0).toString(), QString());
}

// A device that is back but refuses the open (its permissions come a moment
// later) stays watched, with the reason kept; the path is not changed.
TEST_F(PortKeeperTest, ReopenThatFailsKeepsWatchingAndExplains)
{
    openAndKeep();
    port.loseDevice();
    ASSERT_TRUE(keeper.away());
    // The node never went away here: it is tried again after a moment.
    ASSERT_TRUE(QTest::qWaitFor([&] { return keeper.canReopen(); }, kEventWaitMs));
    port.setOpenFails(node, true, OpenFailure::Busy);
    EXPECT_FALSE(keeper.reopen());
    EXPECT_TRUE(keeper.away());
    EXPECT_TRUE(keeper.watch().watching());
    EXPECT_EQ(keeper.lastFailure(), node + " is in use by another program. Close that program and try again.");
    port.setOpenFails(node, false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return keeper.canReopen(); }, kEventWaitMs));
    EXPECT_TRUE(keeper.reopen());
    EXPECT_TRUE(keeper.lastFailure().isEmpty());
}

// A port closed on purpose is nobody's business: no watch, nothing away.
TEST_F(PortKeeperTest, ReleasedPortIsNotWatched)
{
    openAndKeep();
    keeper.keepOpen(false);
    port.close();
    EXPECT_FALSE(keeper.away());
    EXPECT_FALSE(keeper.watch().watching());
    QSignalSpy back(&keeper, &PortKeeper::deviceBack);
    touch(dir.filePath("other"));
    EXPECT_FALSE(back.wait(300));
}

// The adapter's by-id link is looked for first: plugged into another socket
// it comes back under another device name, and the link leads there.
TEST_F(PortKeeperTest, ByIdLinkFindsTheAdapterUnderANewName)
{
    // Only /dev/serial/by-id is searched for links; a link given as the
    // port's path stands for it here.
    const QString link = dir.filePath("usb-Maker_Meter_A1-if00");
    touch(node);
    ASSERT_TRUE(QFile::link(node, link));
    port.setDevicePath(link);
    ASSERT_TRUE(port.open());
    keeper.keepOpen(true);
    ASSERT_TRUE(QFile::remove(link));
    ASSERT_TRUE(QFile::remove(node));
    port.loseDevice();

    QSignalSpy back(&keeper, &PortKeeper::deviceBack);
    touch(dir.filePath("ttyUSB1"));
    ASSERT_TRUE(QFile::link(dir.filePath("ttyUSB1"), link));
    ASSERT_TRUE(back.wait(kEventWaitMs) || back.count() > 0);
    EXPECT_TRUE(keeper.reopen());
    EXPECT_EQ(port.openedPaths().last(), link);
}

// A pseudo-terminal's number goes to whichever program asks next: neither its
// name nor a link left over from before counts as the device coming back;
// a link made anew does (a virtual meter started again behind it).
TEST(DeviceWatch, PseudoTerminalCountsOnlyThroughALinkMadeAgain)
{
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    const QString pty = QString::fromLocal8Bit(::ptsname(master));
    QTemporaryDir dir;
    const QString link = dir.filePath("meter");
    ASSERT_TRUE(QFile::link(pty, link));
    EXPECT_TRUE(platform::isPseudoTerminal(link));
    EXPECT_FALSE(platform::isPseudoTerminal(dir.path()));

    DeviceWatch watch;
    watch.watch({link, pty});
    EXPECT_TRUE(watch.presentPath().isEmpty());
    // The folder of the terminals is not watched: every terminal opened would wake it.
    EXPECT_FALSE(watch.watchedFolders().contains(QStringLiteral("/dev/pts")));

    ASSERT_TRUE(QFile::remove(link));
    ASSERT_TRUE(QFile::link(pty, link));
    EXPECT_EQ(watch.presentPath(), link);
    ::close(master);
}

// A failure while the device stays (an adapter that glitched, a terminal
// still held by its meter): the same device is tried again after a back-off
// that grows while each reopened port fails again at once, so a device that
// keeps failing is not reopened in a spin; the link is told each time.
TEST_F(PortKeeperTest, DeviceThatStaysIsRetriedWithABackOff)
{
    keeper.setRetryDelays(40, 160, 10000);
    openAndKeep();
    QSignalSpy back(&keeper, &PortKeeper::deviceBack);
    QElapsedTimer clock;
    QList<qint64> waits;
    for (int failure = 0; failure < 4; ++failure) {
        port.loseDevice();
        ASSERT_TRUE(keeper.away());
        clock.start();
        ASSERT_TRUE(QTest::qWaitFor([&] { return keeper.canReopen(); }, kEventWaitMs));
        waits.append(clock.elapsed());
        ASSERT_TRUE(keeper.reopen());
        EXPECT_EQ(port.openedPaths().last(), node);
    }
    EXPECT_GE(back.count(), 4);
    // 40, 80, 160, 160 ms (a coarse timer may fire up to 5 % early).
    const QList<qint64> least{40, 80, 160, 160};
    for (int i = 0; i < waits.size(); ++i)
        EXPECT_GE(waits[i], least[i] * 9 / 10) << i;

    // A device that refuses the reopen is tried again later, not at once.
    port.loseDevice();
    ASSERT_TRUE(QTest::qWaitFor([&] { return keeper.canReopen(); }, kEventWaitMs));
    port.setAllOpensFail(true);
    const int opens = port.openCount();
    EXPECT_FALSE(keeper.reopen());
    EXPECT_FALSE(keeper.canReopen());
    EXPECT_GT(keeper.retryIn(), 0);
    port.setAllOpensFail(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return keeper.canReopen(); }, kEventWaitMs));
    EXPECT_TRUE(keeper.reopen());
    EXPECT_EQ(port.openCount(), opens + 1);   // counts the opens that worked

    // Closed on purpose: never reopened behind the user's back.
    port.loseDevice();
    keeper.keepOpen(false);
    EXPECT_EQ(keeper.retryIn(), -1);
    QTest::qWait(250);
    EXPECT_FALSE(keeper.canReopen());
}

// Named directly, a pseudo-terminal that failed while its meter still holds
// it is opened again; once the meter has let it go, a terminal made since
// under the same number is another program's and is left alone.
TEST_F(PortKeeperTest, PseudoTerminalNamedDirectlyIsRetriedOnlyWhileItIsTheSameOne)
{
    keeper.setRetryDelays(20, 80, 10000);
    int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    const QString pty = QString::fromLocal8Bit(::ptsname(master));
    port.setDevicePath(pty);
    ASSERT_TRUE(port.open());
    keeper.keepOpen(true);
    EXPECT_TRUE(keeper.paths().isEmpty());

    port.loseDevice();
    EXPECT_TRUE(keeper.away());
    EXPECT_FALSE(keeper.canReopen());
    ASSERT_TRUE(QTest::qWaitFor([&] { return keeper.canReopen(); }, kEventWaitMs));
    ASSERT_TRUE(keeper.reopen());
    EXPECT_EQ(port.devicePath(), pty);

    port.loseDevice();
    ::close(master);
    master = ::posix_openpt(O_RDWR | O_NOCTTY);   // usually gets the same number
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    QTest::qWait(200);
    EXPECT_FALSE(keeper.canReopen()) << "new terminal " << ::ptsname(master);
    ::close(master);
}
