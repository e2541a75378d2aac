#pragma once
// The texts of monitoring values as the command line takes them and the
// settings file keeps them: '.' decimals whatever the user's locale, so a
// script and a settings file mean the same on every desktop.

#include "monitoring/readings.h"

#include <QDateTime>
#include <QString>
#include <QStringView>

#include <optional>

namespace monitoring {

// Optional sign, digits, optional '.' and digits; no exponent, no blanks,
// no "inf"/"nan".  nullopt for anything else.
std::optional<double> parsePlainNumber(QStringView text);

// Decimal digits only (no sign, no blanks), within low..high.
std::optional<qint64> parseWholeNumber(QStringView text, qint64 low, qint64 high);

// value rounded to `decimals` and written with '.', without trailing zeros
// ("30", "37.78", "-0.5"); never "-0".
QString plainNumberText(double value, int decimals = 2);

// value with exactly `decimals` decimals and '.' ("23.40"); never "-0.00".
QString fixedNumberText(double value, int decimals);

// "[T1=|T2=]VALUE[C|F]": a limit as --alarm-high/--alarm-low take it.
struct LimitText {
    std::optional<Channel> channel; // none when the text names none
    double value = 0;
    Unit unit = Unit::Celsius;      // C when the text gives none
};
// The limit, or an error telling what is wrong with the text (without the
// option's name, which the caller puts in front).
struct LimitParse {
    std::optional<LimitText> limit;
    QString error;
};
LimitParse parseLimitText(QStringView text);

// "30.5C", as parseLimitText reads it back.
QString limitText(double value, Unit unit);

// "90s", "10m", "2h": a whole positive number and its unit.  Seconds.
std::optional<qint64> parseDuration(QStringView text);
// The largest of h, m, s that writes the seconds whole.
QString durationText(qint64 seconds);

// "YYYY-MM-DDTHH:MM" or "YYYY-MM-DDTHH:MM:SS", local time; nullopt for a
// date or time that does not exist (also a local time skipped by a clock
// change).
std::optional<QDateTime> parseLocalDateTime(QStringView text);
// "YYYY-MM-DDTHH:MM:SS" in local time.
QString localDateTimeText(const QDateTime& time);

// ISO 8601 with milliseconds and the offset from UTC, "2026-12-13T07:55:01.123+01:00"
// (also for UTC, which Qt would write as "Z" and local time without any offset).
QString isoTimeWithOffset(const QDateTime& time);

} // namespace monitoring
