/*
 * Answers whether any alarm can ring, and checks a set of settings before use, returning the first
 * problem found as a sentence.
 */
#include "monitoring/alarm_settings.h"

#include "monitoring/value_text.h"

#include <cmath>

namespace monitoring {

bool AlarmSettings::anyOn() const
{
    for (const ChannelLimits& c : channels)
        if (c.high.on || c.low.on)
            return true;
    return sensorAlarm || linkAlarm;
}

QString validateAlarmSettings(const AlarmSettings& settings)
{
    auto outside = [](double value, double low, double high) {
        // NaN and infinity count as outside, because comparisons with NaN are always false and
        // would otherwise let it pass.
        return !std::isfinite(value) || value < low || value > high;
    };
    if (outside(settings.hysteresis, 0, kMaxHysteresis))
        return QStringLiteral("The hysteresis must be between 0 and %1 degrees.").arg(kMaxHysteresis);
    if (outside(settings.delaySeconds, 0, kMaxWaitSeconds))
        return QStringLiteral("The delay must be between 0 and %1 seconds.").arg(kMaxWaitSeconds);
    // The link wait is checked only when the link alarm is on.
    if (settings.linkAlarm && outside(settings.linkSeconds, 0, kMaxWaitSeconds))
        return QStringLiteral("The time without the link must be between 0 and %1 seconds.").arg(kMaxWaitSeconds);
    for (Channel channel : {Channel::T1, Channel::T2}) {
        const ChannelLimits& limits = settings.limits(channel);
        for (const AlarmLimit* limit : {&limits.high, &limits.low})
            if (limit->on && !std::isfinite(limit->value))
                return QStringLiteral("The limits of %1 must be numbers.").arg(channelName(channel));
        // The low limit is converted into the high limit's unit first; for example, low 68 F
        // becomes 20 C against high 15 C and is rejected. Equal limits are rejected too.
        if (limits.high.on && limits.low.on
            && convertTemperature(limits.low.value, limits.low.unit, limits.high.unit) >= limits.high.value) {
            return QStringLiteral("The low limit of %1 (%2) must be below its high limit (%3).")
                .arg(channelName(channel), limitText(limits.low.value, limits.low.unit),
                     limitText(limits.high.value, limits.high.unit));
        }
    }
    return {};
}

} // namespace monitoring
