/*
 * Implements the tabular window: a table model over TabularRows, and the main window that shows it
 * with menus, tool buttons and the rate box. Recording feeds rows through appendRow, which writes
 * each row to the journal before the model shows it, and through clearRows. Run, Pause, Clear and
 * rate edits go back to Recording. Open, save, print and output to graph go to TabularFiles, whose
 * runner disables the row-changing commands while one runs. Once a journal is set, every model
 * reset, from clearing or from replacing the rows, starts the journal over.
 */
#include "pellorvane/windows/frm_list.h"

#include "files/journal.h"
#include "pellorvane/windows/help.h"
#include "pellorvane/windows/rate_box.h"
#include "pellorvane/windows/tabular_files.h"
#include "pellorvane/logic/recording.h"
#include "ui_common/dialog_common.h"

#include <QAction>
#include <QFontMetrics>
#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenuBar>
#include <QPalette>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <limits>

namespace pellorvane {

namespace {

// One heading per column in SampleRow order; the last column has an empty heading.
const char* const kHeadings[kTableColumns] = {"NO", "DATE", "TIME", "T1", "T2", "T3", "T4", "UNIT", ""};
constexpr int kDefaultColumnWidth = 64;
constexpr int kRowHeight = 24;
// Used only when sizing the columns, on both sides of the text.
constexpr int kCellMargin = 5;   // text margin of a cell on either side

} // namespace

// --- model ---------------------------------------------------------------------------

TabularModel::TabularModel(QObject* parent)
    : QAbstractTableModel(parent)
    , m_fixedColumn(QApplication::palette().brush(QPalette::Button))
{
}

int TabularModel::rowCount(const QModelIndex& parent) const
{
    // With 0 recorded rows this returns 1, and with 5 it returns 5; the model is flat, so a valid
    // parent has no children.
    return parent.isValid() ? 0 : std::max(1, recordedRows());
}

int TabularModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kTableColumns;
}

// Only the text and the shading of the number column are supplied; every other role falls back to
// the view's defaults.
QVariant TabularModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    if (role == Qt::DisplayRole)
        return text(index.row(), index.column());
    // Column 0 is the grid's fixed column: shaded like the header.
    if (role == Qt::BackgroundRole && index.column() == ColNo)
        return m_fixedColumn;
    return {};
}

QVariant TabularModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
        return {};
    // Only horizontal display headings exist; the row header is hidden by the window.
    return section >= 0 && section < kTableColumns ? QVariant(heading(section)) : QVariant();
}

QString TabularModel::heading(int column)
{
    return column >= 0 && column < kTableColumns ? QString::fromLatin1(kHeadings[column]) : QString();
}

void TabularModel::append(const SampleRow& sample)
{
    // The first recorded row fills the empty row a fresh grid shows.
    m_unsaved = true;
    const qsizetype at = m_rows.count();
    // rowCount is 1 both before and after the first append (max(1,0), then 1), so the view is told
    // the cells changed; reporting an inserted row here would leave the view's row count out of
    // step.
    if (at == 0) {
        m_rows.append(sample);
        emit dataChanged(index(0, 0), index(0, kTableColumns - 1));
        return;
    }
    // The new row's index is the old count, so 5 existing rows put the new one at index 5. The
    // clamp keeps the index within int, as recordedRows does.
    const int row = static_cast<int>(std::min<qsizetype>(at, std::numeric_limits<int>::max() - 1));
    beginInsertRows({}, row, row);
    m_rows.append(sample);
    endInsertRows();
}

void TabularModel::clear()
{
    // Goes through setRows, so a clear also resets the model, marks the table saved, and resets
    // any journal connected in setJournal.
    setRows(TabularRows());
}

void TabularModel::setRows(TabularRows rows, bool unsaved)
{
    // A reset rather than row-by-row signals, because the whole set is swapped; views reread
    // rowCount, which gives one empty row for an empty set.
    beginResetModel();
    m_rows = std::move(rows);
    m_unsaved = unsaved;
    endResetModel();
}

QString TabularModel::text(int rowIndex, int column) const
{
    return m_rows.text(rowIndex, column);
}

// Rebuilds a row from the displayed text of each column, so the copy holds strings, including the
// row number in column 0.
SampleRow TabularModel::row(int index) const
{
    SampleRow out;
    for (int c = 0; c < kTableColumns; ++c)
        out[static_cast<std::size_t>(c)] = text(index, c);
    return out;
}

// --- window ------------------------------------------------------------------------

