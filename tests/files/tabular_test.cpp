/*
 * Checks the table and chart text files of both programs: the four rules that pick a separator
 * from a path, the writers that turn a range of a TableSource or ChartPoints into CR LF lines, and
 * the readers that split text back into rows for a sink. A written table row holds columns 1 to
 * C-1, each followed by the separator. A row read back is its 1-based number followed by exactly C
 * cells. Reading ends at an empty line, a line without a separator, a line cut at 179 characters,
 * a line that is not text, or a sink that returns false. readEveryWay runs the same bytes through
 * a device, a byte array and a file and requires the same rows and verdict from each.
 */
#include "files/tabular.h"

#include "tests/files/test_util.h"

#include <QBuffer>
#include <QDir>
#include <QTemporaryDir>

#include <vector>

using namespace files;
using files_test::readAll;
using files_test::writeAll;

namespace {

// columnCount is fixed and does not depend on row lengths. cellText uses QStringList::value, so a
// column past the end of a row reads as empty, and cells beyond columnCount are never asked for by
// the writer. Column 0 holds the row number, which the writer does not write.
class VectorTable : public TableSource {
public:
    VectorTable(int columns, std::vector<QStringList> rows)
        : m_columns(columns)
        , m_rows(std::move(rows))
    {
    }
    qsizetype rowCount() const override { return qsizetype(m_rows.size()); }
    int columnCount() const override { return m_columns; }
    QString cellText(qsizetype row, int column) const override { return m_rows.at(size_t(row)).value(column); }

private:
    int m_columns;
    std::vector<QStringList> m_rows;
};

// Serves the points from a vector of floats, each returned widened to double.
class VectorPoints : public ChartPoints {
public:
    explicit VectorPoints(std::vector<float> values)
        : m_values(std::move(values))
    {
    }
    qsizetype pointCount() const override { return qsizetype(m_values.size()); }
    double value(qsizetype index) const override { return m_values.at(size_t(index)); }

private:
    std::vector<float> m_values;
};

// Names tab and comma so that a failing comparison prints something readable.
QString sepName(QChar c)
{
    return c == kTab ? QStringLiteral("tab") : c == kComma ? QStringLiteral("comma") : QString(c);
}

} // namespace

// ---------------------------------------------------------------------------
// Separator rules

TEST(TabularSeparator, Dk590TableRuleLooksAtFirstDotOfFullPath)
{
    // The Dk590 table rule takes the first dot anywhere in the full path and compares only the
    // three characters after it with csv, ignoring case. In /home/u/data.2009/run.csv that first
    // dot is followed by 200, so the result is tab. A path with no dot also gives tab.
    const struct {
        const char* path;
        QChar expected;
    } cases[] = {
        {"/home/u/data/run.csv", kComma},
        {"/home/u/data/run.CSV", kComma},
        {"/home/u/data.2009/run.csv", kTab}, // "200" follows the first dot
        {"C:\\data.2009\\run.csv", kTab},
        {"C:\\data\\run.csv", kComma},
        {"/home/u/data/run.txt", kTab},
        {"/home/u/data/run", kTab},           // no dot at all
        {"/d/run.csvx", kComma},              // only three characters count
        {"/d/run.cs", kTab},
        {"/d/a.csv.txt", kComma},
        {"/d/a.txt.csv", kTab},
        {"/d/a.csv/run.txt", kComma},         // a folder can decide it too
        {"/home/john.doe/run.csv", kTab},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(sepName(dk590TableSeparator(QString::fromUtf8(c.path))), sepName(c.expected));
    }
}

