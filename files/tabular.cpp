#include "files/tabular.h"

#include "files/line_source.h"
#include "files/text_encoding.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <cstring>
#include <vector>

namespace files {

namespace {

const QByteArray kLineEnd = QByteArrayLiteral("\r\n");

constexpr double kChartNoValue = 19999.0;
constexpr double kChartOverload = 9999.0;

// A line is read in chunks of at most this many bytes: enough for
// kMaxLineChars characters in any encoding, and a bound on what one line can
// make us allocate.
constexpr qint64 kLineChunkBytes = 4096;

// The file name part of a path; both separators count, so that names typed
// the Windows way behave the same everywhere.
QString fileNamePart(const QString& path)
{
    const qsizetype slash = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    return path.mid(slash + 1);
}

// ".txt" for "a/b.TXT"; empty when the file name has no ".".
QString lowerExtension(const QString& path)
{
    const QString name = fileNamePart(path);
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? QString() : name.mid(dot).toLower();
}

QString cannotCreate(const QString& path, const QString& reason)
{
    return QStringLiteral("Cannot create the file \"%1\": %2.").arg(path, reason);
}

QString cannotWrite(const QString& path, const QString& reason)
{
    return QStringLiteral("Writing the file \"%1\" failed: %2. The file was not saved.").arg(path, reason);
}

// Lines are built one at a time, encoded, gathered into blocks and written
// to device.  False when a write failed; linesWritten counts the lines handed
// to the device so far.
template <typename MakeLine>
bool writeLinesTo(QIODevice& device, qsizetype count, MakeLine makeLine, const WriteProgress& progress,
                  WriteResult& result)
{
    // One write per block, not per line.
    constexpr qsizetype kBlockBytes = 256 * 1024;
    QStringEncoder encoder(textEncoding());
    QString line;
    QByteArray block;
    block.reserve(kBlockBytes + 1024);
    auto flush = [&] {
        if (block.isEmpty())
            return true;
        const bool written = device.write(block) == block.size();
        block.clear();
        return written;
    };
    for (qsizetype i = 0; i < count; ++i) {
        line.clear();
        makeLine(i, line);
        // Encoded straight into the block: no buffer of its own per line.
        const qsizetype at = block.size();
        block.resize(at + line.size() * 3 + kLineEnd.size());
        char* end = encoder.appendToBuffer(block.data() + at, line);
        std::memcpy(end, kLineEnd.constData(), static_cast<size_t>(kLineEnd.size()));
        block.truncate(end + kLineEnd.size() - block.constData());
        ++result.linesWritten;
        const bool more = !progress || progress(result.linesWritten);
        if ((block.size() >= kBlockBytes || !more) && !flush())
            return false;
        if (!more) {
            result.cancelled = true;
            break;
        }
    }
    return flush();
}

// The file is a QSaveFile: a completed write and a write the user cancelled
// are both committed (the lines written so far are what the user asked to
// keep), while a write that fails midway is discarded, so a truncated file
// never replaces the previous one without a word. When the folder allows no
// temporary file, QSaveFile falls back to writing in place; a failure is then
// still reported.
template <typename MakeLine>
WriteResult writeLines(const QString& path, qsizetype count, MakeLine makeLine, const WriteProgress& progress)
{
    WriteResult result;
    QSaveFile file(path);
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly)) {
        result.error = cannotCreate(path, file.errorString());
        return result;
    }
    if (!writeLinesTo(file, count, makeLine, progress, result)) {
        result.error = cannotWrite(path, file.errorString());
        file.cancelWriting();
        result.linesWritten = 0;
        return result;
    }
    if (!file.commit()) {
        result.error = cannotWrite(path, file.errorString());
        result.linesWritten = 0;
    }
    return result;
}

// Clamps a 1-based inclusive range to 1..available; returns the count.
qsizetype clampedCount(qsizetype first, qsizetype last, qsizetype available)
{
    first = std::max<qsizetype>(first, 1);
    last = std::min(last, available);
    return last < first ? 0 : last - first + 1;
}

} // namespace

QChar dk590TableSeparator(const QString& fullPath)
{
    const qsizetype dot = fullPath.indexOf(u'.');
    if (dot < 0)
        return kTab;
    return fullPath.mid(dot + 1, 3).toLower() == QLatin1String("csv") ? kComma : kTab;
}

ChartSaveKind dk590ChartSaveKind(const QString& path)
{
    const QString ext = lowerExtension(path);
    if (ext == QLatin1String(".ghf"))
        return ChartSaveKind::GraphFile;
    if (ext == QLatin1String(".txt"))
        return ChartSaveKind::TabText;
    if (ext == QLatin1String(".csv"))
        return ChartSaveKind::CommaText;
    return ChartSaveKind::Nothing;
}

