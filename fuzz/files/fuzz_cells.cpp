// Date, time and value cells of a table read under several locales: any text
// gives a finite time and value or none, and a date that reads does so under
// a locale whatever that locale's own formats are.
#include "files/number_text.h"
#include "files/row_time.h"

#include <QLocale>
#include <QString>

#include <cmath>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // date TAB time TAB value, as a table line holds them.
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const QStringView line(text);
    const qsizetype first = line.indexOf(u'\t');
    const qsizetype second = first < 0 ? -1 : line.indexOf(u'\t', first + 1);
    const QStringView date = first < 0 ? line : line.left(first);
    const QStringView time = first < 0 ? QStringView() : second < 0 ? line.mid(first + 1) : line.mid(first + 1, second - first - 1);
    const QStringView value = second < 0 ? QStringView() : line.mid(second + 1);

    static const QLocale locales[] = {QLocale::c(), QLocale(QLocale::English, QLocale::UnitedStates),
                                      QLocale(QLocale::German, QLocale::Germany)};
    for (const QLocale& locale : locales) {
        files::RowTimeParser parse(locale, locale.dateFormat(QLocale::ShortFormat));
        if (const std::optional<double> at = parse(date, time); at && !std::isfinite(*at))
            std::abort();
        // Read twice: the remembered date must give the same answer.
        const std::optional<double> again = parse(date, time);
        if (again != parse(date, time))
            std::abort();
        if (const std::optional<double> v = files::parseCellNumber(value, locale); v && !std::isfinite(*v))
            std::abort();
    }
    return 0;
}
