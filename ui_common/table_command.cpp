/*
 * Runs the long table commands one at a time through a TableCommandRunner. begin() hands out a
 * TableCommand whose life marks the runner busy and disables the registered controls. It hands out
 * a false command when another command is already running. A command asks for a row range with the
 * kept or a temporary TfrmScope, then saves or prints snapshot rows. It wraps the snapshot in the
 * source interface the writer or printer expects and feeds their progress callbacks into a
 * TableProgress. TableProgress lets events run through an EventPacer so that Cancel, a closed
 * window or cancelRunning() can be noticed between rows.
 */
#include "ui_common/table_command.h"

#include "ui_common/progress_windows.h"
#include "ui_common/scope_dialog.h"

#include <QAction>
#include <QCoreApplication>
#include <QWidget>

#include <algorithm>
#include <limits>

namespace ui {

namespace {

// Minimum time between two event-processing passes.
constexpr qint64 kPaceMs = 40;
// Reading the clock costs more than a row: it is looked at every 64 steps.
constexpr unsigned kPaceStride = 64;

// Negative counts become 0 and counts beyond int become INT_MAX, for widgets that take int.
int clampToInt(qsizetype n)
{
    return static_cast<int>(std::clamp<qsizetype>(n, 0, std::numeric_limits<int>::max()));
}

struct WorkTexts {
    QString caption;
    QString label;
};

// The two programs' progress texts; "savint" is Pellorvane's own spelling.
WorkTexts workTexts(TableWork work, DialogVariant variant)
{
    const bool dk590 = variant == DialogVariant::Dk590;
    switch (work) {
    case TableWork::Saving:
        return {QStringLiteral("Saving Progress"), dk590 ? QStringLiteral("saving.....") : QStringLiteral("savint.....")};
    case TableWork::Printing:
        return {QStringLiteral("Print Progress"), dk590 ? QStringLiteral("printing") : QStringLiteral("printing.....")};
    case TableWork::Graphing:
        // Graphing, and any value outside the enum, falls through to the return below.
        break;
    }
    return {QStringLiteral("Graphing Progress"), QStringLiteral("graphing.....")};
}

QString printFailedText(DialogVariant variant)
{
    return variant == DialogVariant::Dk590 ? QStringLiteral("Printing failed.")
                                           : QStringLiteral("Printing the table failed.");
}

// The data rows of a snapshot as the table writer counts them (0-based).
class SnapshotRows : public files::TableSource {
public:
    // Holds only a reference, so the snapshot must outlive the writer call.
    explicit SnapshotRows(const TableSnapshot& t)
        : m_t(t)
    {
    }
    qsizetype rowCount() const override { return m_t.dataRows(); }
    int columnCount() const override { return m_t.columns(); }
    // The writer counts data rows from 0, while the snapshot keeps its header at row 0. Writer row
    // 0 is therefore snapshot row 1.
    QString cellText(qsizetype row, int column) const override { return m_t.cell(row + 1, column); }
    void appendCellText(QString& line, qsizetype row, int column) const override
    {
        m_t.appendCell(line, row + 1, column);
    }

private:
    const TableSnapshot& m_t;
};

class SnapshotPrintRows : public PrintTableSource {
public:
    explicit SnapshotPrintRows(const TableSnapshot& t)
        : m_t(t)
    {
    }
    int rowCount() const override
    {
        // The +1 counts the header row, which the printer reads as row 0. The total is capped at
        // INT_MAX.
        return static_cast<int>(std::min<qsizetype>(m_t.dataRows() + 1, std::numeric_limits<int>::max()));
    }
    QString cell(int row, int column) const override { return row == 0 ? m_t.header(column) : m_t.cell(row, column); }
    QStringList columnTexts(int column, int from, int to) const override
    {
        return DistinctCellTexts(*this, column, from, to);
    }

private:
    const TableSnapshot& m_t;
};

} // namespace

files::WriteResult WriteSnapshotRows(const QString& path, const TableSnapshot& table, qsizetype from, qsizetype to,
                                     QChar separator, const files::WriteProgress& progress)
{
    const SnapshotRows source(table);
    return files::WriteTableText(path, source, from, to, separator, progress);
}

// --- EventPacer ----------------------------------------------------------------------

EventPacer::EventPacer() { m_timer.start(); }

bool EventPacer::run()
{
    // Short-circuiting means the clock is read only on every 64th call; calls 1 to 63 return at
    // once. The unsigned counter wraps at a multiple of 64, so the stride holds after a wrap.
    if (++m_calls % kPaceStride != 0 || m_timer.elapsed() < kPaceMs)
        return false;
    QCoreApplication::processEvents();
    // Restarted after processing, so the next 40 ms is counted from the end of this event pass.
    m_timer.restart();
    return true;
}

// --- TableProgress -------------------------------------------------------------------

TableProgress::TableProgress(const TableCommandRunner& runner, TfrmPrintProgress* dialog,
                             std::unique_ptr<TfrmPrintProgress> owned, TfrmProgress* child)
    : m_runner(runner)
    , m_owned(std::move(owned))
    , m_dialog(dialog)
    , m_child(child)
    , m_inChild(child != nullptr)
{
}

// Hides the window and frees an owned one even when the loop is left early by a return or an
// exception.
TableProgress::~TableProgress() { finish(); }

bool TableProgress::advance(qsizetype position)
{
    // The bar moves only when events ran, since it could not repaint otherwise.
    if (!m_pacer.run())
        return false;
    if (m_dialog)
        m_dialog->setPosition(clampToInt(position));
    if (m_child)
        m_child->setPosition(clampToInt(position));
    return true;
}

bool TableProgress::cancelled() const
{
    if (m_runner.cancelRequested())
        return true;
    // A child window the user closed asks for Cancel as its button does.
    if (m_inChild)
        return !m_child || m_child->cancelled();
    // A dialog that has been deleted counts as cancelled.
    return !m_dialog || m_dialog->cancelled();
}

bool TableProgress::step(qsizetype position)
{
    // Whether events ran does not matter here; only cancellation decides whether to go on.
    advance(position);
    return !cancelled();
}

void TableProgress::finish()
{
    if (m_dialog)
        m_dialog->finish();
    // Resetting destroys an owned dialog, and m_dialog then reads null, so the destructor's second
    // finish() skips it. A kept dialog is finished twice.
    m_owned.reset();
}

// --- TableCommand --------------------------------------------------------------------

TableCommand::TableCommand(TableCommandRunner* runner)
    : m_runner(runner)
{
    // A null runner marks a false command that changes nothing, so the running command's busy
    // state survives this one's destruction.
    if (m_runner)
        m_runner->setBusy(true);
}

TableCommand::~TableCommand()
{
    if (m_runner)
        m_runner->setBusy(false);
}

std::optional<RowRange> TableCommand::askRange(RangeUse use, qsizetype rows, const QObject* subject) const
{
    // The dialog runs modally and events run meanwhile; the guard notices if subject is deleted
    // during that time.
    const QPointer<const QObject> guard(subject);
    const int n = clampToInt(rows);
    const QString caption = use == RangeUse::Save ? QStringLiteral("Save File") : QStringLiteral("Print Range");
    ScopeValues chosen;
    // The kept dialog is reused. Otherwise a dialog is built on the stack as a child of the owner
    // and destroyed on return, so it opens on All again. m_runner is used unchecked, so this
    // expects a true command.
    if (TfrmScope* kept = m_runner->m_scope.get()) {
        chosen = kept->askRange(caption, QStringLiteral("1"), QString::number(n));
    } else {
        TfrmScope scope(m_runner->m_variant, m_runner->m_owner);
        chosen = scope.askRange(caption, QStringLiteral("1"), QString::number(n));
    }
    // subject was given but the guard now reads null, meaning the thing the range was for is gone.
    if (chosen.result != DialogResult::Ok || (subject && !guard))
        return std::nullopt;
    // n is the clamped row count. The range rule's error goes to tell() and no range is returned.
    const RowRange range = applyRangeRule(chosen.choice(), n, use);
    if (!range.ok) {
        m_runner->tell(range.error);
        return std::nullopt;
    }
    return range;
}

TableProgress TableCommand::progress(TableWork work, qsizetype maximum) const
{
    std::unique_ptr<TfrmPrintProgress> owned;
    // The kept progress window is used when there is one; otherwise a new one is created for this
    // loop and owned by the TableProgress.
    TfrmPrintProgress* dialog = m_runner->m_progress.get();
    if (!dialog) {
        owned = std::make_unique<TfrmPrintProgress>(m_runner->m_owner);
        dialog = owned.get();
    }
    const WorkTexts texts = workTexts(work, m_runner->m_variant);
    dialog->start(texts.caption, texts.label, clampToInt(maximum));
    // With no child window m_inChild is false, so cancellation is read from this dialog.
    return TableProgress(*m_runner, dialog, std::move(owned), nullptr);
}

TableProgress TableCommand::progress(TfrmProgress& window, TableWork work, qsizetype maximum) const
{
    const WorkTexts texts = workTexts(work, m_runner->m_variant);
    window.start(texts.caption, texts.label, clampToInt(maximum));
    // No dialog is passed here, so cancelled() and the bar both follow the caller's window.
    return TableProgress(*m_runner, nullptr, nullptr, &window);
}

files::WriteResult TableCommand::writeRows(const QString& path, const TableSnapshot& table, const RowRange& range,
                                           QChar separator) const
{
    // The bar's maximum is the number of rows in the range, matching the written-row count the
    // writer reports.
    TableProgress shown = progress(TableWork::Saving, range.count());
    const files::WriteResult result = WriteSnapshotRows(path, table, range.from, range.to, separator,
                                                        [&shown](qsizetype written) { return shown.step(written); });
    // Finished before tell() so that a failure message is not hidden behind the progress window.
    shown.finish();
    if (!result.ok())
        m_runner->tell(result.error);
    return result;
}

PrintTableResult TableCommand::printRows(QPagedPaintDevice& device, const TableSnapshot& table, const RowRange& range,
                                         const PrintTableLayout& layout) const
{
    TableProgress shown = progress(TableWork::Printing, range.count());
    const SnapshotPrintRows source(table);
    PrintTableProgress callbacks;
    callbacks.position = [&shown](int count) { shown.advance(count); };
    callbacks.cancelled = [&shown] { return shown.cancelled(); };
    const PrintTableResult result = PrintTableRows(device, source, range.from, range.to, layout, callbacks);
    shown.finish();
    if (!result.ok)
        m_runner->tell(result.error.isEmpty() ? printFailedText(m_runner->m_variant) : result.error);
    return result;
}

// --- TableCommandRunner --------------------------------------------------------------

TableCommandRunner::TableCommandRunner(DialogVariant variant, Windows windows, QWidget* owner)
    : m_variant(variant)
    , m_owner(owner)
{
    // Created without a parent, so both kept windows are top-level and live as long as the runner.
    if (windows == Windows::Kept) {
        m_scope = std::make_unique<TfrmScope>(variant);
        m_progress = std::make_unique<TfrmPrintProgress>();
    }
}

TableCommandRunner::~TableCommandRunner() = default;

TableCommand TableCommandRunner::begin()
{
    return TableCommand(m_busy ? nullptr : this);
}

void TableCommandRunner::disableWhileRunning(std::initializer_list<QAction*> actions,
                                             std::initializer_list<QWidget*> widgets)
{
    // Entries are appended, so repeated registrations accumulate. QPointer lets setBusy skip
    // controls deleted since.
    for (QAction* a : actions)
        m_actions << a;
    for (QWidget* w : widgets)
        m_widgets << w;
}

void TableCommandRunner::tell(const QString& text) const
{
    // Without a message handler the text only goes to the Qt warning log.
    if (message)
        message(text);
    else
        qWarning("%s", qPrintable(text));
}

void TableCommandRunner::setBusy(bool busy)
{
    m_busy = busy;
    // The flag is cleared only when a command starts, so a cancelRunning() made while nothing runs
    // is discarded by the next begin().
    if (busy)
        m_cancelRequested = false;
    for (const QPointer<QAction>& a : std::as_const(m_actions))
        if (a)
            a->setEnabled(!busy);
    for (const QPointer<QWidget>& w : std::as_const(m_widgets))
        if (w)
            w->setEnabled(!busy);
    emit busyChanged(busy);
}

} // namespace ui
