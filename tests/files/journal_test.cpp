/*
 * Tests the row journal, an append-only file that keeps table rows safe across a crash. It holds a
 * header line giving format version 1, the program name and a UTC start time, followed by one
 * tab-ended line per row, in exactly the form the table writer produces. Every read runs through
 * both ReadJournal on a device and ReadJournalBytes on memory, and the two must agree. Reading
 * covers cut-off tails, skipped bad lines, foreign headers and a sink that stops early. Writing
 * covers claiming a file name under a lock, then start or resume, append, reset and finish, plus
 * syncs to disk held to at most one a second under an injected clock.
 */
#include "files/journal.h"

#include "files/tabular.h"
#include "tests/files/test_util.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QSysInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <functional>
#include <vector>

using namespace files;
using files_test::readAll;
using files_test::writeAll;

namespace {

const QString kProgram = QStringLiteral("dk590");
// Each journal row holds five cells.
constexpr int kCells = 5;

// Holds the reader's result together with the rows its sink collected.
struct Read {
    JournalReadResult result;
    std::vector<QStringList> rows;
};

// Runs a reader with a sink that stores every row and returns true so that reading goes on.
Read readWith(const std::function<JournalReadResult(const RowViewSink&)>& reader)
{
    Read read;
    read.result = reader([&](qsizetype number, const QStringView* c, int count) {
        // Row numbers start at 1 and rise by one per delivered row, so skipped bad lines must not
        // use up a number.
        EXPECT_EQ(number, qsizetype(read.rows.size()) + 1);
        QStringList row;
        for (int j = 0; j < count; ++j)
            row.append(c[j].toString());
        read.rows.push_back(row);
        return true;
    });
    return read;
}

// Read through a device; the reading from bytes in memory must give the same.
Read readBytes(const QByteArray& bytes, const QString& program = kProgram, int cells = kCells)
{
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    const Read read = readWith([&](const RowViewSink& sink) { return ReadJournal(buffer, program, cells, sink); });
    const Read fromBytes = readWith([&](const RowViewSink& sink) { return ReadJournalBytes(bytes, program, cells, sink); });
    // Both readers must match in rows and in every result field that the tests rely on; the device
    // reading is the one returned.
    EXPECT_EQ(fromBytes.rows, read.rows);
    EXPECT_EQ(fromBytes.result.error, read.result.error);
    EXPECT_EQ(fromBytes.result.badLines, read.result.badLines);
    EXPECT_EQ(fromBytes.result.partialDropped, read.result.partialDropped);
    EXPECT_EQ(fromBytes.result.completeBytes, read.result.completeBytes);
    return read;
}

Read readFile(const QString& path)
{
    // The file is read whole into memory, then parsed by both paths.
    return readBytes(readAll(path));
}

// Header fields are tab-separated: the magic word, format version 1, the program name and an ISO
// UTC start time, then CR LF.
const QByteArray kHeader = "#meter-journal\t1\tdk590\t2026-12-12T22:56:11Z\r\n";
// Each row is five cells, each one ended by a tab, then CR LF; here the fifth cell is empty.
const QByteArray kRow1 = "12/12/2026\t22:56:12\t23.45\tC\t\t\r\n";
const QByteArray kRow2 = "12/12/2026\t22:56:13\tOL\tC\tHOLD\t\r\n";

// Presents rows as a TableSource so that WriteTableText can produce the reference text a journal's
// rows must equal.
class TableOf : public TableSource {
public:
    explicit TableOf(const std::vector<QStringList>& rows)
        : m_rows(rows)
    {
    }
    qsizetype rowCount() const override { return qsizetype(m_rows.size()); }
    int columnCount() const override { return kCells + 1; }
    // Columns are offset by one; QStringList::value returns an empty string for an index out of
    // range, so column 0 and any missing trailing cell come out empty.
    QString cellText(qsizetype row, int column) const override { return m_rows.at(size_t(row)).value(column - 1); }

private:
    // Only a reference is kept, so the row vector must outlive this object.
    const std::vector<QStringList>& m_rows;
};

} // namespace

