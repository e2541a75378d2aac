/*
 * Runs DK590's file menu commands: saving and opening list tables, saving, opening and printing
 * charts, making a graph from a list, and printer setup. Each command starts with m_runner.begin()
 * and returns at once when that gives no command. It then asks through the dialogs members for a
 * path or printer, takes a snapshot of the window's data, asks for a row range, and writes or
 * prints that range under the command's progress. Snapshots copy rows or points first, so sampling
 * can go on during a write. QPointer guards catch windows that close while a dialog or progress
 * loop runs.
 */
#include "dk590/windows/file_commands.h"

#include "dk590/windows/frm_datalogger.h"
#include "dk590/windows/frm_graph.h"
#include "dk590/windows/frm_list.h"
#include "dk590/logic/settings_store.h"
#include "files/filters.h"
#include "files/number_text.h"
#include "files/ole_time.h"
#include "files/row_time.h"
#include "files/tabular.h"
#include "ui_common/chart.h"
#include "ui_common/chart_preset.h"
#include "ui_common/file_dialogs.h"
#include "ui_common/progress_windows.h"
#include "ui_common/table_file_check.h"
#include "ui_common/table_print.h"

#include <QDir>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPageSetupDialog>
#include <QPrinter>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace dk590 {

namespace {

// Value of a chart point that the text writer shows as "----".
constexpr double kNoValueText = 19999.0;
// The range "Output Data to Graph" uses when no value could be read.
constexpr double kNoValueMaxY = 1370.0;
constexpr double kNoValueMinY = -200.0;

const QString kGraphFileFilter = QStringLiteral("Graph file(*.ghf)|*.GHF;*.ghf");

// --- snapshots ---------------------------------------------------------------------

class ListSnapshot : public ui::TableSnapshot {
public:
    // Takes the rows by value, so the snapshot keeps the rows it was given even if the list
    // changes later.
    explicit ListSnapshot(SampleRows rows)
        : m_rows(std::move(rows))
    {
    }
    qsizetype dataRows() const override { return m_rows.count(); }
    // Only the columns before kStatusColumn are written or printed, so the hidden status column is
    // left out.
    int columns() const override { return SampleTableModel::kStatusColumn; }
    QString header(int column) const override
    {
        static const char* const kHeadings[] = {"NO", "DATE", "TIME", "Value", "UNIT"};
        // Any column outside 0 to 4 gets an empty heading.
        return column >= 0 && column < 5 ? QString::fromLatin1(kHeadings[column]) : QString();
    }
    // Snapshot rows count from 1 and SampleRows from 0, hence row - 1.
    QString cell(qsizetype row, int column) const override { return m_rows.text(row - 1, column); }
    void appendCell(QString& line, qsizetype row, int column) const override
    {
        m_rows.appendText(line, row - 1, column);
    }

private:
    SampleRows m_rows;
};

// The same rows for the table writer that writes to a device.
class ListRowsSource : public files::TableSource {
public:
    // Holds a reference, so the rows must outlive the writer; writeListRows creates it only for
    // the duration of its one call.
    explicit ListRowsSource(const SampleRows& rows)
        : m_rows(rows)
    {
    }
    qsizetype rowCount() const override { return m_rows.count(); }
    int columnCount() const override { return SampleTableModel::kStatusColumn; }
    // Unlike ListSnapshot, rows here are passed through unchanged and count from 0.
    QString cellText(qsizetype row, int column) const override { return m_rows.text(row, column); }
    void appendCellText(QString& line, qsizetype row, int column) const override
    {
        m_rows.appendText(line, row, column);
    }

private:
    const SampleRows& m_rows;
};

// The data logger's table holds one set (at most the logger memory's
// readings), so its texts are simply copied.
class TextSnapshot : public ui::TableSnapshot {
public:
    QStringList headers;
    std::vector<QStringList> rows;
    qsizetype dataRows() const override { return static_cast<qsizetype>(rows.size()); }
    int columns() const override { return static_cast<int>(headers.size()); }
    QString header(int column) const override { return headers.value(column); }
    QString cell(qsizetype row, int column) const override
    {
        // Row 0 and rows past the end give an empty text rather than reading out of range.
        if (row < 1 || row > dataRows())
            return {};
        return rows[static_cast<size_t>(row - 1)].value(column);
    }
};

// The values of a chart's first series as they are now; a slot that holds no
// reading (never written, left by an over-range point, emptied by a drop, or
// the null value of OL/OPEN) is written as "----", never as a number.
class ChartSnapshot : public files::ChartPoints {
public:
    ChartSnapshot(const ui::Chart& chart, int count)
    {
        // Caps count at the chart's point count, or at 0 when the chart has no subset, and turns a
        // negative count into 0, so the loop never reads past the slots.
        count = std::clamp(count, 0, chart.subsetCount() > 0 ? chart.pointCount() : 0);
        m_values.reserve(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            const bool held = chart.hasPoint(0, i) && chart.pointY(0, i) != ui::kNullValue;
            m_values.push_back(held ? static_cast<double>(chart.pointY(0, i)) : kNoValueText);
        }
    }
    qsizetype pointCount() const override { return static_cast<qsizetype>(m_values.size()); }
    double value(qsizetype index) const override { return m_values[static_cast<size_t>(index)]; }

private:
    std::vector<double> m_values;
};

// A printer for one job with the user's choices from the dialogs: a QPrinter
// that has run a job before lays out the next one at its old page size.
std::unique_ptr<QPrinter> jobPrinter(const QPrinter& chosen, QPageLayout::Orientation orientation)
{
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(chosen.outputFormat());
    // The printer name is copied only for native printing; other output formats keep just the
    // output file name below.
    if (chosen.outputFormat() == QPrinter::NativeFormat)
        printer->setPrinterName(chosen.printerName());
    printer->setOutputFileName(chosen.outputFileName());
    QPageLayout layout = chosen.pageLayout();
    layout.setOrientation(orientation);
    printer->setPageLayout(layout);
    printer->setCopyCount(chosen.copyCount());
    printer->setCollateCopies(chosen.collateCopies());
    printer->setColorMode(chosen.colorMode());
    printer->setDuplex(chosen.duplex());
    printer->setDocName(chosen.docName());
    return printer;
}

int clampToInt(qsizetype n)
{
    // Caps at INT_MAX, so the int loop in GraphFromList cannot overflow for a very large list.
    return static_cast<int>(std::min<qsizetype>(n, std::numeric_limits<int>::max()));
}

} // namespace