// Only the last extension of the file name counts, ignoring case: ghf, txt and csv each select a
// kind, and anything else or no extension gives Nothing. A dot in a folder name is never an
// extension.
TEST(TabularSeparator, Dk590ChartRuleUsesExtensionOfFileName)
{
    const struct {
        const char* path;
        ChartSaveKind expected;
    } cases[] = {
        {"/d/chart.GHF", ChartSaveKind::GraphFile},
        {"/d/chart.ghf", ChartSaveKind::GraphFile},
        {"/d/chart.Txt", ChartSaveKind::TabText},
        {"/d/chart.csv", ChartSaveKind::CommaText},
        {"/d/chart.dat", ChartSaveKind::Nothing},
        {"/d/chart", ChartSaveKind::Nothing},
        {"/d/chart.csv.dat", ChartSaveKind::Nothing},
        {"/d/chart.txt.csv", ChartSaveKind::CommaText},
        {"/d.csv/chart", ChartSaveKind::Nothing},    // dot in a folder is no extension
        {"C:\\d.txt\\chart", ChartSaveKind::Nothing},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(int(dk590ChartSaveKind(QString::fromUtf8(c.path))), int(c.expected));
    }
}

// The writer compares the last three characters of the whole path with csv, ignoring case, so
// /d/runcsv is written with commas. A path shorter than three characters gives tab.
TEST(TabularSeparator, PellorvaneWriterUsesLastThreeCharacters)
{
    const struct {
        const char* path;
        QChar expected;
    } cases[] = {
        {"/d/run.CSV", kComma},
        {"/d/runcsv", kComma}, // no dot needed
        {"/d/run.csv.txt", kTab},
        {"/data.csv/run", kTab},
        {"/d/run.txt", kTab},
        {"cs", kTab},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(sepName(pellorvaneWriterSeparator(QString::fromUtf8(c.path))), sepName(c.expected));
    }
}

// The reader uses the file name's extension instead, so the two rules disagree on /d/runcsv: it is
// written with commas but read as tab-separated.
TEST(TabularSeparator, PellorvaneReaderUsesExtension)
{
    const struct {
        const char* path;
        QChar expected;
    } cases[] = {
        {"/d/run.Csv", kComma},
        {"/d/runcsv", kTab},
        {"/data.csv/run", kTab},
        {"/d/run.csv.txt", kTab},
        {"/d/run.txt.csv", kComma},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(sepName(pellorvaneReaderSeparator(QString::fromUtf8(c.path))), sepName(c.expected));
    }
}

// ---------------------------------------------------------------------------
// Table writer

class TabularWrite : public ::testing::Test {
protected:
    QString path(const char* name) const { return m_dir.filePath(QString::fromUtf8(name)); }
    // Each test gets its own temporary folder, which is removed along with the fixture.
    QTemporaryDir m_dir;
};

TEST_F(TabularWrite, DataLoggerRowEndsEveryCellWithSeparator)
{
    const VectorTable table(5, {{"1", "12/03/2009", "10:00:00", "25.30", "C"}});
    // From and to are 1-based and inclusive. The row number in column 0 is not written, and four
    // cells give four tabs before CR LF.
    const auto result = WriteTableText(path("a.txt"), table, 1, 1, kTab);
    ASSERT_TRUE(result.ok()) << result.error.toStdString();
    EXPECT_EQ(result.linesWritten, 1);
    EXPECT_EQ(readAll(path("a.txt")), QByteArray("12/03/2009\t10:00:00\t25.30\tC\t\r\n"));
}

TEST_F(TabularWrite, RangeIsOneBasedAndClamped)
{
    // Column 5 holds the list's hidden status text; only columns 1..C-1 are written.
    const VectorTable table(5, {{"1", "d1", "t1", "1.00", "C", "HOLD"},
                                {"2", "d2", "t2", "2.00", "C"},
                                {"3", "d3", "t3", "OL", "F"}});
    // From 2 to 3 writes the last two rows, with a comma after every cell including the last.
    ASSERT_TRUE(WriteTableText(path("mid.csv"), table, 2, 3, kComma).ok());
    EXPECT_EQ(readAll(path("mid.csv")), QByteArray("d2,t2,2.00,C,\r\nd3,t3,OL,F,\r\n"));

    // A to of 99 is clamped to the last row, so only row 3 is written.
    ASSERT_TRUE(WriteTableText(path("clamped.txt"), table, 3, 99, kTab).ok());
    EXPECT_EQ(readAll(path("clamped.txt")), QByteArray("d3\tt3\tOL\tF\t\r\n"));

    // from 1, to 0: the file is created and stays empty.
    const auto empty = WriteTableText(path("empty.txt"), table, 1, 0, kTab);
    ASSERT_TRUE(empty.ok());
    EXPECT_EQ(empty.linesWritten, 0);
    EXPECT_TRUE(QFile::exists(path("empty.txt")));
    EXPECT_EQ(readAll(path("empty.txt")), QByteArray());
}

