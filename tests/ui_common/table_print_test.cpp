#include "ui_common/table_print.h"

#include <QFile>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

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
        EXPECT_GE(row, 0);
        EXPECT_LT(row, m_rows);
        asked.emplace_back(row, column);
        if (row == 0)
            return QStringLiteral("H%1").arg(column);
        return column == 4 ? QString() : QStringLiteral("%1.%2").arg(row).arg(column);
    }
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
    for (qsizetype at = pdf.indexOf(key); at >= 0; at = pdf.indexOf(key, at + 1)) {
        const qsizetype next = at + key.size();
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
        const int columns = static_cast<int>(layout.rowX.size());
        RecordingTable table(121);
        ui::PrintTableResult result;
        std::vector<int> positions;
        {
            QPdfWriter pdf(pdfPath());
            result = ui::PrintTableRows(pdf, table, 1, 120, layout,
                                        {[&](int count) { positions.push_back(count); }, {}});
            EXPECT_EQ(pdf.pageLayout().orientation(), QPageLayout::Portrait);
        }
        EXPECT_TRUE(result.ok);
        EXPECT_EQ(result.pages, 3);
        EXPECT_EQ(result.rowsPrinted, 120);
        EXPECT_FALSE(result.cancelled);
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
    EXPECT_EQ(row1Cells, 9);
}

TEST_F(TablePrintTest, CancelStopsAfterTheCurrentRow)
{
    RecordingTable table(200);
    int position = 0;
    ui::PrintTableResult result;
    {
        QPdfWriter pdf(pdfPath());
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
        const ui::PrintTableResult r = ui::PrintTableRows(pdf, table, 1, 0, ui::PrintTableLayout::pellorvane());
        EXPECT_TRUE(r.ok);
        EXPECT_EQ(r.rowsPrinted, 0);
    }
    EXPECT_TRUE(table.asked.empty());
    EXPECT_EQ(countPdfPages(pdfPath()), 1);
}

} // namespace