// --- helpers ------------------------------------------------------------------------

std::unique_ptr<ui::TableSnapshot> snapshotOf(const TfrmList& list)
{
    return std::make_unique<ListSnapshot>(list.model()->snapshot());
}

std::unique_ptr<ui::TableSnapshot> snapshotOf(const TfrmDataLogger& window)
{
    // Copies every header and cell text out of the model, so later changes to the model do not
    // reach the snapshot.
    auto snapshot = std::make_unique<TextSnapshot>();
    const ReadingTableModel* model = window.tableModel();
    for (int c = 0; c < ReadingTableModel::kColumns; ++c)
        snapshot->headers << model->headerData(c, Qt::Horizontal).toString();
    const int n = model->readingCount();
    snapshot->rows.reserve(static_cast<size_t>(n));
    for (int r = 0; r < n; ++r) {
        QStringList cells;
        for (int c = 0; c < ReadingTableModel::kColumns; ++c)
            cells << model->text(r, c);
        snapshot->rows.push_back(cells);
    }
    return snapshot;
}

TableSnapshotSource snapshotSource(TfrmList* list)
{
    // The window is held through a QPointer, so a source called after the list has closed yields
    // nullptr and the command stops there.
    return [window = QPointer<TfrmList>(list)]() -> std::unique_ptr<ui::TableSnapshot> {
        return window ? snapshotOf(*window) : nullptr;
    };
}

TableSnapshotSource snapshotSource(TfrmDataLogger* logger)
{
    return [window = QPointer<TfrmDataLogger>(logger)]() -> std::unique_ptr<ui::TableSnapshot> {
        return window ? snapshotOf(*window) : nullptr;
    };
}

