#pragma once

// How a caller reads the range dialog after OK, for saving or printing rows
// (or chart points) 1..n.

#include <QString>

namespace ui {

inline const QString kInvalidIntegerMessage = QStringLiteral("invalid integer");

enum class RangeUse { Save, Print };

struct RangeChoice {
    bool selectAll = true; // "&All" rather than "&Select"
    QString from;
    QString to;
};

struct RowRange {
    bool ok = false;
    QString error;          // "invalid integer" when a box is not a whole number
    int from = 1;
    int to = 0;
    bool isEmpty() const { return to < from; }
    int count() const { return isEmpty() ? 0 : to - from + 1; }
};

// "&All": 1..n. "&Select": both boxes as whole decimal numbers; saving takes
// their absolute values; from > to swaps them; to is cut to n; a from of 0
// becomes 1. A printing from below 1 also becomes 1, since rows before row 1
// do not exist. The range may come out empty (to < from).
RowRange applyRangeRule(const RangeChoice& choice, int n, RangeUse use);

// A whole decimal number as the boxes take it: optional blanks around an
// optional sign and digits, within 32 bits.
bool parseWholeNumber(const QString& text, int* value);

} // namespace ui
