#pragma once

// The recording journal: every row a program records into its live table is
// appended to a file in the data folder as it is taken, so that a crash or a
// killed process loses none of them. A clean exit removes the file; the next
// start offers the rows of a file that is still there.
//
// Layout (text, the files' encoding, CR LF line ends):
//   #meter-journal<TAB>1<TAB>program<TAB>start time (ISO 8601, UTC)
//   then one line per row, exactly as the program's TXT save writes it:
//   the row's cells (columns 1..C, not the row number), each followed by a tab.
// A row counts only once its line end is there: a line cut short by a killed
// process is dropped, and a line that is not such a row is skipped.

#include "files/tabular.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>

class QIODevice;
class QLockFile;

namespace files {

inline constexpr char kJournalMagic[] = "#meter-journal";
inline constexpr int kJournalVersion = 1;
// Programs that may share one data folder at the same time (DK590 allows more than one).
inline constexpr int kJournalSlots = 16;
// The rows reach the OS at once; the disk at most this often.
inline constexpr int kJournalSyncIntervalMs = 1000;
// A journal line longer than this is no row of ours (a table file line is shorter).
inline constexpr int kMaxJournalLineBytes = 4096;

struct JournalReadResult {
    QString program;
    QDateTime started;            // UTC
    qsizetype rowsRead = 0;
    qsizetype badLines = 0;       // complete lines that were no row, skipped
    bool partialDropped = false;  // the last line had no line end
    bool cancelled = false;       // the sink stopped the reading
    qint64 completeBytes = 0;     // header and complete lines: where appending may go on
    QString error;                // empty when the header was one of program's journals
    bool ok() const { return error.isEmpty(); }
};

// Reads a journal of program whose rows have cellCount cells. An empty file or
// a header cut short is a journal without rows; a header of another kind,
// version or program is an error. The sink gets the row number (1-based) and
// exactly cellCount cells; returning false stops the reading.
JournalReadResult ReadJournal(QIODevice& device, const QString& program, int cellCount, const RowViewSink& sink);
JournalReadResult ReadJournal(const QString& path, const QString& program, int cellCount, const RowViewSink& sink);
// The same from bytes in memory (the reading of a file is the same code).
JournalReadResult ReadJournalBytes(QByteArrayView bytes, const QString& program, int cellCount, const RowViewSink& sink);

// The header line with its line end.
QByteArray journalHeaderLine(const QString& program, const QDateTime& started);

// The journal a running program writes. The file name is held by a lock file,
// so that a second program on the same data folder takes the next name and
// neither writes into nor removes the other's journal; the lock of a program
// that was killed counts as free.
class RowJournal {
public:
    RowJournal(const QString& program, int cellCount);
    // Leaves the file where it is (only finish() removes it).
    ~RowJournal();
    RowJournal(const RowJournal&) = delete;
    RowJournal& operator=(const RowJournal&) = delete;

    // Takes the first journal name of the program in dataDir that no running
    // program holds: "<program>.journal", then "<program>-2.journal", ...
    bool claim(const QString& dataDir);
    bool claimed() const { return m_lock != nullptr; }
    QString path() const { return m_path; }
    QString program() const { return m_program; }
    int cellCount() const { return m_cellCount; }

    // Begins a new journal; whatever the file held goes.
    bool start();
    // Goes on after the rows of the journal found in the file: keeps its
    // first keepBytes (JournalReadResult::completeBytes) and appends.
    bool resume(qint64 keepBytes);
    bool isOpen() const { return m_file.isOpen(); }

    // One row: cells of columns 1..cellCount (missing ones are empty).
    bool append(const QStringView* cells, int count);
    bool append(const QStringList& cells);
    // The table was cleared or replaced: the journal starts over.
    bool reset();
    // The program ends cleanly: the journal is removed and its name freed.
    void finish();

    QString errorString() const { return m_error; }
    // Told once each time the journal stops being written (or synced), with the reason.
    void setErrorHandler(std::function<void(const QString&)> handler) { m_onError = std::move(handler); }
    int syncCount() const { return m_syncCount; }
    bool syncPending() const { return m_dirty; }
    // Milliseconds of a monotonic clock (tests).
    void setClock(std::function<qint64()> nowMs) { m_now = std::move(nowMs); }
    // Writes what is pending to the disk now.
    bool syncNow();

private:
    bool openFile(QIODevice::OpenMode mode);
    bool writeBytes(const QByteArray& bytes);
    void scheduleSync();
    void fail(const QString& what);

    QString m_program;
    int m_cellCount;
    QString m_path;
    std::unique_ptr<QLockFile> m_lock;
    QFile m_file;
    QByteArray m_bytes;
    QString m_line;
    QTimer m_syncTimer;
    QElapsedTimer m_elapsed;
    std::function<qint64()> m_now;
    std::function<void(const QString&)> m_onError;
    qint64 m_lastSync = 0;
    bool m_everSynced = false;
    bool m_dirty = false;
    int m_syncCount = 0;
    QString m_error;
};

} // namespace files