TEST_F(TabularWrite, DeviceGetsTheFileWritersBytesAndAFailureIsReported)
{
    const VectorTable table(5, {{"1", "d1", "t1", "1.00", "C", "HOLD"}, {"2", "d2", "t2", "-OL", "F"}});
    ASSERT_TRUE(WriteTableText(path("file.csv"), table, 1, 2, kComma).ok());
    QBuffer buffer;
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
    // The device overload must produce, byte for byte, what the path overload wrote.
    const auto written = WriteTableText(buffer, table, 1, 2, kComma);
    ASSERT_TRUE(written.ok()) << written.error.toStdString();
    EXPECT_EQ(written.linesWritten, 2);
    EXPECT_EQ(buffer.data(), readAll(path("file.csv")));

    QBuffer readOnly;
    ASSERT_TRUE(readOnly.open(QIODevice::ReadOnly));
    // A device opened read-only cannot take the first line, so the result fails with no lines
    // counted.
    const auto failed = WriteTableText(readOnly, table, 1, 2, kTab);
    EXPECT_FALSE(failed.ok());
    EXPECT_EQ(failed.linesWritten, 0);
}

TEST_F(TabularWrite, CancelKeepsLinesWrittenSoFar)
{
    const VectorTable table(3, {{"1", "a", "b"}, {"2", "c", "d"}, {"3", "e", "f"}, {"4", "g", "h"}});
    std::vector<qsizetype> seen;
    const auto result = WriteTableText(path("c.txt"), table, 1, 4, kTab, [&](qsizetype done) {
        seen.push_back(done);
        return done < 2;
    });
    EXPECT_TRUE(result.ok());
    EXPECT_TRUE(result.cancelled);
    EXPECT_EQ(result.linesWritten, 2);
    EXPECT_EQ(seen, (std::vector<qsizetype>{1, 2}));
    EXPECT_EQ(readAll(path("c.txt")), QByteArray("a\tb\t\r\nc\td\t\r\n"));
}

TEST_F(TabularWrite, ReplacesExistingFile)
{
    writeAll(path("r.txt"), QByteArray("old old old old\r\n"));
    const VectorTable table(2, {{"1", "x"}});
    // The longer old content is gone entirely, not just overwritten from the start.
    ASSERT_TRUE(WriteTableText(path("r.txt"), table, 1, 1, kTab).ok());
    EXPECT_EQ(readAll(path("r.txt")), QByteArray("x\t\r\n"));
}

TEST_F(TabularWrite, UncreatableFileIsAnErrorNamingIt)
{
    // A regular file where a folder should be: fails for every user, root included.
    writeAll(path("plain"), QByteArray("x"));
    const QString target = path("plain/run.txt");
    const VectorTable table(2, {{"1", "x"}});

    // Both writers put the path in their error text; they are checked here against the same target
    // that cannot be created.
    const auto table_result = WriteTableText(target, table, 1, 1, kTab);
    EXPECT_FALSE(table_result.ok());
    EXPECT_TRUE(table_result.error.contains(target)) << table_result.error.toStdString();

    const VectorPoints points({1.0f});
    const auto chart_result = WriteChartText(target, points, 1, 1, kTab, QStringLiteral("Degree"), QLocale::c());
    EXPECT_FALSE(chart_result.ok());
    EXPECT_TRUE(chart_result.error.contains(target)) << chart_result.error.toStdString();
}

// ---------------------------------------------------------------------------
// Chart writer

