/*
 * Decides what happens to the rows a recording journal kept after a run ended unexpectedly.
 * offerJournal reads the journal with files::ReadJournal and feeds each row to rows.collect. It
 * then asks, or takes a preset answer, whether to restore, save as text or discard the rows, and
 * finally either starts a fresh journal or resumes the old one. The dialog callbacks default to
 * message boxes and a file dialog, and a caller can replace them. parseJournalAnswer and
 * presetJournalAnswer supply answers when nobody can click.
 */
#include "ui_common/journal_offer.h"

#include "files/journal.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>

namespace ui {

std::optional<JournalAnswer> parseJournalAnswer(const QString& text)
{
    if (text == QLatin1String("restore"))
        return JournalAnswer{JournalChoice::Restore, {}};
    if (text == QLatin1String("discard"))
        return JournalAnswer{JournalChoice::Discard, {}};
    // A save answer needs a path: "save=" alone is refused, while "save=out.txt" keeps "out.txt".
    if (text.startsWith(QLatin1String("save=")) && text.size() > 5)
        return JournalAnswer{JournalChoice::SaveText, text.mid(5)};
    return std::nullopt;
}

std::optional<JournalAnswer> presetJournalAnswer(const std::optional<JournalAnswer>& given)
{
    if (given)
        return given;
    // The offscreen and minimal platforms have nobody to answer a box, so without a given answer
    // the rows are restored and the run does not wait.
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
        return JournalAnswer{JournalChoice::Restore, {}};
    return std::nullopt;
}

QString journalOutcomeLine(const JournalOutcome& outcome)
{
    switch (outcome.choice) {
    case JournalChoice::Restore: return QStringLiteral("journal restored %1 rows").arg(outcome.rows);
    case JournalChoice::SaveText: return QStringLiteral("journal saved %1 rows").arg(outcome.rows);
    case JournalChoice::Discard: return QStringLiteral("journal discarded %1 rows").arg(outcome.rows);
    case JournalChoice::None: break;
    }
    return {};
}

QString journalOfferText(qsizetype rows, const QDateTime& started, const QLocale& locale, const QString& place)
{
    // One row gets the singular wording; other counts use the locale's digits.
    const QString count = rows == 1 ? QStringLiteral("1 row was") : QStringLiteral("%1 rows were").arg(locale.toString(rows));
    // An invalid start time leaves the parenthesis out.
    const QString since = started.isValid()
        ? QStringLiteral(" (started %1)").arg(locale.toString(started.toLocalTime(), QLocale::ShortFormat))
        : QString();
    return QStringLiteral("The last recording%1 ended unexpectedly. %2 kept.\n\n"
                          "Restore them into %3, save them as a text file, or discard them?")
        .arg(since, count, place);
}

JournalChoice askJournalChoice(QWidget* parent, const QString& title, const QString& text)
{
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::NoButton, parent);
    box.setObjectName(QStringLiteral("journalOffer"));
    QPushButton* restore = box.addButton(QStringLiteral("&Restore"), QMessageBox::AcceptRole);
    // Both accept: the layout keeps them together, in this order, before Discard.
    QPushButton* save = box.addButton(QStringLiteral("&Save as Text..."), QMessageBox::AcceptRole);
    QPushButton* discard = box.addButton(QStringLiteral("&Discard"), QMessageBox::DestructiveRole);
    restore->setObjectName(QStringLiteral("btnRestore"));
    save->setObjectName(QStringLiteral("btnSaveText"));
    discard->setObjectName(QStringLiteral("btnDiscard"));
    // Closing the box keeps the rows: nothing is thrown away without a click on Discard.
    box.setDefaultButton(restore);
    box.setEscapeButton(restore);
    box.exec();
    // Any other close, Escape included, counts as Restore.
    if (box.clickedButton() == save)
        return JournalChoice::SaveText;
    if (box.clickedButton() == discard)
        return JournalChoice::Discard;
    return JournalChoice::Restore;
}