QString writeListRowsText(const QString& path, const SampleRows& rows)
{
    // Writes rows 1 to count, which is every row, with the separator that dk590TableSeparator
    // picks for the path; returns the error text, which is empty on success.
    return ui::WriteSnapshotRows(path, ListSnapshot(rows), 1, rows.count(), files::dk590TableSeparator(path)).error;
}

QString writeListRows(QIODevice& device, const SampleRows& rows, qsizetype from, qsizetype to, QChar separator)
{
    // from and to are passed to ListRowsSource, whose rows count from 0.
    return files::WriteTableText(device, ListRowsSource(rows), from, to, separator).error;
}

QString openSingleSetText(const QLocale& locale)
{
    // The CSV type is named only when files::csvOffered allows it for the locale;
    // saveSingleSetText follows the same rule.
    return files::csvOffered(locale) ? QStringLiteral("Open a data set(*.TXT,*.CSV)")
                                     : QStringLiteral("Open a data set(*.TXT)");
}

QString saveSingleSetText(const QLocale& locale)
{
    return files::csvOffered(locale) ? QStringLiteral("Save a single data set(*.TXT,*.CSV)")
                                     : QStringLiteral("Save a single data set(*.TXT)");
}

// --- commands ------------------------------------------------------------------------

FileCommands::FileCommands(QWidget* owner, QMdiArea* mdi, SettingsStore& settings, const QString& dataDir,
                           Windows windows)
    : QObject(owner)
    , m_owner(owner)
    , m_mdi(mdi)
    , m_settings(settings)
    , m_dataDir(dataDir)
    , m_windows(std::move(windows))
    , m_printer(std::make_unique<QPrinter>(QPrinter::HighResolution))
    , m_runner(ui::DialogVariant::Dk590, ui::TableCommandRunner::Windows::PerCommand, owner)
{
    // m_runner's messages go to the windows' message box.
    m_runner.message = [this](const QString& text) { m_windows.message(text); };
    // The default dialogs, all parented to m_owner; as members they can be reassigned after
    // construction.
    dialogs.openFile = [this](const QString& caption, const QString& folder, const QString& filter,
                              const QString& suffix) {
        return ui::chooseFile(m_owner, ui::FileChoice::Open, caption, folder, filter, suffix);
    };
    dialogs.saveFile = [this](const QString& caption, const QString& folder, const QString& filter,
                              const QString& suffix) {
        return ui::chooseFile(m_owner, ui::FileChoice::Save, caption, folder, filter, suffix);
    };
    dialogs.print = [this](QPrinter& printer) { return ui::askPrinter(printer, m_owner); };
    // The dialog's result is ignored; the printer keeps whatever the dialog set in it.
    dialogs.pageSetup = [this](QPrinter& printer) {
        QPageSetupDialog dialog(&printer, m_owner);
        dialog.exec();
    };
}

FileCommands::~FileCommands() = default;

void FileCommands::WriteTableText(const TableSnapshotSource& takeSnapshot)
{
    const ui::TableCommand command = m_runner.begin();
    // With no command from begin(), nothing is asked or written.
    if (!command)
        return;
    const bool withCsv = files::csvOffered(m_locale);
    const QString path = dialogs.saveFile(QStringLiteral("Save As"), m_dataDir, files::dk590TableSaveFilter(withCsv),
                                          files::kDk590TableDefaultSuffix);
    // An empty path ends the command before any snapshot is taken.
    if (path.isEmpty())
        return;
    // The snapshot is taken after the dialog, so it holds the rows as they are once the path is
    // chosen; nullptr means the window closed in the meantime.
    const std::unique_ptr<ui::TableSnapshot> table = takeSnapshot();
    if (!table)
        return;
    // The user picks the rows to save out of dataRows(); no answer ends the command without
    // writing.
    const std::optional<ui::RowRange> range = command.askRange(ui::RangeUse::Save, table->dataRows());
    if (!range)
        return;
    command.writeRows(path, *table, *range, files::dk590TableSeparator(path));
}

