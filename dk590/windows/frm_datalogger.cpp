/*
 * Shows the sets downloaded from a data logger. On the left is a list of sets above MAX and MIN
 * panels, and on the right a chart above a table of the shown set's readings. DataSetListModel
 * serves the list from a copy of the sets, and ReadingTableModel serves the readings, keeping
 * every reading text in one shared string. A click on a set calls ShowDataSet, which reads that
 * set's readings from the source into chart points, table rows and the extremes, then sets the
 * marker annotation on the first reading; a click on a reading moves the marker. Dates and times
 * are built from the civil fields of OLE day counts in the window's locale, which setLocale passes
 * on to both models.
 */
#include "dk590/windows/frm_datalogger.h"

#include "dk590/logic/settings_store.h"
#include "files/ole_time.h"
#include "meter_logger/oledate.h"
#include "meter_logger/protocol.h"
#include "ui_common/chart.h"
#include "ui_common/chart_preset.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QScopeGuard>
#include <QScreen>
#include <QSplitter>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <limits>

namespace dk590 {

namespace {

// Column headings of the set list and of the reading table, one per column.
const char* const kListHeadings[DataSetListModel::kColumns] = {"Set", "DATE", "TIME", "Rate", "Nums"};
const char* const kTableHeadings[ReadingTableModel::kColumns] = {"NO", "DATE", "TIME", "T", "UNIT"};

// The grids' default column width, from which every column's width is derived.
constexpr int kDefaultColumnWidth = 64;
// Lets the narrowest designed column, 0.4 × 64 = 25 pixels, keep its width.
constexpr int kMinimumColumnWidth = 8;
constexpr int kGridFontPixels = 11;
// Multiplied by kDefaultColumnWidth and truncated: the list's columns come to 25, 44, 64, 38 and
// 64 pixels, and the table's to 51, 89, 89, 96 and 38.
constexpr double kListColumnFactors[DataSetListModel::kColumns] = {0.4, 0.7, 1.0, 0.6, 1.0};
constexpr double kTableColumnFactors[ReadingTableModel::kColumns] = {0.8, 1.4, 1.4, 1.5, 0.6};

// Together with the 130-pixel MAX/MIN area below the list, this height makes up kListShorterBy.
constexpr int kHeadingHeight = 20;
// The data set list is this much less high than the chart-and-table column;
// the heading and the MAX/MIN panels take the rest.
constexpr int kListShorterBy = 150;
// Pixels left free below the window when it is first sized to the screen's available area.
constexpr int kScreenHeightLeft = 40;

// Fewer points than this and the chart draws nothing useful for a short set.
constexpr int kMinChartPoints = 4;

// Ranges of a chart before any set is shown.
constexpr double kPreparedMaxY = 130;
// prepareForUse passes these to PrepareChart together with now and now plus kPreparedSpanSeconds.
constexpr double kPreparedMinY = 30;
constexpr int kPreparedPoints = 500;
constexpr double kPreparedSpanSeconds = 500;

// Vertical range when the set has no valid reading: the meter's whole span.
constexpr double kNoReadingMaxY = 1370;
constexpr double kNoReadingMinY = -200;
// Each extreme is pushed outward by this fraction of its own magnitude: a max of 25 and a min of
// -5 give a range of -5.5 to 27.5.
constexpr double kRangeMargin = 0.1;

// The one chart annotation used as the reading marker; each move of the marker replaces it.
constexpr int kMarkerAnnotation = 0;
const QColor kMarkerColor(0, 0, 255, 255);
constexpr ui::LineType kMarkerLineType = ui::LineType::Dot;   // line type 2
// For this meter model the marker text also carries the reading, appended straight after the time.
constexpr int kModelWithValueInMarker = 590;

const QString kNoReadingText = QStringLiteral("OL");
const QString kTab = QStringLiteral("\t");

const QString kHint = QStringLiteral("click to position this data on graph");

const QString kCaption = QStringLiteral("DataLogger");
const QString kFailedCaptionEmpty = QStringLiteral("DataLogger - the download failed, nothing was read");
const QString kFailedCaptionEarlier =
    QStringLiteral("DataLogger - the download failed: the data sets shown were read before");

// The locale's long time format without its time-zone part: logged times are
// wall-clock times, no zone applies to them.
QString longTimeFormat(const QLocale& locale)
{
    const QString format = locale.timeFormat(QLocale::LongFormat);
    QString out;
    bool quoted = false;
    // Single quotes switch literal text on and off, so a 't' inside quotes is kept and only the
    // unquoted zone letter is dropped. The quote characters themselves are copied. For example,
    // "h:mm:ss AP t" becomes "h:mm:ss AP".
    for (const QChar c : format) {
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        if (!quoted && c == QLatin1Char('t'))
            continue;
        out += c;
    }
    // Trimming removes the space that stood before the dropped zone letter.
    return out.trimmed();
}

// Civil fields straight from the day count, never through a time zone: a
// logged 02:30 on the night the clocks change stays 02:30.
QString formatDate(const QLocale& locale, double ole)
{
    const auto civil = logger::CivilFromOle(ole);
    // When the day count gives no civil date, the cell stays empty.
    if (!civil)
        return {};
    return locale.toString(QDate(civil->year, civil->month, civil->day), QLocale::ShortFormat);
}

QString formatTime(const QLocale& locale, double ole)
{
    const auto civil = logger::CivilFromOle(ole);
    if (!civil)
        return {};
    return locale.toString(QTime(civil->hour, civil->minute, civil->second), longTimeFormat(locale));
}

void setupGrid(QTableView* grid, QAbstractItemModel* model, const double* factors, int columns)
{
    // The columns exist only once the model is set, so the widths at the end must come after this.
    grid->setModel(model);
    grid->verticalHeader()->hide();
    grid->setShowGrid(true);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setWordWrap(false);
    // The grids' small dialog font, so that dates and times fit the narrow columns.
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(kGridFontPixels);
    grid->setFont(font);
    grid->horizontalHeader()->setFont(font);
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    grid->horizontalHeader()->setStyleSheet(QStringLiteral("QHeaderView::section { background: white; }"));
    // The style's minimum would widen "Set" beyond its 0.4 w.
    grid->horizontalHeader()->setMinimumSectionSize(kMinimumColumnWidth);
    grid->horizontalHeader()->setDefaultSectionSize(kDefaultColumnWidth);
    grid->horizontalHeader()->setHighlightSections(false);
    // Rows of equal height let the view skip measuring each of them.
    grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Rows are the font's line height plus 6 pixels of padding.
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 6);
    for (int c = 0; c < columns; ++c)
        grid->setColumnWidth(c, static_cast<int>(factors[c] * kDefaultColumnWidth));
}

QLabel* makeHeading(const QString& text, QWidget* parent)
{
    auto* heading = new QLabel(text, parent);
    heading->setAlignment(Qt::AlignCenter);
    heading->setFixedHeight(kHeadingHeight);
    // Without auto-fill, the Window colour set by setHeadingColours would not be painted behind
    // the text.
    heading->setAutoFillBackground(true);
    QFont font = heading->font();
    font.setBold(true);
    heading->setFont(font);
    return heading;
}

void setHeadingColours(QLabel* heading, const QColor& background, const QColor& text)
{
    QPalette palette = heading->palette();
    palette.setColor(QPalette::Window, background);
    palette.setColor(QPalette::WindowText, text);
    heading->setPalette(palette);
}

QWidget* pane(QWidget* heading, QWidget* body, QWidget* parent)
{
    auto* widget = new QWidget(parent);
    auto* layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(heading);
    // Only the body stretches, so the heading keeps its fixed height.
    layout->addWidget(body, 1);
    return widget;
}

// TfrmDecodeProcess: shown while a set is read into the table and the chart.
class TfrmDecodeProcess : public QDialog {
public:
    // ShowDataSet creates this on the stack, so it closes when that method's inner block ends.
    explicit TfrmDecodeProcess(QWidget* parent)
        : QDialog(parent)
    {
        setObjectName(QStringLiteral("frmDecodeProcess"));
        setWindowTitle(QStringLiteral("decoding data"));
        // Focus stays with the window whose set is being shown.
        setAttribute(Qt::WA_ShowWithoutActivating);
        ProgressBar1 = new QProgressBar(this);
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(ProgressBar1);
        resize(320, sizeHint().height());
    }

