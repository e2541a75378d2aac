#include "files/tabular.h"

#include "files/text_encoding.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <cstring>
#include <type_traits>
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

// Lines are built one at a time and handed here. The file is a QSaveFile:
// a completed write and a write the user cancelled are both committed (the
// lines written so far are what the user asked to keep), while a write that
// fails midway is discarded, so a truncated file never replaces the previous
// one without a word. When the folder allows no temporary file, QSaveFile
// falls back to writing in place; a failure is then still reported.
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
    // Lines are gathered into blocks: one write per block, not per line.
    constexpr qsizetype kBlockBytes = 256 * 1024;
    QStringEncoder encoder(textEncoding());
    QString line;
    QByteArray block;
    block.reserve(kBlockBytes + 1024);
    auto flush = [&] {
        if (block.isEmpty())
            return true;
        const bool written = file.write(block) == block.size();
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
        if ((block.size() >= kBlockBytes || !more) && !flush()) {
            result.error = cannotWrite(path, file.errorString());
            file.cancelWriting();
            result.linesWritten = 0;
            return result;
        }
        if (!more) {
            result.cancelled = true;
            break;
        }
    }
    if (!flush() || !file.commit()) {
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

WriteResult WriteTableText(const QString& path, const TableSource& table, qsizetype firstRow,
                           qsizetype lastRow, QChar separator, const WriteProgress& progress)
{
    const qsizetype first = std::max<qsizetype>(firstRow, 1);
    const qsizetype count = clampedCount(firstRow, lastRow, table.rowCount());
    const int columns = table.columnCount();
    return writeLines(
        path, count,
        [&](qsizetype i, QString& line) {
            const qsizetype row = first - 1 + i;
            for (int column = 1; column < columns; ++column) {
                table.appendCellText(line, row, column);
                line += separator;
            }
        },
        progress);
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

ReadResult ReadTableTextViews(QIODevice& device, QChar separator, int columnCount, const RowViewSink& sink)
{
    ReadResult result;
    columnCount = std::max(columnCount, 0);
    QStringDecoder decoder(textEncoding());
    // The file is read in blocks and cut into lines here; a line is at most
    // kLineChunkBytes bytes with its line end, anything longer is cut there.
    constexpr qint64 kReadBlock = 64 * 1024;
    QByteArray buffer;
    qsizetype pos = 0;
    bool atEnd = false;
    QString line;
    std::vector<QStringView> cells(static_cast<size_t>(columnCount));
    for (qsizetype lineNumber = 1;; ++lineNumber) {
        // Enough bytes to see the whole line, or everything that is left.
        while (!atEnd && buffer.size() - pos < kLineChunkBytes
               && !std::memchr(buffer.constData() + pos, '\n', static_cast<size_t>(buffer.size() - pos))) {
            buffer.remove(0, pos);
            pos = 0;
            const qsizetype had = buffer.size();
            buffer.resize(had + kReadBlock);
            const qint64 got = device.read(buffer.data() + had, kReadBlock);
            if (got < 0) {
                buffer.truncate(had);
                result.error = QStringLiteral("Reading the file failed: %1.").arg(device.errorString());
                return result;
            }
            buffer.truncate(had + got);
            atEnd = got == 0;
        }
        const qsizetype available = buffer.size() - pos;
        if (available == 0)
            break;
        const qsizetype window = std::min<qsizetype>(available, kLineChunkBytes);
        const char* bytes = buffer.constData() + pos;
        const auto* newline = static_cast<const char*>(std::memchr(bytes, '\n', static_cast<size_t>(window)));
        qsizetype got = newline ? newline - bytes + 1 : window;
        const bool complete = newline || (atEnd && available <= kLineChunkBytes);
        pos += got;
        if (bytes[got - 1] == '\n')
            --got;
        if (got > 0 && bytes[got - 1] == '\r')
            --got;
        decoder.resetState();
        line.resize(got);   // decoding never yields more UTF-16 units than bytes
        QChar* end = decoder.appendToBuffer(line.data(), QByteArrayView(bytes, got));
        line.truncate(end - line.constData());
        bool cut = !complete;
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
            break;
        }
    }
    return result;
}

ReadResult ReadTableText(QIODevice& device, QChar separator, int columnCount, const RowSink& sink)
{
    QStringList cells;
    return ReadTableTextViews(device, separator, columnCount,
                              [&](qsizetype lineNumber, const QStringView* views, int count) {
                                  cells.clear();
                                  cells.reserve(count + 1);
                                  cells.append(QString::number(lineNumber));
                                  for (int j = 0; j < count; ++j)
                                      cells.append(views[j].toString());
                                  return !sink || sink(lineNumber, cells);
                              });
}

namespace {

template <typename Sink>
ReadResult readFile(const QString& path, QChar separator, int columnCount, const Sink& sink)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ReadResult result;
        result.error = QStringLiteral("Cannot open the file \"%1\": %2.").arg(path, file.errorString());
        return result;
    }
    ReadResult result;
    if constexpr (std::is_same_v<Sink, RowSink>)
        result = ReadTableText(file, separator, columnCount, sink);
    else
        result = ReadTableTextViews(file, separator, columnCount, sink);
    if (!result.ok())
        result.error = QStringLiteral("Reading the file \"%1\" failed: %2.").arg(path, file.errorString());
    return result;
}

} // namespace

ReadResult ReadTableText(const QString& path, QChar separator, int columnCount, const RowSink& sink)
{
    return readFile(path, separator, columnCount, sink);
}

ReadResult ReadTableTextViews(const QString& path, QChar separator, int columnCount, const RowViewSink& sink)
{
    return readFile(path, separator, columnCount, sink);
}

} // namespace files
