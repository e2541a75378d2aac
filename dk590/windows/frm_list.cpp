/*
 * Keeps the tabular window's samples in a compact table model and shows them in a read-only grid.
 * Each row's number, time and value texts sit in one shared run of characters, while date, unit
 * and status are stored once in a pool and referenced by index, so repeated texts cost no extra
 * strings. TfrmList::AddSampleRow writes a sample to the journal, if one is set, before
 * SampleTableModel::append shows it. Any model reset (clear or setRows) also resets that journal.
 * With no data the model reports one empty row.
 */
#include "dk590/windows/frm_list.h"

#include "files/journal.h"

#include <QHeaderView>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>

namespace dk590 {

namespace {

// Six headings; the last belongs to the status column, which the window hides.
const char* const kHeadings[SampleTableModel::kColumns] = {"NO", "DATE", "TIME", "Value", "UNIT", ""};

// Row lengths are held in quint16, so a longer text is cut to its first 65,535 characters instead
// of wrapping.
quint16 clippedLength(const QString& text)
{
    return static_cast<quint16>(std::min<qsizetype>(text.size(), 0xFFFF));
}

} // namespace

SampleTableModel::SampleTableModel(QObject* parent)
    : QAbstractTableModel(parent)
{
}

int SampleTableModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    // Never fewer than one row: an empty model shows a blank row, whose cells come back empty
    // because SampleRows::text rejects an out-of-range index.
    return std::max(1, dataRowCount());
}

int SampleTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kColumns;
}

QVariant SampleTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    return text(index.row(), index.column());
}

QVariant SampleTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return section >= 0 && section < kColumns ? QString::fromLatin1(kHeadings[section]) : QVariant();
    // Vertical sections are numbered from 1.
    return section + 1;
}

quint32 SampleRows::intern(const QString& text)
{
    // An equal text already in the pool returns its index, so each distinct text is stored once; a
    // new one gets the next index, e.g. the third distinct unit gets 2.
    const auto found = m_poolIndex.constFind(text);
    if (found != m_poolIndex.constEnd())
        return found.value();
    const auto id = static_cast<quint32>(m_pool.size());
    m_pool.push_back(text);
    m_poolIndex.insert(text, id);
    return id;
}

quint32 SampleRows::internView(QStringView text, quint32& last)
{
    // Consecutive rows usually repeat the same date, unit or status, so the index used last for
    // this field is compared first and the hash lookup is skipped on a match; last is then updated
    // to the resulting index.
    if (last < m_pool.size() && m_pool[last] == text)
        return last;
    last = intern(text.toString());
    return last;
}

void SampleRows::append(qsizetype number, const QStringView* cells, int count)
{
    // cells is read 1-based here: cell(1) is the date, cell(2) the time, cell(3) the value,
    // cell(4) the unit, cell(5) the status, and any position past count reads as empty text.
    auto cell = [&](int j) { return j <= count ? cells[j - 1] : QStringView(); };
    char digits[24];
    // 24 bytes hold the decimal digits of any long long, so n is at most 20 and fits numberLength.
    const int n = std::snprintf(digits, sizeof digits, "%lld", static_cast<long long>(number));
    Row row{};
    // textStart is the shared text's length before this row's number, time and value are appended
    // in that order; text() finds each piece by adding the preceding lengths.
    row.textStart = m_text.size();
    row.numberLength = static_cast<quint16>(n);
    row.timeLength = static_cast<quint16>(std::min<qsizetype>(cell(2).size(), 0xFFFF));
    row.valueLength = static_cast<quint16>(std::min<qsizetype>(cell(3).size(), 0xFFFF));
    row.date = internView(cell(1), m_lastDate);
    row.unit = internView(cell(4), m_lastUnit);
    row.status = internView(cell(5), m_lastStatus);
    m_text.append(QLatin1StringView(digits, n));
    m_text.append(cell(2).left(row.timeLength));
    m_text.append(cell(3).left(row.valueLength));
    m_rows.push_back(row);
}

void SampleRows::reserve(qsizetype rows, qsizetype textChars)
{
    m_rows.reserve(rows);
    m_text.reserve(textChars);
}

void SampleRows::squeeze()
{
    m_rows.squeeze();
    m_text.squeeze();
}

void SampleRows::append(const SampleRow& sample)
{
    Row row{};
    row.textStart = m_text.size();
    row.numberLength = clippedLength(sample.number);
    row.timeLength = clippedLength(sample.time);
    row.valueLength = clippedLength(sample.value);
    row.date = intern(sample.date);
    row.unit = intern(sample.unit);
    row.status = intern(sample.status);
    m_text.append(QStringView(sample.number).left(row.numberLength));
    m_text.append(QStringView(sample.time).left(row.timeLength));
    m_text.append(QStringView(sample.value).left(row.valueLength));
    m_rows.push_back(row);
}

