/*
 * Writes meterctl log's CSV rows to files that rotate by local day or by size. append picks or
 * switches the file through switchTo and openFile, writes the row unbuffered, and syncs the data
 * at most once per kSyncEveryMs; a single-shot timer syncs a row written inside that second.
 * openFile writes the header into an empty file, and before appending to an existing one it checks
 * that the file starts with the header and ends with a line end. m_size counts the open file's
 * bytes and drives the size rotation, while m_day and m_number name the open file. close, which
 * the destructor also runs, syncs unsynced data before closing.
 */
#include "cli/log_file.h"

#include "files/file_sync.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace cli {

namespace {

// The shortest gap, in milliseconds, between two data syncs of the open file.
constexpr qint64 kSyncEveryMs = 1000;

} // namespace

std::optional<Rotation> parseRotation(const QString& text)
{
    if (text == QLatin1String("daily"))
        return Rotation{Rotation::Kind::Daily, 0};
    // One to twelve digits and an optional unit letter of either case; anything else, an empty
    // text included, fails the match.
    static const QRegularExpression size(QStringLiteral("^([0-9]{1,12})([KMGkmg]?)$"));
    const auto match = size.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    qint64 bytes = match.captured(1).toLongLong();
    // No letter maps to ' ' and leaves bytes as the digits. Each letter falls through to the
    // smaller ones and multiplies once more, so "2M" gives 2 * 1024 * 1024 = 2097152.
    switch (match.captured(2).toUpper().isEmpty() ? ' ' : match.captured(2).toUpper().at(0).toLatin1()) {
    case 'G': bytes *= 1024;
        [[fallthrough]];
    case 'M': bytes *= 1024;
        [[fallthrough]];
    case 'K': bytes *= 1024;
        break;
    default: break;
    }
    // Rejects "0", "0K" and the like.
    if (bytes <= 0)
        return std::nullopt;
    return Rotation{Rotation::Kind::Size, bytes};
}

LogFile::LogFile(QString path, Rotation rotation, QByteArray header)
    : m_path(std::move(path))
    , m_rotation(rotation)
    , m_header(std::move(header))
{
    // Single-shot: append starts it only when none is pending, so a burst of rows within one
    // second ends in one sync.
    m_syncTimer.setSingleShot(true);
    QObject::connect(&m_syncTimer, &QTimer::timeout, &m_syncTimer, [this] {
        if (m_unsynced && m_file.isOpen())
            sync();
    });
}

LogFile::~LogFile()
{
    close();
}

QString LogFile::pathFor(const QDate& day) const
{
    const QFileInfo info(m_path);
    const QString stem = info.path() + QLatin1Char('/') + info.completeBaseName() + QLatin1Char('-')
        + day.toString(QStringLiteral("yyyy-MM-dd"));
    // completeBaseName keeps every suffix but the last, so "a.b.csv" becomes "a.b-yyyy-MM-dd.csv";
    // a path without a suffix gets no dot.
    return info.suffix().isEmpty() ? stem : stem + QLatin1Char('.') + info.suffix();
}

QString LogFile::pathFor(int number) const
{
    // Other numbers go before the suffix, so "log.csv" with 2 gives "log.2.csv".
    if (number == 0)
        return m_path;
    const QFileInfo info(m_path);
    const QString stem = info.path() + QLatin1Char('/') + info.completeBaseName() + QLatin1Char('.')
        + QString::number(number);
    return info.suffix().isEmpty() ? stem : stem + QLatin1Char('.') + info.suffix();
}

