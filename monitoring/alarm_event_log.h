#pragma once
// The alarm events file in the data folder, and the --log-status lines of
// alarm and schedule events.
//
// alarm-events.csv: UTF-8, the platform's line end, a header line
//   time,channel,kind,event,value,unit,limit
// then one line per event, for example
//   2026-12-13T07:55:01.123+01:00,T1,high,raised,30.60,C,30
// time: ISO 8601 with milliseconds and the offset from UTC; value: the
// reading's number with '.' and the reading's decimals, or its text when it
// has no number (OL, -OL, OPEN), empty for the link; unit: C or F, empty for
// the link; limit: for high and low, in that unit, with '.'; else empty.

#include "monitoring/alarm_evaluator.h"
#include "monitoring/readings.h"

#include <QList>
#include <QString>

namespace monitoring {

inline constexpr char kAlarmEventsFileName[] = "alarm-events.csv";

QString alarmEventsHeader();
// One line of the file, without its line end.
QString alarmEventLine(const AlarmEvent& event);

// Appends to <folder>/alarm-events.csv, opening the file for each event, so
// a file moved away or deleted by the user is simply started anew, and
// programs sharing a data folder append whole lines.  Each line reaches the
// disk before append() returns.
class AlarmEventLog {
public:
    explicit AlarmEventLog(const QString& folder);
    QString path() const { return m_path; }

    // Empty on success; otherwise why the line could not be written (the
    // event is then not in the file, and the caller shows or prints the text).
    QString append(const AlarmEvent& event);
    QString append(const QList<AlarmEvent>& events);

private:
    QString m_path;
};

// --log-status lines, without line end:
//   "dk590: alarm raised T1 high 30.60 C"   (value and unit as the table shows them, "-" for the link)
//   "dk590: alarm cleared T1 sensor 23.45 C"
//   "pellorvane: alarm acknowledged T2 low"
QString alarmStatusLine(Program program, const AlarmEvent& event);
// "dk590: schedule started"
QString scheduleStartedLine(Program program);
// "dk590: schedule stopped 120 rows saved /data/run-20261213-0755.txt"
QString scheduleStoppedLine(Program program, qint64 rows, const QString& file);

} // namespace monitoring