// --- reading ---------------------------------------------------------------------------

TEST(JournalRead, HeaderAndRows)
{
    const Read r = readBytes(kHeader + kRow1 + kRow2);
    ASSERT_TRUE(r.result.ok()) << r.result.error.toStdString();
    EXPECT_EQ(r.result.program, kProgram);
    EXPECT_EQ(r.result.started, QDateTime(QDate(2026, 12, 12), QTime(22, 56, 11), Qt::UTC));
    ASSERT_EQ(r.rows.size(), 2u);
    EXPECT_EQ(r.rows[0], QStringList({"12/12/2026", "22:56:12", "23.45", "C", ""}));
    EXPECT_EQ(r.rows[1], QStringList({"12/12/2026", "22:56:13", "OL", "C", "HOLD"}));
    // When the last line is complete, completeBytes covers the whole input.
    EXPECT_EQ(r.result.completeBytes, (kHeader + kRow1 + kRow2).size());
    EXPECT_FALSE(r.result.partialDropped);
    EXPECT_EQ(r.result.badLines, 0);
}

// completeBytes is where a resumed write would continue: the end of the last complete line, or 0
// when even the header is cut off. Partial tails are dropped and flagged, but they are not counted
// as bad lines. Complete lines that are not valid rows are counted as bad and skipped. An empty
// file is neither partial nor bad.
TEST(JournalRead, CutShortAndBadLines)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        int rows;
        int bad;
        bool partial;
        qsizetype complete;   // -1: every byte
    };
    // The line is complete with the right number of tabs, but at 5000 bytes it is longer than a
    // row may be, so it counts as bad rather than partial.
    const QByteArray longLine = QByteArray(5000, 'x') + "\t\t\t\t\t\r\n";
    const QByteArray two = kHeader + kRow1;
    const std::vector<Case> cases = {
        // A process killed mid-write leaves a last line without its end.
        {"partial last row", two + "12/12/2026\t22:5", 1, 0, true, two.size()},
        {"partial row with every tab", two + QByteArray(kRow2).chopped(2), 1, 0, true, two.size()},
        {"only the CR of the line end", two + QByteArray(kRow2).chopped(1), 1, 0, true, two.size()},
        {"zeros of a crashed file's tail", two + QByteArray(64, '\0'), 1, 0, true, two.size()},
        {"empty file", "", 0, 0, false, 0},
        {"header cut short", "#meter-jour", 0, 0, true, 0},
        {"header only", kHeader, 0, 0, false, -1},
        {"LF line ends", "#meter-journal\t1\tdk590\t2026-12-12T22:56:11Z\na\tb\tc\td\te\t\n", 1, 0, false, -1},
        // Complete lines that are no row are skipped; the rows after them count.
        {"too few cells", kHeader + "a\tb\tc\t\r\n" + kRow1, 1, 1, false, -1},
        {"too many cells", kHeader + "a\tb\tc\td\te\tf\t\r\n" + kRow1, 1, 1, false, -1},
        {"no tab after the last cell", kHeader + "a\tb\tc\td\te\tf\r\n" + kRow1, 1, 1, false, -1},
        {"empty line", kHeader + "\r\n" + kRow1, 1, 1, false, -1},
        {"zero byte inside", kHeader + QByteArray("a\tb\0c\td\te\t\r\n", 12) + kRow1, 1, 1, false, -1},
        {"invalid UTF-8", kHeader + "a\t\xff\xfe\tc\td\te\t\r\n" + kRow1, 1, 1, false, -1},
        {"line longer than any row", kHeader + longLine + kRow1, 1, 1, false, -1},
        {"row longer than a table line", kHeader + QByteArray(200, 'v') + "\tb\tc\td\te\t\r\n" + kRow1, 1, 1, false, -1},
        {"long line cut short", kHeader + kRow1 + QByteArray(9000, 'y'), 1, 0, true, (kHeader + kRow1).size()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Read r = readBytes(c.bytes);
        // Bad lines and cut-off tails are tolerated: the result must still be ok.
        EXPECT_TRUE(r.result.ok()) << r.result.error.toStdString();
        EXPECT_EQ(int(r.rows.size()), c.rows);
        EXPECT_EQ(r.result.badLines, c.bad);
        EXPECT_EQ(r.result.partialDropped, c.partial);
        EXPECT_EQ(r.result.completeBytes, c.complete < 0 ? c.bytes.size() : c.complete);
        // Every row passed to the sink has exactly kCells cells.
        for (const QStringList& row : r.rows)
            EXPECT_EQ(row.size(), kCells);
    }
}

