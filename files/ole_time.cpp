/*
 * Converts OLE day counts to QDateTime and back through a linear scale on which negative counts
 * are plain elapsed days.
 */
#include "files/ole_time.h"

#include <cmath>

namespace files {

namespace {
constexpr qint64 kMsPerDay = 86400000;
}

double oleToLinear(double ole)
{
    if (ole >= 0.0)
        return ole;
    // For -1.25, day is -1 and the result is -0.75; linearToOle turns -0.75 back into -1 - 0.25 =
    // -1.25.
    const double day = std::ceil(ole);
    return day + (day - ole);
}

double linearToOle(double linear)
{
    if (linear >= 0.0)
        return linear;
    const double day = std::floor(linear);
    const double fraction = linear - day;
    return fraction == 0.0 ? day : day - fraction;
}

QDateTime oleToDateTime(double oleDays)
{
    const qint64 ms = std::llround(oleToLinear(oleDays) * static_cast<double>(kMsPerDay));
    qint64 days = ms / kMsPerDay;
    qint64 rest = ms % kMsPerDay;
    // For linear -0.75, ms is -64800000, giving days 0 and rest -64800000; the shift gives days -1
    // and rest 21600000, that is 29 Dec 1899 06:00.
    if (rest < 0) {
        rest += kMsPerDay;
        --days;
    }
    return QDateTime(QDate(1899, 12, 30).addDays(days), QTime::fromMSecsSinceStartOfDay(static_cast<int>(rest)),
                     Qt::LocalTime);
}

double dateTimeToOle(const QDateTime& dateTime)
{
    // Date and time are taken as they stand, with no time zone conversion.
    const double days = static_cast<double>(QDate(1899, 12, 30).daysTo(dateTime.date()));
    const double fraction = dateTime.time().msecsSinceStartOfDay() / static_cast<double>(kMsPerDay);
    return linearToOle(days + fraction);
}

} // namespace files
