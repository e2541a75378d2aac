#pragma once

// Tables printed as text on ruled portrait pages, 50 rows a page, each page
// with its frame and the header row (table row 0).
//
// Positions are the programs' fixed device units, laid out as on a 600 dpi
// printer and scaled to the device's resolution, so a page looks the same on
// any printer or PDF writer.

#include <QFont>
#include <QString>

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
};

struct PrintTableLayout {
    std::vector<int> headerX; // x of each header cell, device units
    std::vector<int> rowX;    // x of each data cell
    QFont headerFont;         // pixel sizes in device units
    QFont rowFont;

    static PrintTableLayout dk590();      // cells 0..6, Arial bold 10 pt throughout
    static PrintTableLayout pellorvane(); // cells 0..8, Arial 12 pt header, MS Sans Serif 8 pt rows
};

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
};

// The ruling of one page: border, double rule under the header, 49 row rules,
// 8 column rules. The painter works in device units.
void DrawPrintFrame(QPainter& painter);

// Prints rows from..to (clamped to the data rows). An empty range still starts
// and ends a job, as the programs do.
PrintTableResult PrintTableRows(QPagedPaintDevice& device, const PrintTableSource& table, int from, int to,
                                const PrintTableLayout& layout, const PrintTableProgress& progress = {});

} // namespace ui
