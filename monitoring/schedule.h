#pragma once
// Scheduled recording: when a recording starts, when it stops, when its
// table is saved on the way, and the file it is saved to.  The schedule only
// says what is due; the program starts and stops its recording and writes
// its table.  Nothing of a running schedule is kept on disk: a program
// started again after a crash has no schedule until the user (or its
// command line) arms one.

#include "monitoring/readings.h"

#include <QChar>
#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

class QIODevice;

namespace monitoring {

inline constexpr qint64 kMaxStopAfterRows = 1000000000;
inline constexpr int kMaxAutosaveMinutes = 7 * 24 * 60;

struct ScheduleSettings {
    std::optional<QDateTime> startAt;       // local time; none: at once
    std::optional<qint64> stopAfterSeconds; // from the start; none: no time limit
    std::optional<qint64> stopAfterRows;    // rows recorded since the start; none: no row limit
    QString saveTo;                         // file name pattern; empty: the table is not saved
    std::optional<int> autosaveMinutes;     // none: no saving before the stop

    bool anySet() const;
    bool stops() const { return stopAfterSeconds || stopAfterRows; }
    bool operator==(const ScheduleSettings&) const = default;
};

// Empty when the settings can be used; otherwise what is wrong.  A stop or
// an autosave needs a file name pattern (unattended, the table must end up
// in a file).
QString validateScheduleSettings(const ScheduleSettings& settings);

// --- File names ---

// Empty when the pattern can make file names: it names a file (not only a
// folder), and every '%' starts one of the fields %Y (year, four digits),
// %m (month), %d (day), %H (hour, 00-23), %M (minute), %S (second) or %%
// (a '%').
QString checkSavePattern(const QString& pattern);

// The pattern with its fields filled from time (in local time).
QString expandSavePattern(const QString& pattern, const QDateTime& time);

// path when no file has that name, otherwise the first free one of
// "name-2.ext", "name-3.ext", ...: a schedule never replaces a file that
// was there before it started.
QString freeFileName(const QString& path);

// The separator each program's Save uses for that file name: DK590 by its
// full path (comma when "csv" follows the first "."), Pellorvane by the
// name's last three letters.
QChar scheduledSaveSeparator(Program program, const QString& path);

// Writes a file through a temporary file that replaces path only when the
// writer succeeded (returned an empty string) and everything reached the
// disk, so an autosave cut short by a crash or a full disk leaves the
// previous save whole.  Makes the folder when missing.  Empty on success,
// otherwise why the file was not written.
using FileWriter = std::function<QString(QIODevice& device)>;
QString writeFileAtomically(const QString& path, const FileWriter& writer);

// --- The schedule of one run ---

class Schedule {
public:
    enum class Phase { Idle, Waiting, Recording, Finished };
    enum class Action { None, Start, Autosave, Stop };

    explicit Schedule(const ScheduleSettings& settings = {});

    const ScheduleSettings& settings() const { return m_settings; }
    Phase phase() const { return m_phase; }

    // Arms the schedule: Start at once when it has no start time or its
    // start time has passed, otherwise Waiting.  Arming again starts over.
    Action arm(const Instant& now);
    // Disarms without a stop (the user cancelled the schedule).
    void cancel();
    // The regular tick: Start at the start time, Stop when the duration has
    // passed, Autosave every autosaveMinutes from the start (one save for
    // several missed ones, and none with the Stop).  At most one action.
    Action poll(const Instant& now);
    // A row was recorded: Stop once the row limit is reached.
    Action rowRecorded();
    // The user stopped the recording: Stop (save as at a scheduled stop)
    // when it was recording; the schedule is over either way.
    Action stop();

    // Known from the start: the pattern filled with the start time, made free.
    QString fileName() const { return m_fileName; }
    qint64 rows() const { return m_rows; }
    // The monotonic time of the start; none before it.
    std::optional<qint64> startedMs() const { return m_startMs; }

private:
    Action begin(const Instant& now);
    Action finish();

    ScheduleSettings m_settings;
    Phase m_phase = Phase::Idle;
    QString m_fileName;
    qint64 m_rows = 0;
    std::optional<qint64> m_startMs;
    qint64 m_nextAutosaveMs = 0;
};

} // namespace monitoring