    QProgressBar* ProgressBar1 = nullptr;
};

} // namespace

// --- Grid2 -------------------------------------------------------------------------

DataSetListModel::DataSetListModel(QObject* parent)
    : QAbstractTableModel(parent)
{
}

int DataSetListModel::rowCount(const QModelIndex& parent) const
{
    // At least one row, blank before any set is loaded, because text returns nothing for rows past
    // setCount.
    return parent.isValid() ? 0 : std::max(1, setCount());
}

int DataSetListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kColumns;
}

QVariant DataSetListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || role != Qt::DisplayRole)
        return {};
    return text(index.row(), index.column());
}

QVariant DataSetListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return section >= 0 && section < kColumns ? QString::fromLatin1(kListHeadings[section]) : QVariant();
    // Vertical sections are numbered from 1, though setupGrid hides that header.
    return section + 1;
}

void DataSetListModel::setSets(const std::vector<logger::DataSet>& sets)
{
    // A full reset, because the number of sets can change with each download.
    beginResetModel();
    m_sets = sets;
    endResetModel();
}

void DataSetListModel::setLocale(const QLocale& locale)
{
    m_locale = locale;
    // Only existing cells are refreshed; with no sets, the single blank row has nothing to
    // repaint.
    if (!m_sets.empty())
        emit dataChanged(index(0, 0), index(setCount() - 1, kColumns - 1));
}

