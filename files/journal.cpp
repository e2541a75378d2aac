/*
 * Reads and writes the recording journal. Both ReadJournal overloads and ReadJournalBytes wrap
 * their input in a LineSource and share readJournal, which checks the header line, hands each
 * well-formed row's cells to the sink and tracks completeBytes so that resume() can cut the file
 * back to whole lines. RowJournal must claim() a lock-held file name before start() or resume()
 * can open the file, because openFile refuses without the lock. Each append writes one encoded
 * line unbuffered, marks the journal dirty and lets scheduleSync push it to disk at once or
 * through a single-shot timer. fail() closes the file and reports through the error handler;
 * finish() removes the file and frees its name.
 */
#include "files/journal.h"

#include "files/file_sync.h"
#include "files/line_source.h"
#include "files/text_encoding.h"

#include <QDir>
#include <QLockFile>
#include <QStringDecoder>

#include <algorithm>
#include <vector>

namespace files {

namespace {

// Ends the header and every row; the reader splits on LF alone and drops the CR before it.
const QByteArray kLineEnd = QByteArrayLiteral("\r\n");
// Rows of our tables have a handful of cells; a count beyond this is a caller's mistake.
constexpr int kMaxCells = 64;

// A row line holds printable text and tabs only: zeros left by a crash in a
// file's tail, or any other control byte, make it no row.
bool onlyTextAndTabs(QByteArrayView bytes)
{
    // Bytes of 0x80 and above pass, so multibyte encoded text stays readable; a line such as
    // "12.5<TAB>" followed by zero bytes fails.
    return std::none_of(bytes.begin(), bytes.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return (u < 0x20 && c != '\t') || u == 0x7F;
    });
}

QString journalName(const QString& program, int slot)
{
    // For a program "X", slot 1 gives "X.journal" and slot 3 gives "X-3.journal".
    return slot == 1 ? program + QStringLiteral(".journal") : QStringLiteral("%1-%2.journal").arg(program).arg(slot);
}

} // namespace

QByteArray journalHeaderLine(const QString& program, const QDateTime& started)
{
    // Four tab-separated fields, the start time converted to UTC first; readJournal rejects a
    // header whose split does not give exactly four.
    return encodeText(QString::fromLatin1(kJournalMagic) + u'\t' + QString::number(kJournalVersion) + u'\t' + program
                      + u'\t' + started.toUTC().toString(Qt::ISODate))
        + kLineEnd;
}

namespace {

// completeBytes advances only past lines that ended, so a tail cut short or unread stays outside
// it and resume() truncates it away.
JournalReadResult readJournal(LineSource& source, const QString& program, int cellCount, const RowViewSink& sink)
{
    JournalReadResult result;
    // The same clamp as the RowJournal constructor, so writer and reader agree on the count; 0
    // becomes 1.
    cellCount = std::clamp(cellCount, 1, kMaxCells);
    QStringDecoder decoder(textEncoding());
    std::vector<QStringView> cells(static_cast<size_t>(cellCount));
    QString text;
    bool haveHeader = false;
    for (;;) {
        // A CR before the LF is dropped from the bytes; the fetched line's bytes stay valid only
        // until the next call on source.
        const std::optional<LineSource::Line> line = source.next(kMaxJournalLineBytes, LineSource::Ends::Lf);
        if (!line)
            break;
        if (line->longer) {
            // A line longer than any row is skipped up to its end.
            if (!source.skipRest(LineSource::Ends::Lf)) {
                // Running out of input inside the overlong line counts as a line cut short; a
                // device error is reported after the loop instead.
                if (!source.failed())
                    result.partialDropped = true;
                break;
            }
            ++result.badLines;
            // The skipped line ended, so it is complete and resume() keeps it.
            result.completeBytes = source.consumed();
            continue;
        }
        // This also covers a header cut short, which gives a journal without rows and no error; an
        // empty input never enters the loop.
        if (!line->ended) {
            // Cut short by the end of the process that wrote it.
            result.partialDropped = true;
            break;
        }
        const QByteArrayView bytes = line->bytes;
        // Reset per line so a broken sequence in one line cannot spill into the next.
        decoder.resetState();
        text = decoder.decode(bytes);
        const bool readable = !decoder.hasError() && onlyTextAndTabs(bytes);

        if (!haveHeader) {
            const QStringList fields = text.split(u'\t');
            if (!readable || fields.size() != 4 || fields[0] != QLatin1String(kJournalMagic)) {
                result.error = QStringLiteral("The file is not a recording journal.");
                return result;
            }
            bool numeric = false;
            const int version = fields[1].toInt(&numeric);
            if (!numeric || version != kJournalVersion) {
                result.error = QStringLiteral("The journal was written in a format this version does not know.");
                return result;
            }
            if (fields[2] != program) {
                result.error = QStringLiteral("The journal belongs to another program (%1).").arg(fields[2].left(40));
                return result;
            }
            result.program = fields[2];
            // An unparsable time leaves started invalid; it is not an error.
            result.started = QDateTime::fromString(fields[3], Qt::ISODate).toUTC();
            haveHeader = true;
            // Past the header, so a journal with no rows is resumed after it rather than
            // restarted.
            result.completeBytes = source.consumed();
            continue;
        }
        // Set before the row is checked or passed to the sink, so skipped lines and the row the
        // sink refuses still count as complete bytes.
        result.completeBytes = source.consumed();

        // As the table writer writes it: exactly cellCount cells, each followed by a tab.
        const QStringView view(text);
        // With cellCount 2, "1.5<TAB>3<TAB>" passes with cells "1.5" and "3"; "1.5<TAB>3" fails
        // for its missing final tab.
        if (!readable || view.size() > kMaxLineChars || view.count(u'\t') != cellCount || !view.endsWith(u'\t')) {
            ++result.badLines;
            continue;
        }
        qsizetype from = 0;
        // Each search finds a tab: there are exactly cellCount of them and the last ends the text;
        // the views point into text, which the next line overwrites.
        for (int j = 0; j < cellCount; ++j) {
            const qsizetype at = view.indexOf(u'\t', from);
            cells[static_cast<size_t>(j)] = view.mid(from, at - from);
            from = at + 1;
        }
        // Bad lines do not advance the numbering, because rowsRead grows only after the sink
        // accepts a row.
        if (sink && !sink(result.rowsRead + 1, cells.data(), cellCount)) {
            result.cancelled = true;
            break;
        }
        ++result.rowsRead;
    }
    // Rows already passed to the sink stay counted; the error only marks the result not ok.
    if (source.failed())
        result.error = QStringLiteral("Reading the journal failed: %1.").arg(source.errorString());
    return result;
}

} // namespace

