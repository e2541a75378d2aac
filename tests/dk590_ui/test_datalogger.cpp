// The data logger window over data sets decoded from logger images built
// here byte by byte: the list, the table, the chart with its marker and
// range, the MAX/MIN panels, the clicks and the close.
#include "dk590/windows/frm_datalogger.h"
#include "dk590/logic/settings_store.h"
#include "meter_logger/datasets.h"
#include "ui_common/chart.h"
#include "ui_common/chart_customize_dialog.h"
#include "ui_common/platform_messages.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyle>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <ostream>
#include <vector>

// Readable texts in failure messages.
static void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

// One second as a fraction of a day, the unit of the chart's x values. Reading r of a set at rate
// s sits at kStart + r * s * kSecond, so reading 3 at 10 s lies 30 * kSecond after kStart.
constexpr double kSecond = 1.0 / 86400.0;
// 2009-12-31 10:00:00 as an OLE day count.
constexpr double kStart = 40178.0 + 10.0 / 24.0;

using Record = std::array<std::uint8_t, 3>;
// Raw three-byte records that decode to the "OL", "-OL" and "OPEN" readings checked in the table
// below.
constexpr Record kOL{0x40, 0x00, 0x00};
constexpr Record kNegativeOL{0xC0, 0x00, 0x00};
constexpr Record kOpen{0x10, 0x00, 0x00};

// Encodes a reading in three bytes: the first holds sign bit 0x80 and bit 16 of the hundredths,
// the next two hold the high and low bytes. For example 25.00 gives 2500 = 0x09C4, so {0x00, 0x09,
// 0xC4}, and -5.25 gives 525 = 0x20D, so {0x80, 0x02, 0x0D}.
Record degrees(double value)
{
    // lround rounds the magnitude to whole hundredths before the split, so 20.25 becomes exactly
    // 2025 and cannot be truncated to 2024.
    const auto hundredths = static_cast<std::uint32_t>(std::lround(std::fabs(value) * 100));
    return {static_cast<std::uint8_t>((value < 0 ? 0x80 : 0x00) | ((hundredths >> 16) & 0x01)),
            static_cast<std::uint8_t>(hundredths >> 8), static_cast<std::uint8_t>(hundredths)};
}

// Packs two decimal digits into one byte with the tens in the high nibble: bcd(31) is 0x31 and
// bcd(59) is 0x59. Values above 99 do not fit.
std::uint8_t bcd(int value)
{
    return static_cast<std::uint8_t>((value / 10) << 4 | value % 10);
}

// One recording as the meter stores it: 31 Dec 2009 10:00:00, degrees C.
struct SetSpec {
    // Seconds between readings. It is stored as BCD minutes and seconds, so it must stay below
    // 6000; 5999 shows as 99:59.
    int rateSeconds = 10;
    std::vector<Record> readings;
    // 'C' is stored as unit byte 1 and any other letter as 0.
    char unit = 'C';
};

// Header area of 256 bytes (count at 9..10, last used address at 12..13),
// then the sets, 16 + 4n bytes each.
logger::LoggerImage makeImage(const std::vector<SetSpec>& sets)
{
    // 256 header bytes filled with 0xFF; only the count and last-address bytes are set below.
    logger::LoggerImage image(256, 0xFF);
    image[9] = 0;
    // Byte 9 stays zero, so this helper can describe at most 255 sets.
    image[10] = static_cast<std::uint8_t>(sets.size());
    for (const SetSpec& set : sets) {
        const auto n = static_cast<int>(set.readings.size());
        // Fixed date and time bytes come first, then the rate as BCD minutes and seconds, then the
        // reading count high byte first. A rate of 90 becomes bcd(1), bcd(30), and 4200 readings
        // become 0x10, 0x68.
        const std::uint8_t header[15] = {0xA5, 0x00, 0x20, 0x09, bcd(12), bcd(31), bcd(10), bcd(0), bcd(0),
                                         bcd(set.rateSeconds / 60), bcd(set.rateSeconds % 60),
                                         static_cast<std::uint8_t>(set.unit == 'C' ? 1 : 0),
                                         static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n), 0x00};
        image.insert(image.end(), std::begin(header), std::end(header));
        for (const Record& r : set.readings)
            image.insert(image.end(), {r[0], r[1], r[2], 0x00});
        // One closing byte per set brings each set to 16 + 4n bytes.
        image.push_back(0x00);
    }
    // The address of the last byte, high byte first. One set of four readings ends at 256 + 15 +
    // 16 + 1 - 1 = 287, stored as 0x01, 0x1F.
    const std::size_t last = image.size() - 1;
    image[12] = static_cast<std::uint8_t>(last >> 8);
    image[13] = static_cast<std::uint8_t>(last);
    return image;
}

