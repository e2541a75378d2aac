#pragma once
// A crashed run's journal in a data folder, the rows a journal holds, and
// the answer to the start-up offer, for the programs' widget tests.

#include "files/journal.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>
#include <QTimer>

#include <vector>

namespace test_support {

// The journal a run of program leaves when it ends after recording rows
// without a clean exit.
inline bool leaveCrashedJournal(const QString& dataDir, const QString& program, int cellCount,
                                const std::vector<QStringList>& rows)
{
    files::RowJournal crashed(program, cellCount);
    if (!crashed.claim(dataDir) || !crashed.start())
        return false;
    for (const QStringList& row : rows)
        if (!crashed.append(row))
            return false;
    return true;
}

// The rows of the journal at path, as the program reads them back.
inline std::vector<QStringList> journalRows(const QString& path, const QString& program, int cellCount)
{
    std::vector<QStringList> rows;
    files::ReadJournal(path, program, cellCount, [&](qsizetype, const QStringView* cells, int count) {
        QStringList row;
        for (int j = 0; j < count; ++j)
            row << cells[j].toString();
        rows.push_back(row);
        return true;
    });
    return rows;
}

// Clicks button ("btnRestore", "btnSaveText", "btnDiscard") in the journal
// offer once it comes up; question() is what it asked.
class JournalOfferAnswer {
public:
    explicit JournalOfferAnswer(const QString& button)
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this, button] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || box->objectName() != QLatin1String("journalOffer"))
                return;
            m_timer.stop();
            m_question = box->text();
            box->findChild<QPushButton*>(button)->click();
        });
        m_timer.start();
    }
    QString question() const { return m_question; }

private:
    QTimer m_timer;
    QString m_question;
};

} // namespace test_support
