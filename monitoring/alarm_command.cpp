/*
 * Runs the user's alarm command for alarm events, with at most one process per lane, where a lane
 * is one channel, kind and event combination. run() starts a process when the lane is free and
 * queues the event otherwise. start() wires standard error capture, a single-shot timeout and the
 * failure and finish handlers. Each run ends in ended(), which frees the process, starts the
 * lane's next waiting event and emits failed() and runEnded().
 */
#include "monitoring/alarm_command.h"

#include "monitoring/alarm_event_log.h"
#include "monitoring/value_text.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QTimer>

namespace monitoring {

namespace {

// Enough of a script's complaint to tell the user what went wrong.
constexpr qsizetype kErrorTailBytes = 1024;

// Uses the numeric value with the event's own decimals when there is one, else the text the
// reading carried.
QString valueCell(const AlarmEvent& event)
{
    return event.value ? fixedNumberText(*event.value, event.decimals) : event.valueText;
}

} // namespace

AlarmCommand::AlarmCommand(Program program, QObject* parent)
    : QObject(parent)
    , m_program(program)
{
}

AlarmCommand::~AlarmCommand()
{
    // A program that ends right after an event gives the runs it started a
    // short while to finish their message; waiting runs are dropped.
    const QDeadlineTimer deadline(kExitWaitMs);
    // The deadline is shared, so all runs together get kExitWaitMs, not each one.
    for (Lane& lane : m_lanes) {
        if (!lane.process)
            continue;
        // Disconnecting first keeps the finish handlers from calling ended() and emitting signals
        // while the object is being destroyed.
        lane.process->disconnect(this);
        // A run that is not running, or does not finish in the time left, is killed and given at
        // most one more second.
        if (lane.process->state() != QProcess::NotRunning
            && lane.process->waitForFinished(static_cast<int>(deadline.remainingTime())))
            continue;
        lane.process->kill();
        lane.process->waitForFinished(1000);
    }
}

QProcessEnvironment AlarmCommand::environmentFor(Program program, const AlarmEvent& event, QProcessEnvironment base)
{
    // The event fields are inserted over the inherited environment, so a variable of the same name
    // in the base is replaced.
    base.insert(QStringLiteral("METER_ALARM_PROGRAM"), programName(program));
    base.insert(QStringLiteral("METER_ALARM_TIME"), isoTimeWithOffset(event.time));
    base.insert(QStringLiteral("METER_ALARM_CHANNEL"), channelName(event.channel));
    base.insert(QStringLiteral("METER_ALARM_KIND"), alarmKindName(event.kind));
    base.insert(QStringLiteral("METER_ALARM_EVENT"), alarmEventName(event.event));
    base.insert(QStringLiteral("METER_ALARM_VALUE"), valueCell(event));
    base.insert(QStringLiteral("METER_ALARM_UNIT"), event.unit ? unitLetter(*event.unit) : QString());
    base.insert(QStringLiteral("METER_ALARM_LIMIT"), event.limit ? plainNumberText(*event.limit) : QString());
    base.insert(QStringLiteral("METER_ALARM_MESSAGE"), alarmStatusLine(program, event));
    return base;
}

int AlarmCommand::laneKey(const AlarmEvent& event)
{
    // As long as a kind cast to int stays below 4 and an event below 3, each channel, kind and
    // event combination gets its own key.
    return (channelIndex(event.channel) * 4 + static_cast<int>(event.kind)) * 3 + static_cast<int>(event.event);
}

void AlarmCommand::run(const QList<AlarmEvent>& events)
{
    for (const AlarmEvent& event : events)
        run(event);
}

void AlarmCommand::run(const AlarmEvent& event)
{
    if (m_path.isEmpty())
        return;
    const int key = laneKey(event);
    auto it = m_lanes.find(key);
    if (it == m_lanes.end()) {
        start(key, event);
        return;
    }
    // Sixteen events (kMaxWaitingRuns) may wait per lane; the seventeenth is reported through
    // failed() and dropped.
    if (it->waiting.size() >= kMaxWaitingRuns) {
        emit failed(QStringLiteral("The alarm command \"%1\" was not run %2: %3 runs for that event are already "
                                   "waiting for the one still running.")
                        .arg(QDir::toNativeSeparators(m_path), describe(event))
                        .arg(kMaxWaitingRuns));
        return;
    }
    it->waiting.append(event);
}

QString AlarmCommand::describe(const AlarmEvent& event) const
{
    return QStringLiteral("for %1 %2 %3")
        .arg(channelName(event.channel), alarmKindName(event.kind), alarmEventName(event.event));
}

void AlarmCommand::start(int key, const AlarmEvent& event)
{
    auto* process = new QProcess(this);
    // m_lanes[key] creates the lane on first use; when called from ended(), the lane already
    // exists and keeps its waiting queue.
    Lane& lane = m_lanes[key];
    lane.process = process;
    lane.current = event;
    lane.errorTail.clear();
    lane.timedOut = false;

    process->setProgram(m_path);
    process->setArguments({});
    process->setProcessEnvironment(environmentFor(m_program, event));
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());

