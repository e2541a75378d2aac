#pragma once

// The long table commands of both programs (save, print, graph from a table,
// reading a table file) run through one TableCommandRunner: one command at a
// time, with the controls of the commands that would conflict disabled while
// it runs; the range dialog read by the range rule; a progress window whose
// Cancel is seen because events run about every 40 ms; and the rows worked on
// as they were when the command began, so rows recorded, cleared or closed
// meanwhile change nothing under it.
//
// A command is a TableCommand from begin(): while it lives the runner is
// busy. Saving and printing rows are one call each; a loop of its own (a
// graph from the rows) takes a TableProgress and calls advance() each step.

#include "files/tabular.h"
#include "ui_common/dialog_common.h"
#include "ui_common/range_rule.h"
#include "ui_common/table_print.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>

class QAction;
class QPagedPaintDevice;
class QWidget;

namespace ui {

class TfrmPrintProgress;
class TfrmProgress;
class TfrmScope;
class TableCommandRunner;

// A table as it was when a command began: the header (row 0) and the data
// rows 1..dataRows().
class TableSnapshot {
public:
    virtual ~TableSnapshot() = default;
    virtual qsizetype dataRows() const = 0;
    // Visible columns, "NO" included; the writer saves columns 1..columns()-1.
    virtual int columns() const = 0;
    virtual QString header(int column) const = 0;
    // Row 1-based; also columns beyond the visible ones that hold text (a
    // list's status). Empty outside the table.
    virtual QString cell(qsizetype row, int column) const = 0;
    virtual void appendCell(QString& line, qsizetype row, int column) const { line += cell(row, column); }
};

// Rows from..to (1-based) of table written to path as Save writes them, the
// cells of columns 1..columns()-1 each followed by separator.
files::WriteResult WriteSnapshotRows(const QString& path, const TableSnapshot& table, qsizetype from, qsizetype to,
                                     QChar separator, const files::WriteProgress& progress = {});

// Lets events run from a long loop about every 40 ms: often enough for Cancel
// to answer at once, rarely enough to cost nothing next to the rows.
class EventPacer {
public:
    EventPacer();
    // True when events ran (the caller then updates its window and looks
    // whether what it works on is still there).
    bool run();

private:
    QElapsedTimer m_timer;
    unsigned m_calls = 0;
};

// What a progress window says: its caption and text follow the work.
enum class TableWork { Saving, Printing, Graphing };

// The progress window of one loop; it goes when this does.
class TableProgress {
public:
    TableProgress(const TableProgress&) = delete;
    TableProgress& operator=(const TableProgress&) = delete;
    ~TableProgress();

    // Lets events run when it is time; the bar then shows position and the
    // answer is true.
    bool advance(qsizetype position);
    // Cancel pressed, the progress window closed, or the runner told to stop.
    bool cancelled() const;
    // advance(), then whether to go on: a writer's progress callback.
    bool step(qsizetype position);
    // Hides the window (before a message about the outcome).
    void finish();

private:
    friend class TableCommand;
    TableProgress(const TableCommandRunner& runner, TfrmPrintProgress* dialog,
                  std::unique_ptr<TfrmPrintProgress> owned, TfrmProgress* child);

    const TableCommandRunner& m_runner;
    std::unique_ptr<TfrmPrintProgress> m_owned;
    QPointer<TfrmPrintProgress> m_dialog;
    QPointer<TfrmProgress> m_child;
    bool m_inChild;
    EventPacer m_pacer;
};

// One running command; false when another one was running (do nothing then).
class TableCommand {
public:
    TableCommand(const TableCommand&) = delete;
    TableCommand& operator=(const TableCommand&) = delete;
    ~TableCommand();

    explicit operator bool() const { return m_runner != nullptr; }

    // The range dialog ("Save File" or "Print Range", boxes 1 and rows), read
    // by the range rule. Nothing when it is cancelled, when a box holds no
    // whole number (its message shown) or when subject, what the range is
    // of, went away while the dialog was up.
    std::optional<RowRange> askRange(RangeUse use, qsizetype rows, const QObject* subject = nullptr) const;

    // The progress window of work with its bar at 0 of maximum, shown.
    TableProgress progress(TableWork work, qsizetype maximum) const;
    // The same in a progress window of the caller's (a child window).
    TableProgress progress(TfrmProgress& window, TableWork work, qsizetype maximum) const;

    // Rows range of table written to path under "Saving Progress"; a failure
    // is shown. A cancelled writing keeps the whole lines written.
    files::WriteResult writeRows(const QString& path, const TableSnapshot& table, const RowRange& range,
                                 QChar separator) const;
    // Rows range of table printed on device under "Print Progress"; a
    // failure is shown.
    PrintTableResult printRows(QPagedPaintDevice& device, const TableSnapshot& table, const RowRange& range,
                               const PrintTableLayout& layout) const;

private:
    friend class TableCommandRunner;
    explicit TableCommand(TableCommandRunner* runner);

    TableCommandRunner* m_runner;
};

class TableCommandRunner : public QObject {
    Q_OBJECT
public:
    // PerCommand: each command makes its range dialog and progress window as
    // children of owner, so the range dialog opens on "&All" (DK590). Kept:
    // one range dialog and one progress window, top-level windows that serve
    // every command; the range dialog keeps its last choice (Pellorvane).
    enum class Windows { PerCommand, Kept };

    TableCommandRunner(DialogVariant variant, Windows windows, QWidget* owner);
    ~TableCommandRunner() override;

    // Where the range rule's and the commands' failures are told.
    std::function<void(const QString& text)> message;

    // A command, or a false one while another runs.
    TableCommand begin();
    bool busy() const { return m_busy; }
    // Asks a running loop to stop after its current row.
    void cancelRunning() { m_cancelRequested = true; }
    bool cancelRequested() const { return m_cancelRequested; }

    // Controls that start a command or change the rows a command reads: off
    // while one runs, on again after it.
    void disableWhileRunning(std::initializer_list<QAction*> actions, std::initializer_list<QWidget*> widgets);

    // The kept windows (nullptr with PerCommand); tests answer them.
    TfrmScope* rangeDialog() const { return m_scope.get(); }
    TfrmPrintProgress* progressWindow() const { return m_progress.get(); }

signals:
    void busyChanged(bool busy);

private:
    friend class TableCommand;
    void setBusy(bool busy);
    void tell(const QString& text) const;

    DialogVariant m_variant;
    QWidget* m_owner;
    std::unique_ptr<TfrmScope> m_scope;
    std::unique_ptr<TfrmPrintProgress> m_progress;
    QList<QPointer<QAction>> m_actions;
    QList<QPointer<QWidget>> m_widgets;
    bool m_busy = false;
    bool m_cancelRequested = false;
};

} // namespace ui
