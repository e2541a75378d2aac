#pragma once

// TfrmList ("Tabular"): the real-time list. A QTableView over a model that
// keeps each row as a few small integers plus one run of characters, so a
// list that grows for days stays small.

#include "dk590/views.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QWidget>

#include <vector>

class QTableView;

namespace dk590 {

// Columns: 0 "NO", 1 "DATE", 2 "TIME", 3 "Value", 4 "UNIT", 5 status (no
// heading, hidden by the window). With no data row the model still shows one
// empty row, as a fresh grid does.
class SampleTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int kColumns = 6;
    static constexpr int kStatusColumn = 5;

    explicit SampleTableModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    int dataRowCount() const { return static_cast<int>(m_rows.size()); }
    void append(const SampleRow& row);
    void clear();
    SampleRow row(int index) const;   // index 0 = first data row
    QString text(int row, int column) const;

private:
    // Texts that repeat from row to row (date, unit, status) are stored once.
    quint32 intern(const QString& text);

    struct Row {
        qint64 textStart;   // number, time and value, one after another in m_text
        quint16 numberLength;
        quint16 timeLength;
        quint16 valueLength;
        quint32 unit;
        quint32 date;
        quint32 status;
    };
    std::vector<Row> m_rows;
    QString m_text;
    std::vector<QString> m_pool;
    QHash<QString, quint32> m_poolIndex;
};

class TfrmList : public QWidget, public ListView {
    Q_OBJECT
public:
    explicit TfrmList(QWidget* parent = nullptr);

    // ListView
    int sampleRowCount() const override;
    void AddSampleRow(const SampleRow& row) override;
    void clearSampleRows() override;

    SampleTableModel* model() const { return m_model; }
    QTableView* Grid1 = nullptr;

private:
    SampleTableModel* m_model = nullptr;
};

} // namespace dk590