QString DataSetListModel::text(int row, int column) const
{
    if (row < 0 || row >= setCount())
        return {};
    const logger::DataSet& set = m_sets[static_cast<size_t>(row)];
    switch (column) {
    case 0: return QString::number(row + 1);
    case 1: return formatDate(m_locale, set.startTime);
    case 2: return formatTime(m_locale, set.startTime);
    case 3: return QString::fromStdString(logger::RateText(set.rateSeconds));
    case 4: return QString::number(set.pointCount);
    }
    return {};
}

// --- Grid1 -------------------------------------------------------------------------

void ReadingTableModel::Rows::reserve(int count, int textChars)
{
    // Negative counts are treated as zero.
    m_rows.reserve(static_cast<size_t>(std::max(0, count)));
    m_text.reserve(std::max(0, textChars));
}

void ReadingTableModel::Rows::append(double time, const std::string& text)
{
    // Each row keeps only an offset and a length into m_text, so rows hold no string of their own.
    Row row{};
    row.time = time;
    row.textStart = static_cast<quint32>(m_text.size());
    const qsizetype before = m_text.size();
    // Texts are ASCII unless the decimal separator is not.
    if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        m_text.append(QLatin1String(text.data(), static_cast<qsizetype>(text.size())));
    else
        m_text.append(QString::fromStdString(text));
    // The length is counted in UTF-16 units of what was appended and is capped at 255 to fit the
    // byte field; text shows that many units.
    row.textLength = static_cast<quint8>(std::min<qsizetype>(m_text.size() - before, 0xFF));
    m_rows.push_back(row);
}

ReadingTableModel::ReadingTableModel(QObject* parent)
    : QAbstractTableModel(parent)
{
}

int ReadingTableModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    // While m_emptyRow is set the table shows one blank row. setRows clears it, and from then on
    // the row count is the reading count, which may be zero.
    return m_emptyRow ? 1 : readingCount();
}

int ReadingTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kColumns;
}