TEST(JournalRead, HeaderOfAnotherKindIsAnError)
{
    // A wrong magic word, version, program or header field count fails the whole read before any
    // row is delivered.
    const std::vector<std::pair<const char*, QByteArray>> cases = {
        {"a table file", kRow1 + kRow2},
        {"another version", "#meter-journal\t2\tdk590\t2026-12-12T22:56:11Z\r\n" + kRow1},
        {"another program", "#meter-journal\t1\tpellorvane\t2026-12-12T22:56:11Z\r\n" + kRow1},
        {"extra header field", "#meter-journal\t1\tdk590\t2026-12-12T22:56:11Z\tx\r\n" + kRow1},
        {"binary", QByteArray("\x00\x01\x02\r\n", 5) + kRow1},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        const Read r = readBytes(bytes);
        EXPECT_FALSE(r.result.ok());
        EXPECT_TRUE(r.rows.empty());
    }
}

TEST(JournalRead, SinkStopsTheReading)
{
    QByteArray bytes = kHeader + kRow1 + kRow2;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    // A sink that returns false stops the reading and sets cancelled; rowsRead stays 0, so the
    // refused row is not counted.
    const JournalReadResult r = ReadJournal(buffer, kProgram, kCells, [](qsizetype, const QStringView*, int) { return false; });
    EXPECT_TRUE(r.cancelled);
    EXPECT_EQ(r.rowsRead, 0);
}

// --- writing ---------------------------------------------------------------------------

TEST(JournalWrite, RowsAreTheTableWritersLinesAfterAHeader)
{
    QTemporaryDir dir;
    RowJournal journal(kProgram, kCells);
    // claim picks the file name in the folder, here "<program>.journal", before any file is
    // written.
    ASSERT_TRUE(journal.claim(dir.path()));
    EXPECT_EQ(journal.path(), dir.filePath("dk590.journal"));
    // One second of slack on each side, since the header time may have only whole seconds.
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
    ASSERT_TRUE(journal.start());
    const std::vector<QStringList> rows = {
        {"12/12/2026", "22:56:12", "23.45", "C", ""},
        {"12/12/2026", "22:56:13", "-OL", "F", "REL HOLD"},
        {"13/12/2026", "00:00:00", "1.00", "C"},   // a missing cell is written empty
    };
    for (const QStringList& row : rows)
        ASSERT_TRUE(journal.append(row));

    // Every row is in the file at once, without waiting for a sync or a close.
    const QByteArray bytes = readAll(journal.path());
    // Everything after the header's LF must match, byte for byte, what WriteTableText writes for
    // the same rows.
    const qsizetype headerEnd = bytes.indexOf('\n') + 1;
    EXPECT_TRUE(bytes.startsWith("#meter-journal\t1\tdk590\t"));
    const QString table = dir.filePath("same.txt");
    ASSERT_TRUE(WriteTableText(table, TableOf(rows), 1, 3, kTab).ok());
    EXPECT_EQ(bytes.mid(headerEnd), readAll(table));

    const Read r = readFile(journal.path());
    ASSERT_TRUE(r.result.ok());
    EXPECT_GE(r.result.started, before);
    EXPECT_LE(r.result.started, QDateTime::currentDateTimeUtc().addSecs(1));
    ASSERT_EQ(r.rows.size(), 3u);
    EXPECT_EQ(r.rows[1], rows[1]);
    EXPECT_EQ(r.rows[2], QStringList({"13/12/2026", "00:00:00", "1.00", "C", ""}));
}