TfrmList::TfrmList(Recording& recording, QWidget* parent)
    : QMainWindow(parent)
    , m_recording(recording)
{
    setObjectName(QStringLiteral("frmList"));
    setWindowTitle(QStringLiteral("Tabular"));
    resize(640, 330);

    QMenuBar* bar = menuBar();
    QMenu* file = bar->addMenu(QStringLiteral("&File"));
    mnuNew = file->addAction(QStringLiteral("&New"), this, &TfrmList::BitBtn4Click);
    mnuNew->setObjectName(QStringLiteral("mnuNew"));
    file->addSeparator();
    mnuOpen = file->addAction(QStringLiteral("&Open"), this, &TfrmList::btnOpenClick);
    mnuOpen->setObjectName(QStringLiteral("mnuOpen"));
    file->addSeparator();
    mnuSave = file->addAction(QStringLiteral("&Save"), this, &TfrmList::btnSaveClick);
    mnuSave->setObjectName(QStringLiteral("mnuSave"));
    mnuSave->setShortcut(QKeySequence(QStringLiteral("Ctrl+S")));
    // Save As runs the same handler as Save.
    SaveAs1 = file->addAction(QStringLiteral("Save &As..."), this, &TfrmList::btnSaveClick);
    SaveAs1->setObjectName(QStringLiteral("SaveAs1"));
    file->addSeparator();
    mnuPrint = file->addAction(QStringLiteral("&Print"), this, &TfrmList::btnPrintClick);
    mnuPrint->setObjectName(QStringLiteral("mnuPrint"));
    QMenu* run = bar->addMenu(QStringLiteral("&Run"));
    Run1 = run->addAction(QStringLiteral("&Run"), this, &TfrmList::btnRunClick);
    Run1->setObjectName(QStringLiteral("Run1"));
    mnuPause = run->addAction(QStringLiteral("&Pause"), this, &TfrmList::BitBtn5Click);
    mnuPause->setObjectName(QStringLiteral("mnuPause"));
    mnuToGraph = bar->addAction(QStringLiteral("&Output To Graph"), this, &TfrmList::BitBtn7Click);
    mnuToGraph->setObjectName(QStringLiteral("mnuToGraph"));
    mnuHelp = bar->addAction(QStringLiteral("&Help"), this, &TfrmList::btnHelpClick);
    mnuHelp->setObjectName(QStringLiteral("mnuHelp"));
    mnuAlarm = addMonitorMenu(this, mnuHelp);
    monitorStatus = new MonitorStatus(this);

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(2, 2, 2, 2);
    auto* tools = new QHBoxLayout;
    btnOpen = ui::addToolButton(central, tools, QStringLiteral("Open"), QStringLiteral("Open file"), "btnOpen");
    btnSave = ui::addToolButton(central, tools, QStringLiteral("Save"), QStringLiteral("Save to File"), "btnSave");
    btnPrint = ui::addToolButton(central, tools, QStringLiteral("Print"), QStringLiteral("Print"), "btnPrint");
    btnClear = ui::addToolButton(central, tools, QStringLiteral("Clear"), QStringLiteral("Clear Tabular"), "btnClear");
    btnPause = ui::addToolButton(central, tools, QStringLiteral("Pause"), QStringLiteral("Pause"), "btnPause");
    btnRun = ui::addToolButton(central, tools, QStringLiteral("Run"), QStringLiteral("Run"), "btnRun");
    btnToGraph =
        ui::addToolButton(central, tools, QStringLiteral("Graph"), QStringLiteral("Output Data to Graph"), "btnToGraph");
    btnHelp = ui::addToolButton(central, tools, QStringLiteral("Help"), QStringLiteral("HELP"), "btnHelp");
    // Run starts disabled; setRunPauseEnabled changes it later.
    btnRun->setEnabled(false);
    MaskEdit1 = addRateBox(central, tools);
    tools->addStretch();
    layout->addLayout(tools);

    m_model = new TabularModel(this);
    Grid1 = new QTableView(central);
    Grid1->setObjectName(QStringLiteral("Grid1"));
    Grid1->setModel(m_model);
    Grid1->verticalHeader()->hide();
    // Rows are a fixed 24 pixels high, and the row header is hidden because column 0 already
    // numbers the rows.
    Grid1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    Grid1->verticalHeader()->setDefaultSectionSize(kRowHeight);
    Grid1->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    Grid1->setSelectionMode(QAbstractItemView::ContiguousSelection);
    Grid1->setSelectionBehavior(QAbstractItemView::SelectItems);
    // The grid is read-only; rows change only through the model's append, clear and setRows.
    Grid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Cells hold one short word each: laying them out for wrapping is wasted at every repaint.
    Grid1->setWordWrap(false);
    // The same bold face is used for the cells and the header; its measured width drives the
    // column sizes below.
    QFont font(QStringLiteral("MS Sans Serif"), 8);
    font.setBold(true);
    Grid1->setFont(font);
    Grid1->horizontalHeader()->setFont(font);
    layout->addWidget(Grid1, 1);
    setCentralWidget(central);

    // PrepareGrid's widths, fractions of the grid's default column width.  That width is
    // 64 pixels, or more where the font is wider than the one it was made for: the
    // narrowest columns must still show "MM:SS" whole.
    const int fitting = static_cast<int>(
        std::ceil((QFontMetrics(font).horizontalAdvance(QStringLiteral("MM:SS")) + 2 * kCellMargin) / 0.6));
    // For example, if "MM:SS" measures 30 pixels, (30 + 10) / 0.6 gives 66.7, rounded up to 67,
    // which beats 64; a T column then gets 40 pixels, enough for the text and both margins.
    const int w = std::max(kDefaultColumnWidth, fitting);
    // Number column 0.8 of w, date and time 1.4, and each column from T1 to the last 0.6: at w =
    // 64 that is 51, 89, 89 and 38 pixels.
    Grid1->setColumnWidth(ColNo, static_cast<int>(0.8 * w));
    Grid1->setColumnWidth(ColDate, static_cast<int>(1.4 * w));
    Grid1->setColumnWidth(ColTime, static_cast<int>(1.4 * w));
    for (int c = ColT1; c < kTableColumns; ++c)
        Grid1->setColumnWidth(c, static_cast<int>(0.6 * w));

    // TabularFiles works on this same model, with the recording's locale and date format passed
    // once here.
    m_files = new TabularFiles(*m_model, this);
    m_files->setLocale(m_recording.locale(), m_recording.dateFormat());
    // A file command that must pause recording calls the same handler as the Pause button, so
    // pausedByUser is emitted there too.
    m_files->setPauseRecording([this] { BitBtn5Click(); });
    // Nothing may replace or empty the rows a running command reads, nor start a second one.
    m_files->runner().disableWhileRunning({mnuNew, mnuOpen, mnuSave, SaveAs1, mnuPrint, mnuToGraph},
                                          {btnOpen, btnSave, btnPrint, btnClear, btnToGraph});

    connect(btnOpen, &QPushButton::clicked, this, &TfrmList::btnOpenClick);
    connect(btnSave, &QPushButton::clicked, this, &TfrmList::btnSaveClick);
    connect(btnPrint, &QPushButton::clicked, this, &TfrmList::btnPrintClick);
    connect(btnToGraph, &QPushButton::clicked, this, &TfrmList::BitBtn7Click);
    connect(btnClear, &QPushButton::clicked, this, &TfrmList::BitBtn4Click);
    connect(btnPause, &QPushButton::clicked, this, &TfrmList::BitBtn5Click);
    connect(btnRun, &QPushButton::clicked, this, &TfrmList::btnRunClick);
    connect(btnHelp, &QPushButton::clicked, this, &TfrmList::btnHelpClick);
    connect(MaskEdit1, &RateBox::rateTextChanged, this, &TfrmList::MaskEdit1Change);
}

