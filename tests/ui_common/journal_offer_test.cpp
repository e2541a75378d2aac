/*
 * Tests offerJournal, which checks the journal a previous run left behind and asks what to do with
 * its rows. leaveJournal writes a journal as a killed run would; the fixture's JournalRows and
 * JournalDialogs callbacks record what the offer collects, restores, saves and reports, and
 * BoxAnswers answers the offer's message boxes by button object name. Each test checks the
 * returned choice, which callbacks ran, and that the claimed journal is open afterwards with the
 * expected row count on disk. The parser for the command-line answer, the preset used when nobody
 * can be asked, the outcome line and the localized question are tested last.
 */
#include "ui_common/journal_offer.h"

#include "files/journal.h"

#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <deque>
#include <vector>

namespace {

const QString kProgram = QStringLiteral("pellorvane");
// Every row has this many cells; writer and reader must agree on it.
constexpr int kCells = 8;

QStringList row(int i)
{
    // Each row differs by seconds and value: row(3) has time "10:00:03" and value "23"; the
    // seconds are padded to two digits.
    return {"12/12/2026", QStringLiteral("10:00:%1").arg(i, 2, 10, QLatin1Char('0')), QString::number(20 + i), "", "",
            "", "C", "K"};
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened reads as "<missing>", which never equals the expected contents.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

qsizetype rowsIn(const QString& path)
{
    // Counts the rows the journal reader gets back from the file at path.
    return files::ReadJournal(path, kProgram, kCells, {}).rowsRead;
}

// Clicks the offer's buttons, one box after another, by object name; "escape" presses Escape.
class BoxAnswers : public QObject {
public:
    explicit BoxAnswers(std::deque<QString> answers)
        : m_answers(std::move(answers))
    {
        // Each box runs its own modal loop; a 10 ms timer still fires inside whichever loop is
        // running, so boxes opened one after another are all answered.
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { poll(); });
        m_timer.start();
    }
    int boxes = 0;
    QStringList texts;

private:
    void poll()
    {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // Each box is a new one, though perhaps at the address of the one before.
        if (!box || box->objectName() != QLatin1String("journalOffer") || box->property("answered").toBool())
            return;
        // Marks this box so later polls, which may see it again before it closes, do not answer it
        // twice.
        box->setProperty("answered", true);
        ++boxes;
        texts.append(box->text());
        // A box with no answer left is a failure; Escape closes it so the test cannot hang.
        if (m_answers.empty()) {
            ADD_FAILURE() << "one question too many";
            QTest::keyClick(box, Qt::Key_Escape);
            return;
        }
        const QString answer = m_answers.front();
        m_answers.pop_front();
        if (answer == QLatin1String("escape")) {
            QTest::keyClick(box, Qt::Key_Escape);
            return;
        }
        auto* button = box->findChild<QPushButton*>(answer);
        // ASSERT_NE returns only from poll; a missing button leaves the box open.
        ASSERT_NE(button, nullptr) << answer.toStdString();
        button->click();
    }

    std::deque<QString> m_answers;
    QTimer m_timer;
};

struct JournalOffer : ::testing::Test {
    QTemporaryDir dir;
    // The journal of the new run, which offer claims in the same directory the killed run used.
    files::RowJournal journal{kProgram, kCells};
    std::vector<QStringList> collected;
    std::vector<QStringList> restored;
    QStringList saves;           // paths the rows were saved to
    QString failSaveWith;        // the next save fails with this text
    QStringList messages;
    std::deque<QString> chosenFiles;
    ui::JournalRows rows;
    ui::JournalDialogs dialogs;

    QString journalPath() const { return dir.filePath("pellorvane.journal"); }

    void SetUp() override
    {
        // collect receives a row index, a pointer to its cells and their count, and copies them
        // out. restore copies what was collected and release clears it, so after a restore
        // collected is empty while restored holds the rows.
        rows.collect = [this](qsizetype, const QStringView* cells, int count) {
            QStringList r;
            for (int j = 0; j < count; ++j)
                r.append(cells[j].toString());
            collected.push_back(r);
        };
        rows.restore = [this] { restored = collected; };
        rows.saveText = [this](const QString& path) {
            // std::exchange hands back the failure text and clears it, so only the next save
            // fails.
            if (!failSaveWith.isEmpty())
                return std::exchange(failSaveWith, QString());
            saves.append(path);
            return QString();
        };
        rows.release = [this] { collected.clear(); };
        // Returns an empty path once the queue is empty, just as for an empty entry in it.
        dialogs.chooseTextFile = [this] {
            if (chosenFiles.empty())
                return QString();
            const QString f = chosenFiles.front();
            chosenFiles.pop_front();
            return f;
        };
        dialogs.message = [this](const QString& text) { messages.append(text); };
    }

