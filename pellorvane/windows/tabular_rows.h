#pragma once

// The rows of the tabular window, kept as a few small integers per row plus
// one run of characters, so a table that grows for days (or a file of a
// million lines) stays small.  Texts that repeat from row to row (date,
// units, type, annunciators) are stored once.  A cell keeps at most 255
// characters (a line of a table file holds fewer).

#include "pellorvane/logic/views.h"

#include <QHash>
#include <QString>
#include <QStringView>

#include <array>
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
    // The cell without a copy, valid until the rows change; empty for column 0.
    QStringView view(qsizetype row, int column) const;

private:
    // Unit, sub unit, type and annunciators change together and seldom: one id for the four.
    using Tail = std::array<QString, 4>;
    quint32 internDate(QStringView date);
    quint32 internTail(QStringView unit, QStringView subUnit, QStringView type, QStringView status);
    void store(QStringView time, QStringView t1, QStringView sub, QStringView date, QStringView unit,
               QStringView subUnit, QStringView type, QStringView status);

    struct Row {
        qsizetype textStart;   // time, T1 and T3, one after another in m_text
        quint8 timeLength;
        quint8 t1Length;
        quint8 subLength;
        quint32 date;
        quint32 tail;
    };
    std::vector<Row> m_rows;
    QString m_text;
    std::vector<QString> m_dates;
    QHash<QString, quint32> m_dateIndex;
    std::vector<Tail> m_tails;
    QHash<QString, quint32> m_tailIndex;
    // The last ids given: a table repeats its date and units for thousands of rows.
    quint32 m_lastDate = 0;
    quint32 m_lastTail = 0;
    bool m_haveLast = false;
};

} // namespace pellorvane
