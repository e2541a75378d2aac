/*
 * Checks that the Pellorvane settings pass through a SettingsStore as seven integers in the fixed
 * kOrder, that reading and writing each stop at the first failure, and what the file-backed store
 * puts on disk. FakeStore logs every name asked for and every name stored, so a test can compare
 * those logs with a prefix of kOrder. When reading fails, MaxScale, MinScale and ShowReso come
 * back as 1370, -200 and 1 even if they were read. The other fields keep what was read, and any
 * field not reached stays 0. DateFormatText is checked both on format strings and on a locale.
 */
#include "files/pellorvane_settings.h"

#include "tests/files/test_util.h"

#include <QTemporaryDir>

#include <map>

using namespace files;
using files_test::readAll;
using files_test::writeAll;

namespace {

// Records the order of reads and writes; values absent from `values` fail.
class FakeStore : public SettingsStore {
public:
    // The name is logged before the lookup, so the failing read is counted too: an empty store
    // gives exactly one read, GraphingRate.
    std::optional<int> readInteger(const QString& name) override
    {
        reads.append(name);
        const auto it = values.find(name);
        return it == values.end() ? std::nullopt : std::optional<int>(it->second);
    }
    // A name equal to failWrite is neither logged nor stored, so writes holds only the names that
    // succeeded before the failure.
    bool writeInteger(const QString& name, int value) override
    {
        if (name == failWrite)
            return false;
        writes.append(name);
        values[name] = value;
        return true;
    }
    // The empty string returned is the success result; callers test the write result with isEmpty.
    QString flush() override
    {
        ++flushes;
        return {};
    }

    std::map<QString, int> values;
    QString failWrite;
    QStringList reads;
    QStringList writes;
    // Counts flush calls; a complete write is expected to flush exactly once.
    int flushes = 0;
};

// The order both readPellorvaneSettings and writePellorvaneSettings must use; kOrder.mid(0, n) is
// the log expected after n names.
const QStringList kOrder = {"GraphingRate", "ListingRate", "MaxScale", "MinScale",
                            "ShowReso",     "LastConnectedPort", "LastModel"};

} // namespace

TEST(PellorvaneSettings, AllSevenReadInOrder)
{
    FakeStore store;
    store.values = {{"GraphingRate", 5}, {"ListingRate", 6}, {"MaxScale", 500}, {"MinScale", -50},
                    {"ShowReso", 0}, {"LastConnectedPort", 2}, {"LastModel", 523}};
    const auto s = readPellorvaneSettings(store);
    EXPECT_EQ(store.reads, kOrder);
    EXPECT_FALSE(s.SettingsMissing);
    EXPECT_EQ(s.GraphingRate, 5);
    EXPECT_EQ(s.ListingRate, 6);
    EXPECT_EQ(s.MaxScale, 500);
    EXPECT_EQ(s.MinScale, -50);
    EXPECT_EQ(s.ShowReso, 0);
    EXPECT_EQ(s.LastConnectedPort, 2);
    EXPECT_EQ(s.LastModel, 523);
}