TfrmList* FileCommands::ReadTableText()
{
    const ui::TableCommand command = m_runner.begin();
    if (!command)
        return nullptr;
    const bool withCsv = files::csvOffered(m_locale);
    const QString path = dialogs.openFile(QStringLiteral("Open"), m_dataDir, files::dk590TableOpenFilter(withCsv),
                                          files::kDk590TableDefaultSuffix);
    if (path.isEmpty())
        return nullptr;
    // The absolute path is used for reading and, with native separators, as the new window's
    // title.
    const QString fullName = QFileInfo(path).absoluteFilePath();
    const QChar separator = files::dk590TableSeparator(fullName);

    // The file is read whole and checked first: one that holds no rows opens no window.
    ui::TableFileCheck check(fullName, separator);
    SampleRows rows;
    const qint64 size = QFileInfo(path).size();
    // About 30 bytes and 20 stored characters a line; a guess that keeps
    // the growth steps few (squeeze() gives back the rest).
    const qsizetype lines = static_cast<qsizetype>(std::min<qint64>(size / 30 + 16, 50'000'000));
    // For a 3,000-byte file this reserves 3000 / 30 + 16 = 116 rows and 2,320 characters; the
    // 50,000,000-line cap bounds the reservation for huge files.
    rows.reserve(lines, lines * 20);
    const files::ReadResult result = files::ReadTableTextViews(
        fullName, separator, files::kDk590ListColumns,
        [&rows](qsizetype lineNumber, const QStringView* cells, int count) {
            rows.append(lineNumber, cells, count);
            return true;
        });
    if (const QString problem = check.problem(result); !problem.isEmpty()) {
        m_windows.message(problem);
        return nullptr;
    }
    rows.squeeze();
    TfrmList* list = m_windows.newList(QDir::toNativeSeparators(fullName));
    if (!list)
        return nullptr;
    // Guards the list across setRows and the message box; if the list closes in the meantime, the
    // QPointer converts to nullptr on return.
    QPointer<TfrmList> guard(list);
    list->model()->setRows(std::move(rows));
    // The reading ends at a line longer than it takes; say so, as the user
    // is left with less than the file holds.
    if (!result.notice.isEmpty())
        m_windows.message(result.notice);
    return guard;
}

void FileCommands::SaveGraphAs(ui::Chart& chart, int pointsInUse)
{
    const ui::TableCommand command = m_runner.begin();
    if (!command)
        return;
    // The chart may close while the save dialog is open; the guard then ends the command without
    // writing.
    QPointer<ui::Chart> guard(&chart);
    const bool withCsv = files::csvOffered(m_locale);
    const QString path = dialogs.saveFile(QStringLiteral("Save As"), m_dataDir, files::dk590ChartSaveFilter(withCsv),
                                          files::kDk590ChartDefaultSuffix);
    if (path.isEmpty() || !guard)
        return;
    // The path decides the output: the graph-file kind saves the chart itself, the two text kinds
    // write its values with a tab or comma, and Nothing writes no file.
    switch (files::dk590ChartSaveKind(path)) {
    case files::ChartSaveKind::GraphFile: {
        const QString error = ui::SaveChartFile(chart, path);
        if (!error.isEmpty())
            m_windows.message(error);
        return;
    }
    case files::ChartSaveKind::TabText:
        WriteChartText(command, path, chart, pointsInUse, files::kTab);
        return;
    case files::ChartSaveKind::CommaText:
        WriteChartText(command, path, chart, pointsInUse, files::kComma);
        return;
    case files::ChartSaveKind::Nothing:
        return;
    }
}

