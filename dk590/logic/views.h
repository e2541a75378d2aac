#pragma once
// What the link and recording logic asks of the windows.  The windows
// implement these; the logic never touches a widget.  Every call comes on the
// GUI thread.

#include "meter_logger/reading.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace logger {
class DataSetTable;
}

namespace dk590 {

// One row of the real-time list: columns "NO", "DATE", "TIME", "Value",
// "UNIT" and the hidden status column.
struct SampleRow {
    QString number;
    QString date;
    QString time;
    QString value;
    QString unit;
    QString status;

    bool operator==(const SampleRow&) const = default;
};

// TfrmPanel.
class PanelView {
public:
    virtual ~PanelView() = default;
    // Shows or hides "No Connection" (lblnolink).
    virtual void SetNoConnection(bool shown) = 0;
    // One decoding step of a frame, in frame order; the panel renders it with
    // logger::RenderStep(step, reading, meterModel, ...).
    virtual void readingStepDecoded(logger::DecodeStep step, const logger::MeterReading& reading,
                                    int meterModel) = 0;
};

// The real-time TfrmList ("Tabular").
class ListView {
public:
    virtual ~ListView() = default;
    // Data rows filled so far; 0 for a fresh or cleared grid.
    virtual int sampleRowCount() const = 0;
    // Fills row 1 when it is empty, otherwise appends a row; keeps the last row
    // in view.  row.number already holds the row's number.
    virtual void AddSampleRow(const SampleRow& row) = 0;
    // Row count back to 2 with row 1 empty (Clear).
    virtual void clearSampleRows() = 0;
};

// The real-time TfrmGraph ("Real-Time Graph"): one subset of kGraphSlots (sampling.h) point
// slots with OLE day counts as X.  The slot bookkeeping is the logic's
// (Sampling::AddGraphPoint); the window only stores and draws.
class GraphView {
public:
    virtual ~GraphView() = default;
    // Every slot of every subset back to X 0, Y 0: no visible points remain.
    virtual void ResetSubsets() = 0;
    virtual void setPoint(int slot, double x, double y) = 0;
    virtual double pointX(int slot) const = 0;
    // Every subset drops its count oldest points: slots move count places
    // towards 0 and the last count slots become X 0, Y 0.
    virtual void dropOldestPoints(int count) = 0;
    // The manual X range (left and right edge of the time window).
    virtual void setTimeWindow(double left, double right) = 0;
    virtual void redraw() = 0;
    // Back to the normal window state (Stop).
    virtual void restoreWindow() = 0;
};

// Where the data logger window reads its data sets from (the program's
// DataLogger).
class DataSetSource {
public:
    virtual ~DataSetSource() = default;
    virtual bool loaded() const = 0;                       // the data-sets-loaded flag
    virtual const logger::DataSetTable& table() const = 0; // valid while loaded()
    virtual void discardDataSets() = 0;                    // the window closed
    virtual int meterModel() const = 0;                    // the marker's label rule
};

// TfrmDataLogger: the data sets of the logger memory.
class DataLoggerView {
public:
    virtual ~DataLoggerView() = default;
    // Grid2: row i + 1 describes data set i of table (row 0 is the header).
    virtual void fillDataSetList(const logger::DataSetTable& table) = 0;
    // Table, chart, extremes and marker of data set index (0-based), read from
    // the data logger's current table.
    virtual void ShowDataSet(int index) = 0;
    // A download ended without the memory: the window keeps what it shows and
    // says that none of it comes from this download, until sets are listed again.
    virtual void showDownloadFailed() = 0;
};

// TfrmMain: status bar, tool bar, splash, message boxes, and the references
// to the live child windows.
class MainView {
public:
    virtual ~MainView() = default;

    // Status bar: panel 0 the port, panel 1 the link state.
    virtual void setStatusText(int panel, const QString& text) = 0;
    // btnRun / menu Run and btnPause / menu Stop together.
    virtual void setRunStopEnabled(bool runEnabled, bool stopEnabled) = 0;

    // ComboBoxDeviceName.  Changes made through these calls must not call
    // LinkController::ComboBoxDeviceNameChange back (only the user's choice does).
    virtual void setPortEntries(const QStringList& names) = 0;
    virtual void selectPort(int index) = 0;   // -1: nothing selected
    virtual void removePort(int index) = 0;
    // What is known of each port of the box (description, maker, by-id
    // names), in the order of setPortEntries.
    virtual void setPortDetails(const QStringList& details) { Q_UNUSED(details); }
    // Why the port cannot be used now, and which ports the search had to skip
    // and why; empty when all is well.
    virtual void setPortAdvice(const QString& text) { Q_UNUSED(text); }

    // Label4 of the splash window, when it is open.
    virtual void setSplashText(const QString& text) = 0;
    virtual void closeSplash() = 0;
    virtual void setBusyCursor(bool busy) = 0;
    // A message box with the given text (the panel keys' "No Connection").
    virtual void showMessage(const QString& text) = 0;

    // The live child windows; nullptr while the window does not exist.
    virtual PanelView* panel() = 0;
    virtual GraphView* graph() = 0;
    virtual ListView* list() = 0;
    // Creates the real-time graph window (with PrepareChart) and returns it;
    // Sampling::PrepareGraph then sets its time window.
    virtual GraphView* createGraphWindow() = 0;

    // The data logger window restored to normal size, or created (full client
    // width, client height - 60, at the top left, chart prepared; the titles
    // from the settings when titlesFromSettings).  nullptr when it could not
    // be made (the reason has been shown).
    virtual DataLoggerView* showDataLoggerWindow(bool titlesFromSettings) = 0;
    virtual DataLoggerView* dataLogger() = 0;

    // The download's progress window (TfrmScope with its counts and bar),
    // shown without waiting and repainted on every update.
    virtual void openDownloadProgress() = 0;
    virtual void setDownloadProgress(int received, std::optional<int> total) = 0;
    virtual void closeDownloadProgress() = 0;
};

} // namespace dk590
