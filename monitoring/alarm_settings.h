#pragma once
// The alarm settings of one run, as the Alarms dialog, the command line and
// the settings file give them.

#include "monitoring/readings.h"

#include <QString>

#include <array>

namespace monitoring {

// One limit; its value is kept while it is off, so a dialog shows it again.
struct AlarmLimit {
    bool on = false;
    double value = 0;
    Unit unit = Unit::Celsius; // of value, and of the hysteresis applied to it
    bool operator==(const AlarmLimit&) const = default;
};

struct ChannelLimits {
    AlarmLimit high;
    AlarmLimit low;
    bool operator==(const ChannelLimits&) const = default;
};

inline constexpr double kDefaultHysteresis = 1.0;
inline constexpr double kDefaultLinkSeconds = 30.0;
inline constexpr double kMaxHysteresis = 100.0;
inline constexpr double kMaxWaitSeconds = 86400.0; // delay and link wait: a day at most

struct AlarmSettings {
    std::array<ChannelLimits, kChannelCount> channels{}; // T1, T2
    double hysteresis = kDefaultHysteresis; // degrees in each limit's own unit
    double delaySeconds = 0;                // outside (or faulty) this long before it rings
    bool sensorAlarm = false;               // OL, -OL, OPEN
    bool linkAlarm = false;
    double linkSeconds = kDefaultLinkSeconds; // without the link this long before it rings
    QString command;                        // run on each event; empty: none

    ChannelLimits& limits(Channel channel) { return channels[channelIndex(channel)]; }
    const ChannelLimits& limits(Channel channel) const { return channels[channelIndex(channel)]; }
    // Any alarm that can ring.
    bool anyOn() const;
    bool operator==(const AlarmSettings&) const = default;
};

// Empty when the settings can be used; otherwise what is wrong, in a
// sentence a dialog can show: a number out of its range, or a low limit
// that is not below the high limit of its channel.
QString validateAlarmSettings(const AlarmSettings& settings);

} // namespace monitoring
