/*
 * Tests the graph file format: a four-byte little-endian length followed by exactly that many
 * bytes of state. Reading from memory goes through a read-only QBuffer given a file name, so
 * failing cases can check that the error names the file. The cases cover short or lying lengths,
 * lengths above a size cap and trailing bytes. A write-then-read round trip on disk checks the
 * exact bytes, and a path whose parent is a regular file checks that write failures are reported.
 */
#include "files/graph_file.h"

#include "tests/files/test_util.h"

#include <QBuffer>
#include <QTemporaryDir>

using namespace files;
using files_test::hex;
using files_test::readAll;
using files_test::writeAll;

namespace {

GraphReadResult parse(const QByteArray& bytes)
{
    // QBuffer needs a non-const array, so the bytes are copied; the copy lives until ReadGraphFile
    // has returned.
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    // The name is only a label here; the failing cases expect it in the error text.
    return ReadGraphFile(buffer, QStringLiteral("g.ghf"));
}

} // namespace

TEST(GraphFile, LengthPrefixedState)
{
    const struct {
        const char* name;
        const char* hexBytes;
        bool ok;
        const char* stateHex;
    } cases[] = {
        {"three bytes", "03 00 00 00 aa bb cc", true, "aa bb cc"},
        {"zero length is an empty state", "00 00 00 00", true, ""},
        {"bytes after the state ignored", "01 00 00 00 7f 01 02", true, "7f"},
        {"little-endian 258", "02 01 00 00", false, ""},     // says 258, has 0
        {"lying length", "05 00 00 00 01 02 03", false, ""},
        {"empty file", "", false, ""},
        {"short length field", "03 00 00", false, ""},
        {"length above cap", "01 00 00 05", false, ""},       // 0x05000001 = 80 MiB
        {"length 4 GiB - 1", "ff ff ff ff 00", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = parse(hex(c.hexBytes));
        EXPECT_EQ(result.ok(), c.ok) << result.error.toStdString();
        // Every failing case lists an empty state, so a failed read must leave the state empty.
        EXPECT_EQ(result.state, hex(c.stateHex));
        if (!c.ok) {
            EXPECT_TRUE(result.error.contains(QStringLiteral("g.ghf")));
        }
    }
}

TEST(GraphFile, LargeStateWithinCapIsRead)
{
    // Read little-endian, "00 00 10 00" is 0x00100000, which is the 1 MiB payload that follows, so
    // the cap must lie above 1 MiB.
    QByteArray bytes = hex("00 00 10 00") + QByteArray(0x100000, 'k'); // 1 MiB
    const auto result = parse(bytes);
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result.state.size(), 0x100000);
}

TEST(GraphFile, WriteThenReadFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("c.ghf"));
    // WriteGraphFile returns an empty string on success and error text otherwise; the written
    // prefix 05 counts the five state bytes.
    ASSERT_TRUE(WriteGraphFile(path, hex("de ad be ef 00")).isEmpty());
    EXPECT_EQ(readAll(path), hex("05 00 00 00 de ad be ef 00"));
    EXPECT_EQ(ReadGraphFile(path).state, hex("de ad be ef 00"));

    ASSERT_TRUE(WriteGraphFile(path, QByteArray()).isEmpty());
    EXPECT_EQ(readAll(path), hex("00 00 00 00"));

    // "plain" is a regular file, so "plain/c.ghf" cannot be created; the error must quote that
    // path, and reading it must fail.
    writeAll(dir.filePath(QStringLiteral("plain")), "x");
    const QString bad = dir.filePath(QStringLiteral("plain/c.ghf"));
    const QString error = WriteGraphFile(bad, "x");
    EXPECT_TRUE(error.contains(bad)) << error.toStdString();
    EXPECT_FALSE(ReadGraphFile(bad).ok());
}
