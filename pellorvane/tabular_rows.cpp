/*
 * Stores table rows compactly: for each row, the time, T1 and sub cells go one after another into
 * one shared string with their lengths, and the five repeating cells (date, unit, sub unit, type,
 * status) become indices into a pool of unique strings. Both append overloads feed store, which
 * interns the repeating cells after first comparing each with the last text stored for that field.
 * text and appendText rebuild a cell from these offsets and ids, and the row number is computed
 * from the row's index rather than stored.
 */
#include "pellorvane/tabular_rows.h"

#include <algorithm>

namespace pellorvane {

namespace {

// Lengths are kept in 16 bits, so a cell longer than 65535 characters is cut to its first 65535.
quint16 clippedLength(QStringView text)
{
    return static_cast<quint16>(std::min<qsizetype>(text.size(), 0xFFFF));
}

} // namespace

// Returns the pool index of an equal string, adding the string at the end when it is absent; ids
// are positions in m_pool, so they stay valid until clear.
quint32 TabularRows::intern(QStringView text)
{
    const auto found = m_poolIndex.constFind(text.toString());
    if (found != m_poolIndex.constEnd())
        return found.value();
    const auto id = static_cast<quint32>(m_pool.size());
    m_pool.push_back(text.toString());
    m_poolIndex.insert(m_pool.back(), id);
    return id;
}

void TabularRows::store(QStringView time, QStringView t1, QStringView sub, QStringView date, QStringView unit,
                        QStringView subUnit, QStringView type, QStringView status)
{
    Row row{};
    row.textStart = m_text.size();
    row.timeLength = clippedLength(time);
    row.t1Length = clippedLength(t1);
    row.subLength = clippedLength(sub);
    const QStringView pooled[5] = {date, unit, subUnit, type, status};
    quint32 ids[5];
    // i follows the order of pooled: date, unit, sub unit, type, status, which is also the order
    // of m_lastIds and m_haveLast.
    for (int i = 0; i < 5; ++i) {
        // Most rows repeat the previous row's text: compare before hashing.
        if (m_haveLast[i] && m_pool[m_lastIds[i]] == pooled[i]) {
            ids[i] = m_lastIds[i];
            continue;
        }
        ids[i] = intern(pooled[i]);
        m_lastIds[i] = ids[i];
        m_haveLast[i] = true;
    }
    row.date = ids[0];
    row.unit = ids[1];
    row.subUnit = ids[2];
    row.type = ids[3];
    row.status = ids[4];
    // The order matters: appendText finds T1 after timeLength characters and sub after timeLength
    // + t1Length; with textStart 100, a time of 8 characters and a T1 of 4, T1 reads 108 to 111
    // and sub starts at 112.
    m_text.append(time.left(row.timeLength));
    m_text.append(t1.left(row.t1Length));
    m_text.append(sub.left(row.subLength));
    m_rows.push_back(row);
}

void TabularRows::append(const SampleRow& s)
{
    store(s[ColTime], s[ColT1], s[ColSub], s[ColDate], s[ColUnit], s[ColSubUnit], s[ColType], s[ColStatus]);
}

void TabularRows::append(const QStringView* cells, int count)
{
    // Column c reads cells[c - 1], so column 1 is the first cell; columns past count read as
    // empty.
    const auto cell = [&](int column) { return column - 1 < count ? cells[column - 1] : QStringView(); };
    store(cell(ColTime), cell(ColT1), cell(ColSub), cell(ColDate), cell(ColUnit), cell(ColSubUnit), cell(ColType),
          cell(ColStatus));
}

// Replacing the whole object also resets m_haveLast, so no stale id can point into the emptied
// pool.
void TabularRows::clear()
{
    *this = TabularRows();
}

void TabularRows::reserve(qsizetype rows, qsizetype characters)
{
    m_rows.reserve(static_cast<std::size_t>(rows));
    m_text.reserve(characters);
}

void TabularRows::squeeze()
{
    m_rows.shrink_to_fit();
    m_text.squeeze();
}

QString TabularRows::text(qsizetype rowIndex, int column) const
{
    QString out;
    appendText(out, rowIndex, column);
    return out;
}

void TabularRows::appendText(QString& line, qsizetype rowIndex, int column) const
{
    // A row or column outside the table appends nothing, so text() returns an empty string.
    if (rowIndex < 0 || rowIndex >= count() || column < 0 || column >= kTableColumns)
        return;
    const Row& r = m_rows[static_cast<std::size_t>(rowIndex)];
    const QStringView text(m_text);
    switch (column) {
    // The number is the row's place, counted from 1: row index 0 shows as 1.
    case ColNo: line += QString::number(rowIndex + 1); return;
    case ColDate: line += m_pool[r.date]; return;
    case ColTime: line += text.mid(r.textStart, r.timeLength); return;
    case ColT1: line += text.mid(r.textStart + r.timeLength, r.t1Length); return;
    case ColUnit: line += m_pool[r.unit]; return;
    case ColSub: line += text.mid(r.textStart + r.timeLength + r.t1Length, r.subLength); return;
    case ColSubUnit: line += m_pool[r.subUnit]; return;
    case ColType: line += m_pool[r.type]; return;
    case ColStatus: line += m_pool[r.status]; return;
    }
}

} // namespace pellorvane
