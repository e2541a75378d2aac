/*
 * Validates schedule settings, builds the save file name, writes files through a temporary file,
 * and runs the Schedule state machine that tells the program what is due. Schedule moves from Idle
 * to Waiting on arm(), from Waiting to Recording when the start time is reached, and from
 * Recording to Finished on a limit or stop(); cancel() returns it to Idle. Time limits and
 * autosaves are measured on the monotonic Instant::ms, while the start time and the file name use
 * the wall time.
 */
#include "monitoring/schedule.h"

#include "files/tabular.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>

namespace monitoring {

namespace {

constexpr qint64 kMsPerSecond = 1000;
constexpr qint64 kMsPerMinute = 60 * kMsPerSecond;

} // namespace

bool ScheduleSettings::anySet() const
{
    // Any one field set counts; an autosave interval without a file name still counts here, and
    // validateScheduleSettings refuses it.
    return startAt || stopAfterSeconds || stopAfterRows || !saveTo.isEmpty() || autosaveMinutes;
}

QString validateScheduleSettings(const ScheduleSettings& settings)
{
    if (settings.startAt && !settings.startAt->isValid())
        return QStringLiteral("The start time is not a valid date and time.");
    if (settings.stopAfterSeconds && *settings.stopAfterSeconds <= 0)
        return QStringLiteral("The recording time must be longer than 0 seconds.");
    if (settings.stopAfterRows && (*settings.stopAfterRows <= 0 || *settings.stopAfterRows > kMaxStopAfterRows))
        return QStringLiteral("The number of rows must be between 1 and %1.").arg(kMaxStopAfterRows);
    if (settings.autosaveMinutes && (*settings.autosaveMinutes <= 0 || *settings.autosaveMinutes > kMaxAutosaveMinutes))
        return QStringLiteral("The autosave interval must be between 1 and %1 minutes.").arg(kMaxAutosaveMinutes);
    // Without a pattern there is nothing more to check; only a stop or an autosave makes the
    // missing name an error.
    if (settings.saveTo.isEmpty()) {
        if (settings.stops())
            return QStringLiteral("A scheduled stop needs a file name to save the table to.");
        if (settings.autosaveMinutes)
            return QStringLiteral("Autosave needs a file name to save the table to.");
        return {};
    }
    return checkSavePattern(settings.saveTo);
}

QString checkSavePattern(const QString& pattern)
{
    // The name after the last '/' or '\' must hold more than blanks: "logs/" and "logs/  " are
    // refused.
    const QString name = pattern.mid(std::max(pattern.lastIndexOf(u'/'), pattern.lastIndexOf(u'\\')) + 1);
    if (name.trimmed().isEmpty())
        return QStringLiteral("The file name pattern \"%1\" names no file.").arg(pattern);
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != u'%')
            continue;
        const QChar field = i + 1 < pattern.size() ? pattern[i + 1] : QChar();
        // A '%' at the end has a null field and is refused as well.
        if (!QStringView(u"YmdHMS%").contains(field) || field.isNull()) {
            return QStringLiteral("\"%1\" in the file name pattern is no field (use %Y %m %d %H %M %S, or %% "
                                  "for a %).")
                .arg(pattern.mid(i, 2));
        }
        // Skipping the field letter makes "%%Y" a literal '%' followed by a plain 'Y', not a %Y
        // field.
        ++i;
    }
    return {};
}

QString expandSavePattern(const QString& pattern, const QDateTime& time)
{
    const QDateTime local = time.toLocalTime();
    const QDate date = local.date();
    const QTime clock = local.time();
    auto two = [](int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };
    QString name;
    name.reserve(pattern.size() + 16);
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        if (c != u'%' || i + 1 == pattern.size()) {
            name += c;
            continue;
        }
        switch (pattern[++i].unicode()) {
        case 'Y':
            // The year is padded to four digits and the other fields to two, so 9:05 gives "09"
            // and "05".
            name += QStringLiteral("%1").arg(date.year(), 4, 10, QLatin1Char('0'));
            break;
        case 'm':
            name += two(date.month());
            break;
        case 'd':
            name += two(date.day());
            break;
        case 'H':
            name += two(clock.hour());
            break;
        case 'M':
            name += two(clock.minute());
            break;
        case 'S':
            name += two(clock.second());
            break;
        case '%':
            name += u'%';
            break;
        default: // checkSavePattern refuses these; kept as written
            name += c;
            name += pattern[i];
        }
    }
    return name;
}

