/*
 * Tests PrintTableRows, which draws the rows of a PrintTableSource into a paint device page by
 * page following a PrintTableLayout, and the fitting that widens the date column. RecordingTable
 * logs every cell request, so a test can tell which rows were drawn and where the header row was
 * repeated; countPdfPages reads the written PDF back. Each QPdfWriter sits in an inner scope so
 * its file is finished before it is counted. The fitting tests compare FitPrintColumn, and the
 * layout reported in a result, against the given layout's rules and cell positions.
 */
#include "ui_common/table_print.h"

#include <QFile>
#include <QFontMetricsF>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace {

// A table of `rows` rows (row 0 the header) that notes every cell asked for.
class RecordingTable : public ui::PrintTableSource {
public:
    explicit RecordingTable(int rows) : m_rows(rows) {}
    int rowCount() const override { return m_rows; }
    QString cell(int row, int column) const override
    {
        // Rows outside 0..rowCount-1 must never be asked for, even when the range passed in runs
        // past the table.
        EXPECT_GE(row, 0);
        EXPECT_LT(row, m_rows);
        asked.emplace_back(row, column);
        if (row == 0)
            return QStringLiteral("H%1").arg(column);
        return column == 4 ? QString() : QStringLiteral("%1.%2").arg(row).arg(column);
    }
    // Turns the index of each (0,0) request into the number of rows drawn before it, assuming
    // every row asks for exactly `columns` cells in order; with 50 rows per page, the second
    // page's header is request 51 × columns, giving 51.
    std::vector<int> headerPrints(int columns) const
    {
        std::vector<int> at;
        for (size_t i = 0; i < asked.size(); ++i)
            if (asked[i] == std::make_pair(0, 0))
                at.push_back(static_cast<int>(i / static_cast<size_t>(columns)));
        return at;
    }
    std::vector<int> dataRows() const
    {
        std::vector<int> rows;
        for (const auto& [row, column] : asked)
            if (row != 0 && column == 0)
                rows.push_back(row);
        return rows;
    }
    mutable std::vector<std::pair<int, int>> asked;

private:
    int m_rows;
};

// Pages of a PDF: "/Type /Page" objects, not the "/Type /Pages" tree.
int countPdfPages(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray pdf = file.readAll();
    int pages = 0;
    const QByteArray key("/Type /Page");
    // Searching from at + 1 moves past the match just found.
    for (qsizetype at = pdf.indexOf(key); at >= 0; at = pdf.indexOf(key, at + 1)) {
        const qsizetype next = at + key.size();
        // "/Type /Pages" shares the key as a prefix; the following 's' marks the page tree, which
        // is not a page.
        if (next < pdf.size() && pdf[next] == 's')
            continue;
        ++pages;
    }
    return pages;
}

class TablePrintTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString pdfPath() const { return dir.filePath("table.pdf"); }
    QTemporaryDir dir;
};

TEST_F(TablePrintTest, HundredTwentyRowsGiveThreePages)
{
    for (const auto& layout : {ui::PrintTableLayout::dk590(), ui::PrintTableLayout::pellorvane()}) {
        // One rowX position per column.
        const int columns = static_cast<int>(layout.rowX.size());
        // A header row plus 120 data rows.
        RecordingTable table(121);
        ui::PrintTableResult result;
        std::vector<int> positions;
        {
            QPdfWriter pdf(pdfPath());
            // The first callback receives the count of rows printed so far; the cancel test is
            // left empty.
            result = ui::PrintTableRows(pdf, table, 1, 120, layout,
                                        {[&](int count) { positions.push_back(count); }, {}});
            EXPECT_EQ(pdf.pageLayout().orientation(), QPageLayout::Portrait);
        }
        EXPECT_TRUE(result.ok);
        EXPECT_EQ(result.pages, 3);
        EXPECT_EQ(result.rowsPrinted, 120);
        EXPECT_FALSE(result.cancelled);
        // 120 rows at 50 per page make pages of 50, 50 and 20.
        EXPECT_EQ(countPdfPages(pdfPath()), 3);
        ASSERT_EQ(positions.size(), 120u);
        EXPECT_EQ(positions.front(), 1);
        EXPECT_EQ(positions.back(), 120);

        // The header row opens each page, before rows 1, 51 and 101.
        const std::vector<int> dataRows = table.dataRows();
        ASSERT_EQ(dataRows.size(), 120u);
        EXPECT_EQ(dataRows.front(), 1);
        EXPECT_EQ(dataRows.back(), 120);
        const std::vector<int> headers = table.headerPrints(columns);
        ASSERT_EQ(headers.size(), 3u);
        EXPECT_EQ(headers[0], 0);
        EXPECT_EQ(headers[1], 51);  // header + 50 rows before it
        // The 51 rows of the first page plus the second page's header and 50 rows.
        EXPECT_EQ(headers[2], 102);
    }
}

