#include "pellorvane/windows/tabular_files.h"

#include "files/number_text.h"
#include "files/row_time.h"
#include "files/filters.h"
#include "files/ole_time.h"
#include "files/tabular.h"
#include "pellorvane/windows/frm_graph_list.h"
#include "pellorvane/windows/frm_list.h"
#include "ui_common/chart.h"
#include "ui_common/file_dialogs.h"
#include "ui_common/progress_windows.h"
#include "ui_common/table_file_check.h"
#include "ui_common/table_print.h"

#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPrinter>
#include <QScopeGuard>

#include <algorithm>
#include <cmath>

namespace pellorvane {

namespace {

// The first count rows of the table. Open and Clear are off while a command
// runs and recorded rows are only appended, so reading the rows by index is
// as good as a copy.
class RowsSnapshot : public ui::TableSnapshot {
public:
    RowsSnapshot(const TabularRows& rows, qsizetype count)
        : m_rows(rows)
        , m_count(count)
    {
    }
    qsizetype dataRows() const override { return m_count; }
    int columns() const override { return kTableColumns; }
    QString header(int column) const override { return TabularModel::heading(column); }
    QString cell(qsizetype row, int column) const override
    {
        return row >= 1 && row <= m_count ? m_rows.text(row - 1, column) : QString();
    }
    void appendCell(QString& line, qsizetype row, int column) const override
    {
        m_rows.appendText(line, row - 1, column);
    }

private:
    const TabularRows& m_rows;
    qsizetype m_count;
};

// All rows, 0-based, for the writer that takes a device.
class RowsSource : public files::TableSource {
public:
    explicit RowsSource(const TabularRows& rows)
        : m_rows(rows)
    {
    }
    qsizetype rowCount() const override { return m_rows.count(); }
    int columnCount() const override { return kTableColumns; }
    QString cellText(qsizetype row, int column) const override { return m_rows.text(row, column); }
    void appendCellText(QString& line, qsizetype row, int column) const override
    {
        m_rows.appendText(line, row, column);
    }

private:
    const TabularRows& m_rows;
};

} // namespace

// --- reading cells -------------------------------------------------------------------

int channelsOfRow(QStringView subUnit)
{
    return subUnit.contains(u'F') || subUnit.contains(u'C') ? 2 : 1;
}

QString writeRowsText(const QString& path, const TabularRows& rows)
{
    return ui::WriteSnapshotRows(path, RowsSnapshot(rows, rows.count()), 1, rows.count(),
                                 files::pellorvaneWriterSeparator(path))
        .error;
}

QString writeRowsText(QIODevice& device, const TabularRows& rows, QChar separator)
{
    return files::WriteTableText(device, RowsSource(rows), 1, rows.count(), separator).error;
}

// --- commands ------------------------------------------------------------------------

TabularFiles::TabularFiles(TabularModel& model, QWidget* owner)
    : QObject(owner)
    , m_model(model)
    , m_owner(owner)
    , m_dateFormat(QLocale::system().dateFormat(QLocale::ShortFormat))
    , m_runner(ui::DialogVariant::Pellorvane, ui::TableCommandRunner::Windows::Kept, owner)
    , m_openProgress(std::make_unique<ui::TfrmOpenProgress>())
{
    m_runner.message = [this](const QString& text) { dialogs.message(text); };
    dialogs.openFile = [this](const QString& filter, const QString& suffix) {
        return ui::chooseFile(m_owner, ui::FileChoice::Open, QStringLiteral("Open"), QString(), filter, suffix);
    };
    dialogs.saveFile = [this](const QString& filter, const QString& suffix) {
        return ui::chooseFile(m_owner, ui::FileChoice::Save, QStringLiteral("Save As"), QString(), filter, suffix);
    };
    dialogs.print = [this](QPrinter& printer) { return ui::askPrinter(printer, m_owner); };
    dialogs.confirm = [this](const QString& text) {
        return QMessageBox::question(m_owner, QStringLiteral("Tabular"), text) == QMessageBox::Yes;
    };
    dialogs.message = [this](const QString& text) {
        QMessageBox::warning(m_owner, QStringLiteral("Tabular"), text);
    };
}

TabularFiles::~TabularFiles() = default;

void TabularFiles::setLocale(const QLocale& locale, const QString& dateFormat)
{
    m_locale = locale;
    m_dateFormat = dateFormat;
}

void TabularFiles::setScaleLimits(double lower, double upper)
{
    m_lower = lower;
    m_upper = upper;
}

void TabularFiles::save()
{
    const ui::TableCommand command = m_runner.begin();
    if (!command)
        return;
    const QString path =
        dialogs.saveFile(files::pellorvaneSaveFilter(files::csvOffered(m_locale)), files::kPellorvaneSaveDefaultSuffix);
    if (path.isEmpty())
        return;
    // The rows as the file was chosen; rows recorded while it is written come after them.
    const RowsSnapshot table(m_model.rows(), m_model.recordedRows());
    const std::optional<ui::RowRange> range = command.askRange(ui::RangeUse::Save, table.dataRows());
    if (!range)
        return;
    const files::WriteResult result = command.writeRows(path, table, *range, files::pellorvaneWriterSeparator(path));
    const qsizetype n = table.dataRows();
    if (result.ok() && !result.cancelled && range->from == 1 && range->to == n && m_model.recordedRows() == n)
        m_model.markSaved();
}

void TabularFiles::open()
{
    const ui::TableCommand command = m_runner.begin();
    if (!command)
        return;
    const QString path = dialogs.openFile(files::pellorvaneOpenFilter(files::csvOffered(m_locale)), QString());
    if (path.isEmpty())
        return;
    // The table takes no recorded row while the file is read.
    m_reading = true;
    const auto readingDone = qScopeGuard([this] { m_reading = false; });
    const QString fullName = QFileInfo(path).absoluteFilePath();
    const QString shownName = QDir::toNativeSeparators(fullName);
    const QChar separator = files::pellorvaneReaderSeparator(fullName);

    // The file is read whole and checked before anything is asked or
    // replaced: a file that holds no rows leaves the table, its unsaved state
    // and the journal as they were (the recording pauses, as for any file read).
    const auto refuse = [this](const QString& why) {
        if (m_pause)
            m_pause();
        dialogs.message(why);
    };
    ui::TableFileCheck check(fullName, separator);
    TabularRows rows;
    const qint64 size = QFileInfo(fullName).size();
    // At least 30 bytes and about 16 stored characters a line; squeeze() gives back the rest.
    const qsizetype lines = static_cast<qsizetype>(std::min<qint64>(size / 30 + 16, 50'000'000));
    rows.reserve(lines, lines * 17);
    m_openProgress->start();
    ui::EventPacer pacer;
    const files::ReadResult result = files::ReadTableTextViews(
        fullName, separator, files::kPellorvaneTableColumns,
        [&](qsizetype lineNumber, const QStringView* cells, int count) {
            if (m_openProgress->cancelled())
                return false;
            if (pacer.run()) {
                m_openProgress->setCount(lineNumber);
                if (m_openProgress->cancelled())
                    return false;
            }
            rows.append(cells, count);
            return true;
        });
    m_openProgress->finish();
    if (const QString problem = check.problem(result); !problem.isEmpty()) {
        refuse(problem);
        return;
    }
    if (result.rowsRead == 0)
        return;   // cancelled before the first row: nothing to take its place
    if (m_model.unsaved()
        && !dialogs.confirm(QStringLiteral("The table holds rows that have not been saved. "
                                           "Replace them with the rows of \"%1\"?")
                                .arg(shownName)))
        return;
    if (m_pause)
        m_pause();
    rows.squeeze();
    m_model.setRows(std::move(rows));
    // The reading ends quietly at a line it cannot take; say so when that
    // left the user with less than the file holds.
    if (!result.notice.isEmpty())
        dialogs.message(result.notice);
}

void TabularFiles::print()
{
    const ui::TableCommand command = m_runner.begin();
    if (!command)
        return;
    const RowsSnapshot table(m_model.rows(), m_model.recordedRows());
    const std::optional<ui::RowRange> range = command.askRange(ui::RangeUse::Print, table.dataRows());
    if (!range)
        return;
    // A fresh printer for every job: one that has printed lays out the next job at its old page size.
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageOrientation(QPageLayout::Portrait);
    printer.setDocName(QStringLiteral("Tabular"));
    if (!dialogs.print(printer))
        return;
    command.printRows(printer, table, *range, ui::PrintTableLayout::pellorvane());
}

void TabularFiles::outputToGraph()
{
    if (!m_graphList)
        return;
    const ui::TableCommand command = m_runner.begin();
    if (!command)
        return;
    // The table's data rows now; an empty table still has its one empty row.
    const int n = std::max(1, m_model.recordedRows());
    const TabularRows& rows = m_model.rows();
    const int channels = channelsOfRow(rows.view(0, ColSubUnit));

    files::RowTimeParser parseTime(m_locale, m_dateFormat);
    for (const int row : {0, n - 1}) {
        const QString date = rows.text(row, ColDate);
        const QString time = rows.text(row, ColTime);
        if (!parseTime(date, time)) {
            dialogs.message(QStringLiteral("'%1' is not a valid date and time").arg(date + QLatin1Char(' ') + time));
            break;
        }
    }

    m_graphList->prepare(channels, n, m_lower, m_upper);
    ui::Chart& chart = *m_graphList->PESGraph1;
    ui::TableProgress progress = command.progress(ui::TableWork::Graphing, n);
    QLocale valueLocale = m_locale;
    valueLocale.setNumberOptions(QLocale::RejectGroupSeparator);
    for (int i = 0; i < n; ++i) {
        progress.advance(i + 1);
        if (progress.cancelled())
            break;
        // Rows are read by index: rows recorded meanwhile lie beyond n.  The
        // views stay valid until events run again at the top of the loop.
        const std::optional<double> x = parseTime(rows.view(i, ColDate), rows.view(i, ColTime));
        if (!x)
            continue;
        if (const std::optional<double> y = files::parseCellNumber(rows.view(i, ColT1), valueLocale))
            chart.setPoint(0, i, *x, static_cast<float>(*y));
        if (channels == 2) {
            if (const std::optional<double> y = files::parseCellNumber(rows.view(i, ColSub), valueLocale))
                chart.setPoint(1, i, *x, static_cast<float>(*y));
        }
    }
    progress.finish();
    m_graphList->showDrawn();
}

} // namespace pellorvane
