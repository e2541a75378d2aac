#pragma once

// Save, Open, Print and "Output To Graph" of the tabular window, run through
// the shared table command runner: while one runs, the window disables the
// commands that change the table (Open, Clear) or start another one, and a
// file being read takes no recorded row; the others read rows by index, so
// rows recorded meanwhile (saving, printing, graphing) only come after the
// part being worked on.

#include "ui_common/table_command.h"

#include <QDate>
#include <QLocale>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QIODevice;
class QPrinter;
class QWidget;

namespace ui {
class TfrmOpenProgress;
}

namespace pellorvane {

class TabularModel;
class TabularRows;
class TfrmGraphList;

// Two channels when the sub unit cell of the first row holds "C" or "F".
int channelsOfRow(QStringView subUnit);

// All of rows written to path as Save writes the table (TAB or comma by the
// file's name); the error text, or empty.
QString writeRowsText(const QString& path, const TabularRows& rows);
// The same lines into an open device (a scheduled save replaces its file itself).
QString writeRowsText(QIODevice& device, const TabularRows& rows, QChar separator);

class TabularFiles : public QObject {
    Q_OBJECT
public:
    // The dialogs that wait for the user; tests answer them without a window.
    struct Dialogs {
        // The chosen name, empty on cancel; filter in "description|patterns|..." form.
        std::function<QString(const QString& filter, const QString& defaultSuffix)> openFile;
        std::function<QString(const QString& filter, const QString& defaultSuffix)> saveFile;
        // Qt's print dialog on the given printer; false when cancelled.
        std::function<bool(QPrinter& printer)> print;
        // A yes/no question; true for yes.
        std::function<bool(const QString& text)> confirm;
        std::function<void(const QString& text)> message;
    };

    TabularFiles(TabularModel& model, QWidget* owner);
    ~TabularFiles() override;

    Dialogs dialogs;   // Qt's own dialogs unless replaced

    void setLocale(const QLocale& locale, const QString& dateFormat);
    const QLocale& locale() const { return m_locale; }
    void setGraphList(TfrmGraphList* graphList) { m_graphList = graphList; }
    // The value axis of "Output To Graph": the limits read at program start.
    void setScaleLimits(double lower, double upper);
    // Pauses the recording when a file has been read (also one that holds no rows).
    void setPauseRecording(std::function<void()> pause) { m_pause = std::move(pause); }

    ui::TfrmScope& rangeDialog() { return *m_runner.rangeDialog(); }
    ui::TfrmPrintProgress& printProgress() { return *m_runner.progressWindow(); }
    ui::TfrmOpenProgress& openProgress() { return *m_openProgress; }

    ui::TableCommandRunner& runner() { return m_runner; }
    bool busy() const { return m_runner.busy(); }
    bool reading() const { return m_reading; }

    void save();
    void open();
    void print();
    void outputToGraph();

private:
    TabularModel& m_model;
    QWidget* m_owner;
    QLocale m_locale = QLocale::system();
    QString m_dateFormat;
    TfrmGraphList* m_graphList = nullptr;
    double m_lower = -200;
    double m_upper = 1370;
    std::function<void()> m_pause;
    ui::TableCommandRunner m_runner;
    std::unique_ptr<ui::TfrmOpenProgress> m_openProgress;
    bool m_reading = false;
};

} // namespace pellorvane