TEST_F(TablePrintTest, CellsOfEachLayout)
{
    EXPECT_EQ(ui::PrintTableLayout::dk590().headerX, (std::vector<int>{250, 630, 1100, 1600, 2020, 2380, 2950}));
    EXPECT_EQ(ui::PrintTableLayout::dk590().rowX, (std::vector<int>{250, 600, 1050, 1650, 2100, 2550, 3000}));
    EXPECT_EQ(ui::PrintTableLayout::pellorvane().rowX.size(), 9u);
    EXPECT_TRUE(ui::PrintTableLayout::dk590().rowFont.bold());

    RecordingTable table(3);
    QPdfWriter pdf(pdfPath());
    ui::PrintTableRows(pdf, table, 1, 2, ui::PrintTableLayout::pellorvane());
    int row1Cells = 0;
    for (const auto& [row, column] : table.asked)
        row1Cells += row == 1;
    // Each data row asks for every one of the layout's 9 columns once.
    EXPECT_EQ(row1Cells, 9);
}

TEST_F(TablePrintTest, CancelStopsAfterTheCurrentRow)
{
    RecordingTable table(200);
    int position = 0;
    ui::PrintTableResult result;
    {
        QPdfWriter pdf(pdfPath());
        // The cancel test is consulted after each row's count is reported; it turns true at 60, so
        // row 61 is never drawn and the 60 rows fill 50 on one page and 10 on the next.
        result = ui::PrintTableRows(pdf, table, 1, 199, ui::PrintTableLayout::dk590(),
                                    {[&](int count) { position = count; }, [&] { return position == 60; }});
    }
    EXPECT_TRUE(result.cancelled);
    EXPECT_EQ(result.rowsPrinted, 60);
    EXPECT_EQ(result.pages, 2);
    EXPECT_EQ(table.dataRows().back(), 60);
    EXPECT_EQ(countPdfPages(pdfPath()), 2);
}

TEST_F(TablePrintTest, RangeIsClampedToTheTable)
{
    RecordingTable table(101);
    {
        QPdfWriter pdf(pdfPath());
        // A range of -5..10000 against 100 data rows is clamped to 1..100.
        const ui::PrintTableResult r = ui::PrintTableRows(pdf, table, -5, 10000, ui::PrintTableLayout::dk590());
        EXPECT_EQ(r.rowsPrinted, 100);
    }
    EXPECT_EQ(table.dataRows().front(), 1);
    EXPECT_EQ(table.dataRows().back(), 100);
}

TEST_F(TablePrintTest, EmptyRangeStillMakesAnEmptyJob)
{
    RecordingTable table(10);
    {
        QPdfWriter pdf(pdfPath());
        // Range 1..0 is empty: no cell is read, yet the PDF still gets one page.
        const ui::PrintTableResult r = ui::PrintTableRows(pdf, table, 1, 0, ui::PrintTableLayout::pellorvane());
        EXPECT_TRUE(r.ok);
        EXPECT_EQ(r.rowsPrinted, 0);
    }
    EXPECT_TRUE(table.asked.empty());
    EXPECT_EQ(countPdfPages(pdfPath()), 1);
}

// Rows whose date cell (column 1) holds one text; it tells the printer its
// column's texts as the programs' tables do.
class DatedTable : public ui::PrintTableSource {
public:
    DatedTable(int rows, QString date) : m_rows(rows), m_date(std::move(date)) {}
    int rowCount() const override { return m_rows; }
    QString cell(int row, int column) const override
    {
        if (row == 0)
            return column == 1 ? QStringLiteral("DATE") : QStringLiteral("H%1").arg(column);
        return column == 1 ? m_date : QStringLiteral("%1.%2").arg(row).arg(column);
    }
    QStringList columnTexts(int column, int from, int to) const override
    {
        // The distinct texts of the column let the printer measure its widest entry; here every
        // row shares one date.
        return ui::DistinctCellTexts(*this, column, from, to);
    }

private:
    int m_rows;
    QString m_date;
};