// Readings rise by 0.25 from 20.00, so reading i is 20 + i / 4: the fifth is 21.00 and the 41st is
// 30.00.
std::vector<Record> ramp(int count)
{
    std::vector<Record> out;
    for (int i = 0; i < count; ++i)
        out.push_back(degrees(20.0 + i * 0.25));
    return out;
}

// Takes the place of the download side. The window reads loaded(), table() and meterModel() from
// here, and the counter records how many times the close discarded the sets.
struct FakeSource : dk590::DataSetSource {
    bool isLoaded = true;
    logger::DataSetTable sets;
    int model = 590;
    int discarded = 0;

    bool loaded() const override { return isLoaded; }
    const logger::DataSetTable& table() const override { return sets; }
    // Empties the table and marks it unloaded, so list clicks after a close have nothing to show.
    void discardDataSets() override
    {
        ++discarded;
        sets = {};
        isLoaded = false;
    }
    int meterModel() const override { return model; }
};

// Members are built in declaration order, so dir exists before settings takes its INI path from
// it. The window takes source and settings, so it is built in SetUp, and TearDown destroys it
// before either of them.
struct DataLoggerTest : ::testing::Test {
    QTemporaryDir dir;
    dk590::SettingsStore settings{dir.filePath(QStringLiteral("DK590.INI"))};
    FakeSource source;
    std::unique_ptr<dk590::TfrmDataLogger> window;

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ui::quietPlatformNoise();
        window = std::make_unique<dk590::TfrmDataLogger>(source, settings, dir.path());
        // The C locale fixes the date and number texts the tests expect, unless a test sets its
        // own.
        window->setLocale(QLocale::c());
        window->resize(1200, 800);
    }

    void TearDown() override { window.reset(); }

    // Decodes the sets and fills the list, as the data logger does after a download.
    void load(const std::vector<SetSpec>& sets)
    {
        // Builds the image, decodes it with the real decoder and fills the list the way a download
        // does. A malformed image therefore fails here with the decoder's detail rather than later
        // in the test.
        const logger::LoggerImage image = makeImage(sets);
        logger::DataSetDecodeResult decoded = logger::DecodeDataSets(image, 0.0);
        ASSERT_EQ(decoded.outcome, logger::DecodeOutcome::Ok) << decoded.detail;
        source.sets = std::move(decoded.table);
        window->fillDataSetList(source.sets);
    }

    ui::Chart& chart() const { return *window->PESGraph1; }
    // Reads the table model's text by row and column, both counted from 0.
    QString cell(int row, int column) const { return window->tableModel()->text(row, column); }
};

QColor background(const QLabel* label)
{
    return label->palette().color(QPalette::Window);
}

// ---- creation ------------------------------------------------------------------------------