    // A run that recorded count rows and was killed.
    void leaveJournal(int count)
    {
        // Claims the directory, starts the journal and appends rows; finish is never called, so
        // the file is left as a killed run would leave it.
        files::RowJournal crashed(kProgram, kCells);
        ASSERT_TRUE(crashed.claim(dir.path()));
        ASSERT_TRUE(crashed.start());
        for (int i = 1; i <= count; ++i)
            ASSERT_TRUE(crashed.append(row(i)));
    }

    ui::JournalOutcome offer(const std::optional<ui::JournalAnswer>& preset = std::nullopt)
    {
        // No parent widget, the C locale for numbers, and the place name used in the question
        // text.
        EXPECT_TRUE(journal.claim(dir.path()));
        return ui::offerJournal(journal, nullptr, "Pellorvane", "the Tabular window", QLocale::c(), rows, preset,
                                dialogs);
    }
};

} // namespace

TEST_F(JournalOffer, RestorePutsTheRowsBackAndTheJournalGoesOnAfterThem)
{
    leaveJournal(3);
    BoxAnswers answers({"btnRestore"});
    const ui::JournalOutcome outcome = offer();
    EXPECT_EQ(answers.boxes, 1);
    ASSERT_EQ(answers.texts.size(), 1);
    // The count of 3 comes from the rows left behind, not from any saved file.
    EXPECT_TRUE(answers.texts[0].contains("ended unexpectedly. 3 rows were kept")) << answers.texts[0].toStdString();
    EXPECT_EQ(outcome.choice, ui::JournalChoice::Restore);
    EXPECT_EQ(outcome.rows, 3);
    ASSERT_EQ(restored.size(), 3u);
    EXPECT_EQ(restored[2], row(3));
    EXPECT_TRUE(collected.empty());   // released once decided

    ASSERT_TRUE(journal.isOpen());
    ASSERT_TRUE(journal.append(row(4)));
    // Appending row 4 gives 4 rows on disk, so the restored rows stay in the journal of the new
    // run.
    EXPECT_EQ(rowsIn(journalPath()), 4);
}

TEST_F(JournalOffer, ClosingTheQuestionKeepsTheRows)
{
    leaveJournal(2);
    BoxAnswers answers({"escape"});
    // Escape on the question gives Restore, and the two rows stay in the journal.
    EXPECT_EQ(offer().choice, ui::JournalChoice::Restore);
    EXPECT_EQ(restored.size(), 2u);
    EXPECT_EQ(rowsIn(journalPath()), 2);
}

// Three questions: an empty path from the file dialog asks again without a message; the failing
// save shows its text and asks again; the third save succeeds with only one path recorded.
TEST_F(JournalOffer, SaveAsTextAsksAgainAfterACancelledOrFailedSave)
{
    leaveJournal(2);
    const QString target = dir.filePath("kept.txt");
    // Cancelled file dialog, then a save that fails, then one that works.
    chosenFiles = {QString(), target, target};
    failSaveWith = "Cannot create the file";
    BoxAnswers answers({"btnSaveText", "btnSaveText", "btnSaveText"});
    const ui::JournalOutcome outcome = offer();
    EXPECT_EQ(answers.boxes, 3);
    EXPECT_EQ(messages, QStringList{"Cannot create the file"});
    EXPECT_EQ(outcome.choice, ui::JournalChoice::SaveText);
    EXPECT_EQ(saves, QStringList{target});
    EXPECT_TRUE(restored.empty());
    // The new run begins with an empty journal.
    EXPECT_TRUE(journal.isOpen());
    EXPECT_EQ(rowsIn(journalPath()), 0);
}

TEST_F(JournalOffer, DiscardStartsAnEmptyJournal)
{
    leaveJournal(5);
    BoxAnswers answers({"btnDiscard"});
    // Discard calls neither restore nor save, and the file is rewritten as an empty journal with
    // only its header.
    EXPECT_EQ(offer().choice, ui::JournalChoice::Discard);
    EXPECT_TRUE(restored.empty());
    EXPECT_TRUE(saves.empty());
    EXPECT_EQ(rowsIn(journalPath()), 0);
    EXPECT_TRUE(readAll(journalPath()).startsWith("#meter-journal\t1\tpellorvane\t"));
}

