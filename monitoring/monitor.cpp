/*
 * Connects the alarm evaluator and the recording schedule to Qt timers, the alarm events file, the
 * alarm command and status lines on stderr. Each alarm input (settings, reading, link change,
 * acknowledgement, timer) goes to the evaluator with the current Instant, and handle() then
 * re-arms a single-shot timer at the evaluator's next due time. After that it prints, writes, runs
 * the command and emits signals for the events. The schedule side runs a one-second tick and turns
 * each Schedule action into a recording start or a table save; tableSaved() reports how that save
 * went. now() reads a replaceable clock.
 */
#include "monitoring/monitor.h"

#include "monitoring/value_text.h"

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace monitoring {

namespace {

constexpr int kScheduleTickMs = 1000;

QString unitText(const std::optional<Unit>& unit)
{
    return unit ? QStringLiteral(" ") + unitLetter(*unit) : QString();
}

QString readingText(const AlarmEvent& event)
{
    return event.valueText.isEmpty() ? QString() : event.valueText + unitText(event.unit);
}

QString limitPhrase(const AlarmLimit& limit)
{
    return plainNumberText(limit.value) + u' ' + unitLetter(limit.unit);
}

QString timeOfDay(const QDateTime& time, const QDateTime& now)
{
    if (time.date() == now.date())
        return time.toString(QStringLiteral("HH:mm:ss"));
    return time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

} // namespace

Monitor::Monitor(Program program, const QString& dataFolder, bool logStatus, QObject* parent)
    : QObject(parent), m_program(program), m_logStatus(logStatus), m_eventLog(dataFolder), m_command(program),
      m_alarmTimer(new QTimer(this)), m_scheduleTimer(new QTimer(this))
{
    // Held by shared_ptr so the copied lambda keeps the elapsed timer alive. The monotonic
    // milliseconds count from this object's construction, and the wall time is read separately on
    // each call.
    auto started = std::make_shared<QElapsedTimer>();
    started->start();
    m_clock = [started] { return Instant{started->elapsed(), QDateTime::currentDateTime()}; };

    // Fires once, at the evaluator's next due time; every handle() call arms it again.
    m_alarmTimer->setSingleShot(true);
    m_alarmTimer->setTimerType(Qt::PreciseTimer);
    connect(m_alarmTimer, &QTimer::timeout, this, &Monitor::onAlarmTimer);
    m_scheduleTimer->setInterval(kScheduleTickMs);
    connect(m_scheduleTimer, &QTimer::timeout, this, &Monitor::onScheduleTick);
    // Command failures are printed whether or not status logging is on, and are also emitted as a
    // problem.
    connect(&m_command, &AlarmCommand::failed, this, [this](const QString& message) {
        printLine(programName(m_program) + QStringLiteral(": ") + message);
        emit problem(message);
    });
}

Monitor::~Monitor() = default;

// armAlarmTimer subtracts now().ms from the evaluator's due times, so a replacement clock's
// milliseconds must be on the same scale as the instants already given.
void Monitor::setClock(std::function<Instant()> clock)
{
    m_clock = std::move(clock);
}

Instant Monitor::now() const
{
    return m_clock();
}

void Monitor::setAlarmSettings(const AlarmSettings& settings)
{
    m_command.setCommand(settings.command);
    handle(m_evaluator.setSettings(settings, now()));
    // A settings change alone (limits drawn or removed) is a state change too.
    emit alarmStateChanged();
}

void Monitor::addReading(Channel channel, const ChannelReading& reading)
{
    handle(m_evaluator.addReading(channel, reading, now()));
}

void Monitor::setLinkUp(bool up)
{
    handle(m_evaluator.setLinkUp(up, now()));
}

void Monitor::acknowledgeAll()
{
    handle(m_evaluator.acknowledgeAll(now()));
}

// Runs the alarm tick, and the schedule tick only while the schedule timer runs, without waiting
// for either timer.
void Monitor::poll()
{
    onAlarmTimer();
    if (m_scheduleTimer->isActive())
        onScheduleTick();
}

void Monitor::handle(const QList<AlarmEvent>& events)
{
    // Armed before the empty check, so the timer follows changes that produce no events yet, such
    // as a reading that starts a delay.
    armAlarmTimer();
    if (events.isEmpty())
        return;
    for (const AlarmEvent& event : events) {
        if (m_logStatus)
            printLine(alarmStatusLine(m_program, event));
    }
    // The whole batch goes to the file in one append. When that fails, the command and the signals
    // still go ahead.
    const QString error = m_eventLog.append(events);
    if (!error.isEmpty()) {
        printLine(programName(m_program) + QStringLiteral(": ") + error);
        emit problem(error);
    }
    m_command.run(events);
    emit alarmStateChanged();
    emit alarmEvents(events);
}

void Monitor::armAlarmTimer()
{
    const std::optional<qint64> due = m_evaluator.nextDueMs();
    if (!due) {
        m_alarmTimer->stop();
        return;
    }
    // For example, due 5000 ms and now 4200 ms waits 800 ms. A due time already past gives 0, so
    // the timer fires at once. The one-day cap keeps the value within int; a timer that fires
    // early finds nothing due, and the tick's handle() arms it again.
    const qint64 wait = std::clamp<qint64>(*due - now().ms, 0, 24LL * 3600 * 1000);
    m_alarmTimer->start(static_cast<int>(wait));
}

void Monitor::onAlarmTimer()
{
    handle(m_evaluator.tick(now()));
}

QString Monitor::statusText() const
{
    const QList<AlarmState> ringing = m_evaluator.ringing();
    if (ringing.isEmpty())
        return {};
    // One wall time serves all parts, so every alarm is judged against the same "today".
    const QDateTime wallNow = now().wall;
    QStringList parts;
    for (const AlarmState& state : ringing) {
        QString what;
        switch (state.kind) {
        case AlarmKind::High:
            what = channelName(state.channel) + QStringLiteral(" above ")
                   + (state.limit ? limitPhrase(*state.limit) : QString());
            break;
        case AlarmKind::Low:
            what = channelName(state.channel) + QStringLiteral(" below ")
                   + (state.limit ? limitPhrase(*state.limit) : QString());
            break;
        case AlarmKind::Sensor:
            what = channelName(state.channel) + QStringLiteral(" sensor fault");
            break;
        case AlarmKind::Link:
            what = QStringLiteral("link to the meter lost");
            break;
        }
        // Only the clock time when the alarm rang today; otherwise the date is put in front.
        what += QStringLiteral(" since ") + timeOfDay(state.since, wallNow);
        if (state.acknowledged)
            what += QStringLiteral(" (acknowledged)");
        parts << what;
    }
    return QStringLiteral("Alarm: ") + parts.join(QStringLiteral("; "));
}

QString Monitor::describe(const AlarmEvent& event)
{
    const QString channel = channelName(event.channel);
    const QString reading = readingText(event);
    // The limit is shown in the event's unit, which is the reading's unit.
    const QString limit = event.limit ? plainNumberText(*event.limit) + unitText(event.unit) : QString();
    switch (event.event) {
    case AlarmEventType::Raised:
        switch (event.kind) {
        case AlarmKind::High:
            return QStringLiteral("%1 above the high limit %2: %3").arg(channel, limit, reading);
        case AlarmKind::Low:
            return QStringLiteral("%1 below the low limit %2: %3").arg(channel, limit, reading);
        case AlarmKind::Sensor:
            return QStringLiteral("%1 sensor fault: %2").arg(channel, event.valueText);
        case AlarmKind::Link:
            return QStringLiteral("The link to the meter is lost");
        }
        break;
    case AlarmEventType::Cleared:
        switch (event.kind) {
        case AlarmKind::High:
        case AlarmKind::Low:
            return QStringLiteral("%1 back inside the %2 limit: %3")
                .arg(channel, alarmKindName(event.kind), reading.isEmpty() ? QStringLiteral("-") : reading);
        case AlarmKind::Sensor:
            return QStringLiteral("%1 sensor reads again: %2")
                .arg(channel, reading.isEmpty() ? QStringLiteral("-") : reading);
        case AlarmKind::Link:
            return QStringLiteral("The link to the meter is back");
        }
        break;
    case AlarmEventType::Acknowledged:
        if (event.kind == AlarmKind::Link)
            return QStringLiteral("Link alarm acknowledged");
        return QStringLiteral("%1 %2 alarm acknowledged").arg(channel, alarmKindName(event.kind));
    }
    return {};
}

// --- schedule ---

void Monitor::setScheduleSettings(const ScheduleSettings& settings)
{
    m_scheduleSettings = settings;
}

void Monitor::armSchedule()
{
    // Each arm starts from a fresh Schedule built from the stored settings. The timer starts
    // before arm(), because the action applied next may stop it again.
    m_schedule = Schedule(m_scheduleSettings);
    m_scheduleTimer->start();
    const Schedule::Action action = m_schedule.arm(now());
    emit scheduleChanged();
    apply(action);
}

void Monitor::cancelSchedule()
{
    m_schedule.cancel();
    m_scheduleTimer->stop();
    emit scheduleChanged();
}

void Monitor::rowRecorded()
{
    // Rows count toward the schedule only while it records.
    if (m_schedule.phase() == Schedule::Phase::Recording)
        apply(m_schedule.rowRecorded());
}

void Monitor::recordingStoppedByUser()
{
    // The stop action can emit saveTable with stopped true, and tableSaved() then reports the
    // outcome.
    apply(m_schedule.stop());
    m_scheduleTimer->stop();
    emit scheduleChanged();
}

void Monitor::onScheduleTick()
{
    apply(m_schedule.poll(now()));
}

void Monitor::apply(Schedule::Action action)
{
    switch (action) {
    case Schedule::Action::None:
        return;
    case Schedule::Action::Start:
        if (m_logStatus)
            printLine(scheduleStartedLine(m_program));
        emit scheduleChanged();
        emit startRecording();
        return;
    case Schedule::Action::Autosave:
        // An autosave needs a file name. A stop emits its save even without one, and tableSaved()
        // then prints "rows not saved".
        if (!m_schedule.fileName().isEmpty())
            emit saveTable(m_schedule.fileName(), false);
        return;
    case Schedule::Action::Stop:
        m_scheduleTimer->stop();
        emit scheduleChanged();
        emit saveTable(m_schedule.fileName(), true);
        return;
    }
}

void Monitor::tableSaved(const QString& file, bool stopped, const QString& error)
{
    if (!error.isEmpty()) {
        const QString message = QStringLiteral("The scheduled save to %1 failed: %2").arg(file, error);
        printLine(programName(m_program) + QStringLiteral(": ") + message);
        emit problem(message);
    }
    if (!stopped)
        return;
    if (m_logStatus) {
        // The "saved" line is printed only when a file was named and the save had no error.
        if (!file.isEmpty() && error.isEmpty())
            printLine(scheduleStoppedLine(m_program, m_schedule.rows(), file));
        else
            printLine(programName(m_program)
                      + QStringLiteral(": schedule stopped %1 rows not saved").arg(m_schedule.rows()));
    }
    emit scheduleChanged();
}

QString Monitor::scheduleText() const
{
    switch (m_schedule.phase()) {
    case Schedule::Phase::Idle:
        return {};
    case Schedule::Phase::Waiting:
        return QStringLiteral("Recording starts at %1")
            .arg(m_schedule.settings().startAt ? m_schedule.settings().startAt->toString(
                                                     QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                                               : QStringLiteral("once armed"));
    case Schedule::Phase::Recording: {
        QString text = QStringLiteral("Scheduled recording: %1 rows").arg(m_schedule.rows());
        const ScheduleSettings& settings = m_schedule.settings();
        if (settings.stopAfterRows)
            text += QStringLiteral(" of %1").arg(*settings.stopAfterRows);
        // For example, started at 10,000 ms, stopping after 60 s, now at 40,000 ms: 30,000 ms are
        // left, shown as the wall time 30 s from now. A time already past is shown as now.
        if (settings.stopAfterSeconds && m_schedule.startedMs()) {
            const Instant at = now();
            const qint64 leftMs = *m_schedule.startedMs() + *settings.stopAfterSeconds * 1000 - at.ms;
            text += QStringLiteral(", stops at %1")
                        .arg(timeOfDay(at.wall.addMSecs(std::max<qint64>(leftMs, 0)), at.wall));
        }
        if (!m_schedule.fileName().isEmpty())
            text += QStringLiteral(", saved to %1").arg(m_schedule.fileName());
        return text;
    }
    case Schedule::Phase::Finished:
        return QStringLiteral("Scheduled recording ended after %1 rows").arg(m_schedule.rows());
    }
    return {};
}

void Monitor::printLine(const QString& line) const
{
    // Flushed after each line so it appears at once, even when stderr is piped.
    std::fprintf(stderr, "%s\n", qPrintable(line));
    std::fflush(stderr);
}

} // namespace monitoring