JournalOutcome offerJournal(files::RowJournal& journal, QWidget* parent, const QString& title, const QString& place,
                            const QLocale& locale, const JournalRows& rows, const std::optional<JournalAnswer>& preset,
                            JournalDialogs dialogs)
{
    JournalOutcome outcome;
    // An unclaimed journal gives an empty outcome: choice None, no rows and no problem.
    if (!journal.claimed())
        return outcome;
    if (!dialogs.ask)
        dialogs.ask = [&](qsizetype count, const QDateTime& started) {
            return askJournalChoice(parent, title, journalOfferText(count, started, locale, place));
        };
    if (!dialogs.chooseTextFile)
        dialogs.chooseTextFile = [&] {
            QFileDialog dialog(parent, QStringLiteral("Save Rows As"), QString(),
                               QStringLiteral("Text files (*.txt);;All files (*)"));
            dialog.setAcceptMode(QFileDialog::AcceptSave);
            dialog.setDefaultSuffix(QStringLiteral("txt"));
            if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
                return QString();
            return dialog.selectedFiles().first();
        };
    if (!dialogs.message)
        dialogs.message = [&](const QString& text) { QMessageBox::warning(parent, title, text); };

    const QString path = journal.path();
    auto begin = [&] {
        if (!journal.start())
            outcome.problem = journal.errorString();
    };
    // No journal left from an earlier run: a new one starts and nothing is asked.
    if (!QFile::exists(path)) {
        begin();
        return outcome;
    }
    const files::JournalReadResult found =
        files::ReadJournal(path, journal.program(), journal.cellCount(),
                           [&](qsizetype number, const QStringView* cells, int count) {
                               // Each row goes to rows.collect, and the callback returns true for
                               // every row.
                               rows.collect(number, cells, count);
                               return true;
                           });
    // An unreadable journal and an empty one both lead to a fresh journal with no question; only
    // the unreadable one is set aside and reported.
    if (!found.ok() || found.rowsRead == 0) {
        if (!found.ok()) {
            // Kept for whoever wants to look; the name is needed for this run.
            const QString aside = path + QStringLiteral(".bad");
            // Any older .bad file is removed first so that the rename can take its name.
            QFile::remove(aside);
            QFile::rename(path, aside);
            outcome.problem = QStringLiteral("%1 It was renamed to \"%2\".")
                                  .arg(found.error, QDir::toNativeSeparators(aside));
        }
        rows.release();
        begin();
        return outcome;
    }

    // rows records what was read whatever the choice, so journalOutcomeLine can report it.
    outcome.rows = found.rowsRead;
    std::optional<JournalAnswer> answer = preset;
    for (;;) {
        // A preset answer replaces the question on every pass of the loop.
        const JournalChoice choice = answer ? answer->choice : dialogs.ask(found.rowsRead, found.started);
        if (choice == JournalChoice::SaveText) {
            const QString target = answer ? answer->path : dialogs.chooseTextFile();
            if (target.isEmpty())
                continue;   // the file dialog was cancelled: the question again
            const QString error = rows.saveText(QFileInfo(target).absoluteFilePath());
            // A preset save that fails falls back to Restore on the next pass; an interactive one
            // shows the error and asks again.
            if (!error.isEmpty()) {
                if (answer) {
                    // Nobody to ask: the rows go into the table rather than be lost.
                    outcome.problem = error;
                    answer = JournalAnswer{JournalChoice::Restore, {}};
                } else {
                    dialogs.message(error);
                }
                continue;
            }
            outcome.choice = JournalChoice::SaveText;
            // Save and Discard start a new journal with journal.start; only Restore continues the
            // old file.
            begin();
            break;
        }
        if (choice == JournalChoice::Discard) {
            outcome.choice = JournalChoice::Discard;
            begin();
            break;
        }
        rows.restore();
        outcome.choice = JournalChoice::Restore;
        // resume is given the length of the journal's complete part, as ReadJournal found it.
        if (!journal.resume(found.completeBytes))
            outcome.problem = journal.errorString();
        break;
    }
    // Reached after every choice, so the collected rows are released on whichever branch ended the
    // loop.
    rows.release();
    return outcome;
}

} // namespace ui