TEST_F(DataLoggerTest, CreatedWithEmptyGridsAndTheChartOfTheSettings)
{
    // Checks the heading texts and designed widths of both grids, column by column.
    const QStringList listHeadings{"Set", "DATE", "TIME", "Rate", "Nums"};
    const QList<int> listWidths{25, 44, 64, 38, 64};
    const QStringList tableHeadings{"NO", "DATE", "TIME", "T", "UNIT"};
    const QList<int> tableWidths{51, 89, 89, 96, 38};
    for (int c = 0; c < 5; ++c) {
        SCOPED_TRACE(c);
        EXPECT_EQ(window->Grid2->model()->headerData(c, Qt::Horizontal).toString(), listHeadings[c]);
        EXPECT_EQ(window->Grid2->columnWidth(c), listWidths[c]);
        EXPECT_EQ(window->Grid1->model()->headerData(c, Qt::Horizontal).toString(), tableHeadings[c]);
        EXPECT_EQ(window->Grid1->columnWidth(c), tableWidths[c]);
    }
    // A fresh grid shows one empty row under its header.
    EXPECT_EQ(window->Grid2->model()->rowCount(), 1);
    EXPECT_EQ(window->Grid1->model()->rowCount(), 1);
    EXPECT_EQ(window->Grid1->toolTip(), "click to position this data on graph");
    EXPECT_EQ(window->Grid1->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(window->Label1->text(), "MAX");
    EXPECT_EQ(window->Label2->text(), "MIN");
    EXPECT_EQ(window->StaticText1->text(), "Data Sets");
    EXPECT_EQ(window->StaticText3->text(), "Graph");
    EXPECT_EQ(window->StaticText4->text(), "Tabular");

    // Range from "Min. Scale" and "Max. Scale" (defaults -10 and 50).
    EXPECT_EQ(chart().subsetCount(), 1);
    // The x axis spans 500 seconds, one per point: (maxX - minX) / kSecond must be 500.
    EXPECT_EQ(chart().pointCount(), 500);
    EXPECT_DOUBLE_EQ(chart().manualMinY(), -10);
    EXPECT_DOUBLE_EQ(chart().manualMaxY(), 50);
    EXPECT_NEAR((chart().manualMaxX() - chart().manualMinX()) / kSecond, 500, 1e-3);
}

TEST_F(DataLoggerTest, PreparedForUseWithTitlesOnlyWhenAsked)
{
    // The titles are set only in the settings. prepareForUse(true) copies them to the chart, and
    // prepareForUse(false) leaves the main title empty.
    settings.values().mainTitle = "Oven 3";
    settings.values().subTitle = "Batch 7";

    EXPECT_EQ(window->prepareForUse(true), QString());
    EXPECT_EQ(chart().mainTitle(), "Oven 3");
    EXPECT_EQ(chart().subTitle(), "Batch 7");
    EXPECT_DOUBLE_EQ(chart().manualMinY(), 30);
    EXPECT_DOUBLE_EQ(chart().manualMaxY(), 130);
    EXPECT_EQ(chart().pointCount(), 500);

    EXPECT_EQ(window->prepareForUse(false), QString());
    EXPECT_EQ(chart().mainTitle(), "");
}

TEST_F(DataLoggerTest, HeadingsTurnPlainAndTheClickedOneBlack)
{
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    // Before any click, the list heading shows white text on blue.
    EXPECT_EQ(background(window->StaticText1), QColor(Qt::blue));
    EXPECT_EQ(window->StaticText1->palette().color(QPalette::WindowText), QColor(Qt::white));

    // After a click on another heading, the list heading takes the application's button color and
    // plain text color, and the clicked heading's text turns black.
    const QColor face = QApplication::palette().color(QPalette::Button);
    QTest::mouseClick(window->StaticText3, Qt::LeftButton);
    EXPECT_EQ(background(window->StaticText1), face);
    EXPECT_EQ(window->StaticText1->palette().color(QPalette::WindowText),
              QApplication::palette().color(QPalette::WindowText));
    EXPECT_EQ(window->StaticText3->palette().color(QPalette::WindowText), QColor(Qt::black));

    // Back to the list heading, then the table counts as its own heading.
    QTest::mouseClick(window->StaticText1, Qt::LeftButton);
    EXPECT_EQ(background(window->StaticText1), face);
    EXPECT_EQ(window->StaticText1->palette().color(QPalette::WindowText), QColor(Qt::black));
    // A click inside the table counts as a click on its heading, StaticText4.
    QTest::mouseClick(window->Grid1->viewport(), Qt::LeftButton, {}, QPoint(10, 5));
    EXPECT_EQ(window->StaticText4->palette().color(QPalette::WindowText), QColor(Qt::black));
}

// ---- ShowDataSet -----------------------------------------------------------------------------

TEST_F(DataLoggerTest, WorkedExampleFillsTableChartPanelsAndRange)
{
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    // One set at a 10 s rate reading 20, 25, 25 and 19. The list shows set 1 starting at 10:00:00,
    // rate 00:10 and 4 readings.
    load({{10, {degrees(20.00), degrees(25.00), degrees(25.00), degrees(19.00)}}});
    EXPECT_EQ(window->listModel()->text(0, 0), "1");
    EXPECT_EQ(window->listModel()->text(0, 2), "10:00:00");
    EXPECT_EQ(window->listModel()->text(0, 3), "00:10");
    EXPECT_EQ(window->listModel()->text(0, 4), "4");

    // Zooms in first, so the test can see that showing a set ends the zoom.
    chart().zoomToPixelRect(QRect(150, 80, 200, 100));
    ASSERT_TRUE(chart().isZoomed());
    window->ShowDataSet(0);

    // Equal maxima: the first one counts.
    EXPECT_EQ(window->lblT1MAX->text(), "10:00:10\t25.00");
    EXPECT_EQ(window->lblT1MIN->text(), "10:00:30\t19.00");
    // The y range is padded by 10 %: 19 * 0.9 = 17.10 below and 25 * 1.1 = 27.50 above.
    EXPECT_NEAR(chart().manualMinY(), 17.10, 1e-9);
    EXPECT_NEAR(chart().manualMaxY(), 27.50, 1e-9);
    EXPECT_FALSE(chart().isZoomed());

    ASSERT_EQ(window->Grid1->model()->rowCount(), 4);
    const QStringList times{"10:00:00", "10:00:10", "10:00:20", "10:00:30"};
    const QStringList values{"20.00", "25.00", "25.00", "19.00"};
    for (int r = 0; r < 4; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(cell(r, 0), QString::number(r + 1));
        EXPECT_EQ(cell(r, 1), window->listModel()->text(0, 1));
        EXPECT_EQ(cell(r, 2), times[r]);
        EXPECT_EQ(cell(r, 3), values[r]);
        EXPECT_EQ(cell(r, 4), "C");
        // Reading r sits r * 10 s after the start, and the x range ends 40 s after kStart, one
        // interval past the last reading.
        EXPECT_NEAR(chart().pointX(0, r), kStart + r * 10 * kSecond, 1e-9);
        EXPECT_FLOAT_EQ(chart().pointY(0, r), values[r].toFloat());
    }
    EXPECT_NEAR(chart().manualMinX(), kStart, 1e-9);
    EXPECT_NEAR(chart().manualMaxX(), kStart + 40 * kSecond, 1e-9);

    // The marker stands on reading 0.
    const ui::VertLineAnnotation marker = chart().annotation(0);
    EXPECT_NEAR(marker.x, kStart, 1e-9);
    // The label joins the time and value texts with no separator.
    EXPECT_EQ(marker.text, "10:00:0020.00");
    EXPECT_EQ(marker.color, QColor(0, 0, 255, 255));
    EXPECT_EQ(marker.lineType, ui::LineType::Dot);
    EXPECT_TRUE(chart().showAnnotations());
}

TEST_F(DataLoggerTest, TextsFollowTheLocale)
{
    const QLocale german(QLocale::German, QLocale::Germany);
    window->setLocale(german);
    // A Fahrenheit set reading -5.25 and 1234.5, shown under the German locale.
    load({{10, {degrees(-5.25), degrees(1234.5)}, 'F'}});
    window->ShowDataSet(0);

    EXPECT_EQ(window->listModel()->text(0, 1), "31.12.09");
    EXPECT_EQ(cell(0, 1), "31.12.09");
    EXPECT_EQ(cell(0, 3), "-5,25");
    EXPECT_EQ(cell(1, 3), "1234,50");   // no thousands separator
    EXPECT_EQ(cell(1, 4), "F");
    EXPECT_EQ(window->lblT1MAX->text(), "10:00:10\t1234,50");
    EXPECT_EQ(window->lblT1MIN->text(), "10:00:00\t-5,25");
    // 10 % of the magnitudes: below -5.25 and above 1234.5.
    EXPECT_NEAR(chart().manualMinY(), -5.775, 1e-6);
    EXPECT_NEAR(chart().manualMaxY(), 1357.95, 1e-3);
}

TEST_F(DataLoggerTest, ShortSetGetsFourChartPointsOverItsOwnIntervals)
{
    // Two readings 90 s apart. The chart still gets four points with only the first two filled,
    // and x runs over two intervals, 180 s.
    load({{90, {degrees(21.0), degrees(22.0)}}});
    window->ShowDataSet(0);

    EXPECT_EQ(chart().pointCount(), 4);
    EXPECT_TRUE(chart().hasPoint(0, 1));
    EXPECT_FALSE(chart().hasPoint(0, 2));
    EXPECT_FALSE(chart().hasPoint(0, 3));
    EXPECT_NEAR(chart().manualMinX(), kStart, 1e-9);
    EXPECT_NEAR(chart().manualMaxX(), kStart + 2 * 90 * kSecond, 1e-9);
    EXPECT_EQ(window->Grid1->model()->rowCount(), 2);
}

TEST_F(DataLoggerTest, SetWithoutValidReadingShowsOLAndTheWholeSpan)
{
    // None of the three records holds a number, so both panels show OL at 00:00:00 and the y range
    // takes the full -200..1370 span.
    load({{2, {kOL, kNegativeOL, kOpen}}});
    window->ShowDataSet(0);

    EXPECT_EQ(window->lblT1MAX->text(), "00:00:00\tOL");
    EXPECT_EQ(window->lblT1MIN->text(), "00:00:00\tOL");
    EXPECT_DOUBLE_EQ(chart().manualMinY(), -200);
    EXPECT_DOUBLE_EQ(chart().manualMaxY(), 1370);
    const QStringList texts{"OL", "-OL", "OPEN"};
    for (int r = 0; r < 3; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(cell(r, 3), texts[r]);
        // Readings without a number are plotted as ui::kNullValue, so the chart leaves a gap
        // there.
        EXPECT_FLOAT_EQ(chart().pointY(0, r), ui::kNullValue);
    }
}

TEST_F(DataLoggerTest, EmptySetShowsNoRowAndNoMarkerAndBadIndexDoesNothing)
{
    // Set 0 has five readings and set 1 has none.
    load({{2, ramp(5)}, {2, {}}});
    window->ShowDataSet(0);
    ASSERT_TRUE(std::isfinite(chart().annotation(0).x));

    // The empty set clears the table, moves the marker to a non-finite x and leaves four empty
    // chart points. Marking reading 0 afterwards has nothing to stand on.
    window->ShowDataSet(1);
    EXPECT_EQ(window->Grid1->model()->rowCount(), 0);
    EXPECT_FALSE(std::isfinite(chart().annotation(0).x));
    EXPECT_EQ(window->lblT1MAX->text(), "00:00:00\tOL");
    EXPECT_EQ(chart().pointCount(), 4);
    for (int k = 0; k < 4; ++k)
        EXPECT_FALSE(chart().hasPoint(0, k)) << k;
    window->MarkReading(0);
    EXPECT_FALSE(std::isfinite(chart().annotation(0).x));

    window->ShowDataSet(0);
    // Indexes outside 0..1 are ignored: the table still shows set 0, whose fifth reading is 20 + 4
    // * 0.25 = 21.00.
    for (int index : {-1, 2, 4000}) {
        SCOPED_TRACE(index);
        window->ShowDataSet(index);
        EXPECT_EQ(window->Grid1->model()->rowCount(), 5);
        EXPECT_EQ(cell(4, 3), "21.00");
    }
}

// ---- clicks ----------------------------------------------------------------------------------

TEST_F(DataLoggerTest, TableClickMovesTheMarkerToThatReading)
{
    // The meter model decides the marker text: for 590 it joins the time and the value, for 589 it
    // shows the time only.
    struct Case {
        int model;
        QString label;
    };
    for (const Case& c : {Case{590, "10:01:2030.00"}, Case{589, "10:01:20"}}) {
        SCOPED_TRACE(c.model);
        source.model = c.model;
        // Sixty readings at a 2 s rate.
        load({{2, ramp(60)}});
        window->ShowDataSet(0);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));

        // Row 41 of the table is reading 40: 80 s after the start, 30.00 degrees.
        const QModelIndex row41 = window->Grid1->model()->index(40, 0);
        // scrollTo makes row 41 visible before the click lands on its center.
        window->Grid1->scrollTo(row41);
        QTest::mouseClick(window->Grid1->viewport(), Qt::LeftButton, {},
                          window->Grid1->visualRect(row41).center());
        const ui::VertLineAnnotation marker = chart().annotation(0);
        EXPECT_NEAR(marker.x, kStart + 80 * kSecond, 1e-9);
        EXPECT_EQ(marker.text, c.label);

        // Past the last row: the marker stays.
        window->Grid1Click(61);
        EXPECT_NEAR(chart().annotation(0).x, kStart + 80 * kSecond, 1e-9);
    }
}