QString SampleRows::text(qsizetype index, int column) const
{
    if (index < 0 || index >= m_rows.size() || column < 0 || column >= kColumns)
        return {};
    const Row& r = m_rows[index];
    switch (column) {
    case 0: return m_text.mid(r.textStart, r.numberLength);
    case 1: return m_pool[r.date];
    case 2: return m_text.mid(r.textStart + r.numberLength, r.timeLength);
    // E.g. number "12", time "10:00:05" and value "23.4" at textStart 100: the value starts at 100
    // + 2 + 8 = 110 and spans 4 characters.
    case 3: return m_text.mid(r.textStart + r.numberLength + r.timeLength, r.valueLength);
    case 4: return m_pool[r.unit];
    case 5: return m_pool[r.status];
    }
    return {};
}

void SampleRows::appendText(QString& out, qsizetype index, int column) const
{
    if (index < 0 || index >= m_rows.size() || column < 0 || column >= kColumns)
        return;
    const Row& r = m_rows[index];
    // For the inline columns, views of the shared text are appended to out, with no temporary
    // QString per cell.
    const QStringView text(m_text);
    switch (column) {
    case 0: out += text.mid(r.textStart, r.numberLength); break;
    case 2: out += text.mid(r.textStart + r.numberLength, r.timeLength); break;
    case 3: out += text.mid(r.textStart + r.numberLength + r.timeLength, r.valueLength); break;
    default: out += this->text(index, column); break;   // pooled: shared, no copy
    }
}

void SampleTableModel::append(const SampleRow& sample)
{
    // The first data row replaces the empty row a fresh grid shows.
    const int at = dataRowCount();
    // The view already counts the blank row, so the first sample changes row 0 in place rather
    // than inserting one; later samples insert at the end.
    if (at == 0) {
        m_rows.append(sample);
        emit dataChanged(index(0, 0), index(0, kColumns - 1));
        return;
    }
    beginInsertRows({}, at, at);
    m_rows.append(sample);
    endInsertRows();
}

void SampleTableModel::setRows(SampleRows rows)
{
    // A reset makes views reread everything; with a journal set, it also resets the journal
    // through the connection made in setJournal.
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

void SampleTableModel::clear()
{
    beginResetModel();
    // Back to no data rows, so the model again shows one blank row.
    m_rows = SampleRows();
    endResetModel();
}

QString SampleTableModel::text(int rowIndex, int column) const
{
    return m_rows.text(rowIndex, column);
}

SampleRow SampleTableModel::row(int index) const
{
    // Rebuilds a SampleRow from the stored texts, the hidden status included; an out-of-range
    // index gives all-empty fields.
    return {text(index, 0), text(index, 1), text(index, 2), text(index, 3), text(index, 4),
            text(index, kStatusColumn)};
}

// --- window ------------------------------------------------------------------------

TfrmList::TfrmList(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("frmList"));
    setWindowTitle(QStringLiteral("Tabular"));
    setAttribute(Qt::WA_DeleteOnClose);

    m_model = new SampleTableModel(this);
    Grid1 = new QTableView(this);
    Grid1->setObjectName(QStringLiteral("Grid1"));
    Grid1->setModel(m_model);
    // Status stays in the model but is not shown.
    Grid1->setColumnHidden(SampleTableModel::kStatusColumn, true);
    Grid1->verticalHeader()->hide();
    Grid1->setShowGrid(true);
    Grid1->setSelectionMode(QAbstractItemView::ContiguousSelection);
    Grid1->setSelectionBehavior(QAbstractItemView::SelectItems);
    Grid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid1->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    Grid1->horizontalHeader()->setStyleSheet(QStringLiteral("QHeaderView::section { background: white; }"));
    // Rows of equal height let the view skip measuring each of them.
    Grid1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(11);
    font.setBold(true);
    Grid1->setFont(font);
    Grid1->horizontalHeader()->setFont(font);

    // Widths are multiples of the header's default section size: with 100 pixels, 100, 200, 200,
    // 150 and 100.
    const int w = Grid1->horizontalHeader()->defaultSectionSize();
    Grid1->setColumnWidth(0, w);
    Grid1->setColumnWidth(1, 2 * w);
    Grid1->setColumnWidth(2, 2 * w);
    Grid1->setColumnWidth(3, static_cast<int>(1.5 * w));
    Grid1->setColumnWidth(4, w);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Grid1);
}

int TfrmList::sampleRowCount() const
{
    return m_model->dataRowCount();
}

void TfrmList::setJournal(files::RowJournal* journal)
{
    m_journal = journal;
    // Every model reset, from clearSampleRows or setRows, resets the journal as well.
    if (journal)
        connect(m_model, &QAbstractItemModel::modelReset, this, [this] { m_journal->reset(); });
}

void TfrmList::AddSampleRow(const SampleRow& row)
{
    // In the journal before anyone can see the row: a row shown is a row kept.
    if (m_journal) {
        // The journal gets five cells, date to status, without the row number, in the order
        // SampleRows::append(number, cells, count) reads them.
        const QStringView cells[] = {row.date, row.time, row.value, row.unit, row.status};
        m_journal->append(cells, 5);
    }
    m_model->append(row);
    // Keeps the newest row in view.
    Grid1->scrollToBottom();
    emit sampleRowAdded();
}

void TfrmList::clearSampleRows()
{
    m_model->clear();
    Grid1->scrollToTop();
}

} // namespace dk590
