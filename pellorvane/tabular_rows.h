#pragma once

// The rows of the tabular window, kept as a few small integers per row plus
// one run of characters, so a table that grows for days (or a file of a
// million lines) stays small.  Texts that repeat from row to row (date,
// units, type, annunciators) are stored once.

#include "pellorvane/views.h"

#include <QHash>
#include <QString>
#include <QStringView>

#include <vector>

namespace pellorvane {

class TabularRows {
public:
    qsizetype count() const { return static_cast<qsizetype>(m_rows.size()); }
    bool isEmpty() const { return m_rows.empty(); }

    // Column 0 of the row is its place in the table; the row's own is not kept.
    void append(const SampleRow& row);
    // Cells of columns 1..8, as a table file's reader hands them over;
    // count may be smaller (missing cells are empty).
    void append(const QStringView* cells, int count);
    void clear();
    void reserve(qsizetype rows, qsizetype characters);
    void squeeze();

    // row 0 = the first data row; empty outside the table.
    QString text(qsizetype row, int column) const;
    void appendText(QString& line, qsizetype row, int column) const;

private:
    quint32 intern(QStringView text);
    void store(QStringView time, QStringView t1, QStringView sub, QStringView date, QStringView unit,
               QStringView subUnit, QStringView type, QStringView status);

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
    // The last text interned: a table repeats its date and units for thousands of rows.
    quint32 m_lastIds[5] = {};
    bool m_haveLast[5] = {};
};

} // namespace pellorvane