TEST_F(DataLoggerTest, ListClicksShowASetOnlyWhileSetsAreLoaded)
{
    // Two sets: 3 readings at 2 s and 7 readings at 10 s.
    load({{2, ramp(3)}, {10, ramp(7)}});
    window->ShowDataSet(0);

    source.isLoaded = false;
    // Grid2Click counts the header as row 0, so row 2 would be the second set; with nothing
    // loaded, the table keeps the first set's 3 rows.
    window->Grid2Click(2);
    EXPECT_EQ(window->Grid1->model()->rowCount(), 3);

    source.isLoaded = true;
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    // Model row 1 is the second set, so its 7 readings at 10 s end the x range 70 s after the
    // start.
    QTest::mouseClick(window->Grid2->viewport(), Qt::LeftButton, {},
                      window->Grid2->visualRect(window->Grid2->model()->index(1, 2)).center());
    EXPECT_EQ(window->Grid1->model()->rowCount(), 7);
    EXPECT_NEAR(chart().manualMaxX(), kStart + 70 * kSecond, 1e-9);

    // The header row and rows past the list do nothing.
    for (int row : {0, 3}) {
        // Row 0 is the header, and row 3 lies past the two sets.
        window->Grid2Click(row);
        EXPECT_EQ(window->Grid1->model()->rowCount(), 7) << row;
    }
}

