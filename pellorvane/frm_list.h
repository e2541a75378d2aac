#pragma once

// TfrmList ("Tabular"): the recorded rows, the rate box and Run/Pause/Clear.
// A QTableView over a model that keeps each row as a few small integers plus
// one run of characters, so a table that grows for days stays small.

#include "pellorvane/views.h"

#include <QAbstractTableModel>
#include <QBrush>
#include <QHash>
#include <QMainWindow>

#include <vector>

class QAction;
class QPushButton;
class QTableView;

namespace pellorvane {

class RateBox;
class Recording;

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

    int recordedRows() const { return static_cast<int>(m_rows.size()); }
    void append(const SampleRow& row);
    void clear();
    QString text(int row, int column) const;   // row 0 = the first data row
    SampleRow row(int index) const;

private:
    // Texts that repeat from row to row (date, units, type, annunciators) are stored once.
    quint32 intern(const QString& text);

    struct Row {
        qsizetype textStart;   // time, T1 and T3, one after another in m_text
        quint16 timeLength;
        quint16 t1Length;
        quint16 subLength;
        quint32 date;
        quint32 unit;
        quint32 subUnit;
        quint32 type;
        quint32 status;
    };
    std::vector<Row> m_rows;
    QString m_text;
    std::vector<QString> m_pool;
    QHash<QString, quint32> m_poolIndex;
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

    // --- handlers ---
    void BitBtn4Click();   // clear
    void BitBtn5Click();   // pause
    void btnRunClick();
    void btnHelpClick();
    void MaskEdit1Change(const QString& text);

    TabularModel* model() const { return m_model; }
    QTableView* Grid1 = nullptr;
    QPushButton* btnClear = nullptr;
    QPushButton* btnPause = nullptr;
    QPushButton* btnRun = nullptr;
    QPushButton* btnHelp = nullptr;
    RateBox* MaskEdit1 = nullptr;
    QAction* mnuNew = nullptr;
    QAction* Run1 = nullptr;
    QAction* mnuPause = nullptr;
    QAction* mnuHelp = nullptr;

private:
    Recording& m_recording;
    TabularModel* m_model = nullptr;
};

} // namespace pellorvane
