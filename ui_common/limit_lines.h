#pragma once

// The alarm limits of a channel as lines of a graph: in the unit the graph
// shows, whatever unit each limit was set in.

#include "monitoring/alarm_settings.h"
#include "ui_common/chart.h"

#include <QList>
#include <QLocale>

namespace ui {

// The limits of `channel` that are on, converted to `shown`, labelled
// "High 30 °C" / "Low -5.5 °C" (with the locale's decimal separator);
// nameChannel puts the channel first ("T2 high 30 °C") for a graph that
// shows both.  A limit set in the other unit adds its own value:
// "High 86 °F (30 °C)".
QList<LimitLine> limitLines(const monitoring::AlarmSettings& settings, monitoring::Channel channel,
                            monitoring::Unit shown, bool nameChannel = false, const QLocale& locale = QLocale());

// "°C" or "°F".
QString degreeUnitText(monitoring::Unit unit);

} // namespace ui
