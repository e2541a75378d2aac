/*
 * Turns cell and typed text into finite doubles. parseNumber forces group separators off by
 * recursing once with a stricter copy of the locale; parseCellNumber falls back to rebuilding
 * digits with a '.' for a strict C locale; parseTypedNumber tries the system locale, then the C
 * locale.
 */
#include "files/number_text.h"

#include <cmath>

namespace files {

std::optional<double> parseNumber(QStringView text, const QLocale& locale)
{
    if (!(locale.numberOptions() & QLocale::RejectGroupSeparator)) {
        QLocale strict = locale;
        strict.setNumberOptions(locale.numberOptions() | QLocale::RejectGroupSeparator);
        // The copy has the option set, so the recursion goes straight on to parsing.
        return parseNumber(text, strict);
    }
    bool ok = false;
    const double value = locale.toDouble(text.trimmed(), &ok);
    // Infinity and NaN are no numbers here.
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<double> parseCellNumber(QStringView text, const QLocale& locale)
{
    if (const std::optional<double> value = parseNumber(text, locale))
        return value;
    const QStringView t = text.trimmed();
    QString plain;   // the same number with a '.' for the C locale
    plain.reserve(t.size());
    qsizetype digitsBefore = 0;
    qsizetype digitsAfter = -1;   // no separator yet
    // Accepts only a leading '-', digits and one '.' or ',' that follows at least one digit.
    for (qsizetype i = 0; i < t.size(); ++i) {
        const char16_t c = t.at(i).unicode();
        if (c >= u'0' && c <= u'9') {
            (digitsAfter < 0 ? digitsBefore : digitsAfter) += 1;
            plain += QChar(c);
        } else if (c == u'-' && i == 0) {
            plain += QChar(c);
        } else if ((c == u'.' || c == u',') && digitsAfter < 0 && digitsBefore > 0) {
            digitsAfter = 0;
            plain += u'.';
        } else {
            return std::nullopt;
        }
    }
    // No separator, a trailing one or exactly three digits after it is refused: "1,234" gives 3
    // and nullopt, "24,2" becomes "24.2" and reads as 24.2.
    if (digitsAfter < 1 || digitsAfter == 3)
        return std::nullopt;
    // Built once and shared by every call.
    static const QLocale strictC = [] {
        QLocale c = QLocale::c();
        c.setNumberOptions(QLocale::RejectGroupSeparator);
        return c;
    }();
    return parseNumber(plain, strictC);
}

std::optional<double> parseTypedNumber(QStringView text)
{
    if (const std::optional<double> value = parseNumber(text, QLocale::system()))
        return value;
    return parseNumber(text, QLocale::c());
}

} // namespace files
