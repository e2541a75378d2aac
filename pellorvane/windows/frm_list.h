#pragma once

// TfrmList ("Tabular"): the recorded rows, the rate box and Run/Pause/Clear.
// A QTableView over a model that keeps each row as a few small integers plus
// one run of characters, so a table that grows for days stays small.

#include "pellorvane/windows/tabular_rows.h"
#include "pellorvane/logic/views.h"
#include "pellorvane/windows/alarm_views.h"

#include <QAbstractTableModel>
#include <QBrush>
#include <QMainWindow>

#include <algorithm>
#include <limits>

class QAction;
class QPushButton;
class QTableView;

namespace files {
class RowJournal;
}

namespace pellorvane {

class RateBox;
class Recording;
class TabularFiles;
class TfrmGraphList;

// Columns 0..8 as in SampleRow; column 0 is the row's number.  With no
// recorded row the model still shows one empty row, as a fresh grid does.
class TabularModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TabularModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    // The heading of a column; empty outside the table.
    static QString heading(int column);

    int recordedRows() const
    {
        return static_cast<int>(std::min<qsizetype>(m_rows.count(), std::numeric_limits<int>::max() - 1));
    }
    void append(const SampleRow& row);
    void clear();
    QString text(int row, int column) const;   // row 0 = the first data row
    SampleRow row(int index) const;

    // The rows as they stand; a reader fills a new set and hands it over whole.
    const TabularRows& rows() const { return m_rows; }
    // unsaved: rows that are in no file (restored from the journal).
    void setRows(TabularRows rows, bool unsaved = false);
    // Rows recorded since the table was last cleared, read or saved whole.
    bool unsaved() const { return m_unsaved; }
    void markSaved() { m_unsaved = false; }

private:
    TabularRows m_rows;
    bool m_unsaved = false;
    QBrush m_fixedColumn;
};

class TfrmList : public QMainWindow, public ListView {
    Q_OBJECT
public:
    explicit TfrmList(Recording& recording, QWidget* parent = nullptr);

    // ListView
    int recordedRows() const override;
    void appendRow(const SampleRow& row) override;
    void clearRows() override;
    void setRateText(const QString& text) override;
    void setRunPauseEnabled(bool runEnabled, bool pauseEnabled) override;
    bool acceptsRows() const override;

    // Recorded rows also go to the journal (columns 1..8, before the row
    // shows); clearing or replacing the table starts the journal over.
    void setJournal(files::RowJournal* journal);

    // "Output To Graph" draws into this window.
    void setGraphList(TfrmGraphList* graphList);
    TabularFiles& files() { return *m_files; }

    // --- handlers ---
    void btnOpenClick();
    void btnSaveClick();
    void btnPrintClick();
    void BitBtn7Click();   // output to graph
    void BitBtn4Click();   // clear
    void BitBtn5Click();   // pause
    void btnRunClick();
    void btnHelpClick();
    void MaskEdit1Change(const QString& text);

    TabularModel* model() const { return m_model; }
    QTableView* Grid1 = nullptr;
    QPushButton* btnOpen = nullptr;
    QPushButton* btnSave = nullptr;
    QPushButton* btnPrint = nullptr;
    QPushButton* btnToGraph = nullptr;
    QPushButton* btnClear = nullptr;
    QPushButton* btnPause = nullptr;
    QPushButton* btnRun = nullptr;
    QPushButton* btnHelp = nullptr;
    RateBox* MaskEdit1 = nullptr;
    QAction* mnuNew = nullptr;
    QAction* mnuOpen = nullptr;
    QAction* mnuSave = nullptr;
    QAction* SaveAs1 = nullptr;
    QAction* mnuPrint = nullptr;
    QAction* mnuToGraph = nullptr;
    QAction* Run1 = nullptr;
    QAction* mnuPause = nullptr;
    QAction* mnuHelp = nullptr;
    MonitorMenu mnuAlarm;
    MonitorStatus* monitorStatus = nullptr;

signals:
    // The user paused the table's recording (Pause, or a file read into the table).
    void pausedByUser();

private:
    Recording& m_recording;
    TabularModel* m_model = nullptr;
    TabularFiles* m_files = nullptr;
    files::RowJournal* m_journal = nullptr;
};

} // namespace pellorvane