int TfrmList::recordedRows() const
{
    return m_model->recordedRows();
}

void TfrmList::setJournal(files::RowJournal* journal)
{
    m_journal = journal;
    // Only a non-null journal connects the model's reset signal; until then, resets touch no
    // journal.
    if (journal)
        connect(m_model, &QAbstractItemModel::modelReset, this, [this] { m_journal->reset(); });
}

void TfrmList::appendRow(const SampleRow& row)
{
    // In the journal before anyone can see the row: a row shown is a row kept.
    if (m_journal) {
        // Column 0, the row number, is left out, so cells[0] holds the date. The views point into
        // row's strings and are valid only while row lives, which covers the journal call.
        QStringView cells[kTableColumns - 1];
        for (int c = ColDate; c < kTableColumns; ++c)
            cells[c - 1] = row[static_cast<std::size_t>(c)];
        m_journal->append(cells, kTableColumns - 1);
    }
    m_model->append(row);
    // Scrolling to the bottom keeps the newest sample in sight.
    Grid1->scrollToBottom();
}

void TfrmList::clearRows()
{
    m_model->clear();
    // The cleared grid shows its single empty row from the top.
    Grid1->scrollToTop();
}

void TfrmList::setRateText(const QString& text)
{
    MaskEdit1->setText(text);
}

void TfrmList::setRunPauseEnabled(bool runEnabled, bool pauseEnabled)
{
    // The menu items Run and Pause stay enabled.
    btnRun->setEnabled(runEnabled);
    btnPause->setEnabled(pauseEnabled);
}

bool TfrmList::acceptsRows() const
{
    // Rows are refused while TabularFiles reports that it is reading into the model.
    return !m_files->reading();
}

void TfrmList::setGraphList(TfrmGraphList* graphList)
{
    m_files->setGraphList(graphList);
}

void TfrmList::BitBtn4Click()
{
    // Ignored while a file command is busy; otherwise Recording decides how the table is cleared
    // and calls back clearRows.
    if (m_files->busy())
        return;
    m_recording.listClear();
}

void TfrmList::btnOpenClick()
{
    m_files->open();
}

void TfrmList::btnSaveClick()
{
    m_files->save();
}

void TfrmList::btnPrintClick()
{
    m_files->print();
}

void TfrmList::BitBtn7Click()
{
    m_files->outputToGraph();
}

void TfrmList::BitBtn5Click()
{
    // Recording pauses first, and only then are listeners of pausedByUser told.
    m_recording.listPause();
    emit pausedByUser();
}

void TfrmList::btnRunClick()
{
    // Recording decides whether to resume and sets the buttons back through setRunPauseEnabled.
    m_recording.listRun();
}

void TfrmList::btnHelpClick()
{
    openHelp(QString::fromLatin1(kTopicTabular));
}

void TfrmList::MaskEdit1Change(const QString& text)
{
    // The box's text goes unchanged to Recording, which handles the new rate.
    m_recording.listRateChanged(text);
}

} // namespace pellorvane