// Neither case shows a box; with no BoxAnswers running, a box would block the test. The journal is
// opened either way.
TEST_F(JournalOffer, NothingToOfferAsksNothing)
{
    {
        SCOPED_TRACE("no journal");
        const ui::JournalOutcome outcome = offer();
        EXPECT_EQ(outcome.choice, ui::JournalChoice::None);
        EXPECT_TRUE(journal.isOpen());
        // Closes this run's journal before the next block writes a new one in the same directory.
        journal.finish();
    }
    {
        SCOPED_TRACE("a journal without rows");
        leaveJournal(0);
        files::RowJournal next(kProgram, kCells);
        ASSERT_TRUE(next.claim(dir.path()));
        EXPECT_EQ(ui::offerJournal(next, nullptr, "Pellorvane", "the Tabular window", QLocale::c(), rows,
                                   std::nullopt, dialogs).choice,
                  ui::JournalChoice::None);
        EXPECT_TRUE(next.isOpen());
    }
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(JournalOffer, AFileThatIsNoJournalIsSetAside)
{
    {
        QFile f(journalPath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // A row with no journal header at the top.
        f.write("12/12/2026\t10:00:00\t20\t\t\t\tC\tK\t\r\n");
    }
    const ui::JournalOutcome outcome = offer();
    EXPECT_EQ(outcome.choice, ui::JournalChoice::None);
    EXPECT_TRUE(outcome.problem.contains("not a recording journal")) << outcome.problem.toStdString();
    // The file is moved aside unchanged with ".bad" added to its name, a problem text is returned,
    // and a fresh empty journal is opened at the old path.
    EXPECT_EQ(readAll(journalPath() + ".bad"), "12/12/2026\t10:00:00\t20\t\t\t\tC\tK\t\r\n");
    EXPECT_TRUE(journal.isOpen());
    EXPECT_EQ(rowsIn(journalPath()), 0);
}

TEST_F(JournalOffer, TheCommandLineAnswersWithoutAQuestion)
{
    leaveJournal(2);
    // A save that fails with nobody to ask puts the rows into the table instead.
    failSaveWith = "Cannot create the file";
    // A preset answer skips the question. The save fails and there is nobody to ask, so the rows
    // are restored and the failure is returned as the problem instead of shown.
    const ui::JournalOutcome outcome = offer(ui::JournalAnswer{ui::JournalChoice::SaveText, dir.filePath("x/y.txt")});
    EXPECT_EQ(outcome.choice, ui::JournalChoice::Restore);
    EXPECT_EQ(outcome.problem, "Cannot create the file");
    EXPECT_EQ(restored.size(), 2u);
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(rowsIn(journalPath()), 2);
}

TEST(JournalAnswer, ParsesTheOptionsValue)
{
    EXPECT_EQ(ui::parseJournalAnswer("restore")->choice, ui::JournalChoice::Restore);
    EXPECT_EQ(ui::parseJournalAnswer("discard")->choice, ui::JournalChoice::Discard);
    // Only the first '=' splits the option, so later ones stay in the path.
    const auto save = ui::parseJournalAnswer("save=/tmp/a=b.txt");
    ASSERT_TRUE(save);
    EXPECT_EQ(save->choice, ui::JournalChoice::SaveText);
    EXPECT_EQ(save->path, "/tmp/a=b.txt");
    // Matching is exact: no empty path, no missing '=', no capitals or leading spaces, no other
    // words.
    for (const char* bad : {"", "save=", "save", "Restore", "yes", " discard"})
        EXPECT_FALSE(ui::parseJournalAnswer(bad)) << bad;
}

// The tests run offscreen, where nobody can answer: Restore unless the
// command line said otherwise.
TEST(JournalAnswer, NobodyToAskMeansRestore)
{
    // An absent answer becomes Restore; a given one passes through unchanged.
    EXPECT_EQ(ui::presetJournalAnswer(std::nullopt)->choice, ui::JournalChoice::Restore);
    EXPECT_EQ(ui::presetJournalAnswer(ui::JournalAnswer{ui::JournalChoice::Discard, {}})->choice,
              ui::JournalChoice::Discard);
    EXPECT_EQ(ui::journalOutcomeLine({ui::JournalChoice::SaveText, 12, {}}), "journal saved 12 rows");
    EXPECT_TRUE(ui::journalOutcomeLine({}).isEmpty());
}

TEST(JournalAnswer, TheQuestionCountsRowsInTheUsersLocale)
{
    // In German the count uses "." as group separator (1.234) and the start time a short
    // day.month.year date (12.12.26); the place name is put into the sentence, and a count of 1
    // takes the singular.
    const QDateTime started(QDate(2026, 12, 12), QTime(9, 5), Qt::LocalTime);
    const QString german =
        ui::journalOfferText(1234, started, QLocale(QLocale::German, QLocale::Germany), "the real-time list");
    EXPECT_TRUE(german.contains("1.234 rows were kept")) << german.toStdString();
    EXPECT_TRUE(german.contains("12.12.26")) << german.toStdString();
    EXPECT_TRUE(german.contains("Restore them into the real-time list,")) << german.toStdString();
    EXPECT_TRUE(ui::journalOfferText(1, {}, QLocale::c(), "the list").contains("ended unexpectedly. 1 row was kept"));
}
