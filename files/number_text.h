#pragma once
// Numbers in text: the cells of a list or table, and what the user types.

#include <QLocale>
#include <QStringView>

#include <optional>

namespace files {

// A number as locale writes it, finite; nullopt for "OL", "OPEN", an empty
// cell and anything else.  No reading has thousands separators: "1,234" is no
// number.  A locale that already rejects group separators is used as it is
// (loops prepare one once instead of a copy a cell).
std::optional<double> parseNumber(QStringView text, const QLocale& locale);

// A number typed into a box: in the user's locale, or else with a '.'.
std::optional<double> parseTypedNumber(QStringView text);

} // namespace files
