#include "files/row_time.h"

#include "files/ole_time.h"

#include <QStringList>
#include <QTime>

namespace files {

namespace {

// "hh:mm:ss" with any one separator, without the cost of a format parser.
std::optional<QTime> fastTime(QStringView t)
{
    if (t.size() != 8 || t[2] != t[5] || t[2].isDigit())
        return std::nullopt;
    int v[3];
    for (int i = 0; i < 3; ++i) {
        const QChar a = t[i * 3], b = t[i * 3 + 1];
        if (!a.isDigit() || !b.isDigit())
            return std::nullopt;
        v[i] = a.digitValue() * 10 + b.digitValue();
    }
    const QTime time(v[0], v[1], v[2]);
    return time.isValid() ? std::optional<QTime>(time) : std::nullopt;
}

} // namespace

RowTimeParser::RowTimeParser(const QLocale& locale, const QString& ownDateFormat)
    : m_locale(locale)
    , m_ownDateFormat(ownDateFormat)
{
}

QDate RowTimeParser::parseDate(const QString& text) const
{
    QStringList formats;
    if (!m_ownDateFormat.isEmpty())
        formats << m_ownDateFormat;
    formats << m_locale.dateFormat(QLocale::ShortFormat) << m_locale.dateFormat(QLocale::LongFormat);
    for (const QString& format : formats) {
        QDate date = m_locale.toDate(text, format);
        if (!date.isValid())
            continue;
        // Two-digit years are read as 19xx; the meters' dates are recent.
        if (!format.contains(QLatin1String("yyyy")) && date.year() < 1950)
            date = date.addYears(100);
        return date;
    }
    return {};
}

std::optional<double> RowTimeParser::operator()(QStringView date, QStringView time)
{
    if (!m_haveLast || date != m_lastText) {
        m_lastDate = parseDate(date.trimmed().toString());
        m_lastText = date.toString();
        m_haveLast = true;
    }
    if (!m_lastDate.isValid())
        return std::nullopt;
    const QStringView t = time.trimmed();
    std::optional<QTime> parsed = fastTime(t);
    if (!parsed) {
        for (const QLocale::FormatType type : {QLocale::ShortFormat, QLocale::LongFormat}) {
            const QTime candidate = m_locale.toTime(t.toString(), type);
            if (candidate.isValid()) {
                parsed = candidate;
                break;
            }
        }
    }
    if (!parsed)
        return std::nullopt;
    // The wall-clock time as it stands in the cells; no time zone takes part
    // (and none is looked up a million times).
    const double days = static_cast<double>(QDate(1899, 12, 30).daysTo(m_lastDate));
    return linearToOle(days + parsed->msecsSinceStartOfDay() / 86'400'000.0);
}

} // namespace files