bool LogFile::openFile(const QString& path, QString* error)
{
    // Closing first syncs the previous file, so a rotation leaves no unsynced data behind.
    close();
    m_file.setFileName(path);
    // Append sends every write to the end whatever the seek position; ReadWrite lets the header
    // and the last byte be read back below.
    if (!m_file.open(QIODevice::ReadWrite | QIODevice::Append | QIODevice::Unbuffered)) {
        *error = QStringLiteral("cannot open %1: %2").arg(path, m_file.errorString());
        return false;
    }
    m_size = m_file.size();
    if (m_size == 0) {
        // An empty file gets the header first; a size equal to the header's length is what append
        // takes as a file holding no row yet.
        if (m_file.write(m_header) != m_header.size()) {
            *error = QStringLiteral("cannot write %1: %2").arg(path, m_file.errorString());
            m_file.close();
            return false;
        }
        m_size = m_header.size();
        m_unsynced = true;
        return true;
    }
    // Appending to a log of an earlier run: it must be one, and a row torn
    // by a crash must not swallow the next one.
    m_file.seek(0);
    // readLine returns at most header.size() bytes, up to and including the first line end, so a
    // longer first line cannot compare equal.
    const QByteArray first = m_file.readLine(m_header.size() + 1);
    if (first != m_header) {
        *error = QStringLiteral("%1 is not a log of meterctl (its first line is not the header); name another file")
                     .arg(path);
        m_file.close();
        return false;
    }
    // Only the last byte is read; the line end written below still lands at the end because of
    // Append mode.
    m_file.seek(m_size - 1);
    if (m_file.read(1) != "\n") {
        if (m_file.write("\n", 1) != 1) {
            *error = QStringLiteral("cannot write %1: %2").arg(path, m_file.errorString());
            m_file.close();
            return false;
        }
        ++m_size;
    }
    return true;
}

bool LogFile::switchTo(const QDateTime& time, QString* error)
{
    switch (m_rotation.kind) {
    case Rotation::Kind::None:
        return m_file.isOpen() || openFile(m_path, error);
    case Rotation::Kind::Daily: {
        // The local date decides, so the switch comes before the first row after local midnight.
        const QDate day = time.toLocalTime().date();
        if (m_file.isOpen() && day == m_day)
            return true;
        m_day = day;
        return openFile(pathFor(day), error);
    }
    case Rotation::Kind::Size:
        if (!m_file.isOpen()) {
            // On first open only: probes 1, 2, … until a number has no file, then reopens the
            // highest found; later switches are made in append.
            int number = 0;
            while (QFileInfo::exists(pathFor(number + 1)))
                ++number;
            m_number = number;
            return openFile(pathFor(number), error);
        }
        return true;
    }
    return false;
}

bool LogFile::append(const QDateTime& time, const QByteArray& line, QString* error)
{
    if (!switchTo(time, error))
        return false;
    // The size limit: a file that holds a row already gets no row that would
    // take it past the limit.
    if (m_rotation.kind == Rotation::Kind::Size && m_size > m_header.size()
        && m_size + line.size() > m_rotation.maxBytes) {
        // With maxBytes 1024, m_size 1000 and a 40-byte row: 1040 > 1024, so this row opens the
        // next number.
        ++m_number;
        if (!openFile(pathFor(m_number), error))
            return false;
    }
    if (m_file.write(line) != line.size()) {
        *error = QStringLiteral("cannot write %1: %2").arg(m_file.fileName(), m_file.errorString());
        return false;
    }
    m_size += line.size();
    m_unsynced = true;
    // The first row, or one written a second or more after the last sync, syncs at once; otherwise
    // the timer covers the rest of the second, so a row 300 ms after a sync gets one 700 ms later.
    if (!m_sinceSync.isValid() || m_sinceSync.elapsed() >= kSyncEveryMs)
        sync();
    else if (!m_syncTimer.isActive())
        m_syncTimer.start(static_cast<int>(kSyncEveryMs - m_sinceSync.elapsed()));
    return true;
}

void LogFile::sync()
{
    files::syncFileData(m_file);
    m_unsynced = false;
    // Restarting here makes the next sync wait a further kSyncEveryMs.
    m_sinceSync.restart();
}

void LogFile::close()
{
    // Stopped even with no file open, so the timer cannot fire after close.
    m_syncTimer.stop();
    if (!m_file.isOpen())
        return;
    if (m_unsynced)
        sync();
    m_file.close();
}

} // namespace cli
