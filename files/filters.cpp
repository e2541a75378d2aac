/*
 * Returns fixed dialog filter texts, choosing the form with or without the CSV entry, and converts
 * any such pipe-separated text into Qt name filters. The blank and tab runs are composed by blanks
 * and tabs; qtNameFilters trims them off again.
 */
#include "files/filters.h"

namespace files {

namespace {

QString blanks(int n)
{
    return QString(n, u' ');
}

QString tabs(int n)
{
    return QString(n, u'\t');
}

} // namespace

bool csvOffered(const QLocale& locale)
{
    // A comma used as the decimal point would clash with comma-separated values, so CSV is offered
    // only when the locale's decimal point is not a comma.
    return locale.decimalPoint() != QLatin1String(",");
}

QString dk590TableSaveFilter(bool withCsv)
{
    if (!withCsv)
        return QStringLiteral("TXT file(*.txt,data seperated by tab) |*.txt;*.TXT") + blanks(30)
            + QStringLiteral("|All files (*.*)|*.*");
    return QStringLiteral("TXT file(*.txt,data seperated by tab)|*.TXT;*.txt") + blanks(28)
        + QStringLiteral("|EXCEL file format(*.CSV,seperated by comma) |*.CSV;*.csv") + blanks(28)
        + QStringLiteral("|All files (*.*)|*.*");
}

QString dk590TableOpenFilter(bool withCsv)
{
    if (!withCsv)
        return QStringLiteral("TXT file(*.txt,data seperated by tab) |*.txt;*.TXT") + blanks(2) + tabs(7)
            + QStringLiteral("|All files (*.*)|*.*");
    // Ten characters (one blank, six tabs, three blanks) follow both the TXT and the CSV patterns.
    const QString gap = blanks(1) + tabs(6) + blanks(3);
    return QStringLiteral("TXT file(*.txt,data seperated by tab)|*.TXT;*.txt") + gap
        + QStringLiteral("|EXCEL file format(*.CSV,seperated by comma) |*.CSV;*.csv") + gap
        + QStringLiteral("|All files (*.*)|*.*");
}

QString dk590ChartSaveFilter(bool withCsv)
{
    // The chart filter has no "All files" entry.
    QString filter = QStringLiteral("Graph file(*.ghf)|*.GHF|TXT file(*.txt,data seperated by tab)|*.TXT");
    if (withCsv)
        filter += QStringLiteral("|EXCEL file format(*.CSV,seperated by comma)|*.CSV");
    return filter;
}

QString pellorvaneSaveFilter(bool withCsv)
{
    if (!withCsv)
        return QStringLiteral("TXT file(*.txt,data seperated by tab) |*.TXT|All files (*.*)|*.*");
    return QStringLiteral("TXT file(*.txt,data seperated by tab)|*.TXT|EXCEL file format(*.CSV,seperated by "
                          "comma)|*.CSV|All files (*.*)|*.*");
}

QString pellorvaneOpenFilter(bool withCsv)
{
    if (!withCsv)
        return QStringLiteral("TXT file(*.txt,data seperated by tab)|*.TXT|All files(*.*)|*.*");
    return QStringLiteral("TXT file(*.txt,data seperated by tab)|*.TXT|EXCEL file format(*.CSV,seperated by "
                          "comma)|*.CSV|All files (*.*)|*.*");
}

QString collectionFilter()
{
    return QStringLiteral("Data Sets Collection (*.REC)|*.REC");
}

// Even parts are descriptions and odd parts their patterns; a trailing description without
// patterns fails i + 1 < size and is dropped. "Data Sets Collection (*.REC)|*.REC" gives "Data
// Sets Collection (*.REC) (*.REC)".
QStringList qtNameFilters(const QString& filter)
{
    const QStringList parts = filter.split(u'|');
    QStringList result;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        // "*.TXT;*.txt" followed by 28 blanks trims and splits into "*.TXT" and "*.txt";
        // SkipEmptyParts drops empty patterns such as those left by ";;".
        const QStringList patterns = parts.at(i + 1).trimmed().split(u';', Qt::SkipEmptyParts);
        QStringList cleaned;
        for (const QString& pattern : patterns) {
            // "*.*" means every file on Windows; here it would hide names without a dot.
            const QString p = pattern.trimmed();
            cleaned.append(p == QStringLiteral("*.*") ? QStringLiteral("*") : p);
        }
        result.append(parts.at(i).trimmed() + QStringLiteral(" (") + cleaned.join(u' ') + u')');
    }
    return result;
}

} // namespace files
