/*
 * Prints table rows onto a paged device inside a fixed ruled frame, using layout units that
 * scaleToDevice maps to the device's logical dpi. Two preset layouts give the cell positions, the
 * column rules and the fonts. PrintTableRows first measures the widest distinct text of the fitted
 * column. FitPrintColumn then widens that column once, by pushing the rules to its right, or
 * squeezes the text when there is too little room. Each page gets the frame and the header row,
 * then rows are drawn down the page, with progress reported and cancellation checked after every
 * row.
 */
#include "ui_common/table_print.h"

#include <QFontMetricsF>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

// Page ruling, device units.
constexpr int kFrameLeft = 150;
constexpr int kFrameTop = 250;
constexpr int kFrameRight = 4500;
constexpr int kFrameBottom = 5500;
constexpr int kBorderPen = 20;
constexpr int kRulePen = 5;
// A double rule under the header line.
constexpr int kHeaderRules[] = {460, 470};
constexpr int kFirstRowRule = 570;
// 49 rules spaced 100 apart, starting at 570; the last lies at 5370, inside the frame bottom at
// 5500.
constexpr int kRowRuleCount = 49;
constexpr int kColumnRules[] = {510, 980, 1450, 2000, 2300, 2930, 3230, 3650};
// Kept free between a cell's text and the rules beside it.
constexpr int kRuleClearance = 30;

constexpr int kHeaderY = 320;
constexpr int kFirstRowY = 500;
constexpr int kRowStep = 100;
constexpr int kCellOrigin = 250;

// A point size in device units of the 600 dpi layout.
QFont layoutFont(const QString& family, double points, bool bold)
{
    QFont font(family);
    // Adding 0.5 before truncation rounds to the nearest whole unit.
    font.setPixelSize(static_cast<int>(points * kPrintUnitsPerInch / 72.0 + 0.5));
    font.setBold(bold);
    return font;
}

void scaleToDevice(QPainter& painter, const QPagedPaintDevice& device)
{
    painter.resetTransform();
    // The transform is reset first so scaling never compounds. This must be repeated after every
    // newPage.
    painter.scale(device.logicalDpiX() / kPrintUnitsPerInch, device.logicalDpiY() / kPrintUnitsPerInch);
}

void drawCell(QPainter& painter, int x, int y, const QString& text)
{
    if (text.isEmpty())
        return;
    // The text is placed top-left in a row-high box, and TextDontClip lets long text run past the
    // box.
    painter.drawText(QRect(x, y, kFrameRight, kRowStep), Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, text);
}

// A data row's text centred in its ruled band (the rule above lies 30 units
// over the row's point): drawn from the point itself, a 10-point line is
// taller than the 70 units left to the next rule and the rule crosses it.
constexpr int kRowBandAbove = kFirstRowY - kHeaderRules[1];

void drawRowCell(QPainter& painter, int x, int y, const QString& text, double squeeze = 1.0)
{
    if (text.isEmpty())
        return;
    // The band starts 30 units above y. For the first row, y = 500 gives a band from 470 to 570,
    // which lies exactly between the header rule and the first row rule.
    const QRect band(0, y - kRowBandAbove, kFrameRight, kRowStep);
    const int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip;
    if (squeeze >= 1.0) {
        painter.drawText(band.translated(x, 0), flags, text);
        return;
    }
    painter.save();
    // Translating before scaling keeps x itself unscaled; only the text's width shrinks from the
    // cell's left edge.
    painter.translate(x, 0);
    painter.scale(squeeze, 1.0);
    painter.drawText(band, flags, text);
    painter.restore();
}

std::vector<int> defaultColumnRules()
{
    return {std::begin(kColumnRules), std::end(kColumnRules)};
}

} // namespace

PrintTableLayout PrintTableLayout::dk590()
{
    PrintTableLayout l;
    // Offsets from kCellOrigin 250 give x = 250, 630, 1100 and so on for the headers.
    for (int offset : {0, 380, 850, 1350, 1770, 2130, 2700})
        l.headerX.push_back(kCellOrigin + offset);
    for (int offset : {0, 350, 800, 1400, 1850, 2300, 2750})
        l.rowX.push_back(kCellOrigin + offset);
    l.columnRules = defaultColumnRules();
    l.fitCell = 1;   // DATE
    l.headerFont = layoutFont(QStringLiteral("Arial"), 10, true);
    // Rows use the same bold Arial as the headers.
    l.rowFont = l.headerFont;
    return l;
}

