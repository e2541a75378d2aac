#include "files/number_text.h"

#include <cmath>

namespace files {

std::optional<double> parseNumber(QStringView text, const QLocale& locale)
{
    if (!(locale.numberOptions() & QLocale::RejectGroupSeparator)) {
        QLocale strict = locale;
        strict.setNumberOptions(locale.numberOptions() | QLocale::RejectGroupSeparator);
        return parseNumber(text, strict);
    }
    bool ok = false;
    const double value = locale.toDouble(text.trimmed(), &ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<double> parseTypedNumber(QStringView text)
{
    if (const std::optional<double> value = parseNumber(text, QLocale::system()))
        return value;
    return parseNumber(text, QLocale::c());
}

} // namespace files