QString freeFileName(const QString& path)
{
    if (!QFileInfo::exists(path))
        return path;
    const QFileInfo info(path);
    const QString base = info.completeBaseName();
    const QString suffix = info.suffix();
    const QDir dir = info.dir();
    // Counting starts at 2 and goes on until a name is free: with run.csv and run-2.csv present,
    // run-3.csv is returned. completeBaseName keeps all but the last suffix, so log.tar.gz gives
    // log.tar-2.gz.
    for (int n = 2;; ++n) {
        QString name = base + QStringLiteral("-%1").arg(n);
        if (!suffix.isEmpty())
            name += u'.' + suffix;
        const QString candidate = dir.filePath(name);
        if (!QFileInfo::exists(candidate))
            return candidate;
    }
}

QChar scheduledSaveSeparator(Program program, const QString& path)
{
    return program == Program::Dk590 ? files::dk590TableSeparator(path) : files::pellorvaneWriterSeparator(path);
}

QString writeFileAtomically(const QString& path, const FileWriter& writer)
{
    const QString shown = QDir::toNativeSeparators(path);
    const QFileInfo info(path);
    // The folder is made first so that opening a file in a missing folder does not fail.
    if (!QDir().mkpath(info.absolutePath()))
        return QStringLiteral("Cannot create the folder \"%1\".").arg(QDir::toNativeSeparators(info.absolutePath()));
    // No direct-write fallback: replacing the file in place is what must not happen.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QStringLiteral("Cannot create the file \"%1\": %2.").arg(shown, file.errorString());
    const QString error = writer(file);
    if (!error.isEmpty()) {
        // Cancelling drops the temporary file, so a writer error leaves any earlier file at path
        // as it was.
        file.cancelWriting();
        return error;
    }
    if (!file.commit())
        return QStringLiteral("Writing the file \"%1\" failed: %2.").arg(shown, file.errorString());
    return {};
}

Schedule::Schedule(const ScheduleSettings& settings)
    : m_settings(settings)
{
}

Schedule::Action Schedule::arm(const Instant& now)
{
    // Arming clears the name, row count and start of any earlier run, then polls once so a
    // schedule with no start time, or one already past, starts at once.
    m_phase = Phase::Waiting;
    m_fileName.clear();
    m_rows = 0;
    m_startMs.reset();
    return poll(now);
}

void Schedule::cancel()
{
    m_phase = Phase::Idle;
}

Schedule::Action Schedule::begin(const Instant& now)
{
    m_phase = Phase::Recording;
    // The first autosave falls one interval after the start, and the file name is fixed here from
    // the wall time of the start.
    m_startMs = now.ms;
    m_rows = 0;
    if (m_settings.autosaveMinutes)
        m_nextAutosaveMs = now.ms + *m_settings.autosaveMinutes * kMsPerMinute;
    if (!m_settings.saveTo.isEmpty())
        m_fileName = freeFileName(expandSavePattern(m_settings.saveTo, now.wall));
    return Action::Start;
}

Schedule::Action Schedule::finish()
{
    m_phase = Phase::Finished;
    return Action::Stop;
}

Schedule::Action Schedule::poll(const Instant& now)
{
    switch (m_phase) {
    case Phase::Idle:
    case Phase::Finished:
        return Action::None;
    case Phase::Waiting:
        if (!m_settings.startAt || now.wall >= *m_settings.startAt)
            return begin(now);
        return Action::None;
    case Phase::Recording:
        break;
    }
    // Stops are checked before the autosave, so a poll that reaches a limit returns only Stop.
    // m_startMs is set here because begin() set it on entering Recording.
    if (m_settings.stopAfterSeconds && now.ms - *m_startMs >= *m_settings.stopAfterSeconds * kMsPerSecond)
        return finish();
    if (m_settings.stopAfterRows && m_rows >= *m_settings.stopAfterRows)
        return finish();
    // Autosave needs a file name, and missed intervals collapse into one save: with a 5-minute
    // interval, next due at 300000 ms and a poll at 1000000 ms, the next time advances to 1200000
    // and a single Autosave is returned.
    if (m_settings.autosaveMinutes && !m_fileName.isEmpty() && now.ms >= m_nextAutosaveMs) {
        const qint64 interval = *m_settings.autosaveMinutes * kMsPerMinute;
        while (m_nextAutosaveMs <= now.ms)
            m_nextAutosaveMs += interval;
        return Action::Autosave;
    }
    return Action::None;
}

Schedule::Action Schedule::rowRecorded()
{
    if (m_phase != Phase::Recording)
        return Action::None;
    // Rows outside Recording are not counted, so rows recorded while Waiting do not count towards
    // the limit.
    ++m_rows;
    if (m_settings.stopAfterRows && m_rows >= *m_settings.stopAfterRows)
        return finish();
    return Action::None;
}

Schedule::Action Schedule::stop()
{
    if (m_phase == Phase::Recording)
        return finish();
    // Stopping while Waiting or idle ends the schedule with no Stop action, as there is nothing to
    // save.
    m_phase = Phase::Idle;
    return Action::None;
}

} // namespace monitoring
