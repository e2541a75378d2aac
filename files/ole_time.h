#pragma once
// OLE day counts (days since 1899-12-30, fraction = local time of day) and
// Qt's dates, for logic and windows alike; no widgets needed.

#include <QDateTime>

namespace files {

// Day counts below 0 keep a positive time of day (-1.25 is 29 Dec 1899 06:00);
// on the linear scale every day count is plain elapsed days, so differences
// and axis keys work across the epoch.
double oleToLinear(double ole);
double linearToOle(double linear);

QDateTime oleToDateTime(double oleDays);        // local time
double dateTimeToOle(const QDateTime& dateTime); // wall-clock time of dateTime

} // namespace files
