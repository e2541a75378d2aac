/*
 * Turns the two range boxes into a row range. parseWholeNumber reads each box as a signed decimal
 * int, and applyRangeRule uses it for "&Select" before fitting the pair to n rows.
 */
#include "ui_common/range_rule.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <utility>

namespace ui {

bool parseWholeNumber(const QString& text, int* value)
{
    const QString t = text.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == QLatin1Char('-') || t[i] == QLatin1Char('+'))) {
        negative = t[i] == QLatin1Char('-');
        ++i;
    }
    if (i == t.size())
        return false;
    std::int64_t v = 0;
    for (; i < t.size(); ++i) {
        const QChar c = t[i];
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
        v = v * 10 + (c.unicode() - '0');
        // The limit is INT_MAX + 1 so that "-2147483648" still passes before the sign is applied;
        // a longer run of digits stops here before the 64-bit sum can overflow.
        if (v > static_cast<std::int64_t>(INT_MAX) + 1)
            return false;
    }
    if (negative)
        v = -v;
    if (v < INT_MIN || v > INT_MAX)
        return false;
    *value = static_cast<int>(v);
    return true;
}

RowRange applyRangeRule(const RangeChoice& choice, int n, RangeUse use)
{
    RowRange r;
    // A negative n counts as 0, so "&All" then gives 1..0, an empty range.
    n = std::max(0, n);
    if (choice.selectAll) {
        r.ok = true;
        r.from = 1;
        r.to = n;
        return r;
    }
    int from = 0;
    int to = 0;
    if (!parseWholeNumber(choice.from, &from) || !parseWholeNumber(choice.to, &to)) {
        r.error = kInvalidIntegerMessage;
        return r;
    }
    // 64 bits: the absolute value of INT_MIN does not fit an int.
    std::int64_t a = from;
    std::int64_t b = to;
    if (use == RangeUse::Save) {
        a = a < 0 ? -a : a;
        b = b < 0 ? -b : b;
    }
    // Example: saving from "-7" to "3" with n = 5 gives 7 and 3, swapped to 3..7, then cut to
    // 3..5.
    if (a > b)
        std::swap(a, b);
    if (b > n)
        b = n;
    // 0 becomes 1; so does a negative printing "from": there is no row before row 1.
    if (a < 1)
        a = 1;
    r.ok = true;
    // Saving from INT_MIN makes a 2147483648, which is capped here; b is never above n, so such a
    // range comes out empty.
    r.from = static_cast<int>(std::min<std::int64_t>(a, INT_MAX));
    r.to = static_cast<int>(std::max<std::int64_t>(b, INT_MIN));
    return r;
}

} // namespace ui