// The date's room in a layout: from its cell to the next rule, and nothing
// left of it moved.
void expectDateFits(const ui::FittedPrintLayout& fitted, const ui::PrintTableLayout& given, double width)
{
    const ui::PrintTableLayout& l = fitted.layout;
    // The tolerance absorbs rounding when an integer room is compared with a double width times
    // the squeeze.
    EXPECT_GE(ui::PrintCellRoom(l, 1) + 1e-9, width * fitted.squeeze);
    EXPECT_EQ(l.rowX[0], given.rowX[0]);
    EXPECT_EQ(l.rowX[1], given.rowX[1]);
    EXPECT_EQ(l.headerX[1], given.headerX[1]);
    EXPECT_EQ(l.columnRules.front(), given.columnRules.front());
    // Rules stay in order inside the frame, each data cell right of the rule before it.
    EXPECT_TRUE(std::is_sorted(l.columnRules.begin(), l.columnRules.end()));
    EXPECT_LT(l.columnRules.back(), 4500);
    for (size_t c = 1; c < l.rowX.size(); ++c) {
        // upper_bound counts the rules at or left of each cell's x, so equal counts mean no cell
        // crossed a rule when the rules moved.
        const auto rule = std::upper_bound(l.columnRules.begin(), l.columnRules.end(), l.rowX[c]);
        const auto givenRule = std::upper_bound(given.columnRules.begin(), given.columnRules.end(), given.rowX[c]);
        EXPECT_EQ(rule - l.columnRules.begin(), givenRule - given.columnRules.begin()) << "cell " << c;
    }
}

} // namespace

// A date of the C locale is wider than the column the layouts were made for
// (in the printed font): the column grows by what the longest date needs and
// no more, a date that fits changes nothing, and a date longer than any
// column is drawn narrowed into the room it gets.
TEST_F(TablePrintTest, TheDateColumnGrowsToHoldTheLongestDate)
{
    QPdfWriter pdf(pdfPath());
    for (const auto& [name, given] : {std::pair{"dk590", ui::PrintTableLayout::dk590()},
                                      std::pair{"pellorvane", ui::PrintTableLayout::pellorvane()}}) {
        SCOPED_TRACE(name);
        const QFontMetricsF metrics(given.rowFont, &pdf);
        const int room = ui::PrintCellRoom(given, 1);

        // A date that fits must leave every position unchanged and the squeeze at 1.
        const double shortWidth = metrics.horizontalAdvance(QStringLiteral("1/2/26"));
        ASSERT_LT(shortWidth, room);
        const ui::FittedPrintLayout same = ui::FitPrintColumn(given, shortWidth);
        EXPECT_EQ(same.layout.columnRules, given.columnRules);
        EXPECT_EQ(same.layout.rowX, given.rowX);
        EXPECT_EQ(same.layout.headerX, given.headerX);
        EXPECT_EQ(same.squeeze, 1.0);

        const double cWidth = metrics.horizontalAdvance(QStringLiteral("12 Dec 2026"));
        ASSERT_GT(cWidth, room);   // the fault: the date ran over the rule
        const ui::FittedPrintLayout wider = ui::FitPrintColumn(given, cWidth);
        EXPECT_EQ(wider.squeeze, 1.0);
        expectDateFits(wider, given, cWidth);
        // The room becomes the date's width rounded up, and no wider.
        EXPECT_EQ(ui::PrintCellRoom(wider.layout, 1), static_cast<int>(std::ceil(cWidth)));

        const double longWidth = metrics.horizontalAdvance(QStringLiteral("Wednesday, 12 December 2026"));
        // A date wider than any column gets the room the frame allows and a squeeze below 1 that
        // narrows its drawing into it.
        const ui::FittedPrintLayout squeezed = ui::FitPrintColumn(given, longWidth);
        EXPECT_LT(squeezed.squeeze, 1.0);
        EXPECT_GT(squeezed.squeeze, 0.5);
        expectDateFits(squeezed, given, longWidth);
    }
}

TEST_F(TablePrintTest, PrintingUsesTheLayoutOfItsLongestDate)
{
    const ui::PrintTableLayout given = ui::PrintTableLayout::dk590();
    const struct {
        const char* date;
        bool widened;
    } cases[] = {{"1/2/26", false}, {"12 Dec 2026", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.date);
        const DatedTable table(60, QString::fromLatin1(c.date));
        ui::PrintTableResult result;
        double width = 0;
        {
            QPdfWriter pdf(pdfPath());
            width = QFontMetricsF(given.rowFont, &pdf).horizontalAdvance(QString::fromLatin1(c.date));
            result = ui::PrintTableRows(pdf, table, 1, 59, given);
        }
        ASSERT_TRUE(result.ok);
        // 59 data rows at 50 per page give 2 pages.
        EXPECT_EQ(result.pages, 2);
        // The layout actually used is reported in result.printed, so the widening can be checked
        // after the PDF is closed.
        EXPECT_GE(ui::PrintCellRoom(result.printed.layout, 1), width);
        EXPECT_EQ(result.printed.layout.columnRules != given.columnRules, c.widened);
        EXPECT_EQ(result.printed.squeeze, 1.0);
    }
}
