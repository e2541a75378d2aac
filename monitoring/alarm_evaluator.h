#pragma once
// The alarm logic of both programs: limits with hysteresis and delay, the
// sensor-fault and link-loss alarms, and acknowledgement.  Plain logic: the
// caller passes every reading, every change of the link and a regular tick,
// each with the time; the answer is the events that happened, in order.
//
// Rules (per channel; T2 is simply never fed on meters without it):
// - High rings when the value is above the limit, low when below it, after
//   the value has stayed beyond it for the delay.  The value is compared in
//   the limit's unit, whatever unit the meter shows at the moment; the
//   comparison ignores differences below a millionth of a degree, so 30 C
//   equals 86 F.
// - A ringing limit alarm clears only when the value has come back inside
//   by the hysteresis (high: value <= limit - hysteresis; low: value >=
//   limit + hysteresis).  A value that goes back inside before the delay has
//   passed starts the delay anew next time.
// - A reading without a number (OL, -OL, OPEN) is a sensor fault: the sensor
//   alarm rings after the same delay and clears at the first number.  Such a
//   reading neither raises nor clears a limit alarm (its value is unknown)
//   and stops a limit delay.
// - The link alarm rings once the link has been down for its seconds and
//   clears when the link is back.  A reading also counts as the link being
//   back.  The link is the meter's, not a channel's: its events name T1.
//   Before the caller first reports the link down, it is not counted as lost.
// - While the link is down, no delay runs on old readings; ringing alarms
//   stay as they were until readings come again.
// - Acknowledging silences a ringing alarm: it stays raised (and is shown)
//   until it clears; the next time it rings it must be acknowledged again.
// - New settings while alarms ring: a limit switched off clears its alarm; a
//   limit whose value or unit changed is judged afresh against the last
//   reading: it clears when that value is not beyond the new limit (the
//   hysteresis belonged to the old crossing), stays ringing (with its time
//   and acknowledgement) when it is, and starts its delay at once when it
//   was not ringing and the value is beyond.  A hysteresis or delay change
//   alone applies from the next reading or tick.  The sensor and link
//   alarms clear when switched off, and start counting when switched on
//   during a fault or a lost link.

#include "monitoring/alarm_settings.h"
#include "monitoring/readings.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <array>
#include <optional>

namespace monitoring {

enum class AlarmKind { High, Low, Sensor, Link };
enum class AlarmEventType { Raised, Cleared, Acknowledged };

// "high", "low", "sensor", "link"; "raised", "cleared", "acknowledged".
QString alarmKindName(AlarmKind kind);
QString alarmEventName(AlarmEventType event);

struct AlarmEvent {
    QDateTime time;                  // the wall time of the call that found it
    Channel channel = Channel::T1;
    AlarmKind kind = AlarmKind::High;
    AlarmEventType event = AlarmEventType::Raised;
    // The channel's last reading (the link kind has none):
    std::optional<double> value;     // none for a sensor fault
    QString valueText;               // the table's text: "23.45", "OPEN"; empty without a reading
    std::optional<Unit> unit;        // none without a reading
    int decimals = 2;                // of the reading's text
    std::optional<double> limit;     // high and low: the limit, in `unit` when there is one
};

// One ringing alarm.
struct AlarmState {
    Channel channel = Channel::T1;
    AlarmKind kind = AlarmKind::High;
    QDateTime since;                 // wall time it rang
    qint64 sinceMs = 0;
    bool acknowledged = false;
    std::optional<AlarmLimit> limit; // high and low: the limit as set
};

class AlarmEvaluator {
public:
    explicit AlarmEvaluator(const AlarmSettings& settings = {});

    const AlarmSettings& settings() const { return m_settings; }
    QList<AlarmEvent> setSettings(const AlarmSettings& settings, const Instant& now);

    // A decoded reading of one channel.
    QList<AlarmEvent> addReading(Channel channel, const ChannelReading& reading, const Instant& now);
    // The link to the meter was lost (false) or is back (true).
    QList<AlarmEvent> setLinkUp(bool up, const Instant& now);
    // Ends the delays that have passed; call it about once a second, or at nextDueMs().
    QList<AlarmEvent> tick(const Instant& now);

    // The "Acknowledge" command: every ringing alarm not yet acknowledged.
    QList<AlarmEvent> acknowledgeAll(const Instant& now);
    QList<AlarmEvent> acknowledge(Channel channel, AlarmKind kind, const Instant& now);

    // Ringing alarms: T1 high, low, sensor, then T2's, then the link.
    QList<AlarmState> ringing() const;
    bool isRinging(Channel channel, AlarmKind kind) const;
    // A limit or sensor alarm of this channel rings (its value is drawn in the alarm colour).
    bool channelRinging(Channel channel) const;
    // Some alarm rings and is not acknowledged: the sound goes on.
    bool soundWanted() const;
    // The monotonic time at which a waiting alarm will ring if nothing
    // changes before; none when nothing waits.
    std::optional<qint64> nextDueMs() const;

private:
    struct Slot {
        bool raised = false;
        bool acknowledged = false;
        std::optional<qint64> pendingSinceMs; // beyond the limit (or faulty, or unlinked) since
        QDateTime since;
        qint64 sinceMs = 0;
    };
    struct ChannelData {
        std::optional<ChannelReading> last;
        std::array<Slot, 3> byKind{}; // high, low, sensor
    };

    Slot& slot(Channel channel, AlarmKind kind);
    const Slot& slot(Channel channel, AlarmKind kind) const;
    const AlarmLimit& limitOf(Channel channel, AlarmKind kind) const;
    qint64 waitMs(AlarmKind kind) const;
    bool linkDown() const { return m_linkUp.has_value() && !*m_linkUp; }

    void evaluateLimit(Channel channel, AlarmKind kind, const Instant& now, QList<AlarmEvent>& events);
    void startPending(Channel channel, AlarmKind kind, const Instant& now, QList<AlarmEvent>& events);
    void raiseDue(const Instant& now, QList<AlarmEvent>& events);
    void raise(Channel channel, AlarmKind kind, const Instant& now, QList<AlarmEvent>& events);
    void clear(Channel channel, AlarmKind kind, const Instant& now, QList<AlarmEvent>& events);
    void stopLimitDelays();
    AlarmEvent eventFor(Channel channel, AlarmKind kind, AlarmEventType type, const Instant& now) const;

    AlarmSettings m_settings;
    std::array<ChannelData, kChannelCount> m_channels{};
    Slot m_link;
    std::optional<bool> m_linkUp; // unknown until the caller reports it
};

} // namespace monitoring
