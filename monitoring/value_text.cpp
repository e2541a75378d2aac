/*
 * Converts monitoring values between text and numbers with '.' decimals: plain and whole numbers,
 * alarm limits with channel and unit, durations in s, m or h, and local date-times. Each parser
 * first matches a regular expression that fixes the accepted form, and only then lets Qt's
 * conversion read the value. limitText and durationText write the forms that parseLimitText and
 * parseDuration read.
 */
#include "monitoring/value_text.h"

#include <QRegularExpression>

#include <cmath>

namespace monitoring {

namespace {

constexpr qint64 kSecondsPerMinute = 60;
constexpr qint64 kSecondsPerHour = 3600;
// A longer duration is a typing error, and its milliseconds must still fit.
constexpr qint64 kMaxDurationSeconds = 366 * 24 * kSecondsPerHour;

// Example: 37.777 with 2 decimals gives round(3777.7) / 100 = 37.78; -0.004 rounds to -0, which
// compares equal to 0 and becomes 0.0.
double rounded(double value, int decimals)
{
    const double scale = std::pow(10.0, decimals);
    const double r = std::round(value * scale) / scale;
    return r == 0 ? 0.0 : r; // no "-0"
}

} // namespace

std::optional<double> parsePlainNumber(QStringView text)
{
    static const QRegularExpression plain(QStringLiteral("^[+-]?(\\d+(\\.\\d*)?|\\.\\d+)$"));
    if (!plain.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<qint64> parseWholeNumber(QStringView text, qint64 low, qint64 high)
{
    // At most 18 digits keeps toLongLong from overflowing, since 999,999,999,999,999,999 is below
    // qint64's maximum of about 9.22e18.
    static const QRegularExpression digits(QStringLiteral("^\\d{1,18}$"));
    if (!digits.match(text).hasMatch())
        return std::nullopt;
    const qint64 value = text.toLongLong();
    if (value < low || value > high)
        return std::nullopt;
    return value;
}

QString plainNumberText(double value, int decimals)
{
    return QString::number(rounded(value, decimals), 'f', QLocale::FloatingPointShortest);
}

QString fixedNumberText(double value, int decimals)
{
    return QString::number(rounded(value, decimals), 'f', decimals);
}

LimitParse parseLimitText(QStringView text)
{
    LimitParse result;
    LimitText limit;
    QStringView rest = text.trimmed();
    // Text before '=' must name a channel, for example "T2=85F"; without '=', the limit has no
    // channel.
    if (const qsizetype equals = rest.indexOf(u'='); equals >= 0) {
        const QStringView name = rest.left(equals);
        limit.channel = channelFromName(name);
        if (!limit.channel) {
            result.error = QStringLiteral("\"%1\" is no channel (T1 or T2)").arg(name);
            return result;
        }
        rest = rest.mid(equals + 1);
    }
    if (!rest.isEmpty()) {
        // The last character counts as a unit only when unitFromLetter knows it; a degree sign
        // before it is dropped as well, so "85°F" leaves "85".
        if (const auto unit = unitFromLetter(rest.right(1))) {
            limit.unit = *unit;
            rest.chop(1);
            if (rest.endsWith(u'\u00B0'))
                rest.chop(1);
        }
    }
    // The error quotes the text as given, not what is left after the channel and the unit are cut
    // off.
    const auto value = parsePlainNumber(rest);
    if (!value) {
        result.error = QStringLiteral("\"%1\" is not a temperature ([T1=|T2=]VALUE[C|F], for example 30.5, "
                                      "T2=85F)")
                           .arg(text);
        return result;
    }
    limit.value = *value;
    result.limit = limit;
    return result;
}

QString limitText(double value, Unit unit)
{
    return plainNumberText(value) + unitLetter(unit);
}

std::optional<qint64> parseDuration(QStringView text)
{
    static const QRegularExpression form(QStringLiteral("^(\\d{1,9})([smh])$"));
    const auto match = form.match(text.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    const qint64 count = match.capturedView(1).toLongLong();
    const QChar unit = match.capturedView(2).front();
    const qint64 seconds = unit == u'h' ? count * kSecondsPerHour
                           : unit == u'm' ? count * kSecondsPerMinute
                                          : count;
    // "0s" is refused; 8784h is exactly 31,622,400 seconds and passes, while 8785h is 31,626,000
    // and is refused.
    if (seconds <= 0 || seconds > kMaxDurationSeconds)
        return std::nullopt;
    return seconds;
}

QString durationText(qint64 seconds)
{
    // Example: 5400 is not whole hours but is 90 whole minutes, giving "90m"; 90 is neither,
    // giving "90s".
    if (seconds % kSecondsPerHour == 0)
        return QString::number(seconds / kSecondsPerHour) + u'h';
    if (seconds % kSecondsPerMinute == 0)
        return QString::number(seconds / kSecondsPerMinute) + u'm';
    return QString::number(seconds) + u's';
}

std::optional<QDateTime> parseLocalDateTime(QStringView text)
{
    static const QRegularExpression form(
        QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})T(\\d{2}):(\\d{2})(?::(\\d{2}))?$"));
    const auto match = form.match(text.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    auto number = [&](int i) { return match.capturedView(i).toInt(); };
    // QDate and QTime come out invalid for values that do not exist, such as 2026-02-30 or 24:00.
    const QDate date(number(1), number(2), number(3));
    const QTime time(number(4), number(5), match.hasCaptured(6) ? number(6) : 0);
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    const QDateTime local(date, time);
    // Qt moves a time inside a clock change's gap to a real one; that time was never on the clock.
    if (!local.isValid() || local.time() != time || local.date() != date)
        return std::nullopt;
    return local;
}

QString localDateTimeText(const QDateTime& time)
{
    // Converting to local time first means a UTC value is written as the wall-clock time that
    // parseLocalDateTime reads back.
    return time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss"));
}

QString isoTimeWithOffset(const QDateTime& time)
{
    // Example: an offset of -12600 seconds is 210 minutes, written "-03:30".
    const int offset = time.offsetFromUtc();
    const int minutes = std::abs(offset) / 60;
    return time.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz"))
           + QStringLiteral("%1%2:%3")
                 .arg(QChar(offset < 0 ? u'-' : u'+'))
                 .arg(minutes / 60, 2, 10, QLatin1Char('0'))
                 .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

} // namespace monitoring
