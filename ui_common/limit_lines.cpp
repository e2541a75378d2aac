/*
 * Builds graph limit lines from a channel's alarm settings. Each limit that is on is converted to
 * the graph's unit and labelled with its value, and also with its own value and unit when these
 * differ.
 */
#include "ui_common/limit_lines.h"

#include "ui_common/dialog_common.h"

namespace ui {

QString degreeUnitText(monitoring::Unit unit)
{
    return unit == monitoring::Unit::Fahrenheit ? QStringLiteral("°F") : QStringLiteral("°C");
}

QList<LimitLine> limitLines(const monitoring::AlarmSettings& settings, monitoring::Channel channel,
                            monitoring::Unit shown, bool nameChannel, const QLocale& locale)
{
    QList<LimitLine> lines;
    const monitoring::ChannelLimits& limits = settings.limits(channel);
    // High comes before low in the result. A limit that is off adds nothing, so the list holds
    // zero, one or two lines.
    for (const auto& [limit, word] : {std::pair{&limits.high, QStringLiteral("high")},
                                      std::pair{&limits.low, QStringLiteral("low")}}) {
        if (!limit->on)
            continue;
        LimitLine line;
        line.value = monitoring::convertTemperature(limit->value, limit->unit, shown);
        QString name = word;
        if (nameChannel)
            name = monitoring::channelName(channel) + QLatin1Char(' ') + name;
        else
            name[0] = name[0].toUpper();
        line.label = name + QLatin1Char(' ') + typedNumberText(line.value, locale, 1) + QLatin1Char(' ') +
                     degreeUnitText(shown);
        if (limit->unit != shown)
            line.label += QStringLiteral(" (%1 %2)").arg(typedNumberText(limit->value, locale), degreeUnitText(limit->unit));
        lines.append(line);
    }
    return lines;
}

} // namespace ui