QVariant ReadingTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || role != Qt::DisplayRole)
        return {};
    return text(index.row(), index.column());
}

QVariant ReadingTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return section >= 0 && section < kColumns ? QString::fromLatin1(kTableHeadings[section]) : QVariant();
    return section + 1;
}

void ReadingTableModel::setRows(Rows rows, char unitLetter)
{
    beginResetModel();
    m_rows = std::move(rows);
    // Every row shows this same unit letter in column 4.
    m_unit = QLatin1Char(unitLetter);
    m_emptyRow = false;
    endResetModel();
}

void ReadingTableModel::setLocale(const QLocale& locale)
{
    m_locale = locale;
    // Only the date and time columns, 1 and 2, are refreshed, since the other columns do not
    // depend on the locale.
    if (readingCount() > 0)
        emit dataChanged(index(0, 1), index(readingCount() - 1, 2));
}

QString ReadingTableModel::text(int row, int column) const
{
    if (row < 0 || row >= readingCount())
        return {};
    const Rows::Row& r = m_rows.m_rows[static_cast<size_t>(row)];
    switch (column) {
    case 0: return QString::number(row + 1);
    case 1: return formatDate(m_locale, r.time);
    case 2: return formatTime(m_locale, r.time);
    // The reading text is sliced out of the shared buffer.
    case 3: return m_rows.m_text.mid(r.textStart, r.textLength);
    case 4: return QString(m_unit);
    }
    return {};
}

// --- window ------------------------------------------------------------------------