TEST(ChartValueText, SpecialValuesAndTwoDecimals)
{
    const QLocale c = QLocale::c();
    const QLocale german(QLocale::German, QLocale::Germany);
    const struct {
        float value;
        const QLocale* locale;
        const char* expected;
    } cases[] = {
        {19999.0f, &c, "----"},
        {9999.0f, &c, "OL"},
        {23.45f, &c, "23.45"},
        {23.456f, &c, "23.46"},
        {-5.2f, &c, "-5.20"},
        {0.0f, &c, "0.00"},
        {600.0f, &c, "600.00"},
        {12345.5f, &german, "12345,50"}, // no group separator
        {-0.5f, &german, "-0,50"},
        {9999.0f, &german, "OL"},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.expected);
        // 19999 prints as four dashes and 9999 as OL. Any other value gets two decimals, rounded
        // (23.456 gives 23.46), with the locale's decimal separator and no group separator.
        EXPECT_EQ(chartValueText(t.value, *t.locale), QString::fromUtf8(t.expected));
    }
}

TEST_F(TabularWrite, ChartLinesAreNumberedFromOneWhateverTheRange)
{
    const VectorPoints points({20.0f, 21.5f, 9999.0f, 19999.0f, -3.0f, 22.0f, 9999.0f});
    // Each line is the line number, the value text and the given unit text, joined by the
    // separator.
    ASSERT_TRUE(WriteChartText(path("all.txt"), points, 1, 7, kTab, QStringLiteral("Degree"), QLocale::c()).ok());
    EXPECT_EQ(readAll(path("all.txt")),
              QByteArray("1\t20.00\tDegree\r\n"
                         "2\t21.50\tDegree\r\n"
                         "3\tOL\tDegree\r\n"
                         "4\t----\tDegree\r\n"
                         "5\t-3.00\tDegree\r\n"
                         "6\t22.00\tDegree\r\n"
                         "7\tOL\tDegree\r\n"));

    ASSERT_TRUE(WriteChartText(path("part.csv"), points, 5, 6, kComma, QStringLiteral("T"), QLocale::c()).ok());
    // Points 5 and 6 come out numbered 1 and 2: numbering follows the written line, not the
    // point's index.
    EXPECT_EQ(readAll(path("part.csv")), QByteArray("1,-3.00,T\r\n2,22.00,T\r\n"));
}

TEST_F(TabularWrite, ChartCancelStopsAfterCurrentLine)
{
    const VectorPoints points({1.0f, 2.0f, 3.0f});
    // A callback that returns false at once still lets the first line finish before writing stops.
    const auto result = WriteChartText(path("c.txt"), points, 1, 3, kTab, QStringLiteral("Y"), QLocale::c(),
                                       [](qsizetype) { return false; });
    EXPECT_TRUE(result.ok());
    EXPECT_TRUE(result.cancelled);
    EXPECT_EQ(readAll(path("c.txt")), QByteArray("1\t1.00\tY\r\n"));
}

// ---------------------------------------------------------------------------
// Reader

namespace {

// Holds the rows as the sink received them, together with the reader's result.
struct ReadOutcome {
    std::vector<QStringList> rows;
    ReadResult result;
};

ReadOutcome readBytes(const QByteArray& bytes, QChar separator, int columns)
{
    // QBuffer needs a non-const array, so the bytes are copied first.
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    ReadOutcome out;
    out.result = ReadTableText(buffer, separator, columns, [&](qsizetype r, const QStringList& cells) {
        // Row numbers reach the sink starting at 1 and rising by one with each call.
        EXPECT_EQ(r, qsizetype(out.rows.size()) + 1);
        out.rows.push_back(cells);
        return true;
    });
    return out;
}

QStringList cells(std::initializer_list<const char*> texts)
{
    QStringList list;
    for (const char* t : texts)
        list.append(QString::fromUtf8(t));
    return list;
}

} // namespace

