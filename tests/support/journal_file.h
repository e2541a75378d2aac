#pragma once
// The recording journal a program leaves in its data folder, as the
// end-to-end tests look at it: the header and the complete row lines.

#include "tests/support/line_process.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringList>

#include <gtest/gtest.h>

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

// The journal of a killed program holds every row it printed (the cells,
// then suffix for those the log line leaves out) and at most one more: a
// row reaches the journal before it shows, the kill may come between.
inline void expectJournalHoldsLoggedRows(const JournalFile& kept, const QString& program, const QStringList& logged,
                                         const QString& suffix = {})
{
    ASSERT_TRUE(kept.exists);
    EXPECT_TRUE(kept.header.startsWith("#meter-journal\t1\t" + program + "\t")) << kept.header.toStdString();
    ASSERT_GE(kept.rows.size(), logged.size());
    ASSERT_LE(kept.rows.size(), logged.size() + 1);
    for (qsizetype i = 0; i < logged.size(); ++i)
        EXPECT_EQ(kept.rows[i], logged[i] + suffix) << "row " << i + 1;
}

// True once program's --log-status says what it did with the journal
// ("restored", "saved", "discarded") and with how many rows.
inline bool waitForJournalOutcome(LineProcess& app, const QString& program, const QString& verb, qsizetype rows)
{
    const QRegularExpression line(QString("^%1: journal %2 %3 rows$").arg(program, verb).arg(rows));
    return !app.waitForLine(line, 20000).isEmpty();
}

// app, started on the journal kept with --run --restore-journal restore,
// gives the rows back and records on after them: its next row is numbered
// after them and follows them in the journal.
inline void expectRestoredAndRecordingOn(LineProcess& app, const QString& program, const QRegularExpression& row,
                                         const QString& journalPath, const JournalFile& kept,
                                         const QString& suffix = {})
{
    const qsizetype n = kept.rows.size();
    ASSERT_TRUE(waitForJournalOutcome(app, program, "restored", n)) << app.seen().toStdString();
    const QString next = app.waitForLine(row, 15000);
    ASSERT_FALSE(next.isEmpty()) << app.seen().toStdString();
    EXPECT_EQ(row.match(next).captured(1).toInt(), n + 1);
    const JournalFile going = readJournalFile(journalPath);
    ASSERT_GE(going.rows.size(), n + 1);
    EXPECT_EQ(going.rows.mid(0, n), kept.rows);
    EXPECT_EQ(going.rows[n], row.match(next).captured(2) + suffix);
}

} // namespace test_support