TfrmDataLogger::TfrmDataLogger(DataSetSource& source, SettingsStore& settings, const QString& dataDir,
                               QWidget* parent)
    : QWidget(parent)
    , m_source(source)
    , m_settings(settings)
    , m_dataDir(dataDir)
{
    setObjectName(QStringLiteral("frmDataLogger"));
    setWindowTitle(kCaption);

    m_listModel = new DataSetListModel(this);
    m_tableModel = new ReadingTableModel(this);
    m_listModel->setLocale(m_locale);
    m_tableModel->setLocale(m_locale);

    Splitter1 = new QSplitter(Qt::Horizontal, this);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter1->setChildrenCollapsible(false);

    // Left: the list of sets over the MAX/MIN panels.
    auto* left = new QWidget(Splitter1);
    StaticText1 = makeHeading(QStringLiteral("Data Sets"), left);
    StaticText1->setObjectName(QStringLiteral("StaticText1"));
    Grid2 = new QTableView(left);
    Grid2->setObjectName(QStringLiteral("Grid2"));
    auto* extremes = new QWidget(left);
    // The 20-pixel heading plus this 130-pixel area make up the 150 pixels by which the list is
    // shorter than the right-hand column.
    extremes->setFixedHeight(kListShorterBy - kHeadingHeight);
    Label1 = new QLabel(extremes);
    Label2 = new QLabel(extremes);
    lblT1MAX = new QLabel(extremes);
    lblT1MIN = new QLabel(extremes);
    lblT1MAX->setObjectName(QStringLiteral("lblT1MAX"));
    lblT1MIN->setObjectName(QStringLiteral("lblT1MIN"));
    auto* extremesLayout = new QGridLayout(extremes);
    extremesLayout->setContentsMargins(6, 8, 6, 8);
    // Row 0 pairs MAX with its panel and row 1 pairs MIN with its panel. The captions are bold,
    // and the panels are sunken and mouse-selectable, so their time and value can be copied.
    for (int row = 0; row < 2; ++row) {
        QLabel* caption = row == 0 ? Label1 : Label2;
        QLabel* panel = row == 0 ? lblT1MAX : lblT1MIN;
        QFont font = caption->font();
        font.setBold(true);
        caption->setFont(font);
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        panel->setMinimumHeight(caption->fontMetrics().height() + 10);
        panel->setTextInteractionFlags(Qt::TextSelectableByMouse);
        extremesLayout->addWidget(caption, row, 0);
        extremesLayout->addWidget(panel, row, 1);
    }
    extremesLayout->setColumnStretch(1, 1);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->setSpacing(0);
    leftLayout->addWidget(StaticText1);
    leftLayout->addWidget(Grid2, 1);
    leftLayout->addWidget(extremes);

    // Right: the chart over the table.
    Splitter2 = new QSplitter(Qt::Vertical, Splitter1);
    Splitter2->setObjectName(QStringLiteral("Splitter2"));
    Splitter2->setChildrenCollapsible(false);
    // These headings and bodies are created on the window, and pane's layout reparents them into
    // the splitter.
    StaticText3 = makeHeading(QStringLiteral("Graph"), this);
    StaticText3->setObjectName(QStringLiteral("StaticText3"));
    PESGraph1 = new ui::Chart(this);
    PESGraph1->setObjectName(QStringLiteral("PESGraph1"));
    Splitter2->addWidget(pane(StaticText3, PESGraph1, Splitter2));
    StaticText4 = makeHeading(QStringLiteral("Tabular"), this);
    StaticText4->setObjectName(QStringLiteral("StaticText4"));
    Grid1 = new QTableView(this);
    Grid1->setObjectName(QStringLiteral("Grid1"));
    Splitter2->addWidget(pane(StaticText4, Grid1, Splitter2));
    // The chart keeps its two thirds when the window is resized.
    Splitter2->setStretchFactor(0, 2);
    Splitter2->setStretchFactor(1, 1);
    // Only the right side grows when the window widens, so the list pane keeps its width.
    Splitter1->setStretchFactor(0, 0);
    Splitter1->setStretchFactor(1, 1);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Splitter1);

    // Presses on any heading reach eventFilter, which recolours the clicked heading.
    for (QLabel* heading : {StaticText1, StaticText3, StaticText4})
        heading->installEventFilter(this);
    // A click on the table counts as a click on its heading.
    Grid1->viewport()->installEventFilter(this);

    // The click handlers take 1-based row numbers, while model rows are 0-based.
    connect(Grid2, &QTableView::clicked, this, [this](const QModelIndex& index) { Grid2Click(index.row() + 1); });
    connect(Grid1, &QTableView::clicked, this, [this](const QModelIndex& index) { Grid1Click(index.row() + 1); });
    connect(PESGraph1, &ui::Chart::zoomedIn, this, &TfrmDataLogger::zoomedIn);
    connect(PESGraph1, &ui::Chart::customizeDialogClosed, this, &TfrmDataLogger::PESGraph1CustomizeDlg);
    connect(PESGraph1, &ui::Chart::clicked, this, &TfrmDataLogger::PESGraph1Click);

    // Runs last, because it sizes the splitters and grids, which must all exist by then.
    InitialDataLogger();
}

void TfrmDataLogger::InitialDataLogger()
{
    // As large as the screen; the creator then sizes and places the window.
    const QScreen* screen = QGuiApplication::primaryScreen();
    // With no primary screen, a 1024×768 area is assumed.
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    resize(area.width(), area.height() - kScreenHeightLeft);
    const int column = height();
    // The chart gets two thirds of the height and the table the rest: a height of 728 gives 485
    // and 243.
    Splitter2->setSizes({2 * column / 3, column - 2 * column / 3});

    // Grid2
    setupGrid(Grid2, m_listModel, kListColumnFactors, DataSetListModel::kColumns);
    const int listWidth = listPaneWidth();
    // The list pane is as wide as its columns need, and the right side gets the remainder, at
    // least 1 pixel.
    Splitter1->setSizes({listWidth, std::max(1, width() - listWidth)});

    // Chart, with the range of the user's last choice.
    const double now = files::dateTimeToOle(QDateTime::currentDateTime());
    // When the customize dialog closes, PESGraph1CustomizeDlg stores the chart's titles in the
    // settings.
    PESGraph1->setAllowCustomization(true);
    // An error here comes back, and is shown, from the creator's prepareForUse.
    ui::PrepareChart(*PESGraph1, m_dataDir, 1, m_settings.values().maxScale, m_settings.values().minScale,
                     now + kPreparedSpanSeconds / logger::protocol::kSecondsPerDay, now, kPreparedPoints);

    Label1->setText(QStringLiteral("MAX"));
    Label2->setText(QStringLiteral("MIN"));

    PESGraph1->redraw();

    // Grid1
    setupGrid(Grid1, m_tableModel, kTableColumnFactors, ReadingTableModel::kColumns);
    Grid1->setToolTip(kHint);

    // The list heading starts white on blue and the other two use button colours; the first
    // heading click gives all three button colours.
    setHeadingColours(StaticText1, Qt::blue, Qt::white);
    for (QLabel* heading : {StaticText3, StaticText4})
        setHeadingColours(heading, QApplication::palette().color(QPalette::Button),
                          QApplication::palette().color(QPalette::WindowText));
}