JournalReadResult ReadJournal(QIODevice& device, const QString& program, int cellCount, const RowViewSink& sink)
{
    LineSource source(device);
    return readJournal(source, program, cellCount, sink);
}

JournalReadResult ReadJournalBytes(QByteArrayView bytes, const QString& program, int cellCount, const RowViewSink& sink)
{
    LineSource source(bytes);
    return readJournal(source, program, cellCount, sink);
}

// An open failure returns before any line is read, with zero rows.
JournalReadResult ReadJournal(const QString& path, const QString& program, int cellCount, const RowViewSink& sink)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        JournalReadResult result;
        result.error = QStringLiteral("Cannot open the journal \"%1\": %2.").arg(path, file.errorString());
        return result;
    }
    return ReadJournal(file, program, cellCount, sink);
}

// --- writer ------------------------------------------------------------------------

RowJournal::RowJournal(const QString& program, int cellCount)
    : m_program(program)
    , m_cellCount(std::clamp(cellCount, 1, kMaxCells))
{
    m_elapsed.start();
    // setClock may replace this clock; scheduleSync and syncNow read time only through m_now.
    m_now = [this] { return m_elapsed.elapsed(); };
    m_syncTimer.setSingleShot(true);
    // The timer itself is the context object, so the connection ends with the member timer; a
    // timer fires only while an event loop runs.
    QObject::connect(&m_syncTimer, &QTimer::timeout, &m_syncTimer, [this] { syncNow(); });
}

RowJournal::~RowJournal()
{
    m_syncTimer.stop();
    if (m_file.isOpen()) {
        // Pending bytes reach the disk before closing; the file stays, and the lock is released
        // when m_lock is destroyed.
        syncNow();
        m_file.close();
    }
}

bool RowJournal::claim(const QString& dataDir)
{
    // A journal that already holds a name keeps it, whatever dataDir is given.
    if (m_lock)
        return true;
    const QDir dir(dataDir);
    for (int slot = 1; slot <= kJournalSlots; ++slot) {
        const QString path = dir.filePath(journalName(m_program, slot));
        auto lock = std::make_unique<QLockFile>(path + QStringLiteral(".lock"));
        // Only a dead owner makes the lock stale, never its age: a recording may run for weeks.
        lock->setStaleLockTime(0);
        // Zero means no waiting: a held name moves on to the next slot at once.
        if (lock->tryLock(0)) {
            m_lock = std::move(lock);
            m_path = path;
            m_file.setFileName(path);
            return true;
        }
        // Any failure other than a held lock stops the search instead of trying later names.
        if (lock->error() != QLockFile::LockFailedError) {
            m_error = QStringLiteral("Cannot lock the journal \"%1\".").arg(path);
            return false;
        }
    }
    m_error = QStringLiteral("Every journal name in \"%1\" is held by another running program.").arg(dataDir);
    return false;
}

