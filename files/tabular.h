#pragma once

#include <QByteArrayView>
#include <QChar>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <functional>

class QIODevice;

namespace files {

// Tabular text files of both programs: one line per table row, cells
// followed by a tab or a comma, CR LF line ends (read: CR, LF or CR LF), no
// header, no quoting.

constexpr QChar kTab = u'\t';
constexpr QChar kComma = u',';

// A line of a table file longer than this is cut here and ends the reading.
constexpr int kMaxLineChars = 179;

// Columns of the tables that are read back (the reader fills cells 1..C).
constexpr int kDk590ListColumns = 5;
constexpr int kPellorvaneTableColumns = 9;

// --- Separator rules (each operation has its own, kept as the users know them) ---

// DK590 table writer and reader: the three characters after the first "." of
// the full path, lower-cased, equal to "csv" mean comma. A dot in a folder
// name therefore decides ("/data.2009/run.csv" is tab-separated).
QChar dk590TableSeparator(const QString& fullPath);

enum class ChartSaveKind { GraphFile, TabText, CommaText, Nothing };
// DK590 chart save: by the extension of the file name (from its last "."):
// ".ghf" graph file, ".txt" tab, ".csv" comma, anything else nothing.
ChartSaveKind dk590ChartSaveKind(const QString& path);

// Pellorvane table writer: the last three characters of the name, lower-cased.
QChar pellorvaneWriterSeparator(const QString& path);

// Pellorvane table reader: the extension (from its last "."), lower-cased.
QChar pellorvaneReaderSeparator(const QString& path);

// --- Sources and results ---

// Cell texts of a table. Rows are the data rows, 0-based (a grid's header row
// is not part of it); columns include column 0, the row number, which is
// never written.
class TableSource {
public:
    virtual ~TableSource() = default;
    virtual qsizetype rowCount() const = 0;
    virtual int columnCount() const = 0;
    virtual QString cellText(qsizetype row, int column) const = 0;
    // Appends the cell to line; a table that keeps its texts in one run of
    // characters overrides it to spare a string per cell.
    virtual void appendCellText(QString& line, qsizetype row, int column) const { line += cellText(row, column); }
};

// Points of a chart's first series, 0-based, in stored (y) values.
class ChartPoints {
public:
    virtual ~ChartPoints() = default;
    virtual qsizetype pointCount() const = 0;
    virtual double value(qsizetype index) const = 0;
};

// Called after each line has been written with the number of lines written
// so far; returning false stops the writing after that line.
using WriteProgress = std::function<bool(qsizetype linesWritten)>;

struct WriteResult {
    qsizetype linesWritten = 0;
    bool cancelled = false;
    QString error; // empty on success (a cancelled write is a success)
    bool ok() const { return error.isEmpty(); }
};

// Offered each line r (1-based) that the reader accepted, as cells 0..C:
// cell 0 is r in decimal, cells 1..C the fields (empty when the line had
// fewer). Store the row and return true, or return false to stop reading
// without storing it.
using RowSink = std::function<bool(qsizetype lineNumber, const QStringList& cells)>;

// The same as RowSink for a reader that stores the texts itself: cells 1..C
// as views into the line being read (valid only during the call; empty for
// fields the line did not have).
using RowViewSink = std::function<bool(qsizetype lineNumber, const QStringView* cells, int count)>;

// Why a reading gave no table, or stopped.
enum class ReadProblem {
    None,
    CannotOpen,   // the file did not open
    ReadFailed,   // the device failed while reading
    NotText,      // a line held a zero byte or bytes that are not text in the files' encoding
    Empty,        // not one byte
    NoRows,       // bytes, but no line that the reader takes as a row
};

struct ReadResult {
    qsizetype rowsRead = 0;
    bool cancelled = false;  // the sink stopped the reading
    bool lineCut = false;    // line cutLine was longer than kMaxLineChars: cut, stored, and the reading ended
    qsizetype cutLine = 0;
    ReadProblem problem = ReadProblem::None;
    qsizetype problemLine = 0;  // the line that was not text
    QString error;           // empty when the rows read are a table
    QString notice;          // a reading that ended early on a cut line, told as the user sees it
    bool ok() const { return error.isEmpty(); }
};

// --- Writers ---

// Writes data rows firstRow..lastRow (1-based, inclusive, as the range
// selection gives them; an empty range writes an empty file), columns
// 1..C-1, each cell followed by the separator. A file that cannot be created
// or written is an error naming it; the previous file of that name is then
// left as it was.
WriteResult WriteTableText(const QString& path, const TableSource& table, qsizetype firstRow,
                           qsizetype lastRow, QChar separator, const WriteProgress& progress = {});

// The same rows written to an open device (a file that another piece
// replaces atomically); the error says what failed, without a file name.
WriteResult WriteTableText(QIODevice& device, const TableSource& table, qsizetype firstRow, qsizetype lastRow,
                           QChar separator);

// The value text of a chart point: "----" for 19999, "OL" for 9999, else
// fixed-point with two decimals, the locale's decimal separator, "-" for
// negatives and no group separators.
QString chartValueText(double value, const QLocale& locale);

// Writes points firstPoint..lastPoint (1-based, inclusive) as lines
// "n<sep>value<sep>axisLabel" numbered from 1.
WriteResult WriteChartText(const QString& path, const ChartPoints& points, qsizetype firstPoint,
                           qsizetype lastPoint, QChar separator, const QString& axisLabel,
                           const QLocale& locale, const WriteProgress& progress = {});

// --- Readers ---

// Reads table lines until the end, a line without the separator, or a line
// cut at kMaxLineChars (stored, then the reading ends). CR LF, LF and CR each
// end a line. A line with a zero byte or with bytes that are not text in the
// files' encoding ends the reading with an error (NotText): the rows handed to
// the sink before it are no table then.
//
// From a file: every problem is an error naming the file, including a file
// without a byte (Empty) and one without a row (NoRows), so that a caller
// keeps what it had. From a device or from bytes: Empty and NoRows are only
// told in problem (no rows are a table of no rows: an empty range writes an
// empty file).
ReadResult ReadTableText(QIODevice& device, QChar separator, int columnCount, const RowSink& sink);
ReadResult ReadTableText(const QString& path, QChar separator, int columnCount, const RowSink& sink);
ReadResult ReadTableTextViews(QIODevice& device, QChar separator, int columnCount, const RowViewSink& sink);
ReadResult ReadTableTextViews(const QString& path, QChar separator, int columnCount, const RowViewSink& sink);
// The same from bytes in memory (the reading of a file is the same code).
ReadResult ReadTableBytes(QByteArrayView bytes, QChar separator, int columnCount, const RowViewSink& sink);

} // namespace files