// The C locale's "31 Dec 2009" and a rate of "99:59" are wider than the
// designed columns: once sets are listed every text shows whole, no column
// is narrower than designed and the pane shows every column.
TEST_F(DataLoggerTest, TheSetListShowsEveryTextWhole)
{
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    // 4200 readings need both count bytes, and a rate of 5999 s shows as 99:59.
    std::vector<Record> many(4200, degrees(21.5));
    load({{5999, ramp(3)}, {90, many}, {1, ramp(12)}});
    QCoreApplication::processEvents();

    QTableView& grid = *window->Grid2;
    // The room each text needs beyond its own width: the focus frame margin plus one pixel, on
    // each side.
    const int margin = 2 * (grid.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &grid) + 1);
    const QFontMetrics cells(grid.font());
    const QFontMetrics headings(grid.horizontalHeader()->font());
    const QList<int> designed{25, 44, 64, 38, 64};
    int total = 0;
    for (int c = 0; c < 5; ++c) {
        SCOPED_TRACE(c);
        const int width = grid.columnWidth(c);
        total += width;
        EXPECT_GE(width, designed[c]);
        EXPECT_GE(width, headings.horizontalAdvance(grid.model()->headerData(c, Qt::Horizontal).toString()) + margin);
        for (int r = 0; r < 3; ++r)
            EXPECT_GE(width, cells.horizontalAdvance(window->listModel()->text(r, c)) + margin)
                << window->listModel()->text(r, c).toStdString();
    }
    EXPECT_EQ(window->listModel()->text(0, 1), "31 Dec 2009");
    EXPECT_EQ(window->listModel()->text(0, 3), "99:59");
    EXPECT_EQ(window->listModel()->text(1, 4), "4200");
    // The viewport must be at least as wide as all columns together, so no column is cut off.
    EXPECT_GE(grid.viewport()->width(), total);
}

