#pragma once

#include <QDate>
#include <QLocale>
#include <QString>
#include <QStringView>

#include <optional>

namespace files {

// DATE and TIME cells of a table row as an OLE day count: the date with the
// program's own date format when it has one, then the locale's short and long
// formats, then as another locale wrote it where the text means one day only
// (any locale's short format of digits, or the C locale's "12 Dec 2026"); a
// two-digit year counts from 1950. The time as "hh:mm:ss" with any one
// separator, then the locale's time formats.  nullopt when either fails.
// Keeps the last date it read: a table repeats its date for thousands of rows.
class RowTimeParser {
public:
    explicit RowTimeParser(const QLocale& locale, const QString& ownDateFormat = {});
    std::optional<double> operator()(QStringView date, QStringView time);

private:
    QDate parseDate(const QString& text) const;

    QLocale m_locale;
    QString m_ownDateFormat;
    QString m_lastText;
    QDate m_lastDate;
    bool m_haveLast = false;
};

} // namespace files