void FileCommands::WriteChartText(const ui::TableCommand& command, const QString& path, ui::Chart& chart,
                                  int pointsInUse, QChar separator)
{
    // Only points in use are offered, capped at the chart's count: pointsInUse 7000 on a
    // 5000-point chart gives 5000, and -1 gives 0.
    const int n = std::clamp(pointsInUse, 0, chart.pointCount());
    const std::optional<ui::RowRange> range = command.askRange(ui::RangeUse::Save, n, &chart);
    if (!range)
        return;
    // The points as they are now: sampling may go on while the file is written.
    const ChartSnapshot points(chart, n);
    const QString axisLabel = chart.yAxisLabel();

    // The progress child takes the focus while it is up; the chart's window gets it back.
    const QPointer<QMdiSubWindow> previous = m_mdi ? m_mdi->activeSubWindow() : nullptr;
    auto* child = new ui::TfrmProgress;
    // Without an MDI area the progress window is shown as a window of its own.
    QMdiSubWindow* sub = m_mdi ? m_mdi->addSubWindow(child) : nullptr;
    if (sub) {
        sub->setAttribute(Qt::WA_DeleteOnClose);
        sub->show();
    } else {
        child->show();
    }
    // The user may close the progress window during the write; the guard keeps the code from
    // touching it afterwards.
    QPointer<ui::TfrmProgress> childGuard(child);
    files::WriteResult result;
    {
        // Scoped so the progress object is destroyed before its window is closed below.
        ui::TableProgress progress = command.progress(*child, ui::TableWork::Saving, range->count());
        // Each written count goes to progress.step, and the writer receives its result back.
        result = files::WriteChartText(path, points, range->from, range->to, separator, axisLabel, m_locale,
                                       [&progress](qsizetype written) { return progress.step(written); });
    }
    if (childGuard) {
        // A sub-window is closed through its own close and deletes itself (WA_DeleteOnClose); a
        // window shown on its own is deleted later.
        if (sub)
            sub->close();
        else
            child->deleteLater();
    }
    // previous is a QPointer, so a window that closed during the write is not reactivated.
    if (previous && m_mdi)
        m_mdi->setActiveSubWindow(previous);
    if (!result.ok())
        m_windows.message(result.error);
}

TfrmGraph* FileCommands::OpenGraphFile()
{
    const ui::TableCommand command = m_runner.begin();
    if (!command)
        return nullptr;
    const QString path = dialogs.openFile(QStringLiteral("Open"), m_dataDir, kGraphFileFilter,
                                          files::kDk590ChartDefaultSuffix);
    if (path.isEmpty())
        return nullptr;
    const QString fullName = QFileInfo(path).absoluteFilePath();
    TfrmGraph* graph = m_windows.newGraph(QDir::toNativeSeparators(fullName));
    if (!graph)
        return nullptr;
    // A file that cannot be read leaves the new window open and empty.
    const QString error = ui::LoadChartFile(*graph->PESGraph1, fullName);
    // Redrawn even after a failed load, so the new window shows its empty chart.
    graph->PESGraph1->redraw();
    if (!error.isEmpty())
        m_windows.message(error);
    return graph;
}

