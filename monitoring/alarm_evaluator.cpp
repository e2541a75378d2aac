/*
 * Turns readings, link changes and clock ticks into alarm events: high, low and sensor alarms per
 * channel, plus one link alarm kept in m_link whatever channel is passed. Each alarm's Slot holds
 * whether it is raised and acknowledged and since when, plus pendingSinceMs while its condition
 * waits out its delay. addReading, setLinkUp, setSettings and acknowledge update slots at once and
 * return the events they cause. tick raises pending alarms whose delay has passed, and nextDueMs
 * tells the caller when that next happens.
 */
#include "monitoring/alarm_evaluator.h"

#include <cmath>

namespace monitoring {

namespace {

constexpr AlarmKind kChannelKinds[] = {AlarmKind::High, AlarmKind::Low, AlarmKind::Sensor};
constexpr Channel kChannels[] = {Channel::T1, Channel::T2};

// Readings have at most two decimals; the rest of a converted value or of
// 2345 * 0.01 is noise that must not decide a comparison.
double comparable(double degrees)
{
    // Rounds to six decimals, so a reading and a limit that are both 23.45 compare equal even when
    // one of them carries a tiny conversion error.
    return std::round(degrees * 1e6) / 1e6;
}

qint64 secondsToMs(double seconds)
{
    return std::llround(seconds * 1000.0);
}

bool beyond(AlarmKind kind, double value, double limit)
{
    // The comparison is strict: 30.0 against a high limit of 30.0 does not start an alarm.
    return kind == AlarmKind::High ? value > limit : value < limit;
}

bool backInside(AlarmKind kind, double value, double limit, double hysteresis)
{
    // Hysteresis widens the way back: with a high limit of 30 and a hysteresis of 0.5, the alarm
    // clears only at 29.5 or below.
    return kind == AlarmKind::High ? value <= comparable(limit - hysteresis)
                                   : value >= comparable(limit + hysteresis);
}

} // namespace

QString alarmKindName(AlarmKind kind)
{
    switch (kind) {
    case AlarmKind::High:
        return QStringLiteral("high");
    case AlarmKind::Low:
        return QStringLiteral("low");
    case AlarmKind::Sensor:
        return QStringLiteral("sensor");
    case AlarmKind::Link:
        break;
    }
    return QStringLiteral("link");
}

QString alarmEventName(AlarmEventType event)
{
    switch (event) {
    case AlarmEventType::Raised:
        return QStringLiteral("raised");
    case AlarmEventType::Cleared:
        return QStringLiteral("cleared");
    case AlarmEventType::Acknowledged:
        break;
    }
    return QStringLiteral("acknowledged");
}

AlarmEvaluator::AlarmEvaluator(const AlarmSettings& settings)
    : m_settings(settings)
{
}

AlarmEvaluator::Slot& AlarmEvaluator::slot(Channel channel, AlarmKind kind)
{
    if (kind == AlarmKind::Link)
        return m_link;
    return m_channels[channelIndex(channel)].byKind[static_cast<int>(kind)];
}

const AlarmEvaluator::Slot& AlarmEvaluator::slot(Channel channel, AlarmKind kind) const
{
    // Shares the lookup with the non-const overload; the result is only read through the const
    // reference.
    return const_cast<AlarmEvaluator*>(this)->slot(channel, kind);
}

const AlarmLimit& AlarmEvaluator::limitOf(Channel channel, AlarmKind kind) const
{
    const ChannelLimits& limits = m_settings.limits(channel);
    // Any kind but High gets the low limit; every caller here passes only High or Low.
    return kind == AlarmKind::High ? limits.high : limits.low;
}

qint64 AlarmEvaluator::waitMs(AlarmKind kind) const
{
    return secondsToMs(kind == AlarmKind::Link ? m_settings.linkSeconds : m_settings.delaySeconds);
}

AlarmEvent AlarmEvaluator::eventFor(Channel channel, AlarmKind kind, AlarmEventType type, const Instant& now) const
{
    AlarmEvent event;
    event.time = now.wall;
    event.channel = channel;
    event.kind = kind;
    event.event = type;
    if (kind == AlarmKind::Link)
        return event;
    if (const auto& last = m_channels[channelIndex(channel)].last) {
        event.value = last->value;
        event.valueText = last->text;
        event.unit = last->unit;
        event.decimals = last->decimals;
    }
    if (kind == AlarmKind::High || kind == AlarmKind::Low) {
        const AlarmLimit& limit = limitOf(channel, kind);
        // The limit is converted to the last reading's unit so that value and limit in the event
        // share one unit; without a reading, the limit keeps its own unit.
        event.limit = event.unit ? convertTemperature(limit.value, limit.unit, *event.unit) : limit.value;
    }
    return event;
}

void AlarmEvaluator::raise(Channel channel, AlarmKind kind, const Instant& now, QList<AlarmEvent>& events)
{
    Slot& s = slot(channel, kind);
    s.raised = true;
    s.acknowledged = false;
    // Raising ends the delay and resets the acknowledgement, so a returning alarm rings again even
    // if the previous one was acknowledged.
    s.pendingSinceMs.reset();
    s.since = now.wall;
    s.sinceMs = now.ms;
    events.append(eventFor(channel, kind, AlarmEventType::Raised, now));
}

void AlarmEvaluator::clear(Channel channel, AlarmKind kind, const Instant& now, QList<AlarmEvent>& events)
{
    Slot& s = slot(channel, kind);
    // The delay stops even when nothing was raised, so a condition that comes back must wait out
    // its delay anew.
    s.pendingSinceMs.reset();
    if (!s.raised)
        return;
    s.raised = false;
    s.acknowledged = false;
    events.append(eventFor(channel, kind, AlarmEventType::Cleared, now));
}

void AlarmEvaluator::startPending(Channel channel, AlarmKind kind, const Instant& now, QList<AlarmEvent>& events)
{
    Slot& s = slot(channel, kind);
    if (s.raised)
        return;
    // The first call sets the start and later calls keep it, so the delay counts from when the
    // condition first held.
    if (!s.pendingSinceMs)
        s.pendingSinceMs = now.ms;
    // With a wait of zero, the alarm is raised on the same call.
    if (now.ms - *s.pendingSinceMs >= waitMs(kind))
        raise(channel, kind, now, events);
}

void AlarmEvaluator::evaluateLimit(Channel channel, AlarmKind kind, const Instant& now, QList<AlarmEvent>& events)
{
    const AlarmLimit& limit = limitOf(channel, kind);
    const auto& last = m_channels[channelIndex(channel)].last;
    Slot& s = slot(channel, kind);
    // A limit switched off, no reading yet or a reading without a value stops any running delay.
    if (!limit.on || !last || !last->value) {
        s.pendingSinceMs.reset();
        return;
    }
    const double value = comparable(convertTemperature(*last->value, last->unit, limit.unit));
    if (s.raised) {
        // A raised alarm clears only once back past the hysteresis band; between the band and the
        // limit, nothing changes.
        if (backInside(kind, value, limit.value, m_settings.hysteresis))
            clear(channel, kind, now, events);
    } else if (beyond(kind, value, comparable(limit.value))) {
        startPending(channel, kind, now, events);
    } else {
        s.pendingSinceMs.reset();
    }
}

void AlarmEvaluator::raiseDue(const Instant& now, QList<AlarmEvent>& events)
{
    for (Channel channel : kChannels)
        for (AlarmKind kind : kChannelKinds) {
            const Slot& s = slot(channel, kind);
            // Same test as in startPending, for slots whose delay ran out between readings.
            if (!s.raised && s.pendingSinceMs && now.ms - *s.pendingSinceMs >= waitMs(kind))
                raise(channel, kind, now, events);
        }
    if (!m_link.raised && m_link.pendingSinceMs && now.ms - *m_link.pendingSinceMs >= waitMs(AlarmKind::Link))
        raise(Channel::T1, AlarmKind::Link, now, events);
}

void AlarmEvaluator::stopLimitDelays()
{
    for (ChannelData& data : m_channels)
        for (Slot& s : data.byKind)
            s.pendingSinceMs.reset();
}

QList<AlarmEvent> AlarmEvaluator::addReading(Channel channel, const ChannelReading& reading, const Instant& now)
{
    QList<AlarmEvent> events;
    // A reading shows the link is up, so a link alarm is cleared before this reading is evaluated.
    if (linkDown())
        events = setLinkUp(true, now);
    m_channels[channelIndex(channel)].last = reading;
    if (reading.value) {
        clear(channel, AlarmKind::Sensor, now, events);
        evaluateLimit(channel, AlarmKind::High, now, events);
        evaluateLimit(channel, AlarmKind::Low, now, events);
    } else {
        // A reading without a value stops the limit delays but leaves raised high or low alarms
        // raised.
        slot(channel, AlarmKind::High).pendingSinceMs.reset();
        slot(channel, AlarmKind::Low).pendingSinceMs.reset();
        if (m_settings.sensorAlarm)
            startPending(channel, AlarmKind::Sensor, now, events);
    }
    return events;
}

QList<AlarmEvent> AlarmEvaluator::setLinkUp(bool up, const Instant& now)
{
    QList<AlarmEvent> events;
    m_linkUp = up;
    if (up) {
        clear(Channel::T1, AlarmKind::Link, now, events);
    } else {
        // The readings we have are from before the loss: nothing may ring on them.
        stopLimitDelays();
        // Raised limit alarms stay raised while the link is down; only their delays stop.
        if (m_settings.linkAlarm)
            startPending(Channel::T1, AlarmKind::Link, now, events);
    }
    return events;
}

QList<AlarmEvent> AlarmEvaluator::tick(const Instant& now)
{
    QList<AlarmEvent> events;
    raiseDue(now, events);
    return events;
}

QList<AlarmEvent> AlarmEvaluator::setSettings(const AlarmSettings& settings, const Instant& now)
{
    QList<AlarmEvent> events;
    const AlarmSettings old = m_settings;
    m_settings = settings;

    for (Channel channel : kChannels) {
        // A limit switched off clears; an unchanged limit keeps everything; a changed one restarts
        // the delay and checks the last reading again.
        for (AlarmKind kind : {AlarmKind::High, AlarmKind::Low}) {
            const AlarmLimit& before = kind == AlarmKind::High ? old.limits(channel).high : old.limits(channel).low;
            const AlarmLimit& after = limitOf(channel, kind);
            Slot& s = slot(channel, kind);
            if (!after.on) {
                clear(channel, kind, now, events);
                continue;
            }
            if (before == after)
                continue;
            s.pendingSinceMs.reset();
            const auto& last = m_channels[channelIndex(channel)].last;
            if (linkDown() || !last || !last->value)
                continue;
            const double value = comparable(convertTemperature(*last->value, last->unit, after.unit));
            const bool isBeyond = beyond(kind, value, comparable(after.value));
            // Against a changed limit the clear uses no hysteresis, so a raised alarm clears as
            // soon as the value is no longer beyond.
            if (s.raised && !isBeyond)
                clear(channel, kind, now, events);
            else if (!s.raised && isBeyond)
                startPending(channel, kind, now, events);
        }

        if (!m_settings.sensorAlarm) {
            clear(channel, AlarmKind::Sensor, now, events);
        } else if (!old.sensorAlarm && !linkDown()) {
            const auto& last = m_channels[channelIndex(channel)].last;
            if (last && !last->value)
                startPending(channel, AlarmKind::Sensor, now, events);
        }
    }

    // A link alarm turned on while the link is already down starts its delay from now.
    if (!m_settings.linkAlarm)
        clear(Channel::T1, AlarmKind::Link, now, events);
    else if (!old.linkAlarm && linkDown())
        startPending(Channel::T1, AlarmKind::Link, now, events);

    // A shorter delay may have passed already.
    raiseDue(now, events);
    return events;
}

QList<AlarmEvent> AlarmEvaluator::acknowledge(Channel channel, AlarmKind kind, const Instant& now)
{
    QList<AlarmEvent> events;
    // The link alarm is kept under T1 whatever channel the caller passes.
    if (kind == AlarmKind::Link)
        channel = Channel::T1;
    Slot& s = slot(channel, kind);
    // Acknowledging twice, or acknowledging an alarm that is not raised, gives no event.
    if (s.raised && !s.acknowledged) {
        s.acknowledged = true;
        events.append(eventFor(channel, kind, AlarmEventType::Acknowledged, now));
    }
    return events;
}

QList<AlarmEvent> AlarmEvaluator::acknowledgeAll(const Instant& now)
{
    QList<AlarmEvent> events;
    // ringing() returns a copy, so acknowledging inside the loop does not change the list being
    // walked.
    for (const AlarmState& state : ringing())
        events += acknowledge(state.channel, state.kind, now);
    return events;
}

QList<AlarmState> AlarmEvaluator::ringing() const
{
    QList<AlarmState> states;
    auto add = [&](Channel channel, AlarmKind kind) {
        const Slot& s = slot(channel, kind);
        if (!s.raised)
            return;
        AlarmState state;
        state.channel = channel;
        state.kind = kind;
        state.since = s.since;
        state.sinceMs = s.sinceMs;
        state.acknowledged = s.acknowledged;
        if (kind == AlarmKind::High || kind == AlarmKind::Low)
            state.limit = limitOf(channel, kind);
        states.append(state);
    };
    for (Channel channel : kChannels)
        for (AlarmKind kind : kChannelKinds)
            add(channel, kind);
    add(Channel::T1, AlarmKind::Link);
    return states;
}

bool AlarmEvaluator::isRinging(Channel channel, AlarmKind kind) const
{
    return slot(kind == AlarmKind::Link ? Channel::T1 : channel, kind).raised;
}

bool AlarmEvaluator::channelRinging(Channel channel) const
{
    for (AlarmKind kind : kChannelKinds)
        if (slot(channel, kind).raised)
            return true;
    return false;
}

bool AlarmEvaluator::soundWanted() const
{
    // Sound is wanted while any raised alarm, the link alarm included, is unacknowledged.
    for (const AlarmState& state : ringing())
        if (!state.acknowledged)
            return true;
    return false;
}

std::optional<qint64> AlarmEvaluator::nextDueMs() const
{
    std::optional<qint64> due;
    auto consider = [&](const Slot& s, AlarmKind kind) {
        if (s.raised || !s.pendingSinceMs)
            return;
        // The time is on the caller's ms clock: a delay pending since 10000 with a 5 s wait is due
        // at 15000.
        const qint64 at = *s.pendingSinceMs + waitMs(kind);
        if (!due || at < *due)
            due = at;
    };
    for (Channel channel : kChannels)
        for (AlarmKind kind : kChannelKinds)
            consider(slot(channel, kind), kind);
    consider(m_link, AlarmKind::Link);
    return due;
}

} // namespace monitoring
