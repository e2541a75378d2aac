/*
 * Formats alarm events as lines of a CSV file in the data folder and appends them, and builds the
 * status lines printed for alarm and schedule events. append() opens the file anew for each batch.
 * It first adds a line end when the file's last byte is not one, writes the header only when the
 * opened file is empty, then writes all lines of the batch in one write, followed by a flush and a
 * data sync. Each failure comes back as a sentence; an empty string means success.
 */
#include "monitoring/alarm_event_log.h"

#include "files/file_sync.h"
#include "monitoring/value_text.h"

#include <QDir>
#include <QFile>

namespace monitoring {

namespace {

#ifdef Q_OS_WIN
const QByteArray kLineEnd = QByteArrayLiteral("\r\n");
#else
const QByteArray kLineEnd = QByteArrayLiteral("\n");
#endif

constexpr int kLimitDecimals = 2;

// A reading with a number is written from that number at the reading's decimals. Only readings
// without one (and the link) fall back to their text.
QString valueCell(const AlarmEvent& event)
{
    if (event.value)
        return fixedNumberText(*event.value, event.decimals);
    return event.valueText; // OL, -OL, OPEN; empty for the link
}

QString statusValue(const AlarmEvent& event)
{
    return event.valueText.isEmpty() ? QStringLiteral("-") : event.valueText;
}

QString statusUnit(const AlarmEvent& event)
{
    // The unit is shown only together with a value text, so a link event reads "- -".
    return event.unit && !event.valueText.isEmpty() ? unitLetter(*event.unit) : QStringLiteral("-");
}

// True when the file has bytes and the last is no line end: a line cut short
// by a crash or a full disk, which the next line must not be glued to.
bool endsInsideALine(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened, or is empty, counts as not cut short, so no line end is put in
    // front.
    if (!file.open(QIODevice::ReadOnly) || file.size() == 0)
        return false;
    char last = '\n';
    return file.seek(file.size() - 1) && file.getChar(&last) && last != '\n';
}

} // namespace

QString alarmEventsHeader()
{
    return QStringLiteral("time,channel,kind,event,value,unit,limit");
}

QString alarmEventLine(const AlarmEvent& event)
{
    // The cells follow the header's order. A missing unit or limit leaves its cell empty, so every
    // line has seven cells.
    const QStringList cells{
        isoTimeWithOffset(event.time),
        channelName(event.channel),
        alarmKindName(event.kind),
        alarmEventName(event.event),
        valueCell(event),
        event.unit ? unitLetter(*event.unit) : QString(),
        event.limit ? plainNumberText(*event.limit, kLimitDecimals) : QString(),
    };
    return cells.join(u',');
}

AlarmEventLog::AlarmEventLog(const QString& folder)
    : m_path(QDir(folder).filePath(QString::fromLatin1(kAlarmEventsFileName)))
{
}

QString AlarmEventLog::append(const AlarmEvent& event)
{
    return append(QList<AlarmEvent>{event});
}

QString AlarmEventLog::append(const QList<AlarmEvent>& events)
{
    if (events.isEmpty())
        return {};
    QByteArray bytes;
    // Checked before the file is opened for append, so the repairing line end is the first byte of
    // this write.
    const bool cutLine = endsInsideALine(m_path);
    if (cutLine)
        bytes += kLineEnd;
    QFile file(m_path);
    // Append: every write lands at the end, also with another program appending.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        return QStringLiteral("The alarm event could not be written to \"%1\": %2.")
            .arg(QDir::toNativeSeparators(m_path), file.errorString());
    }
    // The size is taken after opening, so a file that was deleted or moved away is started again
    // with its header. A cut-short file is never empty, so it gets no second header.
    if (file.size() == 0)
        bytes += alarmEventsHeader().toUtf8() + kLineEnd;
    for (const AlarmEvent& event : events)
        bytes += alarmEventLine(event).toUtf8() + kLineEnd;
    QString syncError;
    // The sync's own message is preferred, because the file's error string need not describe a
    // sync failure.
    if (file.write(bytes) != bytes.size() || !file.flush() || !files::syncFileData(file, &syncError)) {
        const QString reason = syncError.isEmpty() ? file.errorString() : syncError;
        return QStringLiteral("The alarm event could not be written to \"%1\": %2.")
            .arg(QDir::toNativeSeparators(m_path), reason);
    }
    return {};
}

QString alarmStatusLine(Program program, const AlarmEvent& event)
{
    QString line = programName(program) + QStringLiteral(": alarm ") + alarmEventName(event.event) + u' '
                   + channelName(event.channel) + u' ' + alarmKindName(event.kind);
    // Acknowledgements carry no value or unit on their line.
    if (event.event != AlarmEventType::Acknowledged)
        line += u' ' + statusValue(event) + u' ' + statusUnit(event);
    return line;
}

QString scheduleStartedLine(Program program)
{
    return programName(program) + QStringLiteral(": schedule started");
}

QString scheduleStoppedLine(Program program, qint64 rows, const QString& file)
{
    return programName(program) + QStringLiteral(": schedule stopped %1 rows saved %2").arg(rows).arg(file);
}

} // namespace monitoring