bool RowJournal::openFile(QIODevice::OpenMode mode)
{
    if (!m_lock)
        return false;
    // Pending sync of the previous open is dropped; its bytes already went to the OS because
    // writes are unbuffered.
    m_syncTimer.stop();
    if (m_file.isOpen())
        m_file.close();
    m_dirty = false;
    // Unbuffered: every row goes to the OS in the call that appends it.
    if (!m_file.open(mode | QIODevice::Unbuffered)) {
        fail(QStringLiteral("Cannot open the journal \"%1\": %2.").arg(m_path, m_file.errorString()));
        return false;
    }
    return true;
}

bool RowJournal::start()
{
    if (!openFile(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // The header carries the current time and is synced at once, before any row.
    if (!writeBytes(journalHeaderLine(m_program, QDateTime::currentDateTimeUtc())))
        return false;
    return syncNow();
}

bool RowJournal::resume(qint64 keepBytes)
{
    // Nothing worth keeping: the file begins anew.
    if (keepBytes <= 0)
        return start();
    if (!openFile(QIODevice::ReadWrite))
        return false;
    // What follows the last complete line is a row cut short: it goes.
    if (keepBytes > m_file.size() || !m_file.resize(keepBytes) || !m_file.seek(keepBytes)) {
        fail(QStringLiteral("Cannot continue the journal \"%1\": %2.").arg(m_path, m_file.errorString()));
        return false;
    }
    return true;
}

bool RowJournal::append(const QStringView* cells, int count)
{
    // After fail() the file is closed, so later rows return false without reporting again.
    if (!m_file.isOpen())
        return false;
    m_line.clear();
    // The line always holds m_cellCount tabs, as readJournal requires: cells past count stay empty
    // and cells beyond m_cellCount are dropped.
    for (int j = 0; j < m_cellCount; ++j) {
        if (j < count) {
            // A tab or line end inside a cell would split the row.
            for (const QChar c : cells[j])
                m_line += c.unicode() < 0x20 ? QChar(u' ') : c;
        }
        m_line += u'\t';
    }
    m_bytes = encodeText(m_line);
    m_bytes += kLineEnd;
    return writeBytes(m_bytes);
}

bool RowJournal::append(const QStringList& cells)
{
    // The views point into cells and live only for this call.
    std::vector<QStringView> views(cells.begin(), cells.end());
    return append(views.data(), static_cast<int>(views.size()));
}

bool RowJournal::reset()
{
    if (!m_file.isOpen())
        return false;
    // start() truncates the file and writes a header with a new start time.
    return start();
}

void RowJournal::finish()
{
    m_syncTimer.stop();
    // A journal never opened still holds the rows of the run before, undecided: it stays.
    if (m_file.isOpen()) {
        m_file.close();
        QFile::remove(m_path);
    }
    m_dirty = false;
    if (m_lock) {
        m_lock->unlock();
        m_lock.reset();
    }
}

// A short write counts as a failure and closes the journal through fail().
bool RowJournal::writeBytes(const QByteArray& bytes)
{
    if (m_file.write(bytes) != bytes.size()) {
        fail(QStringLiteral("Writing the journal \"%1\" failed: %2.").arg(m_path, m_file.errorString()));
        return false;
    }
    m_dirty = true;
    scheduleSync();
    return true;
}

void RowJournal::scheduleSync()
{
    const qint64 now = m_now();
    const qint64 since = now - m_lastSync;
    // Sync at once on the first write, once the interval has passed, or if the clock went
    // backwards; with the last sync at 10000 ms and now 10300 ms, the timer is armed for 700 ms.
    if (!m_everSynced || since >= kJournalSyncIntervalMs || since < 0) {
        syncNow();
        return;
    }
    // A running timer is not restarted, so rows written meanwhile ride on the sync already due.
    if (!m_syncTimer.isActive())
        m_syncTimer.start(static_cast<int>(kJournalSyncIntervalMs - since));
}

bool RowJournal::syncNow()
{
    m_syncTimer.stop();
    if (!m_dirty || !m_file.isOpen())
        return true;
    // Cleared before syncing, so a failed sync is not retried for the same bytes; unlike fail(),
    // the file stays open.
    m_dirty = false;
    m_lastSync = m_now();
    m_everSynced = true;
    ++m_syncCount;
    QString reason;
    if (!syncFileData(m_file, &reason)) {
        m_error = QStringLiteral("Saving the journal \"%1\" to disk failed: %2.").arg(m_path, reason);
        if (m_onError)
            m_onError(m_error);
        return false;
    }
    return true;
}

void RowJournal::fail(const QString& what)
{
    // A journal that cannot be written is closed, not retried row by row;
    // the table itself goes on.
    m_error = what;
    m_syncTimer.stop();
    // Nothing left to sync once the file is closed; the handler hears each failure once.
    m_dirty = false;
    if (m_file.isOpen())
        m_file.close();
    if (m_onError)
        m_onError(what);
}

} // namespace files
