#pragma once

// The File commands behind the main window's Open, Save, Print, "Printer
// Setup" and "Output Data to Graph": table and chart text files, graph files,
// graphs made from a list, and printing. TfrmMain decides by the active child
// window which of these runs; the work and its dialogs are here.
//
// Every long loop here lets events run so that its Cancel button can be
// pressed, and works on a copy of the rows taken when the command began, so a
// list that is cleared, grows or closes meanwhile changes nothing under it.
// While a loop runs the commands report busy() and the main window disables
// the file commands, so none of them nests inside another.

#include <QDate>
#include <QList>
#include <QLocale>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QMdiArea;
class QPrinter;
class QWidget;

namespace ui {
class Chart;
}

namespace dk590 {

class SampleRows;
class SettingsStore;
class TfrmDataLogger;
class TfrmGraph;
class TfrmList;

// A table as it was when a command began: the header (row 0) and the data
// rows 1..dataRows().
class TableSnapshot {
public:
    virtual ~TableSnapshot() = default;
    virtual qsizetype dataRows() const = 0;
    // Visible columns, "NO" included; the writer saves columns 1..columns()-1.
    virtual int columns() const = 0;
    virtual QString header(int column) const = 0;
    // Row 1-based; also columns beyond the visible ones that hold text (the
    // list's status). Empty outside the table.
    virtual QString cell(qsizetype row, int column) const = 0;
    virtual void appendCell(QString& line, qsizetype row, int column) const { line += cell(row, column); }
};

std::unique_ptr<TableSnapshot> snapshotOf(const TfrmList& list);
std::unique_ptr<TableSnapshot> snapshotOf(const TfrmDataLogger& window);

// Takes the snapshot once the user has chosen a file or printer, so rows
// recorded meanwhile are in it; nullptr when the window has gone.
using TableSnapshotSource = std::function<std::unique_ptr<TableSnapshot>()>;
TableSnapshotSource snapshotSource(TfrmList* list);
TableSnapshotSource snapshotSource(TfrmDataLogger* window);

// All of rows written to path as Save writes a list (TAB or comma by the
// file's name, without the status); the error text, or empty.
QString writeListRowsText(const QString& path, const SampleRows& rows);

// The chooser texts: the comma forms are left out while the decimal
// separator is a comma.
QString openSingleSetText(const QLocale& locale);
QString saveSingleSetText(const QLocale& locale);

class FileCommands : public QObject {
    Q_OBJECT
public:
    // File dialogs and the print dialog; tests answer them without a window.
    struct Dialogs {
        // Returns the chosen full name, empty on cancel. filter is in the
        // programs' "description|patterns|..." form.
        std::function<QString(const QString& caption, const QString& folder, const QString& filter,
                              const QString& defaultSuffix)>
            openFile;
        std::function<QString(const QString& caption, const QString& folder, const QString& filter,
                              const QString& defaultSuffix)>
            saveFile;
        // Qt's print dialog on the given printer; false when cancelled.
        std::function<bool(QPrinter& printer)> print;
        // The page and printer setup of the given printer.
        std::function<void(QPrinter& printer)> pageSetup;
    };

    // What the main window provides: new child windows and its message box.
    struct Windows {
        std::function<TfrmList*(const QString& caption)> newList;
        std::function<TfrmGraph*(const QString& caption)> newGraph;
        std::function<void(const QString& text)> message;
    };

    FileCommands(QWidget* owner, QMdiArea* mdi, SettingsStore& settings, const QString& dataDir,
                 Windows windows);
    ~FileCommands() override;

    Dialogs dialogs;   // Qt's own dialogs unless replaced

    // Decimal separator and date formats of the texts read and written.
    void setLocale(const QLocale& locale) { m_locale = locale; }
    const QLocale& locale() const { return m_locale; }
    QPrinter& printer() { return *m_printer; }

    bool busy() const { return m_busy > 0; }
    // Asks a running loop to stop after its current row.
    void cancelRunning() { m_cancelRequested = true; }

    // Save of a table: file dialog, range dialog "Save File", rows written
    // with "Saving Progress".
    void WriteTableText(const TableSnapshotSource& table);
    // Open of a table file into a new list window captioned with its full name.
    TfrmList* ReadTableText();
    // Save of a chart: graph file, or its points as tab or comma text.
    // pointsInUse: the points recorded so far (real-time chart) or all points.
    void SaveGraphAs(ui::Chart& chart, int pointsInUse);
    // Open of a graph file into a new graph window captioned with its full name.
    TfrmGraph* OpenGraphFile();
    // "Output Data to Graph": a new graph window from the rows of the list.
    TfrmGraph* GraphFromList(const TfrmList& list);

    void PrintTable(const TableSnapshotSource& table);
    void printChart(ui::Chart& chart);
    void PrinterSetup();

    // The chart text of points 1..to (after the range dialog); exposed for
    // the caller that already knows the name.
    void WriteChartText(const QString& path, ui::Chart& chart, int pointsInUse, QChar separator);

signals:
    void busyChanged(bool busy);

private:
    class BusyScope;
    class Pump;

    QWidget* m_owner;
    QPointer<QMdiArea> m_mdi;
    SettingsStore& m_settings;
    QString m_dataDir;
    Windows m_windows;
    QLocale m_locale = QLocale::system();
    std::unique_ptr<QPrinter> m_printer;
    int m_busy = 0;
    bool m_cancelRequested = false;
};

} // namespace dk590
