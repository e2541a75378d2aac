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

// A value cell of our own tables, whichever locale wrote it: as locale
// writes it, or else as digits with one '.' or ',' for decimals where that
// cannot be a thousands separator (the digits after it are not three):
// "24,2" and "24.25" read under every locale, "1,234" and "1.234" only where
// they are decimals.
std::optional<double> parseCellNumber(QStringView text, const QLocale& locale);

// A number typed into a box: in the user's locale, or else with a '.'.
std::optional<double> parseTypedNumber(QStringView text);

} // namespace files