// A failed download leaves the window as it was; its caption says whether
// what it shows was read before, until sets are listed again.
TEST_F(DataLoggerTest, AFailedDownloadIsNamedInTheCaption)
{
    // With no set listed yet, the caption says nothing was read.
    window->showDownloadFailed();
    EXPECT_EQ(window->windowTitle(), "DataLogger - the download failed, nothing was read");

    load({{10, ramp(4)}});
    // Listing sets restores the plain caption.
    EXPECT_EQ(window->windowTitle(), "DataLogger");
    window->ShowDataSet(0);
    window->showDownloadFailed();
    EXPECT_EQ(window->windowTitle(), "DataLogger - the download failed: the data sets shown were read before");
    // The failed download leaves the listed set and its 4 readings in place.
    EXPECT_EQ(window->listModel()->setCount(), 1);
    EXPECT_EQ(window->tableModel()->readingCount(), 4);
}

TEST_F(DataLoggerTest, ZoomIsAnnounced)
{
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    // The spy counts zoomedIn emissions; one zoom must give exactly one.
    QSignalSpy zoomed(window.get(), &dk590::TfrmDataLogger::zoomedIn);
    chart().zoomToPixelRect(QRect(150, 80, 200, 100));
    EXPECT_EQ(zoomed.count(), 1);
}

