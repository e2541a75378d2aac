#pragma once

// Tables printed as text on ruled portrait pages, 50 rows a page, each page
// with its frame and the header row (table row 0).
//
// Positions are the programs' fixed device units, laid out as on a 600 dpi
// printer and scaled to the device's resolution, so a page looks the same on
// any printer or PDF writer.

#include <QFont>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class QPagedPaintDevice;
class QPainter;

namespace ui {

inline constexpr int kPrintRowsPerPage = 50;
inline constexpr double kPrintUnitsPerInch = 600.0;

// What is printed: row 0 is the header, rows 1..rowCount() - 1 the data.
class PrintTableSource {
public:
    virtual ~PrintTableSource() = default;
    virtual int rowCount() const = 0;
    // Empty for a cell that holds nothing; never called outside the table.
    virtual QString cell(int row, int column) const = 0;
    // Every text that cells of column hold in rows from..to, each at least
    // once, so that the column can be sized before the first page; a source
    // that cannot tell cheaply gives none and the column keeps its width.
    virtual QStringList columnTexts(int /*column*/, int /*from*/, int /*to*/) const { return {}; }
};

// The distinct texts of column in rows from..to, read through cell(); a run
// of equal texts (a date over a day of rows) costs one comparison a row.
QStringList DistinctCellTexts(const PrintTableSource& table, int column, int from, int to);

struct PrintTableLayout {
    std::vector<int> headerX;     // x of each header cell, device units
    std::vector<int> rowX;        // x of each data cell
    std::vector<int> columnRules; // x of the vertical rules, left to right
    // The data cell whose column widens to hold the longest of its texts (the
    // date, whose length depends on the locale); -1 for none.
    int fitCell = -1;
    QFont headerFont;             // pixel sizes in device units
    QFont rowFont;

    static PrintTableLayout dk590();      // cells 0..6, Arial bold 10 pt throughout
    static PrintTableLayout pellorvane(); // cells 0..8, Arial 12 pt header, MS Sans Serif 8 pt rows
};

// A layout with cell fitCell's column made wide enough for a text of
// textWidth device units in the row font. A text that fits leaves the layout
// as it is. Otherwise the rules and cells right of that column move right by
// what the text lacks, taken from the widest column after it (at most half of
// that column); a text still too long is drawn narrowed by squeeze (< 1).
struct FittedPrintLayout {
    PrintTableLayout layout;
    double squeeze = 1.0;
};
FittedPrintLayout FitPrintColumn(const PrintTableLayout& layout, double textWidth);

// The room, in device units, that the text of data cell `cell` has up to
// the next column rule (less a small clearance).
int PrintCellRoom(const PrintTableLayout& layout, int cell);

struct PrintTableProgress {
    std::function<void(int count)> position; // 1, 2, ... before each row
    std::function<bool()> cancelled;         // asked after each row
};

struct PrintTableResult {
    bool ok = false;
    QString error;
    int rowsPrinted = 0;
    int pages = 0;
    bool cancelled = false;
    FittedPrintLayout printed;   // the layout the pages were drawn with
};

// The ruling of one page: border, double rule under the header, 49 row rules,
// the layout's column rules. The painter works in device units.
void DrawPrintFrame(QPainter& painter, const PrintTableLayout& layout);

// Prints rows from..to (clamped to the data rows). An empty range still starts
// and ends a job, as the programs do.
PrintTableResult PrintTableRows(QPagedPaintDevice& device, const PrintTableSource& table, int from, int to,
                                const PrintTableLayout& layout, const PrintTableProgress& progress = {});

} // namespace ui