    connect(process, &QProcess::readyReadStandardError, this, [this, key, process] {
        // Only the last kErrorTailBytes of standard error are kept, so the buffer stays small
        // however much a script writes.
        QByteArray& tail = m_lanes[key].errorTail;
        tail += process->readAllStandardError();
        if (tail.size() > kErrorTailBytes)
            tail = tail.right(kErrorTailBytes);
    });

    // Parenting the timer to the process deletes it together with the process after ended() calls
    // deleteLater.
    auto* timer = new QTimer(process);
    timer->setSingleShot(true);
    m_lanes[key].timeout = timer;
    connect(timer, &QTimer::timeout, this, [this, key, process] {
        // timedOut lets the finish handler report a timeout instead of a crash for the process it
        // kills.
        m_lanes[key].timedOut = true;
        process->kill();
    });

    const QString name = QDir::toNativeSeparators(m_path);
    connect(process, &QProcess::errorOccurred, this, [this, key, process, name](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return; // the others end in finished()
        ended(key, false,
              QStringLiteral("The alarm command \"%1\" could not be started %2: %3.")
                  .arg(name, describe(m_lanes[key].current), process->errorString()));
    });
    connect(process, &QProcess::finished, this,
            [this, key, process, name](int exitCode, QProcess::ExitStatus status) {
                const Lane& lane = m_lanes[key];
                // Standard error still unread at exit is added before the text is cut to its last
                // kErrorTailBytes.
                QByteArray tail = lane.errorTail + process->readAllStandardError();
                const QString said = QString::fromLocal8Bit(tail.right(kErrorTailBytes)).trimmed();
                const QString wrote = said.isEmpty() ? QString() : QStringLiteral(" It wrote: %1").arg(said);
                const QString what = describe(lane.current);
                // The timeout is checked first because the kill it caused also shows as a crash
                // exit.
                if (lane.timedOut) {
                    ended(key, false,
                          QStringLiteral("The alarm command \"%1\" did not end within %2 seconds and was stopped %3.%4")
                              .arg(name, QString::number(m_timeoutMs / 1000.0), what, wrote));
                } else if (status == QProcess::CrashExit) {
                    ended(key, false, QStringLiteral("The alarm command \"%1\" crashed %2.%3").arg(name, what, wrote));
                } else if (exitCode != 0) {
                    ended(key, false,
                          QStringLiteral("The alarm command \"%1\" ended with exit code %2 %3.%4")
                              .arg(name)
                              .arg(exitCode)
                              .arg(what, wrote));
                } else {
                    ended(key, true, {});
                }
            });

    timer->start(m_timeoutMs);
    // Last: a program that cannot start may be reported from inside start().
    process->start();
}

void AlarmCommand::ended(int key, bool ok, const QString& failure)
{
    auto it = m_lanes.find(key);
    // A lane that is gone or has no process has already ended, so a second report for the same run
    // does nothing.
    if (it == m_lanes.end() || !it->process)
        return;
    it->timeout->stop();
    // Disconnecting before deleteLater keeps further signals of the old process away from a lane
    // that may already hold the next run.
    it->process->disconnect(this);
    it->process->deleteLater();
    it->process = nullptr;
    // The event is copied out first because erasing the lane invalidates `it` and the lane.
    const AlarmEvent event = it->current;
    std::optional<AlarmEvent> next;
    if (!it->waiting.isEmpty())
        next = it->waiting.takeFirst();
    else
        m_lanes.erase(it);
    // The next run starts before anyone hears of this one, whose handler may queue more.
    if (next)
        start(key, *next);
    if (!ok)
        emit failed(failure);
    emit runEnded(event, ok);
}

int AlarmCommand::runningCount() const
{
    int count = 0;
    for (const Lane& lane : m_lanes)
        if (lane.process)
            ++count;
    return count;
}

int AlarmCommand::waitingCount() const
{
    int count = 0;
    for (const Lane& lane : m_lanes)
        count += int(lane.waiting.size());
    return count;
}

} // namespace monitoring