QChar pellorvaneWriterSeparator(const QString& path)
{
    return path.right(3).toLower() == QLatin1String("csv") ? kComma : kTab;
}

QChar pellorvaneReaderSeparator(const QString& path)
{
    return lowerExtension(path) == QLatin1String(".csv") ? kComma : kTab;
}

namespace {

// Line i of rows firstRow.. of table: columns 1..C-1, each followed by the separator.
auto tableLine(const TableSource& table, qsizetype firstRow, QChar separator)
{
    return [&table, first = std::max<qsizetype>(firstRow, 1), separator](qsizetype i, QString& line) {
        const qsizetype row = first - 1 + i;
        for (int column = 1; column < table.columnCount(); ++column) {
            table.appendCellText(line, row, column);
            line += separator;
        }
    };
}

} // namespace

WriteResult WriteTableText(const QString& path, const TableSource& table, qsizetype firstRow,
                           qsizetype lastRow, QChar separator, const WriteProgress& progress)
{
    const qsizetype count = clampedCount(firstRow, lastRow, table.rowCount());
    return writeLines(path, count, tableLine(table, firstRow, separator), progress);
}

WriteResult WriteTableText(QIODevice& device, const TableSource& table, qsizetype firstRow, qsizetype lastRow,
                           QChar separator)
{
    WriteResult result;
    const qsizetype count = clampedCount(firstRow, lastRow, table.rowCount());
    if (!writeLinesTo(device, count, tableLine(table, firstRow, separator), {}, result)) {
        result.error = QStringLiteral("Writing the table failed: %1.").arg(device.errorString());
        result.linesWritten = 0;
    }
    return result;
}

QString chartValueText(double value, const QLocale& locale)
{
    if (value == kChartNoValue)
        return QStringLiteral("----");
    if (value == kChartOverload)
        return QStringLiteral("OL");
    // Built by hand: QLocale would bring group separators and, in some
    // locales, a Unicode minus sign.
    QString text = QString::number(value, 'f', 2);
    const QString point = locale.decimalPoint();
    if (point != QLatin1String("."))
        text.replace(u'.', point);
    return text;
}

WriteResult WriteChartText(const QString& path, const ChartPoints& points, qsizetype firstPoint,
                           qsizetype lastPoint, QChar separator, const QString& axisLabel,
                           const QLocale& locale, const WriteProgress& progress)
{
    const qsizetype first = std::max<qsizetype>(firstPoint, 1);
    const qsizetype count = clampedCount(firstPoint, lastPoint, points.pointCount());
    return writeLines(
        path, count,
        [&](qsizetype i, QString& line) {
            line += QString::number(i + 1);
            line += separator;
            line += chartValueText(points.value(first - 1 + i), locale);
            line += separator;
            line += axisLabel;
        },
        progress);
}