TfrmGraph* FileCommands::GraphFromList(const TfrmList& list)
{
    const ui::TableCommand command = m_runner.begin();
    if (!command)
        return nullptr;
    // Works on a copy of the rows, so the list may keep changing while the graph is built.
    const SampleRows rows = list.model()->snapshot();
    const int n = clampToInt(rows.count());
    const QString caption = list.windowTitle();

    // Start and end of the time axis from the first and last row.
    files::RowTimeParser parseTime(m_locale);
    // Columns 1 and 2 hold DATE and TIME; the first and last rows give the X axis that
    // PrepareChart starts with.
    const std::optional<double> start = parseTime(rows.text(0, 1), rows.text(0, 2));
    const std::optional<double> end = parseTime(rows.text(n - 1, 1), rows.text(n - 1, 2));
    // A bad first or last time is reported but does not stop the graph; the X range then comes
    // from the rows that parse.
    if (!start || !end) {
        const int bad = !start ? 0 : n - 1;
        m_windows.message(QStringLiteral("'%1' is not a valid date and time")
                              .arg(rows.text(bad, 1) + QLatin1Char(' ') + rows.text(bad, 2)));
    }

    TfrmGraph* graph = m_windows.newGraph(caption);
    if (!graph)
        return nullptr;
    QPointer<TfrmGraph> guard(graph);
    ui::Chart& chart = *graph->PESGraph1;
    const double maxX = start && end ? *end : 0.0;
    const double minX = start && end ? *start : 0.0;
    // One subset with n slots; the Y range starts from the stored maxScale and minScale, and the X
    // range is 0 to 0 when either end time failed.
    const ui::PrepareChartResult prepared =
        ui::PrepareChart(chart, m_dataDir, 1, m_settings.values().maxScale, m_settings.values().minScale, maxX, minX, n);
    if (!prepared.ok()) {
        m_windows.message(prepared.error);
        // A chart that could not be prepared still returns its window, after the message.
        return graph;
    }
    chart.setCursorPromptTracking(true);

    ui::TableProgress progress = command.progress(ui::TableWork::Graphing, n);
    QLocale valueLocale = m_locale;
    // With RejectGroupSeparator set, a value written with group separators is not taken as a
    // number.
    valueLocale.setNumberOptions(QLocale::RejectGroupSeparator);
    std::optional<double> maxY, minY;
    double firstX = std::numeric_limits<double>::max();
    double lastX = std::numeric_limits<double>::lowest();
    for (int i = 0; i < n; ++i) {
        // The window is checked only when advance returns true; a window closed by then ends the
        // command with nullptr.
        if (progress.advance(i + 1) && !guard)
            return nullptr;
        // A cancel keeps the points already set and goes on to scale the axes.
        if (progress.cancelled())
            break;
        const std::optional<double> x = parseTime(rows.text(i, 1), rows.text(i, 2));
        if (!x)
            continue;   // the slot stays empty
        firstX = std::min(firstX, *x);
        lastX = std::max(lastX, *x);
        const std::optional<double> y = files::parseCellNumber(rows.text(i, 3), valueLocale);
        if (y) {
            if (!maxY || *y > *maxY)
                maxY = *y;
            if (!minY || *y < *minY)
                minY = *y;
        }
        // A row with a time but no number gets ui::kNullValue, which ChartSnapshot later writes as
        // "----".
        chart.setPoint(0, i, *x, y ? static_cast<float>(*y) : ui::kNullValue);
    }
    progress.finish();
    if (!guard)
        return nullptr;

    // When no value could be read, the Y axis uses the fixed range -200 to 1370.
    double top = kNoValueMaxY;
    double bottom = kNoValueMinY;
    if (maxY && minY) {
        // Adds a 10% margin of each value's magnitude: maxY 50 and minY -20 give top 55 and bottom
        // -22; minY 20 would give bottom 18.
        top = *maxY + std::abs(*maxY) * 0.1;
        bottom = *minY - std::abs(*minY) * 0.1;
        // All values 0: an axis of no height cannot be drawn.
        if (top == bottom) {
            top += 1.0;
            bottom -= 1.0;
        }
    }
    chart.setManualRangeY(bottom, top);
    // Without the first or last row's time the axis spans the rows that had one.
    if ((!start || !end) && firstX <= lastX)
        chart.setManualRangeX(firstX, firstX == lastX ? lastX + 1.0 / 86400.0 : lastX);
    chart.redraw();
    graph->restoreWindow();
    return graph;
}

void FileCommands::PrintTable(const TableSnapshotSource& takeSnapshot)
{
    const ui::TableCommand command = m_runner.begin();
    if (!command)
        return;
    const std::unique_ptr<ui::TableSnapshot> table = takeSnapshot();
    if (!table)
        return;
    const std::optional<ui::RowRange> range = command.askRange(ui::RangeUse::Print, table->dataRows());
    if (!range)
        return;
    // Set before the dialog so it opens in portrait; jobPrinter sets the orientation again for the
    // job itself.
    m_printer->setPageOrientation(QPageLayout::Portrait);
    if (!dialogs.print(*m_printer))
        return;
    const std::unique_ptr<QPrinter> printer = jobPrinter(*m_printer, QPageLayout::Portrait);
    command.printRows(*printer, *table, *range, ui::PrintTableLayout::dk590());
}

void FileCommands::printChart(ui::Chart& chart)
{
    const ui::TableCommand command = m_runner.begin();
    if (!command)
        return;
    QPointer<ui::Chart> guard(&chart);
    // Charts print in landscape, while tables print in portrait.
    m_printer->setPageOrientation(QPageLayout::Landscape);
    if (!dialogs.print(*m_printer) || !guard)
        return;
    const std::unique_ptr<QPrinter> printer = jobPrinter(*m_printer, QPageLayout::Landscape);
    if (!chart.printTo(*printer))
        m_windows.message(QStringLiteral("Printing the graph failed."));
}

void FileCommands::PrinterSetup()
{
    const ui::TableCommand command = m_runner.begin();
    if (!command)
        return;
    // The changes stay in m_printer, which later print dialogs start from.
    dialogs.pageSetup(*m_printer);
}

} // namespace dk590
