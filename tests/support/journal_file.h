#pragma once
// The recording journal a program leaves in its data folder, as the
// end-to-end tests look at it: the header and the complete row lines.

#include <QFile>
#include <QRegularExpression>
#include <QStringList>

namespace test_support {

struct JournalFile {
    bool exists = false;
    QString header;
    QStringList rows;   // without line ends; a last line without one is left out
    QByteArray bytes;   // the whole file, to put it back later
};

inline JournalFile readJournalFile(const QString& path)
{
    JournalFile j;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return j;
    j.exists = true;
    j.bytes = f.readAll();
    const QByteArray& bytes = j.bytes;
    qsizetype from = 0;
    for (qsizetype nl = bytes.indexOf('\n'); nl >= 0; from = nl + 1, nl = bytes.indexOf('\n', from)) {
        QString line = QString::fromUtf8(bytes.mid(from, nl - from));
        if (line.endsWith('\r'))
            line.chop(1);
        if (from == 0)
            j.header = line;
        else
            j.rows << line;
    }
    return j;
}

// The second capture of each line that matches row: the cells of the rows
// a program printed with --log-status.
inline QStringList rowCells(const QStringList& lines, const QRegularExpression& row)
{
    QStringList cells;
    for (const QString& line : lines)
        if (const auto m = row.match(line); m.hasMatch())
            cells << m.captured(2);
    return cells;
}

} // namespace test_support