// Prepares the chart again with the fixed 130..30 range and 500 points, and optionally takes the
// titles from the settings. It returns the error text when preparation failed, otherwise the
// template warning, which may be empty.
QString TfrmDataLogger::prepareForUse(bool titlesFromSettings)
{
    const double now = files::dateTimeToOle(QDateTime::currentDateTime());
    const ui::PrepareChartResult result =
        ui::PrepareChart(*PESGraph1, m_dataDir, 1, kPreparedMaxY, kPreparedMinY,
                         now + kPreparedSpanSeconds / logger::protocol::kSecondsPerDay, now, kPreparedPoints);
    if (titlesFromSettings) {
        PESGraph1->setMainTitle(m_settings.values().mainTitle);
        PESGraph1->setSubTitle(m_settings.values().subTitle);
    }
    PESGraph1->redraw();
    return result.ok() ? result.templateWarning : result.error;
}

void TfrmDataLogger::setLocale(const QLocale& locale)
{
    m_locale = locale;
    // The QWidget locale is set as well as both models', and the models repaint their date and
    // time cells.
    QWidget::setLocale(locale);
    m_listModel->setLocale(locale);
    m_tableModel->setLocale(locale);
}

QString TfrmDataLogger::timeText(double ole) const
{
    return formatTime(m_locale, ole);
}

int TfrmDataLogger::listPaneWidth() const
{
    // Frame on both sides plus a vertical scroll bar, then every column; with the designed widths,
    // the columns alone sum to 235.
    int width = 2 * Grid2->frameWidth() + style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, Grid2);
    for (int c = 0; c < DataSetListModel::kColumns; ++c)
        width += Grid2->columnWidth(c);
    return width;
}

void TfrmDataLogger::showDownloadFailed()
{
    // The caption tells whether sets from an earlier download are still listed.
    setWindowTitle(m_listModel->setCount() > 0 ? kFailedCaptionEarlier : kFailedCaptionEmpty);
}

void TfrmDataLogger::fillDataSetList(const logger::DataSetTable& table)
{
    // Restores the plain caption after a failed-download caption.
    setWindowTitle(kCaption);
    m_listModel->setSets(table.sets());
    // The designed widths are too narrow for the dates and rates of some
    // locales: each column as wide as its heading and texts need, never
    // narrower than designed, and the list pane wide enough to show them all.
    for (int c = 0; c < DataSetListModel::kColumns; ++c) {
        const int designed = static_cast<int>(kListColumnFactors[c] * kDefaultColumnWidth);
        Grid2->resizeColumnToContents(c);
        if (Grid2->columnWidth(c) < designed)
            Grid2->setColumnWidth(c, designed);
    }
    const QList<int> sizes = Splitter1->sizes();
    const int needed = listPaneWidth();
    // The list pane only ever grows here, taking width from the right side down to 1 pixel; a pane
    // already wide enough is left alone.
    if (sizes.size() == 2 && sizes[0] < needed)
        Splitter1->setSizes({needed, std::max(1, sizes[0] + sizes[1] - needed)});
}