TEST(TabularRead, DataLoggerLineLandsInColumnsOneToFour)
{
    for (const QByteArray& end : {QByteArray("\r\n"), QByteArray("\n")}) {
        // CR LF and a bare LF each end the line. The row is its number, then the four written
        // cells and an empty fifth.
        const auto out = readBytes("12/03/2009\t10:00:00\t25.30\tC\t" + end, kTab, kDk590ListColumns);
        ASSERT_TRUE(out.result.ok());
        ASSERT_EQ(out.rows.size(), 1u);
        EXPECT_EQ(out.rows[0], cells({"1", "12/03/2009", "10:00:00", "25.30", "C", ""}));
    }
}

TEST(TabularRead, StopsAndSplits)
{
    // All of these stop quietly, with ok set and no cut. An empty line or a line without a
    // separator ends reading, and text after the last separator is dropped. Missing cells are
    // padded with empty strings up to C, cells past C are dropped, and in a comma file a tab is
    // ordinary text.
    const struct {
        const char* name;
        QByteArray bytes;
        QChar separator;
        int columns;
        std::vector<QStringList> rows;
    } cases[] = {
        {"empty file", "", kTab, 5, {}},
        {"empty line ends reading", "a\tb\t\r\n\r\nc\td\t\r\n", kTab, 2, {cells({"1", "a", "b"})}},
        {"line without separator ends reading", "a,\r\nplain\r\nb,\r\n", kComma, 1, {cells({"1", "a"})}},
        {"text after last separator dropped", "a\tb\tc\r\n", kTab, 4, {cells({"1", "a", "b", "", ""})}},
        {"fields beyond C dropped", "a\tb\tc\td\t\r\n", kTab, 2, {cells({"1", "a", "b"})}},
        {"cell C beyond the visible columns", "1\t2\t3\t4\t5\t6\t\r\n", kTab, 5,
         {cells({"1", "1", "2", "3", "4", "5"})}},
        {"tabs are text in a comma file", "a\tb,c,\r\n", kComma, 3, {cells({"1", "a\tb", "c", ""})}},
        {"last line without line end", "a\t\r\nb\t", kTab, 1, {cells({"1", "a"}), cells({"2", "b"})}},
        {"empty cells kept", "\t\tx\t\r\n", kTab, 3, {cells({"1", "", "", "x"})}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto out = readBytes(c.bytes, c.separator, c.columns);
        EXPECT_TRUE(out.result.ok());
        EXPECT_FALSE(out.result.lineCut);
        EXPECT_EQ(out.rows, c.rows);
    }
}

TEST(TabularRead, LongLineIsCutAt179AndEndsReading)
{
    // 177 letters, a tab and b make exactly 179 characters, so the line is whole and reading goes
    // on. The b after the last separator is dropped as usual.
    const QByteArray exact = QByteArray(177, 'a') + "\tb"; // 179 characters
    auto out = readBytes(exact + "\r\nnext\t\r\n", kTab, 2);
    ASSERT_EQ(out.rows.size(), 2u);
    EXPECT_FALSE(out.result.lineCut);
    EXPECT_EQ(out.rows[0].at(1), QString(177, u'a'));

    const QByteArray longer = QByteArray(10, 'x') + '\t' + QByteArray(200, 'y') + "\t\r\n";
    // Cut at 179, the line keeps the ten x, the tab and 168 y with no closing tab, so the y are
    // dropped. lineCut is set, and next is never read.
    out = readBytes(longer + "next\t\r\n", kTab, 2);
    ASSERT_EQ(out.rows.size(), 1u);
    EXPECT_TRUE(out.result.lineCut);
    EXPECT_EQ(out.rows[0], (QStringList{"1", QString(10, u'x'), QString()}));

    // The separator beyond character 179: the cut line has none and is not stored.
    out = readBytes(QByteArray(200, 'z') + "\t\r\n", kTab, 2);
    // All 200 z come before the separator, so the cut line has no separator and yields no row.
    EXPECT_TRUE(out.rows.empty());

    // A huge line costs a bounded read, not the whole line.
    out = readBytes("a\t" + QByteArray(5'000'000, 'q'), kTab, 2);
    // The row holds a, and the q run is cut off with no separator after it.
    ASSERT_EQ(out.rows.size(), 1u);
    EXPECT_TRUE(out.result.lineCut);
    EXPECT_EQ(out.rows[0].at(1), QStringLiteral("a"));
}

// Files are read in blocks of many lines; a line that straddles two blocks
// is still read whole.
TEST(TabularRead, LinesAcrossReadBlocksAreWhole)
{
    QByteArray bytes;
    // Each line carries its own index as the value, so a row that lands out of place or is split
    // in two shows up at that index.
    for (int i = 1; i <= 20'000; ++i)
        bytes += "12/03/2009\t10:00:00\t" + QByteArray::number(i) + "\tC\t\r\n";
    const auto out = readBytes(bytes, kTab, 4);
    ASSERT_TRUE(out.result.ok());
    ASSERT_EQ(out.rows.size(), 20'000u);
    for (int i = 0; i < 20'000; ++i)
        ASSERT_EQ(out.rows[size_t(i)], (QStringList{QString::number(i + 1), "12/03/2009", "10:00:00",
                                                    QString::number(i + 1), "C"}))
            << i;
}

TEST(TabularRead, SinkCanStopBeforeStoringLine)
{
    QByteArray bytes = "a\t\r\nb\t\r\nc\t\r\n";
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QStringList stored;
    const auto result = ReadTableText(buffer, kTab, 1, [&](qsizetype r, const QStringList& row) {
        // Returning false at row 2 stops before that row is stored, so rowsRead counts only row 1.
        if (r == 2)
            return false;
        stored.append(row.at(1));
        return true;
    });
    EXPECT_TRUE(result.cancelled);
    EXPECT_EQ(result.rowsRead, 1);
    EXPECT_EQ(stored, QStringList{"a"});
}

TEST(TabularRead, MissingFileIsAnErrorNamingIt)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("absent.txt"));
    const auto result = ReadTableText(path, kTab, 5, [](qsizetype, const QStringList&) { return true; });
    EXPECT_FALSE(result.ok());
    // The error names the path, so the user can tell which file was missing.
    EXPECT_TRUE(result.error.contains(path));
}

// Every reading goes through one line cutter: from bytes, from a device and
// from a file the rows and the verdict are the same, except that only a file
// makes no rows an error (it has a name to give).
struct EveryWay {
    // The bytes are read through ReadTableBytes, the device through ReadTableText on a QBuffer,
    // and the file through ReadTableTextViews.
    ReadOutcome bytes;
    ReadOutcome device;
    ReadOutcome file;
    QString path;
};

EveryWay readEveryWay(const QByteArray& bytes, QChar separator, int columns)
{
    EveryWay out;
    out.device = readBytes(bytes, separator, columns);
    // Builds a view-based sink that copies the views into the same number-then-cells list that
    // readBytes stores, so the three ways can be compared directly.
    auto collect = [](std::vector<QStringList>& rows) {
        return [&rows](qsizetype r, const QStringView* views, int count) {
            QStringList row{QString::number(r)};
            for (int j = 0; j < count; ++j)
                row.append(views[j].toString());
            rows.push_back(row);
            return true;
        };
    };
    out.bytes.result = ReadTableBytes(bytes, separator, columns, collect(out.bytes.rows));
    // One folder lives for the whole run, and each call overwrites the same file name, which
    // contains a space.
    static QTemporaryDir dir;
    out.path = dir.filePath(QStringLiteral("every way.txt"));
    writeAll(out.path, bytes);
    out.file.result = ReadTableTextViews(out.path, separator, columns, collect(out.file.rows));
    for (const ReadOutcome* o : {&out.bytes, &out.file}) {
        // The device reading is the reference. Error texts are not compared, since only the file
        // has a name to give.
        EXPECT_EQ(o->rows, out.device.rows);
        EXPECT_EQ(o->result.problem, out.device.result.problem);
        EXPECT_EQ(o->result.problemLine, out.device.result.problemLine);
        EXPECT_EQ(o->result.lineCut, out.device.result.lineCut);
        EXPECT_EQ(o->result.cutLine, out.device.result.cutLine);
    }
    return out;
}

TEST(TabularRead, CrLfAndCrEachEndALine)
{
    const std::vector<QStringList> three = {cells({"1", "a", "1"}), cells({"2", "b", "2"}), cells({"3", "c", "3"})};
    // CR LF, bare LF and bare CR each end one line, in any mix. LF followed by CR counts as two
    // ends with an empty line between them, which stops reading after row 1; CR CR does the same.
    const struct {
        const char* name;
        QByteArray bytes;
        std::vector<QStringList> rows;
    } cases[] = {
        {"bare CR", "a\t1\t\rb\t2\t\rc\t3\t\r", three},
        {"CR LF, LF and CR mixed", "a\t1\t\r\nb\t2\t\nc\t3\t\r", three},
        {"CR then CR LF", "a\t1\t\rb\t2\t\r\nc\t3\t", three},
        {"LF CR is two line ends: an empty line", "a\t1\t\n\rb\t2\t\n", {cells({"1", "a", "1"})}},
        {"CR CR is an empty line", "a\t1\t\r\rb\t2\t\r", {cells({"1", "a", "1"})}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const EveryWay out = readEveryWay(c.bytes, kTab, 2);
        EXPECT_TRUE(out.file.result.ok()) << out.file.result.error.toStdString();
        EXPECT_EQ(out.device.rows, c.rows);
    }
}

TEST(TabularRead, ACutLineIsToldAsTheLineItIs)
{
    const QByteArray longer = QByteArray(10, 'x') + '\t' + QByteArray(200, 'y') + "\t\r\n";
    for (const int before : {0, 2}) {
        SCOPED_TRACE(before);
        const EveryWay out = readEveryWay(QByteArray("a\tb\t\r\n").repeated(before) + longer + "next\t\r\n", kTab, 2);
        const ReadResult& r = out.file.result;
        // A cut is reported as a notice, not an error, so ok stays true.
        ASSERT_TRUE(r.ok());
        // The rows before it and the cut line are kept, and the message names that line.
        EXPECT_EQ(out.file.rows.size(), size_t(before + 1));
        EXPECT_TRUE(r.lineCut);
        EXPECT_EQ(r.cutLine, before + 1);
        // The notice names the file with native separators, along with the 1-based number of the
        // cut line.
        EXPECT_EQ(r.notice, QStringLiteral("Reading \"%1\" stopped after line %2: the line is longer than 179 "
                                           "characters and was cut there.")
                                .arg(QDir::toNativeSeparators(out.path))
                                .arg(before + 1));
        EXPECT_EQ(out.file.rows.back().at(1), QString(10, u'x'));
    }
    const EveryWay plain = readEveryWay("a\tb\t\r\n", kTab, 2);
    // A line within the limit produces no notice.
    EXPECT_TRUE(plain.file.result.notice.isEmpty());
}

// A file that holds no table is an error naming it; the rows a binary file
// seemed to have before its first zero byte do not count.
TEST(TabularRead, AFileThatIsNoTableIsAnErrorThatSaysWhy)
{
    const QByteArray row = "12/03/2009\t10:00:00\t25.30\tC\t\r\n";
    const struct {
        const char* name;
        QByteArray bytes;
        ReadProblem problem;
        qsizetype line;
        const char* says;   // after the quoted file name
    } cases[] = {
        {"empty file", "", ReadProblem::Empty, 0, " is empty: it holds no rows of a table file."},
        {"text without separators", "Dear reader,\r\nno tabs here\r\n", ReadProblem::NoRows, 0,
         " holds no rows of a table file."},
        {"only line ends", "\r\n\r\n", ReadProblem::NoRows, 0, " holds no rows of a table file."},
        {"program", QByteArray("\x7f" "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0\x03\0>\0\x01\0\0\0", 24), ReadProblem::NotText,
         1, " is not a table file: it is not text (line 1 holds a zero byte)."},
        {"rows, then a zero byte", row + row + QByteArray("ab\0\t\r\n", 6), ReadProblem::NotText, 3,
         " is not a table file: it is not text (line 3 holds a zero byte)."},
        {"Latin-1 degree sign", "25.30\t\xb0" "C\t\r\n", ReadProblem::NotText, 1,
         " is not a table file: it is not text (line 1 is not UTF-8)."},
        {"sequence cut by the line end", "25.30\tC\xc2\r\n", ReadProblem::NotText, 1,
         " is not a table file: it is not text (line 1 is not UTF-8)."},
        {"random bytes", QByteArray::fromHex("8c1f09e2d3410aff7e90"), ReadProblem::NotText, 1,
         " is not a table file: it is not text (line 1 is not UTF-8)."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const EveryWay out = readEveryWay(c.bytes, kTab, 4);
        EXPECT_EQ(out.file.result.problem, c.problem);
        EXPECT_EQ(out.file.result.problemLine, c.line);
        // Only NotText messages begin with "The file"; the others begin with the quoted name.
        EXPECT_EQ(out.file.result.error,
                  (c.problem == ReadProblem::NotText ? QStringLiteral("The file \"%1\"") : QStringLiteral("\"%1\""))
                          .arg(QDir::toNativeSeparators(out.path))
                      + QString::fromLatin1(c.says));
        // A device or bytes have no name: an empty one is a table of no rows, one that is no text is not.
        EXPECT_EQ(out.device.result.ok(), c.problem != ReadProblem::NotText);
        EXPECT_EQ(out.bytes.result.ok(), c.problem != ReadProblem::NotText);
    }
    // UTF-8 text is text, a BOM included.
    const EveryWay utf8 = readEveryWay("\xef\xbb\xbf" "12.03.2009\t10:00:00\t-3,5\t\xc2\xb0" "C\t\r\n", kTab, 4);
    // A leading BOM does not make the file count as non-text, and the degree sign arrives decoded
    // in cell 4.
    EXPECT_TRUE(utf8.file.result.ok()) << utf8.file.result.error.toStdString();
    ASSERT_EQ(utf8.file.rows.size(), 1u);
    EXPECT_EQ(utf8.file.rows[0].at(4), QStringLiteral("\u00b0C"));
}

// A file the sink stops at its first line is no error: the user cancelled.
TEST(TabularRead, StoppedBeforeTheFirstRowIsNoError)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("t.txt"));
    writeAll(file, "a\t\r\n");
    const auto result = ReadTableText(file, kTab, 1, [](qsizetype, const QStringList&) { return false; });
    EXPECT_TRUE(result.ok());
    EXPECT_TRUE(result.cancelled);
    // Unlike a file with no rows, a cancelled read reports no problem.
    EXPECT_EQ(result.problem, ReadProblem::None);
}

TEST_F(TabularWrite, PellorvaneTableRoundTrip)
{
    const QStringList row = {"1", "1/2/2024", "10:00:00", "23.4", "C", "30.1", "C", "K", " HOLD REL"};
    const VectorTable table(kPellorvaneTableColumns, {row, row});
    const QString file = path("tab.csv");
    // The writer rule gives comma for tab.csv from its last three characters, and the reader rule
    // gives comma from its extension, so both sides agree.
    ASSERT_TRUE(WriteTableText(file, table, 1, 2, pellorvaneWriterSeparator(file)).ok());

    std::vector<QStringList> rows;
    const auto result = ReadTableText(file, pellorvaneReaderSeparator(file), kPellorvaneTableColumns,
                                      [&](qsizetype, const QStringList& cells) {
                                          rows.push_back(cells);
                                          return true;
                                      });
    ASSERT_TRUE(result.ok());
    ASSERT_EQ(rows.size(), 2u);
    // The second row comes back numbered 2 from its place in the file, since the stored number is
    // not written, and the leading space of the last cell survives the trip.
    EXPECT_EQ(rows[1].mid(0, 9), (QStringList{"2", "1/2/2024", "10:00:00", "23.4", "C", "30.1", "C", "K", " HOLD REL"}));
    EXPECT_EQ(rows[1].value(9), QString());
}
