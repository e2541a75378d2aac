/*
 * These tests cover the data-set collection functions. WriteTempImage puts a downloaded image at
 * temp/DataSetsTemp.tmp below the data folder, SaveCollection copies that temporary image byte for
 * byte to a chosen file, and ReadCollectionFile reads a file or an open device back whole. A save
 * finds no download unless WriteTempImage ran first in the same data folder. Reads are refused
 * above kMaxCollectionBytes and accepted at exactly that size. Each test uses its own fresh
 * temporary folder as the data folder.
 */
#include "files/collection.h"

#include "tests/files/test_util.h"

#include <QBuffer>
#include <QDir>
#include <QTemporaryDir>

using namespace files;
using files_test::readAll;
using files_test::writeAll;

namespace {

// Five 64-byte blocks: header bytes, one set's bytes, 0xFF after them, as
// the meter's memory holds them. The copy must not interpret any of it.
QByteArray sampleImage()
{
    // 320 bytes are five 64-byte blocks, all 0xFF at first; two runs are then overwritten, 16
    // bytes at offset 0 and 20 bytes at offset 256, the start of the fifth block.
    QByteArray image(320, char(0xFF));
    image.replace(0, 16, files_test::hex("00 00 00 00 00 00 00 00 00 00 01 00 01 13 00 00"));
    image.replace(256, 20, files_test::hex("09 03 0c 0a 00 00 00 02 00 01 00 00 00 00 00 00 00 fd 00 00"));
    return image;
}

// Each test gets its own QTemporaryDir, which is removed afterwards, so no temporary image left by
// one test can make another test's save succeed.
class CollectionTest : public ::testing::Test {
protected:
    QString dataDir() const { return m_dir.path(); }
    QString path(const char* name) const { return m_dir.filePath(QString::fromUtf8(name)); }
    QTemporaryDir m_dir;
};

} // namespace

TEST_F(CollectionTest, TempImagePathIsBelowDataFolder)
{
    // The result is built from the folder string alone, so the folder does not have to exist.
    EXPECT_EQ(tempImagePath(QStringLiteral("/opt/dk")), QStringLiteral("/opt/dk/temp/DataSetsTemp.tmp"));
}

TEST_F(CollectionTest, SaveCopiesTempImageAndOpenReadsItBack)
{
    const QByteArray image = sampleImage();
    // An empty returned string means the temporary image was written.
    ASSERT_TRUE(WriteTempImage(dataDir(), image).isEmpty());
    EXPECT_EQ(readAll(path("temp/DataSetsTemp.tmp")), image);

    const auto saved = SaveCollection(dataDir(), path("run.REC"));
    ASSERT_EQ(saved.status, SaveCollectionStatus::Saved) << saved.error.toStdString();
    EXPECT_EQ(readAll(path("run.REC")), image);

    const auto opened = ReadCollectionFile(path("run.REC"));
    ASSERT_TRUE(opened.ok());
    EXPECT_EQ(opened.bytes, image);
}

TEST_F(CollectionTest, SaveReplacesExistingFile)
{
    // The old file is 5000 bytes and the image only 320, so the equality below also shows that the
    // file is cut to the new length, not just overwritten at the front.
    writeAll(path("old.REC"), QByteArray(5000, 'o'));
    ASSERT_TRUE(WriteTempImage(dataDir(), sampleImage()).isEmpty());
    ASSERT_EQ(SaveCollection(dataDir(), path("old.REC")).status, SaveCollectionStatus::Saved);
    EXPECT_EQ(readAll(path("old.REC")), sampleImage());
}

TEST_F(CollectionTest, SaveWithoutDownloadWritesNothing)
{
    // Nothing was downloaded into this fresh folder, so the result is NoDownload with no error
    // text and no file created.
    const auto result = SaveCollection(dataDir(), path("none.REC"));
    EXPECT_EQ(result.status, SaveCollectionStatus::NoDownload);
    EXPECT_TRUE(result.error.isEmpty());
    EXPECT_FALSE(QFile::exists(path("none.REC")));
}

TEST_F(CollectionTest, UnwritableTargetIsAnErrorAndLeavesNothing)
{
    ASSERT_TRUE(WriteTempImage(dataDir(), sampleImage()).isEmpty());
    // Because "plain" is an ordinary file, "plain/run.REC" cannot be created; the error has to
    // name the target path.
    writeAll(path("plain"), "x");
    const QString target = path("plain/run.REC");
    const auto result = SaveCollection(dataDir(), target);
    EXPECT_EQ(result.status, SaveCollectionStatus::Failed);
    EXPECT_TRUE(result.error.contains(target)) << result.error.toStdString();
    // No stray temporary copies beside the data folder's files.
    EXPECT_EQ(QDir(dataDir()).entryList(QDir::Files), (QStringList{"plain"}));
}

TEST_F(CollectionTest, ReadTakesEveryByteAndRefusesHugeFiles)
{
    // A header-only file with count 0 is read as it is; decoding decides.
    const QByteArray header(256, '\0');
    writeAll(path("h.rec"), header);
    EXPECT_EQ(ReadCollectionFile(path("h.rec")).bytes, header);

    writeAll(path("empty.rec"), QByteArray());
    const auto empty = ReadCollectionFile(path("empty.rec"));
    EXPECT_TRUE(empty.ok());
    EXPECT_TRUE(empty.bytes.isEmpty());

    {
        QFile big(path("big.rec"));
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        // One byte past the cap is refused, and the error names both the file and the 16 MiB
        // limit.
        ASSERT_TRUE(big.resize(kMaxCollectionBytes + 1)); // sparse, costs no disk
    }
    const auto tooBig = ReadCollectionFile(path("big.rec"));
    EXPECT_FALSE(tooBig.ok());
    EXPECT_TRUE(tooBig.bytes.isEmpty());
    EXPECT_TRUE(tooBig.error.contains(path("big.rec")));
    EXPECT_TRUE(tooBig.error.contains(QStringLiteral("16 MiB"))) << tooBig.error.toStdString();

    const auto missing = ReadCollectionFile(path("absent.rec"));
    EXPECT_FALSE(missing.ok());
    EXPECT_TRUE(missing.error.contains(path("absent.rec")));
}

TEST_F(CollectionTest, ReadExactlyAtCapIsAccepted)
{
    // Together with the file one byte larger, this shows that the cap is inclusive. The device
    // overload takes a name to use in its messages.
    QByteArray bytes(kMaxCollectionBytes, '\x5a');
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    const auto result = ReadCollectionFile(buffer, QStringLiteral("buffer"));
    EXPECT_TRUE(result.ok());
    EXPECT_EQ(result.bytes.size(), kMaxCollectionBytes);
}