namespace {

// "\"/data/run.txt\"" for a file, nothing for a device or bytes.
QString quotedName(const QString& name)
{
    return name.isEmpty() ? QString() : QStringLiteral(" \"%1\"").arg(name);
}

// Why a line is no text in the files' encoding.
QString undecodable()
{
    return textEncoding() == QStringConverter::Utf8 ? QStringLiteral("is not UTF-8")
                                                    : QStringLiteral("is not in the system's character set");
}

// The messages of a reading; name is the file as the user knows it, or
// empty for a device.
void describe(ReadResult& result, const QString& name, const QString& detail, bool zeroByte)
{
    const QString quoted = quotedName(name);
    switch (result.problem) {
    case ReadProblem::None:
        break;
    case ReadProblem::CannotOpen:
        result.error = QStringLiteral("Cannot open the file%1: %2.").arg(quoted, detail);
        break;
    case ReadProblem::ReadFailed:
        result.error = QStringLiteral("Reading the file%1 failed: %2.").arg(quoted, detail);
        break;
    case ReadProblem::NotText:
        result.error = QStringLiteral("The file%1 is not a table file: it is not text (line %2 %3).")
                           .arg(quoted)
                           .arg(result.problemLine)
                           .arg(zeroByte ? QStringLiteral("holds a zero byte") : undecodable());
        break;
    case ReadProblem::Empty:
        if (!name.isEmpty())
            result.error = QStringLiteral("\"%1\" is empty: it holds no rows of a table file.").arg(name);
        break;
    case ReadProblem::NoRows:
        if (!name.isEmpty())
            result.error = QStringLiteral("\"%1\" holds no rows of a table file.").arg(name);
        break;
    }
    if (result.lineCut)
        result.notice = QStringLiteral("Reading%1 stopped after line %2: the line is longer than %3 characters "
                                       "and was cut there.")
                            .arg(quoted)
                            .arg(result.cutLine)
                            .arg(kMaxLineChars);
}

ReadResult readTable(LineSource& source, QChar separator, int columnCount, const RowViewSink& sink,
                     const QString& name)
{
    ReadResult result;
    columnCount = std::max(columnCount, 0);
    // A whole line must decode whole: a sequence cut short by its line end is
    // no text. A line cut at kLineChunkBytes may end inside a character.
    QStringDecoder wholeLines(textEncoding(), QStringConverter::Flag::Stateless);
    QStringDecoder cutLines(textEncoding());
    bool zeroByte = false;
    QString line;
    std::vector<QStringView> cells(static_cast<size_t>(columnCount));
    for (qsizetype lineNumber = 1;; ++lineNumber) {
        const std::optional<LineSource::Line> next = source.next(kLineChunkBytes, LineSource::Ends::CrOrLf);
        if (!next)
            break;
        const QByteArrayView bytes = next->bytes;
        QStringDecoder& decoder = next->longer ? cutLines : wholeLines;
        decoder.resetState();
        line.resize(bytes.size());   // decoding never yields more UTF-16 units than bytes
        QChar* end = decoder.appendToBuffer(line.data(), bytes);
        line.truncate(end - line.constData());
        zeroByte = !bytes.isEmpty() && std::memchr(bytes.data(), 0, static_cast<size_t>(bytes.size()));
        if (zeroByte || decoder.hasError()) {
            result.problem = ReadProblem::NotText;
            result.problemLine = lineNumber;
            break;
        }
        bool cut = next->longer;
        if (line.size() > kMaxLineChars) {
            cut = true;
            qsizetype keep = kMaxLineChars;
            if (line.at(keep - 1).isHighSurrogate())
                --keep;
            line.truncate(keep);
        }
        if (!line.contains(separator))
            break;

        const QStringView view(line);
        qsizetype from = 0;
        for (int j = 0; j < columnCount; ++j) {
            const qsizetype at = from < 0 ? -1 : view.indexOf(separator, from);
            if (at < 0) {
                cells[static_cast<size_t>(j)] = {};
                from = -1;
                continue;
            }
            cells[static_cast<size_t>(j)] = view.mid(from, at - from);
            from = at + 1;
        }

        if (sink && !sink(lineNumber, cells.data(), columnCount)) {
            result.cancelled = true;
            break;
        }
        ++result.rowsRead;
        if (cut) {
            result.lineCut = true;
            result.cutLine = lineNumber;
            break;
        }
    }
    if (source.failed())
        result.problem = ReadProblem::ReadFailed;
    else if (result.problem == ReadProblem::None && result.rowsRead == 0 && !result.cancelled)
        result.problem = source.consumed() == 0 ? ReadProblem::Empty : ReadProblem::NoRows;
    describe(result, name, source.errorString(), zeroByte);
    return result;
}

} // namespace

ReadResult ReadTableTextViews(QIODevice& device, QChar separator, int columnCount, const RowViewSink& sink)
{
    LineSource source(device);
    return readTable(source, separator, columnCount, sink, QString());
}

ReadResult ReadTableBytes(QByteArrayView bytes, QChar separator, int columnCount, const RowViewSink& sink)
{
    LineSource source(bytes);
    return readTable(source, separator, columnCount, sink, QString());
}

ReadResult ReadTableTextViews(const QString& path, QChar separator, int columnCount, const RowViewSink& sink)
{
    const QString name = QDir::toNativeSeparators(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ReadResult result;
        result.problem = ReadProblem::CannotOpen;
        describe(result, name, file.errorString(), false);
        return result;
    }
    LineSource source(file);
    return readTable(source, separator, columnCount, sink, name);
}

namespace {

// The row as a list: its number in cell 0, then the fields.
RowViewSink listSink(const RowSink& sink)
{
    return [sink, cells = QStringList()](qsizetype lineNumber, const QStringView* views, int count) mutable {
        cells.clear();
        cells.reserve(count + 1);
        cells.append(QString::number(lineNumber));
        for (int j = 0; j < count; ++j)
            cells.append(views[j].toString());
        return !sink || sink(lineNumber, cells);
    };
}

} // namespace

ReadResult ReadTableText(QIODevice& device, QChar separator, int columnCount, const RowSink& sink)
{
    return ReadTableTextViews(device, separator, columnCount, listSink(sink));
}

ReadResult ReadTableText(const QString& path, QChar separator, int columnCount, const RowSink& sink)
{
    return ReadTableTextViews(path, separator, columnCount, listSink(sink));
}

} // namespace files