PrintTableLayout PrintTableLayout::pellorvane()
{
    PrintTableLayout l;
    l.headerX = {250, 630, 1100, 1600, 2020, 2380, 2950, 3280, 3750};
    l.rowX = {250, 600, 1050, 1650, 2100, 2550, 3000, 3350, 3750};
    l.columnRules = defaultColumnRules();
    l.fitCell = 1;   // DATE
    l.headerFont = layoutFont(QStringLiteral("Arial"), 12, false);
    l.rowFont = layoutFont(QStringLiteral("MS Sans Serif"), 8, false);
    return l;
}

QStringList DistinctCellTexts(const PrintTableSource& table, int column, int from, int to)
{
    QStringList texts;
    QSet<QString> seen;
    QString last;
    // Starts at row 1 at the earliest, so the header is never included, and stops at to or at the
    // last row. The order of first appearance is kept, and runs of equal texts are skipped
    // cheaply: A, A, B, A gives A, B.
    for (int row = std::max(from, 1); row <= to && row < table.rowCount(); ++row) {
        QString text = table.cell(row, column);
        if (text == last)
            continue;
        last = text;
        if (!seen.contains(text)) {
            seen.insert(text);
            texts.append(std::move(text));
        }
    }
    return texts;
}

int PrintCellRoom(const PrintTableLayout& layout, int cell)
{
    // A cell index outside rowX has no room.
    if (cell < 0 || cell >= static_cast<int>(layout.rowX.size()))
        return 0;
    const int x = layout.rowX[static_cast<size_t>(cell)];
    // The first rule strictly right of the cell. For cell 1 at x = 600 that rule is 980, so room =
    // 980 − 30 − 600 = 350.
    const auto next = std::upper_bound(layout.columnRules.begin(), layout.columnRules.end(), x);
    const int edge = next == layout.columnRules.end() ? kFrameRight : *next;
    return edge - kRuleClearance - x;
}

FittedPrintLayout FitPrintColumn(const PrintTableLayout& layout, double textWidth)
{
    FittedPrintLayout fitted{layout, 1.0};
    const int cell = layout.fitCell;
    if (cell < 0 || cell >= static_cast<int>(layout.rowX.size()))
        return fitted;
    const int room = PrintCellRoom(layout, cell);
    // With a text width of 420.2, lacking = ceil(420.2) − 350 = 71.
    const int lacking = static_cast<int>(std::ceil(textWidth)) - room;
    if (lacking <= 0)
        return fitted;

    // The columns after this one, each from its rule to the next (the last to
    // the frame): the widest gives up what the text lacks, up to half of it.
    const std::vector<int>& rules = layout.columnRules;
    // The fitted cell's own x is below this rule, so the cell stays put while its right-hand rule
    // moves.
    const auto right = std::upper_bound(rules.begin(), rules.end(), layout.rowX[static_cast<size_t>(cell)]);
    int shift = 0;
    if (right != rules.end()) {
        int widestLeft = *right;
        int widestRight = *right;
        for (auto it = right; it != rules.end(); ++it) {
            const int end = it + 1 == rules.end() ? kFrameRight : *(it + 1);
            // The comparison is strict, so among equal widths the first wins. With the default
            // rules the widest is 3650 to 4500 (850), which gives at most 425.
            if (end - *it > widestRight - widestLeft) {
                widestLeft = *it;
                widestRight = end;
            }
        }
        // Rules from *right up to the widest column's left rule, both included, move right. In the
        // example every rule from 980 to 3650 moves by 71.
        shift = std::min(lacking, (widestRight - widestLeft) / 2);
        for (int& rule : fitted.layout.columnRules)
            if (rule >= *right && rule <= widestLeft)
                rule += shift;
        // Cells up to the widest column move with their rules; the widest
        // column's own cells move only when its rule comes too close.
        for (std::vector<int>* xs : {&fitted.layout.headerX, &fitted.layout.rowX})
            for (int& x : *xs) {
                // With a shift of 71, a cell at 3750 in the widest column becomes max(3750, 3650 +
                // 71 + 30) = 3751.
                if (x >= *right && x < widestLeft)
                    x += shift;
                else if (x >= widestLeft && x < widestRight)
                    x = std::max(x, widestLeft + shift + std::min(x - widestLeft, kRuleClearance));
            }
    }
    // Moving the rules was not enough. For a width of 851, lacking is 501 and shift is 425, so
    // squeeze = 775 / 851 ≈ 0.91.
    if (shift < lacking)
        fitted.squeeze = (room + shift) / textWidth;
    return fitted;
}