TEST(JournalWrite, LineBreaksAndTabsInACellStayInTheirRow)
{
    QTemporaryDir dir;
    RowJournal journal(kProgram, kCells);
    ASSERT_TRUE(journal.claim(dir.path()));
    ASSERT_TRUE(journal.start());
    // Each tab, CR or LF inside a cell becomes a space, so "c\r\nd" reads back as "c  d" and the
    // row keeps five cells.
    ASSERT_TRUE(journal.append(QStringList{"a\tb", "c\r\nd", "e", "f", "g"}));
    const Read r = readFile(journal.path());
    ASSERT_EQ(r.rows.size(), 1u);
    EXPECT_EQ(r.rows[0], QStringList({"a b", "c  d", "e", "f", "g"}));
}

TEST(JournalWrite, ResumeDropsTheRowCutShortAndGoesOn)
{
    QTemporaryDir dir;
    writeAll(dir.filePath("dk590.journal"), kHeader + kRow1 + "12/12/2026\t22:5");
    RowJournal journal(kProgram, kCells);
    ASSERT_TRUE(journal.claim(dir.path()));
    const Read found = readFile(journal.path());
    // resume continues after the last complete line, so the cut-off row is dropped and the new row
    // follows kRow1 directly.
    ASSERT_TRUE(journal.resume(found.result.completeBytes));
    ASSERT_TRUE(journal.append(QStringList{"d", "t", "v", "u", "s"}));
    EXPECT_EQ(readAll(journal.path()), kHeader + kRow1 + "d\tt\tv\tu\ts\t\r\n");
}

TEST(JournalWrite, ResetStartsOverAndFinishRemovesTheFile)
{
    QTemporaryDir dir;
    RowJournal journal(kProgram, kCells);
    ASSERT_TRUE(journal.claim(dir.path()));
    ASSERT_TRUE(journal.start());
    ASSERT_TRUE(journal.append(QStringList{"a", "b", "c", "d", "e"}));
    // reset leaves a valid journal with a header and no rows, and appending still works after it.
    ASSERT_TRUE(journal.reset());
    const Read r = readFile(journal.path());
    EXPECT_TRUE(r.result.ok());
    EXPECT_TRUE(r.rows.empty());
    ASSERT_TRUE(journal.append(QStringList{"f", "g", "h", "i", "j"}));
    EXPECT_EQ(readFile(journal.path()).rows.size(), 1u);

    // finish removes both the journal and its lock file, and after it append and reset return
    // false.
    journal.finish();
    EXPECT_FALSE(QFile::exists(dir.filePath("dk590.journal")));
    EXPECT_FALSE(QFile::exists(dir.filePath("dk590.journal.lock")));
    EXPECT_FALSE(journal.append(QStringList{"k"}));
    EXPECT_FALSE(journal.reset());
}

// claim alone opens nothing, so finish then keeps the old rows. A started journal destroyed
// without finish keeps its rows on disk, as after a crash.
TEST(JournalWrite, AnUndecidedJournalOutlivesFinishAndEveryEndButFinishKeepsIt)
{
    QTemporaryDir dir;
    writeAll(dir.filePath("dk590.journal"), kHeader + kRow1);
    {
        RowJournal undecided(kProgram, kCells);
        ASSERT_TRUE(undecided.claim(dir.path()));
        undecided.finish();   // never opened: the old rows stay for the next start
    }
    EXPECT_EQ(readAll(dir.filePath("dk590.journal")), kHeader + kRow1);
    {
        RowJournal writing(kProgram, kCells);
        ASSERT_TRUE(writing.claim(dir.path()));
        ASSERT_TRUE(writing.start());
        ASSERT_TRUE(writing.append(QStringList{"a", "b", "c", "d", "e"}));
    }   // gone without finish(), as in a crash
    EXPECT_EQ(readFile(dir.filePath("dk590.journal")).rows.size(), 1u);
}

