#include "files/row_time.h"

#include "files/ole_time.h"
#include "files/pellorvane_settings.h"

#include <QSet>
#include <QStringList>
#include <QTime>

#include <algorithm>
#include <vector>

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

// A date format of digits only ("dd.MM.yy", "M/d/yyyy"): its fields and the
// text between them. Day and month take one or two digits whatever the
// format says, so that "d" and "dd" are one form.
struct NumericDateForm {
    enum class Field { Day, Month, Year2, Year4 };
    std::vector<Field> fields;
    QStringList between;   // the text before each field, and after the last

    static std::optional<NumericDateForm> of(const QString& format)
    {
        NumericDateForm form;
        QString text;
        for (qsizetype i = 0; i < format.size();) {
            const QChar c = format.at(i);
            qsizetype run = 1;
            while (i + run < format.size() && format.at(i + run) == c)
                ++run;
            if (c.isLetter() || c == u'\'') {
                Field field = Field::Day;
                if (c == u'd' && run <= 2)
                    field = Field::Day;
                else if (c == u'M' && run <= 2)
                    field = Field::Month;
                else if (c == u'y' && (run == 2 || run == 4))
                    field = run == 2 ? Field::Year2 : Field::Year4;
                else
                    return std::nullopt;   // names, quoted text, other fields
                form.between.append(text);
                text.clear();
                form.fields.push_back(field);
            } else {
                text += QStringView(format).mid(i, run);
            }
            i += run;
        }
        form.between.append(text);
        if (form.fields.size() != 3)
            return std::nullopt;
        return form;
    }

    bool operator==(const NumericDateForm& other) const { return fields == other.fields && between == other.between; }

    QDate read(QStringView text) const
    {
        int day = 0, month = 0, year = 0;
        qsizetype at = 0;
        for (size_t f = 0; f < fields.size(); ++f) {
            if (!text.mid(at).startsWith(between.at(qsizetype(f))))
                return {};
            at += between.at(qsizetype(f)).size();
            const int most = fields[f] == Field::Year4 ? 4 : 2;
            int value = 0;
            int digits = 0;
            while (digits < most && at < text.size() && text.at(at).isDigit() && text.at(at).unicode() < 0x80) {
                value = value * 10 + text.at(at).digitValue();
                ++digits;
                ++at;
            }
            const int least = fields[f] == Field::Year2 ? 2 : fields[f] == Field::Year4 ? 4 : 1;
            if (digits < least)
                return {};
            switch (fields[f]) {
            case Field::Day: day = value; break;
            case Field::Month: month = value; break;
            // Two-digit years are read as 19xx; the meters' dates are recent.
            case Field::Year2: year = value < 50 ? 2000 + value : 1900 + value; break;
            case Field::Year4: year = value; break;
            }
        }
        if (text.mid(at) != between.last())
            return {};
        return QDate(year, month, day);
    }
};

// The date forms our programs write under any locale: each locale's short
// date format and the DATE column's widening of it, those of digits only.
const std::vector<NumericDateForm>& numericDateForms()
{
    static const std::vector<NumericDateForm> forms = [] {
        std::vector<NumericDateForm> all;
        QSet<QString> seen;
        for (const QLocale& locale :
             QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory)) {
            const QString shortFormat = locale.dateFormat(QLocale::ShortFormat);
            for (const QString& format : {shortFormat, DateFormatText(shortFormat)}) {
                if (seen.contains(format))
                    continue;
                seen.insert(format);
                const std::optional<NumericDateForm> form = NumericDateForm::of(format);
                if (form && std::find(all.begin(), all.end(), *form) == all.end())
                    all.push_back(*form);
            }
        }
        return all;
    }();
    return forms;
}

// A date as another locale wrote it: every numeric form that reads the text
// must give the same day ("13.12.26" does; "12/03/09" does not), or the C
// locale's short form ("12 Dec 2026") must read it.
QDate otherLocaleDate(const QString& text)
{
    QDate found;
    for (const NumericDateForm& form : numericDateForms()) {
        const QDate date = form.read(text);
        if (!date.isValid())
            continue;
        if (found.isValid() && date != found)
            return {};
        found = date;
    }
    if (found.isValid())
        return found;
    const QLocale c = QLocale::c();
    return c.toDate(text, c.dateFormat(QLocale::ShortFormat));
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
    return otherLocaleDate(text);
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