void DrawPrintFrame(QPainter& painter, const PrintTableLayout& layout)
{
    QPen pen(Qt::black);
    pen.setWidth(kBorderPen);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // The outer border, drawn with the thick pen.
    painter.drawRect(QRect(QPoint(kFrameLeft, kFrameTop), QPoint(kFrameRight, kFrameBottom)));
    pen.setWidth(kRulePen);
    painter.setPen(pen);
    for (int y : kHeaderRules)
        painter.drawLine(kFrameLeft, y, kFrameRight, y);
    for (int i = 0; i < kRowRuleCount; ++i) {
        const int y = kFirstRowRule + i * kRowStep;
        painter.drawLine(kFrameLeft, y, kFrameRight, y);
    }
    // Column rules run the full frame height, crossing the header.
    for (int x : layout.columnRules)
        painter.drawLine(x, kFrameTop, x, kFrameBottom);
}

PrintTableResult PrintTableRows(QPagedPaintDevice& device, const PrintTableSource& table, int from, int to,
                                const PrintTableLayout& given, const PrintTableProgress& progress)
{
    PrintTableResult result;
    // Row 0 is the header, so the last data row is rowCount − 1.
    const int lastRow = table.rowCount() - 1;
    from = std::max(from, 1);
    to = std::min(to, lastRow);

    // The orientation is set before begin(), while the device can still take it.
    device.setPageOrientation(QPageLayout::Portrait);
    QPainter painter;
    // On failure nothing is printed and pages stays 0.
    if (!painter.begin(&device)) {
        result.error = QStringLiteral("The printer could not be started.");
        return result;
    }
    scaleToDevice(painter, device);
    // The first page exists from begin(); only later pages need newPage().
    result.pages = 1;

    // One layout for every page, wide enough for the longest text of the fitted cell.
    double widest = 0;
    // With an empty range the width stays 0, so the fit leaves the layout unchanged and the loop
    // below draws nothing on the single page.
    if (given.fitCell >= 0 && from <= to) {
        const QFontMetricsF metrics(given.rowFont, &device);
        for (const QString& text : table.columnTexts(given.fitCell, from, to))
            widest = std::max(widest, metrics.horizontalAdvance(text));
    }
    result.printed = FitPrintColumn(given, widest);
    const PrintTableLayout& layout = result.printed.layout;
    const double squeeze = result.printed.squeeze;

    int y = kFirstRowY;
    int count = 0;
    for (int row = from; row <= to; ++row) {
        ++count;
        // count is 1-based and is reported before the row is drawn.
        if (progress.position)
            progress.position(count);
        // Every kPrintRowsPerPage rows a new page starts, with its own frame and header and y
        // reset to the top row.
        if ((count - 1) % kPrintRowsPerPage == 0) {
            if (count != 1) {
                device.newPage();
                scaleToDevice(painter, device);
                ++result.pages;
            }
            DrawPrintFrame(painter, layout);
            painter.setPen(Qt::black);
            painter.setFont(layout.headerFont);
            for (size_t c = 0; c < layout.headerX.size(); ++c)
                drawCell(painter, layout.headerX[c], kHeaderY, table.cell(0, static_cast<int>(c)));
            painter.setFont(layout.rowFont);
            y = kFirstRowY;
        }
        // Only the fitted column's cells are squeezed; every other cell is drawn at full width.
        for (size_t c = 0; c < layout.rowX.size(); ++c)
            drawRowCell(painter, layout.rowX[c], y, table.cell(row, static_cast<int>(c)),
                        static_cast<int>(c) == layout.fitCell ? squeeze : 1.0);
        y += kRowStep;
        ++result.rowsPrinted;
        // Cancellation is checked after a row is drawn, so that row is already counted in
        // rowsPrinted.
        if (progress.cancelled && progress.cancelled()) {
            result.cancelled = true;
            break;
        }
    }
    // A cancelled job still ends normally here and can report ok with cancelled set.
    result.ok = painter.end();
    if (!result.ok)
        result.error = QStringLiteral("The print job could not be finished.");
    return result;
}

} // namespace ui
