#pragma once

// TfrmList ("Tabular"): the real-time list. A QTableView over a model that
// keeps each row as a few small integers plus one run of characters, so a
// list that grows for days stays small.

#include "dk590/logic/views.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QWidget>


class QTableView;

namespace files {
class RowJournal;
}

namespace dk590 {

// The rows of a list, kept as a few small integers per row plus one run of
// characters; texts that repeat from row to row (date, unit, status) are
// stored once. Copies share their storage until one of them changes, so a
// copy taken before a long save or print costs nothing and stays as it was
// whatever happens to the list meanwhile.
class SampleRows {
public:
    static constexpr int kColumns = 6;   // "NO", "DATE", "TIME", "Value", "UNIT", status

    qsizetype count() const { return m_rows.size(); }
    void append(const SampleRow& row);
    // A row as the table reader hands it: its number and the texts of
    // columns 1..count (date, time, value, unit, status).
    void append(qsizetype number, const QStringView* cells, int count);
    void reserve(qsizetype rows, qsizetype textChars);
    void squeeze();   // gives back what reserve() took beyond the rows
    // Column 0..kColumns-1 of data row index (0-based); empty outside.
    QString text(qsizetype index, int column) const;
    // The same text appended to out, without a string of its own.
    void appendText(QString& out, qsizetype index, int column) const;

private:
    quint32 intern(const QString& text);
    // Rows of a file mostly repeat the date, unit and status of the row
    // before: compare with that first, look up only when it differs.
    quint32 internView(QStringView text, quint32& last);

    struct Row {
        qint64 textStart;   // number, time and value, one after another in m_text
        quint16 numberLength;
        quint16 timeLength;
        quint16 valueLength;
        quint32 unit;
        quint32 date;
        quint32 status;
    };
    QList<Row> m_rows;
    QString m_text;
    QList<QString> m_pool;
    QHash<QString, quint32> m_poolIndex;
    quint32 m_lastDate = 0;
    quint32 m_lastUnit = 0;
    quint32 m_lastStatus = 0;
};

// Columns: 0 "NO", 1 "DATE", 2 "TIME", 3 "Value", 4 "UNIT", 5 status (no
// heading, hidden by the window). With no data row the model still shows one
// empty row, as a fresh grid does.
class SampleTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int kColumns = SampleRows::kColumns;
    static constexpr int kStatusColumn = 5;

    explicit SampleTableModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    int dataRowCount() const { return static_cast<int>(m_rows.count()); }
    void append(const SampleRow& row);
    // All rows at once (a file that was read): one reset instead of a
    // million insertions.
    void setRows(SampleRows rows);
    void clear();
    SampleRow row(int index) const;   // index 0 = first data row
    QString text(int row, int column) const;
    // The rows as they are now, unaffected by later changes.
    SampleRows snapshot() const { return m_rows; }

private:
    SampleRows m_rows;
};

class TfrmList : public QWidget, public ListView {
    Q_OBJECT
public:
    explicit TfrmList(QWidget* parent = nullptr);

    // ListView
    int sampleRowCount() const override;
    void AddSampleRow(const SampleRow& row) override;
    void clearSampleRows() override;

    // The real-time list's rows also go to the journal (columns 1..5, before
    // the row shows); clearing the list starts the journal over.
    void setJournal(files::RowJournal* journal);

    SampleTableModel* model() const { return m_model; }
    QTableView* Grid1 = nullptr;

signals:
    // The recording added a row (AddSampleRow; not rows set from a file or the journal).
    void sampleRowAdded();

private:
    SampleTableModel* m_model = nullptr;
    files::RowJournal* m_journal = nullptr;
};

} // namespace dk590