TEST(PellorvaneSettings, FirstFailureEndsReading)
{
    // Worked example for the second case: GraphingRate 3, ListingRate 4 and MaxScale 500 are read,
    // and MinScale is missing at the fourth read. The result keeps 3 and 4 but resets MaxScale to
    // 1370. The third case likewise drops the read MinScale -9 and ShowReso 0 while keeping
    // LastConnectedPort 7.
    const struct {
        const char* name;
        std::map<QString, int> values;
        int reads;
        PellorvaneSettings expected; // GraphingRate .. LastModel, SettingsMissing
    } cases[] = {
        {"nothing stored", {}, 1, {0, 0, 1370, -200, 1, 0, 0, true}},
        {"MinScale missing overrides MaxScale read",
         {{"GraphingRate", 3}, {"ListingRate", 4}, {"MaxScale", 500}},
         4,
         {3, 4, 1370, -200, 1, 0, 0, true}},
        {"ShowReso 0 read, LastModel missing: ShowReso still 1",
         {{"GraphingRate", 3}, {"ListingRate", 4}, {"MaxScale", 500}, {"MinScale", -9}, {"ShowReso", 0},
          {"LastConnectedPort", 7}},
         7,
         {3, 4, 1370, -200, 1, 7, 0, true}},
        {"a gap stops before later values",
         {{"GraphingRate", 3}, {"MaxScale", 500}, {"LastModel", 521}},
         2,
         {3, 0, 1370, -200, 1, 0, 0, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeStore store;
        store.values = c.values;
        const auto s = readPellorvaneSettings(store);
        // The failing name is the last one logged; in the gap case ListingRate fails on the second
        // read, so MaxScale and LastModel are never asked for although they are stored.
        EXPECT_EQ(store.reads, kOrder.mid(0, c.reads));
        EXPECT_EQ(s.SettingsMissing, c.expected.SettingsMissing);
        EXPECT_EQ(s.GraphingRate, c.expected.GraphingRate);
        EXPECT_EQ(s.ListingRate, c.expected.ListingRate);
        EXPECT_EQ(s.MaxScale, c.expected.MaxScale);
        EXPECT_EQ(s.MinScale, c.expected.MinScale);
        EXPECT_EQ(s.ShowReso, c.expected.ShowReso);
        EXPECT_EQ(s.LastConnectedPort, c.expected.LastConnectedPort);
        EXPECT_EQ(s.LastModel, c.expected.LastModel);
    }
}

TEST(PellorvaneSettings, WritesInOrderAndStopsAtFirstFailure)
{
    const PellorvaneSettings s{2, 3, 1370, -200, 1, 4, 522, false};
    FakeStore store;
    // Success is an empty message; all seven names reach the store before the single flush.
    EXPECT_TRUE(writePellorvaneSettings(store, s).isEmpty());
    EXPECT_EQ(store.writes, kOrder);
    EXPECT_EQ(store.values["MinScale"], -200);
    EXPECT_EQ(store.values["LastModel"], 522);
    EXPECT_EQ(store.flushes, 1);

    FakeStore failing;
    // MinScale is fourth in kOrder, so only the first three names are logged and the result
    // carries a message.
    failing.failWrite = QStringLiteral("MinScale");
    EXPECT_FALSE(writePellorvaneSettings(failing, s).isEmpty());
    EXPECT_EQ(failing.writes, kOrder.mid(0, 3));
}

TEST(PellorvaneSettings, FileStoreRoundTripAndBadValues)
{
    QTemporaryDir dir;
    const QString path = FileSettingsStore::pathIn(dir.path());
    // pathIn puts a file named Pellorvane.ini directly in the given folder.
    EXPECT_EQ(path, dir.filePath(QStringLiteral("Pellorvane.ini")));
    {
        FileSettingsStore store(path);
        // The folder is new, so the first read finds nothing and reports SettingsMissing.
        const auto first = readPellorvaneSettings(store);
        EXPECT_TRUE(first.SettingsMissing);
        PellorvaneSettings s{2, 3, 1370, -200, 0, 1, 521, false};
        ASSERT_TRUE(writePellorvaneSettings(store, s).isEmpty());
    }
    // The store has gone out of scope here. The file holds one section header and one name=value
    // line per setting in kOrder, each ended by CR LF, with negative values written with a minus
    // sign.
    EXPECT_EQ(readAll(path), QByteArray("[PELLORVANE]\r\nGraphingRate=2\r\nListingRate=3\r\nMaxScale=1370\r\n"
                                        "MinScale=-200\r\nShowReso=0\r\nLastConnectedPort=1\r\nLastModel=521\r\n"));
    {
        FileSettingsStore store(path);
        const auto back = readPellorvaneSettings(store);
        EXPECT_FALSE(back.SettingsMissing);
        EXPECT_EQ(back.ShowReso, 0);
        EXPECT_EQ(back.LastModel, 521);
    }

    // A value that is not an integer fails like a missing one. The store
    // takes the bytes as given and still writes to its path.
    FileSettingsStore store(path, "[PELLORVANE]\r\nGraphingRate=2\r\nListingRate=fast\r\nMaxScale=900\r\n");
    // ListingRate=fast stops reading at the second name: GraphingRate 2 is kept, ListingRate stays
    // 0, and MaxScale gets the default 1370 although 900 follows in the text.
    const auto bad = readPellorvaneSettings(store);
    EXPECT_TRUE(bad.SettingsMissing);
    EXPECT_EQ(bad.GraphingRate, 2);
    EXPECT_EQ(bad.ListingRate, 0);
    EXPECT_EQ(bad.MaxScale, 1370);
    ASSERT_TRUE(writePellorvaneSettings(store, bad).isEmpty());
    // Writing back replaces the bytes the store was given with the values of bad, at the store's
    // path.
    EXPECT_TRUE(readAll(path).startsWith("[PELLORVANE]\r\nGraphingRate=2\r\nListingRate=0\r\nMaxScale=1370\r\n"));
}

TEST(PellorvaneSettings, UnwritableStoreIsReported)
{
    QTemporaryDir dir;
    // A regular file sits where the folder should be, so the settings file cannot be created and
    // the write returns a message.
    writeAll(dir.filePath(QStringLiteral("plain")), "x");
    FileSettingsStore store(dir.filePath(QStringLiteral("plain/Pellorvane.ini")));
    EXPECT_FALSE(writePellorvaneSettings(store, PellorvaneSettings{}).isEmpty());
}

// A format is widened only when it is d, M and yy in one of the four orders, joined by a single
// separator. Two-letter day or month fields, a fourth field, mixed separators or an existing yyyy
// leave it unchanged, and empty stays empty.
TEST(DateFormatText, WidensTwoDigitYearOfFourOrders)
{
    const struct {
        const char* system;
        const char* expected;
    } cases[] = {
        {"d/M/yy", "d/M/yyyy"},
        {"M/d/yy", "M/d/yyyy"},
        {"yy/M/d", "yyyy/M/d"},
        {"yy/d/M", "yyyy/d/M"},
        {"d.M.yy", "d.M.yyyy"},     // the separator is the locale's
        {"dd.MM.yyyy", "dd.MM.yyyy"}, // points and a four-digit year: unchanged
        {"dd/MM/yy", "dd/MM/yy"},
        {"yyyy-MM-dd", "yyyy-MM-dd"},
        {"d/M/yy/x", "d/M/yy/x"},
        {"d-M/yy", "d-M/yy"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.system);
        EXPECT_EQ(DateFormatText(QString::fromUtf8(c.system)), QString::fromUtf8(c.expected));
    }
    // The locale overload gives M/d/yyyy for US English.
    EXPECT_EQ(DateFormatText(QLocale(QLocale::English, QLocale::UnitedStates)), QStringLiteral("M/d/yyyy"));
}
