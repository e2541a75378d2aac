#pragma once
// The CSV file of meterctl log: every line written through at once, the data
// synced to the disk at most once a second, and a new file (with the header
// again) each local day or when the file reaches a size.
//
// Names: with --rotate daily, FILE "log.csv" becomes "log-2026-12-13.csv",
// the date of the rows it holds.  With --rotate SIZE the first file is
// "log.csv" itself, then "log.1.csv", "log.2.csv", …; a restart appends to
// the highest number there is.  A row never goes to two files: the switch is
// made before the row that would cross midnight or the size.

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <QTimer>

#include <optional>

namespace cli {

struct Rotation {
    enum class Kind { None, Daily, Size };
    Kind kind = Kind::None;
    qint64 maxBytes = 0;   // Size: a file is not let grow past this (one row at least)
};

// "daily", or a size: digits with an optional K, M or G (powers of 1024).
// nullopt for anything else, or a size under one kilobyte.
std::optional<Rotation> parseRotation(const QString& text);

class LogFile {
public:
    LogFile(QString path, Rotation rotation, QByteArray header);
    ~LogFile();
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;

    // Writes line (with its line end) for a row of that time; opens or
    // switches files first as the rotation says.  False with a reason when
    // the file cannot be opened or written.
    bool append(const QDateTime& time, const QByteArray& line, QString* error);
    // Syncs what was written and closes the file.
    void close();

    // The file written last (empty before the first row).
    QString currentPath() const { return m_file.fileName(); }
    // The file a row of that day (daily) or number (size; 0: FILE itself) goes to.
    QString pathFor(const QDate& day) const;
    QString pathFor(int number) const;

private:
    bool openFile(const QString& path, QString* error);
    bool switchTo(const QDateTime& time, QString* error);
    void sync();
    void syncSoon();

    QString m_path;
    Rotation m_rotation;
    QByteArray m_header;
    QFile m_file;
    qint64 m_size = 0;
    QDate m_day;        // daily: the day of the open file
    int m_number = -1;  // size: the number of the open file
    QElapsedTimer m_sinceSync;
    QTimer m_syncTimer;
    bool m_unsynced = false;
};

} // namespace cli
