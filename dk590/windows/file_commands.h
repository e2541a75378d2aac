#pragma once

// The File commands behind the main window's Open, Save, Print, "Printer
// Setup" and "Output Data to Graph": table and chart text files, graph files,
// graphs made from a list, and printing. TfrmMain decides by the active child
// window which of these runs; the work and its dialogs are here.
//
// Every command runs through the shared table command runner: one at a time,
// the file commands disabled meanwhile, each long loop with a progress window
// whose Cancel is seen, working on a copy of the rows taken when the command
// began, so a list that is cleared, grows or closes meanwhile changes nothing
// under it.

#include "ui_common/table_command.h"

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

class QIODevice;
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

// The rows of a list and the readings of the data logger's set as they are now.
std::unique_ptr<ui::TableSnapshot> snapshotOf(const TfrmList& list);
std::unique_ptr<ui::TableSnapshot> snapshotOf(const TfrmDataLogger& window);

// Takes the snapshot once the user has chosen a file or printer, so rows
// recorded meanwhile are in it; nullptr when the window has gone.
using TableSnapshotSource = std::function<std::unique_ptr<ui::TableSnapshot>()>;
TableSnapshotSource snapshotSource(TfrmList* list);
TableSnapshotSource snapshotSource(TfrmDataLogger* window);

// All of rows written to path as Save writes a list (TAB or comma by the
// file's name, without the status); the error text, or empty.
QString writeListRowsText(const QString& path, const SampleRows& rows);

// Data rows from..to (1-based, inclusive) of rows written to an open device
// as Save writes a list; the error text, or empty.
QString writeListRows(QIODevice& device, const SampleRows& rows, qsizetype from, qsizetype to, QChar separator);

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

    // One command at a time; the main window's file commands are off while one runs.
    ui::TableCommandRunner& runner() { return m_runner; }
    bool busy() const { return m_runner.busy(); }
    // Asks a running loop to stop after its current row.
    void cancelRunning() { m_runner.cancelRunning(); }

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

private:
    // The chart text of the points in the range the user chooses.
    void WriteChartText(const ui::TableCommand& command, const QString& path, ui::Chart& chart, int pointsInUse,
                        QChar separator);

    QWidget* m_owner;
    QPointer<QMdiArea> m_mdi;
    SettingsStore& m_settings;
    QString m_dataDir;
    Windows m_windows;
    QLocale m_locale = QLocale::system();
    std::unique_ptr<QPrinter> m_printer;
    ui::TableCommandRunner m_runner;
};

} // namespace dk590