TEST(JournalWrite, TwoProgramsOnOneFolderKeepApart)
{
    QTemporaryDir dir;
    RowJournal first(kProgram, kCells);
    RowJournal second(kProgram, kCells);
    ASSERT_TRUE(first.claim(dir.path()));
    // The first journal's lock is still held, so the second claim gets the "-2" name and the two
    // files never mix rows.
    ASSERT_TRUE(second.claim(dir.path()));
    EXPECT_EQ(QFileInfo(second.path()).fileName(), "dk590-2.journal");
    ASSERT_TRUE(first.start());
    ASSERT_TRUE(second.start());
    ASSERT_TRUE(first.append(QStringList{"1", "", "", "", ""}));
    ASSERT_TRUE(second.append(QStringList{"2", "", "", "", ""}));
    ASSERT_TRUE(second.append(QStringList{"3", "", "", "", ""}));
    second.finish();
    EXPECT_FALSE(QFile::exists(dir.filePath("dk590-2.journal")));
    const Read r = readFile(first.path());
    ASSERT_EQ(r.rows.size(), 1u);
    EXPECT_EQ(r.rows[0].value(0), "1");

    // The name freed by the second goes to the next one.
    RowJournal third(kProgram, kCells);
    ASSERT_TRUE(third.claim(dir.path()));
    EXPECT_EQ(QFileInfo(third.path()).fileName(), "dk590-2.journal");
}

TEST(JournalWrite, TheLockOfAProgramThatDiedIsFree)
{
    QTemporaryDir dir;
    QProcess gone;
    // "true" exits at once, so its pid names a process that is no longer running.
    gone.start("true", {});
    ASSERT_TRUE(gone.waitForStarted(5000));
    const qint64 pid = gone.processId();
    ASSERT_TRUE(gone.waitForFinished(5000));
    // The lock file's layout as QLockFile writes it: pid, application name, host name.
    writeAll(dir.filePath("dk590.journal.lock"), QByteArray::number(pid) + "\n"
                                                     + QCoreApplication::applicationName().toUtf8() + "\n"
                                                     + QSysInfo::machineHostName().toUtf8() + "\n");
    writeAll(dir.filePath("dk590.journal"), kHeader + kRow1);
    RowJournal journal(kProgram, kCells);
    // A lock left by a process that has died is taken over, so the usual name is claimed and its
    // rows can still be read.
    ASSERT_TRUE(journal.claim(dir.path()));
    EXPECT_EQ(QFileInfo(journal.path()).fileName(), "dk590.journal");
    EXPECT_EQ(readFile(journal.path()).rows.size(), 1u);
}

TEST(JournalWrite, SyncsAtMostOnceASecond)
{
    QTemporaryDir dir;
    qint64 now = 0;
    RowJournal journal(kProgram, kCells);
    // The injected clock gives the time used to space syncs, read here as milliseconds; start
    // syncs once for the header.
    journal.setClock([&now] { return now; });
    ASSERT_TRUE(journal.claim(dir.path()));
    ASSERT_TRUE(journal.start());
    EXPECT_EQ(journal.syncCount(), 1);   // the header
    // Appends less than 1000 after the last sync only mark a sync as pending; the append at 1000
    // performs it.
    for (now = 100; now < 1000; now += 100)
        ASSERT_TRUE(journal.append(QStringList{"a", "b", "c", "d", "e"}));
    EXPECT_EQ(journal.syncCount(), 1);
    EXPECT_TRUE(journal.syncPending());
    now = 1000;
    ASSERT_TRUE(journal.append(QStringList{"a", "b", "c", "d", "e"}));
    EXPECT_EQ(journal.syncCount(), 2);
    EXPECT_FALSE(journal.syncPending());

    // A last row with none after it reaches the disk within the second, by the timer.
    now = 1100;
    ASSERT_TRUE(journal.append(QStringList{"a", "b", "c", "d", "e"}));
    EXPECT_TRUE(journal.syncPending());
    const QDeadlineTimer deadline(5000);
    while (journal.syncPending() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    EXPECT_FALSE(journal.syncPending());
    EXPECT_EQ(journal.syncCount(), 3);
}