void TfrmDataLogger::ShowDataSet(int index)
{
    // The event pass below must not start a second fill.
    if (m_showing || index < 0 || index >= m_source.table().count())
        return;
    // The scope guard clears the flag on every return, including the early return inside the block
    // below.
    m_showing = true;
    const auto done = qScopeGuard([this] { m_showing = false; });

    ReadingTableModel::Rows rows;
    logger::DataSet set;
    int maxRow = -1;
    int minRow = -1;
    float max = 0;
    float min = 0;
    {
        TfrmDecodeProcess progress(this);
        progress.show();
        // Paint the progress window; clicks wait until the set is shown.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        // The wait cursor and the progress window both go when the inner block ends, before the
        // table model is filled.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const auto cursor = qScopeGuard([] { QApplication::restoreOverrideCursor(); });

        const logger::DataSetTable& table = m_source.table();
        // The table is fetched again after events were processed; if it now has too few sets,
        // nothing is shown.
        if (index >= table.count())
            return;
        set = table.sets()[static_cast<size_t>(index)];
        const int n = set.pointCount;
        // X values are OLE day counts, so the rate is turned into days per point.
        const double step = set.rateSeconds / logger::protocol::kSecondsPerDay;

        PESGraph1->setPointCount(n);
        PESGraph1->resetSubset(0);
        progress.ProgressBar1->setRange(0, n);
        progress.ProgressBar1->setValue(0);
        // The X range covers only the set's own points, because the point count is raised to
        // kMinChartPoints afterwards: a 2-point set still spans 2 steps.
        PESGraph1->setManualRangeX(set.startTime, set.startTime + PESGraph1->pointCount() * step);
        if (PESGraph1->pointCount() < kMinChartPoints)
            PESGraph1->setPointCount(kMinChartPoints);

        const std::vector<logger::LoggedReading> readings =
            table.readings(index, m_locale.decimalPoint().toStdString());
        const int count = static_cast<int>(readings.size());
        // Reserves about 7 characters of text per reading.
        rows.reserve(count, count * 7);
        for (int k = 0; k < count; ++k) {
            const logger::LoggedReading& reading = readings[static_cast<size_t>(k)];
            progress.ProgressBar1->setValue(k);
            rows.append(reading.time, reading.text);
            // Every reading becomes a table row and a chart point, but only valid readings count
            // toward the extremes.
            PESGraph1->setPoint(0, k, reading.time, reading.value);
            if (!reading.valid)
                continue;
            // Strict comparisons: the first of equal extremes is the one shown.
            if (maxRow < 0 || reading.value > max) {
                max = reading.value;
                maxRow = k;
            }
            if (minRow < 0 || reading.value < min) {
                min = reading.value;
                minRow = k;
            }
        }
    }

    // Rows are moved into the model, which leaves the local rows empty.
    m_tableModel->setRows(std::move(rows), set.unitLetter);
    PESGraph1->setShowAnnotations(true);
    fillExtremes(maxRow, minRow);

    // With readings present, the marker goes to the first one.
    if (m_tableModel->readingCount() > 0) {
        MarkReading(0);
    } else {
        // No reading to point at: the marker of the previous set goes.
        ui::VertLineAnnotation marker = PESGraph1->annotation(kMarkerAnnotation);
        marker.x = std::numeric_limits<double>::quiet_NaN();
        marker.text.clear();
        PESGraph1->setAnnotation(kMarkerAnnotation, marker);
    }

    // maxRow and minRow are set together by the first valid reading, so checking one of them
    // covers both.
    if (maxRow >= 0) {
        const double top = max;
        const double bottom = min;
        PESGraph1->setManualRangeY(bottom - kRangeMargin * std::fabs(bottom), top + kRangeMargin * std::fabs(top));
    } else {
        // With no valid reading, the chart shows the fixed range of -200 to 1370.
        PESGraph1->setManualRangeY(kNoReadingMinY, kNoReadingMaxY);
    }
    // Zoom is undone so that the new manual ranges are what is shown.
    PESGraph1->undoZoom();
}