TEST_F(DataLoggerTest, CustomizationDialogTitlesGoToTheSettings)
{
    // The single shot fires inside the modal dialog's event loop once customize() has shown it. It
    // fills both titles and confirms with OK.
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<ui::ChartCustomizeDialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            ADD_FAILURE() << "no dialog";
            return;
        }
        dialog->edtMainTitle->setText("Oven 3");
        dialog->edtSubTitle->setText("Batch 7");
        dialog->btnOk->click();
    });
    chart().customize();
    // The titles must reach the settings values, not only the chart.
    EXPECT_EQ(settings.values().mainTitle, "Oven 3");
    EXPECT_EQ(settings.values().subTitle, "Batch 7");
}

// ---- FormClose ---------------------------------------------------------------------------------

TEST_F(DataLoggerTest, CloseEmptiesThePanelsRemovesTheMarkerAndDiscardsTheSets)
{
    load({{2, ramp(5)}});
    window->ShowDataSet(0);
    window->show();
    // The panels must hold text before the close, so that their emptying can be seen.
    ASSERT_FALSE(window->lblT1MAX->text().isEmpty());

    // close() returns true when the close is accepted. It must also discard the sets exactly once.
    EXPECT_TRUE(window->close());
    EXPECT_EQ(source.discarded, 1);
    EXPECT_FALSE(source.loaded());
    EXPECT_EQ(window->lblT1MAX->text(), "");
    EXPECT_EQ(window->lblT1MIN->text(), "");
    EXPECT_EQ(chart().annotationCount(), 0);

    // A list click after the close finds nothing loaded.
    window->Grid2Click(1);
    // The source is no longer loaded, so the table keeps its 5 rows.
    EXPECT_EQ(window->Grid1->model()->rowCount(), 5);
}

} // namespace
