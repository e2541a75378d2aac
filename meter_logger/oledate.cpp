/*
 * Converts between calendar fields and OLE day counts without platform date types. OleFromCivil
 * checks every field, counts days from 1970-01-01 with daysFromCivil, shifts them to the OLE epoch
 * and adds the time as a day fraction; CivilFromOle rounds the fraction to milliseconds and goes
 * back through civilFromDays. Both keep to years 1..9999.
 */
#include "meter_logger/oledate.h"

#include <cmath>
#include <cstdint>

namespace logger {

namespace {

constexpr std::int64_t kMsPerDay = 86'400'000;
constexpr std::int64_t kMsPerSecond = 1000;
constexpr int kSecondsPerMinute = 60;
constexpr int kMinutesPerHour = 60;
constexpr int kHoursPerDay = 24;
constexpr int kMinYear = 1;
constexpr int kMaxYear = 9999;
// 1899-12-30 counted from 1970-01-01.
constexpr std::int64_t kOleEpochFromUnix = -25569;

bool isLeap(int y)
{
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int daysInMonth(int y, int m)
{
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // m must be 1..12; OleFromCivil tests the month before calling this, and || stops early, so
    // kDays is never indexed out of range.
    return (m == 2 && isLeap(y)) ? 29 : kDays[m - 1];
}

// Proleptic Gregorian day number relative to 1970-01-01.
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d)
{
    // Years are counted from March so the leap day ends a year; January and February belong to the
    // year before.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void civilFromDays(std::int64_t z, int& y, int& m, int& d)
{
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2));
}

} // namespace

std::optional<double> OleFromCivil(const CivilDateTime& c)
{
    if (c.year < kMinYear || c.year > kMaxYear || c.month < 1 || c.month > 12 || c.day < 1
        || c.day > daysInMonth(c.year, c.month) || c.hour < 0 || c.hour >= kHoursPerDay || c.minute < 0
        || c.minute >= kMinutesPerHour || c.second < 0 || c.second >= kSecondsPerMinute || c.millisecond < 0
        || c.millisecond >= kMsPerSecond)
        return std::nullopt;
    // Example: 1970-01-01 gives 0 days, minus the epoch offset, 25569.
    const auto days = static_cast<double>(daysFromCivil(c.year, static_cast<unsigned>(c.month), static_cast<unsigned>(c.day))
                                          - kOleEpochFromUnix);
    const double time = static_cast<double>(((c.hour * kMinutesPerHour + c.minute) * kSecondsPerMinute + c.second)
                                            * kMsPerSecond + c.millisecond)
                        / static_cast<double>(kMsPerDay);
    // Before the epoch the time is subtracted so it still counts forward within the day:
    // 1899-12-29 12:00 gives -1 - 0.5 = -1.5.
    return days < 0 ? days - time : days + time;
}

std::optional<CivilDateTime> CivilFromOle(double oleDate)
{
    if (!std::isfinite(oleDate))
        return std::nullopt;
    static const double kLow = *OleFromCivil({kMinYear, 1, 1, 0, 0, 0, 0}) - 1;
    static const double kHigh = *OleFromCivil({kMaxYear, 12, 31, 0, 0, 0, 0}) + 1;
    if (oleDate <= kLow || oleDate >= kHigh)
        return std::nullopt;
    // trunc and fabs undo that: -1.5 gives day -1 and fraction 0.5, so 12:00 on 1899-12-29.
    double days = std::trunc(oleDate);
    double fraction = std::fabs(oleDate - days);
    auto ms = static_cast<std::int64_t>(std::llround(fraction * static_cast<double>(kMsPerDay)));
    // A fraction just under 1 can round to a whole day: 0.9999999999 becomes 86400000 ms, so 00:00
    // of the next day.
    if (ms >= kMsPerDay) {
        ms -= kMsPerDay;
        days += 1;   // the time of day always counts forward from the date
    }
    CivilDateTime c;
    civilFromDays(static_cast<std::int64_t>(days) + kOleEpochFromUnix, c.year, c.month, c.day);
    // kLow and kHigh leave a day of slack at each end, so a value in it passes the first check and
    // is refused here by its year.
    if (c.year < kMinYear || c.year > kMaxYear)
        return std::nullopt;
    c.millisecond = static_cast<int>(ms % kMsPerSecond);
    std::int64_t s = ms / kMsPerSecond;
    c.second = static_cast<int>(s % kSecondsPerMinute);
    s /= kSecondsPerMinute;
    c.minute = static_cast<int>(s % kMinutesPerHour);
    c.hour = static_cast<int>(s / kMinutesPerHour);
    return c;
}

} // namespace logger
