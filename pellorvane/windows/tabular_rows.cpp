/*
 * Each row keeps its time, T1 and sub texts as slices of one shared character run, recorded by
 * offset and clipped length, while the date and the four tail texts are interned into tables
 * searched by hash, and the last ids are reused when the next row repeats them. view() rebuilds a
 * cell from these slices and table entries. text() and appendText() copy the cell, and column
 * ColNo is computed from the row index rather than stored. clear() resets everything by assigning
 * a fresh object.
 */
#include "pellorvane/windows/tabular_rows.h"

#include <algorithm>

namespace pellorvane {

namespace {

// The lengths must fit Row's quint8 fields, so a 300-character cell keeps its first 255. store()
// cuts the stored text to the same length, which keeps the offsets consistent.
quint8 clippedLength(QStringView text)
{
    return static_cast<quint8>(std::min<qsizetype>(text.size(), 0xFF));
}

} // namespace

quint32 TabularRows::internDate(QStringView date)
{
    const QString key = date.toString();
    const auto found = m_dateIndex.constFind(key);
    if (found != m_dateIndex.constEnd())
        return found.value();
    // Ids are positions in m_dates: the first date gets 0 and the next new one gets 1, and a
    // repeated date gets its earlier id back from the hash.
    const auto id = static_cast<quint32>(m_dates.size());
    m_dates.push_back(key);
    m_dateIndex.insert(key, id);
    return id;
}

quint32 TabularRows::internTail(QStringView unit, QStringView subUnit, QStringView type, QStringView status)
{
    // None of the four holds a line end, so it joins them unambiguously.
    QString key;
    // The 3 is for the three line-end separators.
    key.reserve(unit.size() + subUnit.size() + type.size() + status.size() + 3);
    key.append(unit).append(u'\n').append(subUnit).append(u'\n').append(type).append(u'\n').append(status);
    const auto found = m_tailIndex.constFind(key);
    if (found != m_tailIndex.constEnd())
        return found.value();
    const auto id = static_cast<quint32>(m_tails.size());
    m_tails.push_back({unit.toString(), subUnit.toString(), type.toString(), status.toString()});
    m_tailIndex.insert(key, id);
    return id;
}

void TabularRows::store(QStringView time, QStringView t1, QStringView sub, QStringView date, QStringView unit,
                        QStringView subUnit, QStringView type, QStringView status)
{
    Row row{};
    // The run's length before this row's texts are appended. The three slices then start at
    // textStart, textStart+timeLength and textStart+timeLength+t1Length.
    row.textStart = m_text.size();
    row.timeLength = clippedLength(time);
    row.t1Length = clippedLength(t1);
    row.subLength = clippedLength(sub);
    // Most rows repeat the previous row's texts: compare before hashing.
    if (m_haveLast && m_dates[m_lastDate] == date) {
        row.date = m_lastDate;
    } else {
        row.date = m_lastDate = internDate(date);
    }
    // m_haveLast guards the first row, when m_lastDate and m_lastTail do not yet index anything.
    const Tail* last = m_haveLast ? &m_tails[m_lastTail] : nullptr;
    if (last && (*last)[0] == unit && (*last)[1] == subUnit && (*last)[2] == type && (*last)[3] == status) {
        row.tail = m_lastTail;
    } else {
        row.tail = m_lastTail = internTail(unit, subUnit, type, status);
    }
    m_haveLast = true;
    // left() with the clipped length keeps the appended characters equal to the lengths recorded
    // in the row.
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
    // Column n comes from cells[n-1]. With count 3 only columns 1 to 3 are read, and every later
    // column gets an empty view.
    const auto cell = [&](int column) { return column - 1 < count ? cells[column - 1] : QStringView(); };
    store(cell(ColTime), cell(ColT1), cell(ColSub), cell(ColDate), cell(ColUnit), cell(ColSubUnit), cell(ColType),
          cell(ColStatus));
}

// This drops the rows, the text run and both interned tables, and resets m_haveLast, so the next
// row is interned afresh from id 0.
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
    // This releases the spare capacity left by reserve() once the number of rows is known.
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
    // The row number is not stored: row index 0 is written as "1". An index outside the table adds
    // nothing.
    if (column == ColNo) {
        if (rowIndex >= 0 && rowIndex < count())
            line += QString::number(rowIndex + 1);
        return;
    }
    line += view(rowIndex, column);
}

QStringView TabularRows::view(qsizetype rowIndex, int column) const
{
    if (rowIndex < 0 || rowIndex >= count() || column < 0 || column >= kTableColumns)
        return {};
    const Row& r = m_rows[static_cast<std::size_t>(rowIndex)];
    // The returned views point into m_text and the tables, so any append that reallocates them
    // invalidates the views.
    const QStringView text(m_text);
    switch (column) {
    case ColNo: return {};
    case ColDate: return m_dates[r.date];
    case ColTime: return text.mid(r.textStart, r.timeLength);
    case ColT1: return text.mid(r.textStart + r.timeLength, r.t1Length);
    case ColUnit: return m_tails[r.tail][0];
    case ColSub: return text.mid(r.textStart + r.timeLength + r.t1Length, r.subLength);
    case ColSubUnit: return m_tails[r.tail][1];
    case ColType: return m_tails[r.tail][2];
    case ColStatus: return m_tails[r.tail][3];
    }
    return {};
}

} // namespace pellorvane