void TfrmDataLogger::fillExtremes(int maxRow, int minRow)
{
    // A panel shows the time, a TAB, then the reading text of its row; with no valid reading it
    // shows the time for day count 0, a TAB, and "OL".
    const auto panelText = [this](int row) {
        if (row < 0)
            return timeText(0.0) + kTab + kNoReadingText;   // midnight
        return m_tableModel->text(row, 2) + kTab + m_tableModel->text(row, 3);
    };
    lblT1MAX->setText(panelText(maxRow));
    lblT1MIN->setText(panelText(minRow));
}

void TfrmDataLogger::MarkReading(int k)
{
    // k must index both a table row and a chart point, since the marker takes its x from the chart
    // and its text from the table.
    if (k < 0 || k >= m_tableModel->readingCount() || k >= PESGraph1->pointCount())
        return;
    ui::VertLineAnnotation marker;
    marker.x = PESGraph1->pointX(0, k);
    marker.color = kMarkerColor;
    marker.lineType = kMarkerLineType;
    marker.text = m_tableModel->text(k, 2);
    if (m_source.meterModel() == kModelWithValueInMarker)
        marker.text += m_tableModel->text(k, 3);
    PESGraph1->setAnnotation(kMarkerAnnotation, marker);
    // Scheduling a redraw rather than redrawing at once means several marker moves cost only one
    // repaint.
    PESGraph1->scheduleRedraw();
}

void TfrmDataLogger::Grid2Click(int row)
{
    // Clicks before the source has loaded are ignored; a click on the blank row asks for set 0,
    // which ShowDataSet rejects while there are no sets.
    if (!m_source.loaded())
        return;
    ShowDataSet(row - 1);
}

void TfrmDataLogger::Grid1Click(int row)
{
    MarkReading(row - 1);
}

void TfrmDataLogger::PESGraph1CustomizeDlg(bool)
{
    // Stores the titles each time the customize dialog closes; its bool argument is not used.
    m_settings.values().mainTitle = PESGraph1->mainTitle();
    m_settings.values().subTitle = PESGraph1->subTitle();
}

void TfrmDataLogger::headingClicked(QLabel* heading)
{
    // Every heading is reset to button colours, and only the clicked one gets black text;
    // StaticText1's initial blue is not restored.
    const QPalette platform = QApplication::palette();
    for (QLabel* h : {StaticText1, StaticText3, StaticText4})
        setHeadingColours(h, platform.color(QPalette::Button), platform.color(QPalette::WindowText));
    setHeadingColours(heading, platform.color(QPalette::Button), Qt::black);
}

void TfrmDataLogger::StaticText1Click() { headingClicked(StaticText1); }
void TfrmDataLogger::StaticText3Click() { headingClicked(StaticText3); }
void TfrmDataLogger::StaticText4Click() { headingClicked(StaticText4); }
// A click on the chart acts as a click on its "Graph" heading.
void TfrmDataLogger::PESGraph1Click() { StaticText3Click(); }

bool TfrmDataLogger::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        if (watched == StaticText1)
            StaticText1Click();
        else if (watched == StaticText3)
            StaticText3Click();
        else if (watched == StaticText4 || watched == Grid1->viewport())
            StaticText4Click();
    }
    // Only presses are observed. The base result lets each event carry on to the label or
    // viewport, so row selection in the table still works.
    return QWidget::eventFilter(watched, event);
}

void TfrmDataLogger::closeEvent(QCloseEvent* event)
{
    // Clears the panels and the marker, then has the source discard its sets before the window
    // closes.
    lblT1MAX->clear();
    lblT1MIN->clear();
    PESGraph1->clearAnnotations();
    m_source.discardDataSets();
    QWidget::closeEvent(event);
}

} // namespace dk590
