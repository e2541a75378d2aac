#include "pellorvane/windows/tabular_files.h"

#include "files/number_text.h"
#include "files/row_time.h"
#include "files/filters.h"
#include "files/ole_time.h"
#include "files/tabular.h"
#include "pellorvane/windows/frm_graph_list.h"
#include "pellorvane/windows/frm_list.h"
#include "ui_common/chart.h"
#include "ui_common/progress_windows.h"
#include "ui_common/range_rule.h"
#include "ui_common/scope_dialog.h"
#include "ui_common/table_file_check.h"
#include "ui_common/table_print.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>

#include <algorithm>
#include <cmath>
#include <limits>

namespace pellorvane {

namespace {

// How often a loop lets events run: often enough for Cancel to answer at
// once, rarely enough to cost nothing next to the rows.
constexpr qint64 kPumpIntervalMs = 40;

int clampToInt(qsizetype n)
{
    return static_cast<int>(std::clamp<qsizetype>(n, 0, std::numeric_limits<int>::max() - 1));
}

class Pump {
public:
    Pump() { m_timer.start(); }
    // True when events ran (the caller then updates its window).
    bool run()
    {
        // Reading the clock costs more than a row: look at it every 64 rows.
        if (++m_calls % 64 != 0 || m_timer.elapsed() < kPumpIntervalMs)
            return false;
        QCoreApplication::processEvents();
        m_timer.restart();
        return true;
    }

private:
    QElapsedTimer m_timer;
    unsigned m_calls = 0;
};

// Rows 1..count of rows; rows recorded later are not part of it.
class RowsSource : public files::TableSource {
public:
    RowsSource(const TabularRows& rows, qsizetype count)
        : m_rows(rows)
        , m_count(count)
    {
    }
    qsizetype rowCount() const override { return m_count; }
    int columnCount() const override { return kTableColumns; }
    QString cellText(qsizetype row, int column) const override { return m_rows.text(row, column); }
    void appendCellText(QString& line, qsizetype row, int column) const override
    {
        m_rows.appendText(line, row, column);
    }

private:
    const TabularRows& m_rows;
    qsizetype m_count;
};

class PrintSource : public ui::PrintTableSource {
public:
    PrintSource(const TabularModel& model, int rows)
        : m_model(model)
        , m_count(rows)
    {
    }
    int rowCount() const override { return m_count + 1; }
    QString cell(int row, int column) const override
    {
        if (row == 0)
            return m_model.headerData(column, Qt::Horizontal).toString();
        return m_model.rows().text(row - 1, column);
    }
    QStringList columnTexts(int column, int from, int to) const override
    {
        return ui::DistinctCellTexts(*this, column, from, to);
    }

private:
    const TabularModel& m_model;
    int m_count;
};

QString runFileDialog(QWidget* owner, QFileDialog::AcceptMode mode, const QString& filter, const QString& suffix)
{
    QFileDialog dialog(owner, mode == QFileDialog::AcceptOpen ? QStringLiteral("Open") : QStringLiteral("Save As"));
    dialog.setAcceptMode(mode);
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog.setNameFilters(files::qtNameFilters(filter));
    if (!suffix.isEmpty())
        dialog.setDefaultSuffix(suffix);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().first();
}

} // namespace

// --- reading cells -------------------------------------------------------------------

int channelsOfRow(QStringView subUnit)
{
    return subUnit.contains(u'F') || subUnit.contains(u'C') ? 2 : 1;
}

QString writeRowsText(const QString& path, const TabularRows& rows)
{
    const RowsSource source(rows, rows.count());
    return files::WriteTableText(path, source, 1, rows.count(), files::pellorvaneWriterSeparator(path)).error;
}

// --- commands ------------------------------------------------------------------------

class TabularFiles::BusyScope {
public:
    explicit BusyScope(TabularFiles& f)
        : m_f(f)
    {
        m_f.m_busy = true;
        emit m_f.busyChanged(true);
    }
    ~BusyScope()
    {
        m_f.m_busy = false;
        m_f.m_reading = false;
        emit m_f.busyChanged(false);
    }

private:
    TabularFiles& m_f;
};

TabularFiles::TabularFiles(TabularModel& model, QWidget* owner)
    : QObject(owner)
    , m_model(model)
    , m_owner(owner)
    , m_dateFormat(QLocale::system().dateFormat(QLocale::ShortFormat))
    , m_scope(std::make_unique<ui::TfrmScope>(ui::DialogVariant::Pellorvane))
    , m_progress(std::make_unique<ui::TfrmPrintProgress>())
    , m_openProgress(std::make_unique<ui::TfrmOpenProgress>())
{
    dialogs.openFile = [this](const QString& filter, const QString& suffix) {
        return runFileDialog(m_owner, QFileDialog::AcceptOpen, filter, suffix);
    };
    dialogs.saveFile = [this](const QString& filter, const QString& suffix) {
        return runFileDialog(m_owner, QFileDialog::AcceptSave, filter, suffix);
    };
    dialogs.print = [this](QPrinter& printer) {
        QPrintDialog dialog(&printer, m_owner);
        return dialog.exec() == QDialog::Accepted;
    };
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
    if (m_busy)
        return;
    BusyScope busy(*this);
    const QString path =
        dialogs.saveFile(files::pellorvaneSaveFilter(files::csvOffered(m_locale)), files::kPellorvaneSaveDefaultSuffix);
    if (path.isEmpty())
        return;
    // The rows as the file was chosen; rows recorded while it is written come after them.
    const int n = m_model.recordedRows();
    const ui::ScopeValues chosen = m_scope->askRange(QStringLiteral("Save File"), QStringLiteral("1"), QString::number(n));
    if (chosen.result != ui::DialogResult::Ok)
        return;
    const ui::RowRange range = ui::applyRangeRule(chosen.choice(), n, ui::RangeUse::Save);
    if (!range.ok) {
        dialogs.message(range.error);
        return;
    }
    m_progress->start(QStringLiteral("Saving Progress"), QStringLiteral("savint....."), range.count());
    Pump pump;
    const RowsSource source(m_model.rows(), n);
    const files::WriteResult result = files::WriteTableText(
        path, source, range.from, range.to, files::pellorvaneWriterSeparator(path), [&](qsizetype written) {
            if (pump.run())
                m_progress->setPosition(clampToInt(written));
            return !m_progress->cancelled();
        });
    m_progress->finish();
    if (!result.ok()) {
        dialogs.message(result.error);
        return;
    }
    if (!result.cancelled && range.from == 1 && range.to == n && m_model.recordedRows() == n)
        m_model.markSaved();
}

void TabularFiles::open()
{
    if (m_busy)
        return;
    BusyScope busy(*this);
    const QString path = dialogs.openFile(files::pellorvaneOpenFilter(files::csvOffered(m_locale)), QString());
    if (path.isEmpty())
        return;
    // The table takes no recorded row while the file is read.
    m_reading = true;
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
    Pump pump;
    const files::ReadResult result = files::ReadTableTextViews(
        fullName, separator, files::kPellorvaneTableColumns,
        [&](qsizetype lineNumber, const QStringView* cells, int count) {
            if (m_openProgress->cancelled())
                return false;
            if (pump.run()) {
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
    if (m_busy)
        return;
    BusyScope busy(*this);
    const int n = m_model.recordedRows();
    const ui::ScopeValues chosen = m_scope->askRange(QStringLiteral("Print Range"), QStringLiteral("1"), QString::number(n));
    if (chosen.result != ui::DialogResult::Ok)
        return;
    const ui::RowRange range = ui::applyRangeRule(chosen.choice(), n, ui::RangeUse::Print);
    if (!range.ok) {
        dialogs.message(range.error);
        return;
    }
    // A fresh printer for every job: one that has printed lays out the next job at its old page size.
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageOrientation(QPageLayout::Portrait);
    printer.setDocName(QStringLiteral("Tabular"));
    if (!dialogs.print(printer))
        return;

    m_progress->start(QStringLiteral("Print Progress"), QStringLiteral("printing....."), range.count());
    Pump pump;
    const PrintSource source(m_model, n);
    ui::PrintTableProgress callbacks;
    callbacks.position = [&](int count) {
        if (pump.run())
            m_progress->setPosition(count);
    };
    callbacks.cancelled = [&] { return m_progress->cancelled(); };
    const ui::PrintTableResult result =
        ui::PrintTableRows(printer, source, range.from, range.to, ui::PrintTableLayout::pellorvane(), callbacks);
    m_progress->finish();
    if (!result.ok)
        dialogs.message(result.error.isEmpty() ? QStringLiteral("Printing the table failed.") : result.error);
}

void TabularFiles::outputToGraph()
{
    if (m_busy || !m_graphList)
        return;
    BusyScope busy(*this);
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
    m_progress->start(QStringLiteral("Graphing Progress"), QStringLiteral("graphing....."), n);
    Pump pump;
    QLocale valueLocale = m_locale;
    valueLocale.setNumberOptions(QLocale::RejectGroupSeparator);
    for (int i = 0; i < n; ++i) {
        if (pump.run())
            m_progress->setPosition(i + 1);
        if (m_progress->cancelled())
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
    m_progress->finish();
    m_graphList->showDrawn();
}

} // namespace pellorvane
