#pragma once

// The start-up offer of a recording journal left by a run that did not end
// cleanly: restore its rows into the table, save them as a text file, or
// discard them. The new run's journal begins only once that is decided, so
// the old one is never overwritten before.

#include <QDateTime>
#include <QLocale>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace files {
class RowJournal;
}

namespace ui {

enum class JournalChoice { None, Restore, SaveText, Discard };

struct JournalAnswer {
    JournalChoice choice = JournalChoice::Restore;
    QString path;   // SaveText: the file
};

// The value of --restore-journal: "restore", "discard" or "save=FILE".
std::optional<JournalAnswer> parseJournalAnswer(const QString& text);

// The answer given on the command line; without one, Restore where nobody can
// answer a message box (the offscreen and minimal platforms): nothing is lost.
std::optional<JournalAnswer> presetJournalAnswer(const std::optional<JournalAnswer>& given);

// "The last recording (started 12/12/26 10:56) ended unexpectedly. 1,234 rows were kept. ..."
// place: where Restore puts them ("the real-time list").
QString journalOfferText(qsizetype rows, const QDateTime& started, const QLocale& locale, const QString& place);

// What the offer does with the rows; the program's table is behind these.
struct JournalRows {
    // One row of the journal, as files::ReadJournal hands it over.
    std::function<void(qsizetype number, const QStringView* cells, int count)> collect;
    // The collected rows into the table, where the user sees them.
    std::function<void()> restore;
    // The collected rows to a text file; the error text, or empty.
    std::function<QString(const QString& path)> saveText;
    // The collected rows are no longer needed.
    std::function<void()> release;
};

// The questions the offer asks; each has a default that shows a window.
struct JournalDialogs {
    std::function<JournalChoice(qsizetype rows, const QDateTime& started)> ask;
    std::function<QString()> chooseTextFile;   // empty: cancelled
    std::function<void(const QString& text)> message;
};

struct JournalOutcome {
    JournalChoice choice = JournalChoice::None;   // None: there was nothing to offer
    qsizetype rows = 0;
    QString problem;   // what went wrong on the way (the journal, a save given on the command line)
};

// Reads the journal's file, offers its rows (or carries out preset, the
// command line's answer) and opens the journal for the new run: after the
// restored rows, or empty. A file that is no journal of this program is
// renamed to "<name>.bad" and a new journal begins.
JournalOutcome offerJournal(files::RowJournal& journal, QWidget* parent, const QString& title, const QString& place,
                            const QLocale& locale, const JournalRows& rows, const std::optional<JournalAnswer>& preset,
                            JournalDialogs dialogs = {});

// The --log-status line of an outcome ("journal restored 12 rows"); empty
// when there was nothing to offer.
QString journalOutcomeLine(const JournalOutcome& outcome);

// The offer's own message box; object names "btnRestore", "btnSaveText", "btnDiscard".
JournalChoice askJournalChoice(QWidget* parent, const QString& title, const QString& text);

} // namespace ui
